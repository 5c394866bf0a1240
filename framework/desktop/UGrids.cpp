/*
 * Builds grids from class metadata and fills them with objects. criarColunas turns a class's
 * attributes into columns, TModeloGrade derives editor kind, decimals and width for them, and
 * TEditoresGrade asks that model for editors and moves values between editor and cell. For
 * filling, getListaReferencia parses column names into attribute paths, getValorFinal follows a
 * path from an object to the value to show, and alterarLinha writes the results into a row.
 * preencher rebuilds the grid from a list, and atualizar refreshes or appends one object, locating
 * its row through getIndex, which takes list positions as row numbers.
 */
#include "UGrids.h"

#include <QHeaderView>
#include <QTableView>

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UColecoes.h"
#include "UComparadorGenerico.h"
#include "UComponentes.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"
#include "USessao.h"
#include "UTipos.h"
#include "mcCheckBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcEdicao.h"
#include "mcSpinEdit.h"

namespace Grids {

namespace {

const QString GET = QStringLiteral("get");

// Removes one leading "get" in whatever case; a second one directly behind it stays.
QString semGetInicial(const QString& nome)
{
    return nome.startsWith(GET, Qt::CaseInsensitive) ? nome.mid(GET.size()) : nome;
}

void focar(QTableView* tableView, const TControladorDados& visao, int linha)
{
    // Does nothing when the view shows another model or the row does not exist, which covers an
    // empty grid asked to focus row 0.
    if (tableView && tableView->model() == &visao && linha >= 0 && linha < visao.getRecordCount()) {
        tableView->setCurrentIndex(visao.index(linha, 0));
    }
}

}  // namespace

// The order of the tests decides: a type that both the integer and the numeric test accept becomes
// Inteiro, because Inteiro is asked first. A type that no test accepts is edited as text.
TTipoEditor getTipoEditor(const TAtributo* atributo)
{
    const QString tipo = atributo->getTipo();
    if (Tipos::isDataHora(tipo)) {
        return TTipoEditor::Data;
    }
    if (Tipos::isBoolean(tipo)) {
        return TTipoEditor::Booleano;
    }
    if (Tipos::isInteiro(tipo)) {
        return TTipoEditor::Inteiro;
    }
    if (Tipos::isNumerico(tipo)) {
        return TTipoEditor::Moeda;
    }
    return TTipoEditor::Texto;
}

QList<TControladorDados::TColuna> criarColunas(const QString& nomeVisao, const TClasse* classe,
                                               const TClasse* classeExcecao)
{
    QList<TControladorDados::TColuna> colunas;
    for (const TAtributo* a : TAnalisador::getInstancia(classe)->listarAtributosExibicao(true)) {
        // A primary key passes this test even when it is marked as hidden.
        if (a->temAnotacao<OcultarVisualizacaoCadastro>() && !a->isChavePrimaria()) {
            continue;
        }
        if (a->temAnotacao<TipoCondicional>() || a->temAnotacao<TipoCondicionalMultiplo>()) {
            continue;
        }
        // Leaves out references to objects related to classeExcecao, for instance the column
        // pointing back to the parent in a grid of its details. A null classeExcecao disables the
        // test.
        if (classeExcecao && a->isTipoObjeto() && Objetos::temAncestralComum(a->getTipoObjeto(), classeExcecao)) {
            continue;
        }
        colunas.append({nomeVisao + a->getNome(), a->getTitulo()});
    }
    return colunas;
}

// The base class receives the finished columns first; the body then fills fEditores, fCasas and
// fLarguras in column order, so the three lists share the column number as index. Code that
// changes the columns has to keep them in step.
TModeloGrade::TModeloGrade(const QString& nomeVisao, const TClasse* classe, const TClasse* classeExcecao,
                           QObject* parent)
    : TControladorDados(nomeVisao, criarColunas(nomeVisao, classe, classeExcecao), parent)
{
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    for (int c = 0; c < getColunas().size(); ++c) {
        const TAtributo* a = analisador->getAtributo(getNomeCampo(c));
        // A column whose name matches no attribute of the class still gets an entry, as text with
        // 0 decimals and width 0, so the lists keep their alignment.
        fEditores.append(a ? Grids::getTipoEditor(a) : TTipoEditor::Texto);
        fCasas.append(a ? a->getEscala() : 0);
        // a failure of the width rule is the caller's
        fLarguras.append(a ? Componentes::getWidth(a) : 0);
    }
}

void TModeloGrade::aplicar(QTableView* tableView)
{
    // The model goes in first, because the header has no sections to measure or resize until the
    // view knows the columns.
    tableView->setModel(this);
    // A view does not take ownership of its delegate, so the view is passed as parent and destroys
    // it.
    tableView->setItemDelegate(new TEditoresGrade(tableView));
    for (int c = 0; c < fLarguras.size(); ++c) {
        // Width 0 means no width is known, and the view's default stays. Otherwise a width of 40
        // under a title needing 65 becomes 65.
        if (fLarguras.at(c) > 0) {
            // never narrower than its header's title
            tableView->setColumnWidth(c, qMax(fLarguras.at(c), tableView->horizontalHeader()->sectionSizeHint(c)));
        }
    }
}

// Returns null for text columns, which makes TEditoresGrade fall back to Qt's standard editor. The
// new editor belongs to pai.
QWidget* TModeloGrade::criarEditor(int coluna, QWidget* pai) const
{
    switch (getTipoEditor(coluna)) {
    case TTipoEditor::Data:
        return new TmcDateEdit(pai);
    case TTipoEditor::Inteiro:
        return new TmcSpinEdit(pai);
    case TTipoEditor::Moeda: {
        auto* moeda = new TmcCurrencyEdit(pai);
        moeda->setDecimalPlaces(getCasasDecimais(coluna));
        moeda->setDisplayFormat(FORMATO_MOEDA);
        return moeda;
    }
    case TTipoEditor::Booleano:
        return new TmcCheckBox(pai);
    case TTipoEditor::Texto:
        break;
    }
    return nullptr;
}

Qt::ItemFlags TModeloGrade::flags(const QModelIndex& index) const
{
    Qt::ItemFlags r = TControladorDados::flags(index);
    if (fEditavel && index.isValid()) {
        // A boolean cell is made checkable instead of editable: the tick is toggled in place
        // through setData with CheckStateRole, and no editor opens. Without fEditavel the base
        // flags stand.
        r |= getTipoEditor(index.column()) == TTipoEditor::Booleano ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return r;
}

bool TModeloGrade::setData(const QModelIndex& index, const QVariant& valor, int role)
{
    // The row is checked here because setValue throws for a row out of range, while Qt expects
    // false from a refused edit.
    if (!fEditavel || !index.isValid() || index.row() >= getRecordCount()) {
        return false;
    }
    if (role == Qt::CheckStateRole && getTipoEditor(index.column()) == TTipoEditor::Booleano) {
        // Stores a real bool rather than the check state number, so Qt::Checked becomes true and
        // the other states false.
        setValue(index.row(), index.column(), valor.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole) {
        setValue(index.row(), index.column(), valor);
        return true;
    }
    return false;
}

TEditoresGrade::TEditoresGrade(QObject* parent) : QStyledItemDelegate(parent) {}

namespace {

// Null when the index belongs to another kind of model, such as a proxy placed in between; the
// delegate then behaves like Qt's standard one.
const TModeloGrade* modeloDe(const QModelIndex& index)
{
    return dynamic_cast<const TModeloGrade*>(index.model());
}

}  // namespace

QWidget* TEditoresGrade::createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& index) const
{
    if (const TModeloGrade* modelo = modeloDe(index)) {
        if (QWidget* editor = modelo->criarEditor(index.column(), pai)) {
            return editor;
        }
    }
    return QStyledItemDelegate::createEditor(pai, opcao, index);
}

void TEditoresGrade::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (TEdicaoMc* edicao = Mc::edicao(editor); edicao && modeloDe(index)) {
        // Loads the stored value, not the display text, so the editor starts from the unformatted
        // value.
        edicao->setEditValue(modeloDe(index)->getValue(index.row(), index.column()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TEditoresGrade::setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& index) const
{
    if (TEdicaoMc* edicao = Mc::edicao(editor); edicao && modeloDe(index)) {
        // Goes through the model's setData, so the fEditavel test applies and the views hear of
        // the change from setValue.
        modelo->setData(index, edicao->editValue(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, modelo, index);
}

QVariant TModeloGrade::textoExibicao(int registro, int coluna) const
{
    const QVariant valor = getValue(registro, coluna);
    switch (getTipoEditor(coluna)) {
    case TTipoEditor::Moeda:
        if (valor.isNull()) {
            return QVariant();
        }
        return FormatosBR::numero(valor.toDouble(), 2, true);
    case TTipoEditor::Booleano:
        return QVariant();  // the check box shows it
    default:
        return TControladorDados::textoExibicao(registro, coluna);
    }
}

QVariant TModeloGrade::data(const QModelIndex& index, int role) const
{
    // The base class answers nothing for CheckStateRole, so the tick comes from here. rowCount
    // limits it to announced rows, matching the other roles.
    if (role == Qt::CheckStateRole && index.isValid() && getTipoEditor(index.column()) == TTipoEditor::Booleano &&
        index.row() < rowCount()) {
        // null shows as not ticked
        return getValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    return TControladorDados::data(index, role);
}

// Resolves a column name into the chain of attributes leading to its value, with "get" as
// separator. "getCLIENTE_getNOME" loses the underscore, then "CLIENTE" is cut off before the
// second "get" and must be an object attribute, and "NOME" is looked up in that object's class,
// giving CLIENTE, NOME.
std::vector<const TAtributo*> listarAtributos(const QString& nomeColuna, const TClasse* classe)
{
    std::vector<const TAtributo*> lista;
    QString nome = nomeColuna;
    nome.remove(QLatin1Char('_'));
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    while (nome.contains(GET, Qt::CaseInsensitive)) {
        nome = semGetInicial(nome);
        const qsizetype posicao = nome.indexOf(GET, 0, Qt::CaseInsensitive);
        if (posicao < 0) {
            break;
        }
        const TAtributo* atributo = analisador->getAtributo(nome.left(posicao));
        // A part that is no attribute ends the splitting, and the rest is tried whole below. A
        // name that merely contains the letters, such as "BUDGET", is split at 3, finds no "BUD"
        // and is then looked up complete.
        if (!atributo) {
            break;
        }
        if (!atributo->isTipoObjeto()) {
            throw EExcecao(QStringLiteral("Falha ao obter a referência, o atributo \"") + atributo->getNome() +
                           QStringLiteral("\" não é do tipo objeto"));
        }
        lista.push_back(atributo);
        nome = nome.mid(posicao);
        analisador = TAnalisador::getInstancia(atributo->getTipoObjeto());
        if (!analisador) {
            throw EExcecao(QStringLiteral("Falha ao obter o analisador do atributo \"") + atributo->getTitulo() +
                           QStringLiteral("\"."));
        }
    }
    nome = semGetInicial(nome);
    if (!nome.isEmpty()) {
        // An unknown last name is left out without an error, so the chain can be empty or end at
        // an object, for which getValorFinal gives the display value.
        if (const TAtributo* atributo = analisador->getAtributo(nome)) {
            lista.push_back(atributo);
        }
    }
    return lista;
}

// Returns one entry per column, in column order, and depends only on the column names and the
// class, so preencher computes it once for the whole list.
std::vector<TReferenciaColuna> getListaReferencia(const TControladorDados& visao, const TClasse* classe)
{
    std::vector<TReferenciaColuna> referencias;
    const QString& nomeVisao = visao.getNomeVisao();
    for (int c = 0; c < visao.getColunas().size(); ++c) {
        QString nome = visao.getColunas().at(c).nome;
        if (nome.startsWith(nomeVisao)) {
            nome = nome.mid(nomeVisao.size());
        }
        if (nome.isEmpty()) {
            throw EExcecao(QStringLiteral("Falha ao referenciar o grid."));
        }
        TReferenciaColuna r;
        r.coluna = c;
        // "CONCAT" in capitals joins two paths in one column. In "NOMECONCATCIDADE" it is found at
        // 4, so the first path is "NOME" and the second starts at 4 + 6, "CIDADE".
        const qsizetype concat = nome.indexOf(QStringLiteral("CONCAT"));
        if (concat >= 0) {
            r.listaAtributos = listarAtributos(nome.left(concat), classe);
            r.listaAtributosSecundarios = listarAtributos(nome.mid(concat + 6), classe);
        } else {
            r.listaAtributos = listarAtributos(nome, classe);
        }
        referencias.push_back(std::move(r));
    }
    return referencias;
}

// Follows the chain object by object. For CLIENTE, NOME the first step reads the client and the
// second reads the name from it. An empty chain, a null object or a missing link gives a null
// value, which shows as an empty cell.
QVariant getValorFinal(const std::vector<const TAtributo*>& listaAtributos, TObject* objeto)
{
    if (listaAtributos.empty() || !objeto) {
        return QVariant();
    }
    try {
        TObject* atual = objeto;
        for (size_t i = 0; i < listaAtributos.size(); ++i) {
            const TAtributo* a = listaAtributos[i];
            const bool ultimo = i + 1 == listaAtributos.size();
            if (!a->isTipoObjeto()) {
                // A plain value cannot be followed further, so a chain that continues after one
                // yields null.
                if (!ultimo) {
                    return QVariant();
                }
                if (a->isEnum()) {
                    // An enumeration is shown by its title, not by its stored number.
                    return a->getTituloEnum(a->getValorVariant(atual).toInt());
                }
                return a->getValorVariant(atual);
            }
            TObject* proximo = nullptr;
            try {
                proximo = a->getValorObjeto(atual);
            } catch (const std::exception&) {
                // A link that cannot be read counts as missing and leaves the cell blank; failures
                // elsewhere in the walk raise EExcecao from the outer handler.
                return QVariant();
            }
            if (!proximo) {
                return QVariant();
            }
            if (ultimo) {
                const TAnalisador* analisador = TAnalisador::getInstancia(&proximo->getClasse());
                QString exibicao = analisador->getValorExibicao(proximo);
                if (exibicao.isEmpty()) {
                    // loaded without its display members: completed once from the database
                    TSessao::getInstanciaPrincipal()->atualizarAtributos(proximo);
                    exibicao = analisador->getValorExibicao(proximo);
                }
                return exibicao;
            }
            atual = proximo;
        }
        return QVariant();
    } catch (const std::exception&) {
        throw EExcecao(QStringLiteral("Falha ao obter o valor final do(s) atributos."));
    }
}

// Compares the full component name, view name included, and is case sensitive, unlike
// TControladorDados::getIndiceColuna, which takes the field name and ignores case.
int getIndexColuna(const TControladorDados& visao, const QString& nomeColuna)
{
    for (int c = 0; c < visao.getColunas().size(); ++c) {
        if (visao.getColunas().at(c).nome == nomeColuna) {
            return c;
        }
    }
    return -1;
}

void alterarLinha(TControladorDados& visao, int indice, const std::vector<TReferenciaColuna>* listaReferencia,
                  TObject* objeto)
{
    // Tested outside the try block, so EObjetoNulo reaches the caller as it is instead of being
    // replaced by the general row message.
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    try {
        // Declared outside the if because listaReferencia points to it during the loop below.
        // Without a given list, the paths come from the object's own class.
        std::vector<TReferenciaColuna> proprias;
        if (!listaReferencia) {
            proprias = getListaReferencia(visao, &objeto->getClasse());
            listaReferencia = &proprias;
        }
        for (const TReferenciaColuna& r : *listaReferencia) {
            const QVariant primario = getValorFinal(r.listaAtributos, objeto);
            const QVariant secundario = getValorFinal(r.listaAtributosSecundarios, objeto);
            // Without a second value the first is stored with its own type; with one, both become
            // text, such as "Ana - Recife".
            if (secundario.isNull()) {
                visao.setValue(indice, r.coluna, primario);
            } else {
                visao.setValue(indice, r.coluna,
                               primario.toString() + QStringLiteral(" - ") + secundario.toString());
            }
        }
    } catch (const std::exception&) {
        throw EExcecao(QStringLiteral("Falha ao atualizar a linha \"") + QString::number(indice + 1) +
                       QStringLiteral("\" do grid."));
    }
}

void preencher(TControladorDados& visao, const QList<TObject*>& lista, const TClasse* classe, QTableView* tableView)
{
    visao.setLista(lista);
    visao.beginUpdate();
    try {
        visao.setRecordCount(0);
        const std::vector<TReferenciaColuna> referencias = getListaReferencia(visao, classe);
        for (TObject* objeto : lista) {
            // Rows are added in list order, so row i shows entry i of the list, the correspondence
            // getIndex depends on.
            visao.setRecordCount(visao.getRecordCount() + 1);
            alterarLinha(visao, visao.getRecordCount() - 1, &referencias, objeto);
        }
    } catch (...) {
        // The lock must be released on failure too; otherwise the counter would stay up and the
        // views would hear of no further additions or changes. The rows added so far are announced
        // here.
        visao.endUpdate();
        throw;
    }
    visao.endUpdate();
    // Comes after the release, because an index for row 0 is valid only once the rows have been
    // announced.
    focar(tableView, visao, 0);
}

int getIndex(const TControladorDados& visao, const TObject* objeto)
{
    if (!objeto) {
        return -1;
    }
    const QList<TObject*>& lista = visao.getLista();
    // the row that holds the object itself comes first; another row only when it holds an object with
    // the same informed key (a copy of a stored object): objects without a key yet (new rows) are
    // never each other's row
    const auto linha = [&visao](qsizetype i) { return i < visao.getRecordCount() ? static_cast<int>(i) : -1; };
    const qsizetype propria = lista.indexOf(const_cast<TObject*>(objeto));
    // The key is compared only when the object itself is not in the list and its key is filled in.
    const bool porChave = propria < 0 && TAnalisador::isInformadoChavePrimaria(objeto);
    const auto comparador =
        TComparadorGenerico<const TObject*>::getInstanciaChavePrimaria(TTipoOrdenacao::toCrescente, &objeto->getClasse());
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const TObject* item = lista.at(i);
        // Entries are tested up to the match: a null entry, or one whose class the object's class
        // does not inherit from, raises the exception.
        if (!item || !objeto->getClasse().herdaDe(&item->getClasse())) {
            throw EObjetoIncompativel(
                QStringLiteral("Objeto incompatível para obter o índice do registro no grid."));
        }
        if (i == propria || (porChave && comparador->Compare(item, objeto) == 0)) {
            // An object found in the list beyond the last row gives -1. With 3 rows and the object
            // newly added to the list at position 3, atualizar therefore appends row 3, which
            // lines up with the list again.
            return linha(i);
        }
    }
    return -1;
}

void atualizar(TControladorDados& visao, TObject* objeto, QTableView* tableView)
{
    if (!objeto) {
        return;
    }
    int linha = getIndex(visao, objeto);
    if (linha < 0) {
        visao.setRecordCount(visao.getRecordCount() + 1);
        linha = visao.getRecordCount() - 1;
    }
    // The list given to setLista is not extended here. With no lock held, the views get one
    // insertion for a new row and then one change notice per column written.
    alterarLinha(visao, linha, nullptr, objeto);
    focar(tableView, visao, linha);
}

}  // namespace Grids
