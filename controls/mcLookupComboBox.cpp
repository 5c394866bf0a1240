/*
 * Turns the rows of a dataset, or of a caller's model, into a drop-down whose value is the key of
 * the chosen row. Configuring checks the field names, builds the list model and sets the shown
 * column; after that the combo's current index is the one source of the value, which chaveDaLinha
 * turns into a key. When searching is on, typed text only marks a row in fLinhaPesquisada, and
 * that row becomes the current one when the user moves on or leaves the field. Setting a value or
 * text by code drops such a pending row first.
 */
#include "mcLookupComboBox.h"

#include <utility>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include "UDataSet.h"
#include "UExcecoes.h"

namespace {

constexpr int LARGURA_MINIMA_COLUNA = 65;
constexpr int LARGURA_MAXIMA_COLUNA = 500;

// Blanks around a name are removed and a trailing ";" adds nothing: "ID; NOME;" gives "ID" and
// "NOME".
QStringList nomes(const QString& lista)
{
    QStringList partes = lista.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : partes) {
        p = p.trimmed();
    }
    return partes;
}

}  // namespace

TPropriedadesLookup::TPropriedadesLookup(TmcLookupComboBox& controle, QObject* parent)
    : TPropriedadesTexto(controle, parent), fLookup(controle)
{
}

QString TPropriedadesLookup::keyFieldNames() const
{
    return fLookup.keyFieldNames();
}

// Each of the three setters passes the other two settings back unchanged. With a dataset
// configured, every write checks all the names and builds the list again, so the combination must
// be valid after each single write.
void TPropriedadesLookup::setKeyFieldNames(const QString& nomes)
{
    fLookup.definirCampos(nomes, fLookup.listFieldNames(), fLookup.listFieldIndex());
}

QString TPropriedadesLookup::listFieldNames() const
{
    return fLookup.listFieldNames();
}

void TPropriedadesLookup::setListFieldNames(const QString& nomes)
{
    fLookup.definirCampos(fLookup.keyFieldNames(), nomes, fLookup.listFieldIndex());
}

int TPropriedadesLookup::listFieldIndex() const
{
    return fLookup.listFieldIndex();
}

void TPropriedadesLookup::setListFieldIndex(int indice)
{
    fLookup.definirCampos(fLookup.keyFieldNames(), fLookup.listFieldNames(), indice);
}

TmcLookupComboBox::TmcLookupComboBox(QWidget* parent) : TMcComboEdicao(parent)
{
    fPropriedades = new TPropriedadesLookup(*this, this);
    fLista = new QTableView(this);
    fLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    fLista->setSelectionMode(QAbstractItemView::SingleSelection);
    fLista->verticalHeader()->hide();
    fLista->horizontalHeader()->setStretchLastSection(true);
    setView(fLista);
    fMc.setTextoVazio([this] { return currentText().isEmpty(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] { fMc.atualizarPlaceholder(); });
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        // The signal follows every change of row, even one made while searching; the handler run
        // by verificarValor is the part that can wait.
        emit editValueChanged(editValue());
        // a row chosen in the list is the value at once; one typed waits for the field to be left
        if (!fPesquisando || !hasFocus()) {
            verificarValor();
        }
    });
}

// Left to QObject, the child model would be deleted only after the member fDataSet had released
// its share of the dataset.
TmcLookupComboBox::~TmcLookupComboBox()
{
    // the list model lets go of the dataset while the dataset still exists
    delete fModeloDataSet;
}

void TmcLookupComboBox::configurar(QAbstractItemModel* modelo, int colunaChave, int colunaExibida)
{
    setModel(modelo);
    setModelColumn(colunaExibida);
    fColunaChave = colunaChave;
    // a model of the caller's replaces the dataset's list
    delete fModeloDataSet;
    fModeloDataSet = nullptr;
    fDataSet.reset();
    fLista->resizeColumnsToContents();
    // QComboBox chooses the first row by itself when it gets a filled model; a newly configured
    // lookup must start with none chosen.
    setCurrentIndex(-1);
}

void TmcLookupComboBox::configurar(std::shared_ptr<TDataSet> dataSet, const QString& keyFieldNames,
                                   const QString& listFieldNames, int listFieldIndex, const QString& titulos)
{
    // Empty parts are kept so that captions stay aligned with their columns: "Nome;;CPF" leaves
    // the second caption empty, and that column shows its field's name.
    configurar(std::move(dataSet), keyFieldNames, listFieldNames, listFieldIndex,
               titulos.split(QLatin1Char(';')));
}

void TmcLookupComboBox::configurar(std::shared_ptr<TDataSet> dataSet, const QString& keyFieldNames,
                                   const QString& listFieldNames, int listFieldIndex, const QStringList& titulos)
{
    if (!dataSet) {
        throw EObjetoNulo(QStringLiteral("O \"dataSet\" não está configurado."));
    }
    // All names are checked before any member changes, so an exception leaves the previous
    // configuration in place.
    for (const QString& campo : nomes(keyFieldNames) + nomes(listFieldNames)) {
        if (dataSet->indiceCampo(campo) < 0) {
            throw EAtributoNaoEncontrado(QStringLiteral("Campo \"%1\" não encontrado na lista.").arg(campo));
        }
    }
    // the old dataset lives until the list model that watches it is gone (montarLista)
    const std::shared_ptr<TDataSet> anterior = std::exchange(fDataSet, std::move(dataSet));
    fKeyFieldNames = keyFieldNames;
    fListFieldNames = listFieldNames;
    fListFieldIndex = listFieldIndex;
    fTitulos = titulos;
    montarLista();
}

// Without a dataset the names are only stored, unchecked. A later call to configurar brings its
// own names and replaces them.
void TmcLookupComboBox::definirCampos(const QString& keyFieldNames, const QString& listFieldNames, int listFieldIndex)
{
    if (fDataSet) {
        configurar(fDataSet, keyFieldNames, listFieldNames, listFieldIndex, fTitulos);
        return;
    }
    fKeyFieldNames = keyFieldNames;
    fListFieldNames = listFieldNames;
    fListFieldIndex = listFieldIndex;
}

QStringList TmcLookupComboBox::titulos() const
{
    return fTitulos;
}

void TmcLookupComboBox::montarLista()
{
    const QVariant anterior = editValue();
    QList<TDataSetModel::TColuna> colunas;
    const QStringList campos = nomes(fListFieldNames);
    for (qsizetype i = 0; i < campos.size(); ++i) {
        const QString titulo = fTitulos.value(i).trimmed();
        colunas.append({campos.at(i), titulo.isEmpty() ? campos.at(i) : titulo});
    }
    // Changing the model moves the current index by itself, and listeners must not be told of
    // these passing rows. The previous blocking state is put back afterwards, in case the caller
    // had already blocked the signals.
    const bool bloqueado = blockSignals(true);
    // the old list lets go of its dataset before the new one listens to it
    delete fModeloDataSet;
    fModeloDataSet = new TDataSetModel(fDataSet.get(), colunas, this);
    setModel(fModeloDataSet);
    // An index outside the list fields is brought to the nearest one: with two fields, 5 becomes
    // 1. With no fields it becomes 0.
    setModelColumn(qBound(0, fListFieldIndex, qMax(0, static_cast<int>(campos.size()) - 1)));
    blockSignals(bloqueado);
    ajustarLarguras();
    // the key chosen before stays chosen when the new list has it
    setEditValue(anterior);
}

void TmcLookupComboBox::ajustarLarguras()
{
    fLista->resizeColumnsToContents();
    for (int c = 0; model() && c < model()->columnCount(); ++c) {
        fLista->setColumnWidth(c, qBound(LARGURA_MINIMA_COLUNA, fLista->columnWidth(c), LARGURA_MAXIMA_COLUNA));
    }
}

// Columns that need 40 and 620 pixels count as 65 and 500; with a frame of 1 pixel on each side
// the result is 567. The scroll bar counts only while visible, so showPopup measures after the
// list has been opened.
int TmcLookupComboBox::larguraConteudo() const
{
    int largura = 0;
    const QHeaderView* cabecalho = fLista->horizontalHeader();
    const QAbstractItemView* visao = fLista;  // the table's own measure, public on its base
    for (int c = 0; model() && c < model()->columnCount(); ++c) {
        if (!fLista->isColumnHidden(c)) {
            // the last column is stretched to the list's width: what it needs is its text's
            const int necessaria = qMax(visao->sizeHintForColumn(c), cabecalho->sectionSizeHint(c));
            largura += qBound(LARGURA_MINIMA_COLUNA, necessaria, LARGURA_MAXIMA_COLUNA);
        }
    }
    largura += 2 * fLista->frameWidth();
    if (fLista->verticalScrollBar()->isVisible()) {
        largura += fLista->verticalScrollBar()->width();
    }
    return largura;
}

// On a screen from x = 0 to 1279, a list placed at 900 that needs 600 pixels would end at 1499, so
// it moves left to start at 680. The width is limited before the moves, which is why the list can
// then fit between both edges. Without a valid screen it is only widened.
QRect TmcLookupComboBox::geometriaDropDown(const QRect& lista, int largura, const QRect& tela)
{
    QRect r = lista;
    r.setWidth(qMax(lista.width(), largura));
    if (!tela.isValid()) {
        return r;
    }
    r.setWidth(qMin(r.width(), tela.width()));
    if (r.right() > tela.right()) {
        r.moveRight(tela.right());
    }
    if (r.left() < tela.left()) {
        r.moveLeft(tela.left());
    }
    return r;
}

void TmcLookupComboBox::showPopup()
{
    TMcComboEdicao::showPopup();
    QWidget* janelaLista = fLista->window();
    // If the list has no window of its own, window() is the form itself, and the geometry set
    // below would resize the form.
    if (!isDropDownAberto() || janelaLista == window()) {
        return;
    }
    if (fDropDownAutoWidth) {
        // the list's own margins inside its drop-down window count too
        const int largura = larguraConteudo() + janelaLista->width() - fLista->width();
        const QScreen* tela = janelaLista->screen() ? janelaLista->screen() : screen();
        janelaLista->setGeometry(
            geometriaDropDown(janelaLista->geometry(), largura, tela ? tela->availableGeometry() : QRect()));
    }
    // the box shows one column: the list still opens on its first one
    fLista->horizontalScrollBar()->setValue(fLista->horizontalScrollBar()->minimum());
}

// List row n is read as record n of the dataset, so both must keep the same order. A single key
// field gives its bare value, several give a list in the order of the key names: "ID" may give 7,
// "A;B" the list 1, 2. A row out of range gives null, and with a caller's model the key comes from
// column fColunaChave.
QVariant TmcLookupComboBox::chaveDaLinha(int linha) const
{
    if (linha < 0 || !model() || linha >= model()->rowCount(rootModelIndex())) {
        return {};
    }
    if (!fDataSet || !fModeloDataSet || model() != fModeloDataSet) {
        return model()->index(linha, fColunaChave, rootModelIndex()).data();
    }
    const QStringList chaves = nomes(fKeyFieldNames);
    if (chaves.size() == 1) {
        return fDataSet->valor(linha, fDataSet->indiceCampo(chaves.first()));
    }
    QVariantList valores;
    for (const QString& chave : chaves) {
        valores.append(fDataSet->valor(linha, fDataSet->indiceCampo(chave)));
    }
    return valores;
}

// Reads the dataset and not the list model, so fields that are not shown as columns can be asked
// for too. An unknown field, or a lookup over a caller's model, gives null.
QVariant TmcLookupComboBox::valorCampo(const QString& campo) const
{
    const int coluna = fDataSet ? fDataSet->indiceCampo(campo) : -1;
    if (coluna < 0 || currentIndex() < 0 || currentIndex() >= fDataSet->quantidadeRegistros()) {
        return {};
    }
    return fDataSet->valor(currentIndex(), coluna);
}

QVariant TmcLookupComboBox::editValue() const
{
    return chaveDaLinha(currentIndex());
}

// The first row with the key wins. A null key, or one that no row has, leaves no row chosen, so
// editValue then gives null.
void TmcLookupComboBox::setEditValue(const QVariant& chave)
{
    // the row a search typed before found is no choice of this value
    fLinhaPesquisada = -1;
    int linha = -1;
    if (!chave.isNull() && model()) {
        for (int i = 0; i < model()->rowCount(rootModelIndex()); ++i) {
            if (Mc::mesmoValor(chaveDaLinha(i), chave)) {
                linha = i;
                break;
            }
        }
    }
    setCurrentIndex(linha);
    // Needed besides the index connection, which does not fire when the index stays the same and
    // holds the announcement back during a focused search. A second call for the same value does
    // nothing.
    verificarValor();
}

void TmcLookupComboBox::setTexto(const QString& texto)
{
    fLinhaPesquisada = -1;
    int linha = -1;
    if (!texto.isEmpty() && model()) {
        for (int i = 0; i < model()->rowCount(rootModelIndex()) && linha < 0; ++i) {
            // The whole text must match, case included, unlike the search in FindRecordIndex.
            if (model()->index(i, modelColumn(), rootModelIndex()).data().toString() == texto) {
                linha = i;
            }
        }
    }
    setCurrentIndex(linha);
    verificarValor();
}

int TmcLookupComboBox::FindRecordIndex(const QAbstractItemModel* modelo, int coluna, const QString& texto)
{
    if (!modelo || coluna < 0 || coluna >= modelo->columnCount()) {
        return -1;
    }
    const QString procurado = texto.toUpper();
    for (int linha = 0; linha < modelo->rowCount(); ++linha) {
        const QString exibido = modelo->index(linha, coluna).data(Qt::DisplayRole).toString().toUpper();
        // Every string contains the empty one, so without this separate case an empty search would
        // hit the first row.
        if (procurado.isEmpty() ? exibido.isEmpty() : exibido.contains(procurado)) {
            return linha;
        }
    }
    return -1;
}

// A second call returns early, since connecting again would run the search twice for each key
// typed. setEditable comes first because it creates the line edit used below, along with the
// completer that is then removed. NoInsert keeps Enter from adding the typed text as a new row.
void TmcLookupComboBox::pesquisarPorTodosOsCampos()
{
    if (fPesquisando) {
        return;
    }
    fPesquisando = true;
    // any text can be typed; Qt's own completion would fight the search
    setEditable(true);
    aplicarAoEditor();
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // textEdited reports only the user's typing, so the setEditText in pesquisar does not start
    // another search.
    connect(lineEdit(), &QLineEdit::textEdited, this, &TmcLookupComboBox::pesquisar);
}

// Columns are searched in order, so a hit in row 8 of the first column beats one in row 2 of the
// second. A hit leaves the combo's current index alone, which keeps the typed text in the box;
// until the row is chosen, editValue still gives the earlier choice.
void TmcLookupComboBox::pesquisar(const QString& texto)
{
    fLinhaPesquisada = -1;
    for (int coluna = 0; model() && coluna < model()->columnCount() && fLinhaPesquisada < 0; ++coluna) {
        fLinhaPesquisada = FindRecordIndex(model(), coluna, texto);
    }
    if (fLinhaPesquisada < 0) {
        // no row has the text: nothing is chosen, the typed text stays
        setCurrentIndex(-1);
        // Must follow setCurrentIndex(-1), which clears the editor and would wipe out what was
        // typed.
        setEditText(texto);
        return;
    }
    const QModelIndex indice = model()->index(fLinhaPesquisada, modelColumn());
    // This moves the mark in the drop-down table, not the combo's own current row.
    fLista->setCurrentIndex(indice);
    fLista->scrollTo(indice);
}

void TmcLookupComboBox::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = fMc.acaoDropDown(e, isDropDownAberto(), fDropDownSetas);
    if (acao == TAcaoTecla::AbrirDropDown) {
        showPopup();
        if (fLinhaPesquisada >= 0 && model()) {
            // Opening the list marks the combo's current row, so the row found by the search has
            // to be marked afterwards.
            fLista->setCurrentIndex(model()->index(fLinhaPesquisada, modelColumn()));
        }
        return;
    }
    if (acao == TAcaoTecla::Proximo) {
        // The row is chosen before the focus moves; focusOutEvent then finds -1 and does not
        // choose again.
        escolherPesquisada();
    }
    if (!TComportamentoMc::executar(this, acao) && !isTeclaBloqueada(e)) {
        QComboBox::keyPressEvent(e);
    }
}

void TmcLookupComboBox::escolherPesquisada()
{
    if (fLinhaPesquisada >= 0) {
        // Puts the row's shown text in the box in place of the typed fragment and makes its key
        // the edit value.
        setCurrentIndex(fLinhaPesquisada);
        fLinhaPesquisada = -1;
    }
}

void TmcLookupComboBox::focusOutEvent(QFocusEvent* e)
{
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        // Comes before the base class handles the leaving, so that it works with the row found and
        // not with the earlier choice.
        escolherPesquisada();
    }
    TMcComboEdicao::focusOutEvent(e);
}
