/*
 * Keeps a grid's rows in memory, reports them to the attached views through Qt's model signals,
 * and fills them from a dataset's current record. The rows held in fLinhas can outnumber the rows
 * the views know of (fAnunciadas): growth under an update lock waits for anunciar, while removal
 * is signalled at once. Access by record number sees the held rows; the Qt model functions and
 * findRecordIndex stop at the announced ones. In GradeTabela, incluir and the key-based atualizar
 * map columns to fields by name and write inside an update lock, so the views receive one batch.
 */
#include "UGrade.h"

#include <algorithm>

#include <QHeaderView>
#include <QTableView>

#include "UDataSet.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"

TControladorDados::TControladorDados(const QString& nomeVisao, QList<TColuna> colunas, QObject* parent)
    : QAbstractTableModel(parent), fNomeVisao(nomeVisao), fColunas(std::move(colunas))
{
}

// The prefix test is case sensitive, and a column name without the view's name in front comes back
// whole. A column out of range gives an empty string instead of an exception.
QString TControladorDados::getNomeCampo(int coluna) const
{
    if (coluna < 0 || coluna >= fColunas.size()) {
        return {};
    }
    const QString& nome = fColunas.at(coluna).nome;
    return nome.startsWith(fNomeVisao) ? nome.mid(fNomeVisao.size()) : nome;
}

int TControladorDados::getIndiceColuna(const QString& campo) const
{
    // When two columns show the same field, the lower column number wins.
    for (int c = 0; c < fColunas.size(); ++c) {
        if (getNomeCampo(c).compare(campo, Qt::CaseInsensitive) == 0) {
            return c;
        }
    }
    return -1;
}

void TControladorDados::setRecordCount(int quantidade)
{
    quantidade = std::max(quantidade, 0);
    const int atual = getRecordCount();
    if (quantidade > atual) {
        fLinhas.resize(static_cast<std::size_t>(quantidade), QVariantList());
        for (int r = atual; r < quantidade; ++r) {
            // A new row gets one null value per column, because getValue and setValue index the
            // row by column without checking its length.
            fLinhas[static_cast<std::size_t>(r)] = QVariantList(fColunas.size());
        }
        if (!isUpdateLocked()) {
            anunciar();
        }
        return;
    }
    if (quantidade == atual) {
        return;
    }
    // removed rows are announced at once, also under a lock: a view never reads a row that is gone
    const int anunciadas = fAnunciadas;
    // Emptying a grid the views know of is one model reset, which also drops the pending change
    // range, since no row is left for it to refer to.
    if (quantidade == 0 && anunciadas > 0) {
        beginResetModel();
        fLinhas.clear();
        fAnunciadas = 0;
        fMenorAlterada = fMaiorAlterada = -1;
        endResetModel();
        return;
    }
    // Only announced rows may be reported as removed. With 12 rows held, 10 of them announced, a
    // cut to 7 reports rows 7 to 9; a cut to 11 goes to the other branch and reports nothing.
    if (quantidade < anunciadas) {
        // The views are told before the rows go, so a slot reacting to this call can still read
        // them; fAnunciadas must be lowered before endRemoveRows, when the views ask for the new
        // count.
        beginRemoveRows({}, quantidade, anunciadas - 1);
        fLinhas.resize(static_cast<std::size_t>(quantidade));
        fAnunciadas = quantidade;
        endRemoveRows();
    } else {
        fLinhas.resize(static_cast<std::size_t>(quantidade));
    }
    // The pending change range must stay inside the remaining rows. A range of 2 to 7 becomes 2 to
    // 4 after a cut to 5 rows, and is dropped after a cut to 2, where the upper end would be 1.
    if (fMaiorAlterada >= quantidade) {
        fMaiorAlterada = quantidade - 1;
        if (fMaiorAlterada < fMenorAlterada) {
            fMenorAlterada = fMaiorAlterada = -1;
        }
    }
}

QVariant TControladorDados::getValue(int registro, int coluna) const
{
    if (registro < 0 || registro >= getRecordCount() || coluna < 0 || coluna >= fColunas.size()) {
        throw EParametroForaIntervalo(QStringLiteral("Índice fora do intervalo (%1, %2).").arg(registro).arg(coluna));
    }
    return fLinhas[static_cast<std::size_t>(registro)].at(coluna);
}

void TControladorDados::setValue(int registro, int coluna, const QVariant& valor)
{
    if (registro < 0 || registro >= getRecordCount() || coluna < 0 || coluna >= fColunas.size()) {
        throw EParametroForaIntervalo(QStringLiteral("Índice fora do intervalo (%1, %2).").arg(registro).arg(coluna));
    }
    fLinhas[static_cast<std::size_t>(registro)][coluna] = valor;
    if (registro >= fAnunciadas) {
        return;  // announced with its insertion
    }
    if (!isUpdateLocked()) {
        // The notice covers the whole row, whichever column changed.
        emit dataChanged(index(registro, 0), index(registro, columnCount() - 1));
        return;
    }
    // The batch keeps one enclosing range, with -1 meaning none. Changes to rows 7 and 3 are
    // announced as 3 to 7, so untouched rows in between are repainted too.
    fMenorAlterada = fMenorAlterada < 0 ? registro : std::min(fMenorAlterada, registro);
    fMaiorAlterada = std::max(fMaiorAlterada, registro);
}

void TControladorDados::beginUpdate()
{
    ++fTravas;
}

void TControladorDados::endUpdate()
{
    // A release without a matching beginUpdate is ignored, which keeps the counter from going
    // negative.
    if (fTravas == 0) {
        return;
    }
    if (--fTravas == 0) {
        anunciar();
    }
}

void TControladorDados::anunciar()
{
    if (fMenorAlterada >= 0) {
        const int de = fMenorAlterada;
        const int ate = fMaiorAlterada;
        // The range is cleared before the signal, so a change recorded by a slot during the emit
        // starts a new range instead of being wiped afterwards.
        fMenorAlterada = fMaiorAlterada = -1;
        emit dataChanged(index(de, 0), index(ate, columnCount() - 1));
    }
    const int total = getRecordCount();
    if (total > fAnunciadas) {
        beginInsertRows({}, fAnunciadas, total - 1);
        // rowCount answers with fAnunciadas, so it has to change between the begin and end calls,
        // as Qt requires of an insertion.
        fAnunciadas = total;
        endInsertRows();
    }
}

TObject* TControladorDados::getObjeto(int recordIndex) const
{
    if (recordIndex < 0 || recordIndex >= fLista.size()) {
        throw EParametroForaIntervalo(QStringLiteral("Argumento fora do intervalo."));
    }
    return fLista.at(recordIndex);
}

// Searches the text that textoExibicao produces, so a subclass's formatting is what gets compared,
// not the stored value. Rows added under a lock are not found until they are announced.
int TControladorDados::findRecordIndex(int indiceColuna, const QString& texto) const
{
    if (indiceColuna < 0 || indiceColuna >= fColunas.size()) {
        throw EParametroForaIntervalo(QStringLiteral("Coluna inválida: %1.").arg(indiceColuna));
    }
    const QString procurado = texto.toUpper();
    for (int r = 0; r < fAnunciadas; ++r) {
        const QString exibido = textoExibicao(r, indiceColuna).toString().toUpper();
        if (procurado.isEmpty() ? exibido.isEmpty() : exibido.contains(procurado)) {
            return r;
        }
    }
    return -1;
}

int TControladorDados::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fAnunciadas;
}

int TControladorDados::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fColunas.size());
}

// Does no range check of its own; data and findRecordIndex check row and column before calling it.
QVariant TControladorDados::textoExibicao(int registro, int coluna) const
{
    return FormatosBR::exibicao(fLinhas[static_cast<std::size_t>(registro)].at(coluna));
}

QVariant TControladorDados::data(const QModelIndex& index, int role) const
{
    // Tests against the announced rows, so a row added under a lock stays invisible to the views
    // even though getValue already returns it.
    if (!index.isValid() || index.row() >= fAnunciadas || index.column() >= fColunas.size()) {
        return {};
    }
    if (role == Qt::EditRole) {
        return fLinhas[static_cast<std::size_t>(index.row())].at(index.column());
    }
    if (role == Qt::DisplayRole) {
        return textoExibicao(index.row(), index.column());
    }
    return {};
}

QVariant TControladorDados::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return section >= 0 && section < fColunas.size() ? QVariant(fColunas.at(section).titulo) : QVariant();
}

namespace GradeTabela {

QTableView* novaVisao(QWidget* pai, const QString& nome)
{
    auto* grade = new QTableView(pai);
    grade->setObjectName(nome);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->setVisible(false);
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setAlternatingRowColors(true);
    return grade;
}

namespace {

// Holds the view's update lock for a scope, unless one is held already.
class TTravaAtualizacao {
public:
    // fTomada remembers whether this object took the lock. A nested scope, such as incluir called
    // from the key-based atualizar, leaves both taking and releasing to the outer one, and the
    // destructor also releases when an exception leaves the scope.
    explicit TTravaAtualizacao(TControladorDados& visao) : fVisao(visao), fTomada(!visao.isUpdateLocked())
    {
        if (fTomada) {
            fVisao.beginUpdate();
        }
    }
    ~TTravaAtualizacao()
    {
        if (fTomada) {
            fVisao.endUpdate();
        }
    }
    TTravaAtualizacao(const TTravaAtualizacao&) = delete;
    TTravaAtualizacao& operator=(const TTravaAtualizacao&) = delete;

private:
    TControladorDados& fVisao;
    bool fTomada;
};

// A dataset in a state other than Navegacao counts as having a record even when registroAtual is
// negative; while browsing, the position must be 0 or higher.
bool temRegistroAtual(const TDataSet& dataSet)
{
    return dataSet.isAberto()
        && (dataSet.estado() != TDataSet::TEstado::Navegacao || dataSet.registroAtual() >= 0);
}

}  // namespace

TMapaReferencia getMapaReferenciaDataSet(const TControladorDados& visao, const TDataSet& dataSet)
{
    TMapaReferencia mapa;
    for (int c = 0; c < visao.columnCount(); ++c) {
        const QString campo = visao.getNomeCampo(c);
        if (dataSet.indiceCampo(campo) >= 0) {
            mapa.append({c, campo});
        }
    }
    return mapa;
}

// The result follows column order, not the order of the names in campos. Spaces around a name and
// empty parts are ignored, and a key without a column or without a field in the dataset drops out.
TMapaReferencia getMapaReferenciaCampos(const TControladorDados& visao, const TDataSet& dataSet, const QString& campos)
{
    const QStringList chaves = campos.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TMapaReferencia mapa;
    for (const TReferencia& r : getMapaReferenciaDataSet(visao, dataSet)) {
        for (const QString& chave : chaves) {
            if (chave.trimmed().compare(r.campo, Qt::CaseInsensitive) == 0) {
                mapa.append(r);
                break;
            }
        }
    }
    return mapa;
}

void atualizar(TControladorDados& visao, int indiceRegistro, const TDataSet& dataSet, const TMapaReferencia& mapa)
{
    try {
        for (const TReferencia& r : mapa) {
            // by name, now: the dataset may have been closed and reopened since the map was made
            if (dataSet.indiceCampo(r.campo) >= 0) {
                visao.setValue(indiceRegistro, r.coluna, dataSet.valor(r.campo));
            }
        }
    } catch (const std::exception&) {
        // The original message is replaced by one naming the zero-based row; columns written
        // before the failure keep their new values.
        throw EExcecao(QStringLiteral("Falha ao preencher o registro de indice %1.").arg(indiceRegistro));
    }
}

void atualizar(TControladorDados& visao, const TDataSet& dataSet, const QString& camposChave)
{
    TTravaAtualizacao trava(visao);
    const TMapaReferencia mapa = getMapaReferenciaDataSet(visao, dataSet);
    const TMapaReferencia chaves = getMapaReferenciaCampos(visao, dataSet, camposChave);
    if (!temRegistroAtual(dataSet)) {
        return;
    }
    // The search runs over the held rows, including ones not yet announced, and stops at the first
    // match, so later rows with the same key stay as they are.
    for (int r = 0; r < visao.getRecordCount(); ++r) {
        bool igual = true;
        for (const TReferencia& chave : chaves) {
            if (visao.getValue(r, chave.coluna) != dataSet.valor(chave.campo)) {
                igual = false;
                break;
            }
        }
        if (igual) {
            atualizar(visao, r, dataSet, mapa);
            return;
        }
    }
    incluir(visao, dataSet, nullptr);
}

void incluir(TControladorDados& visao, const TDataSet& dataSet, const TMapaReferencia* mapa)
{
    const TMapaReferencia completo = mapa ? *mapa : getMapaReferenciaDataSet(visao, dataSet);
    TTravaAtualizacao trava(visao);
    visao.setRecordCount(visao.getRecordCount() + 1);
    // The appended row is filled while the lock is held, so when this scope owns the lock the
    // views learn of the row with its values already in place.
    atualizar(visao, visao.getRecordCount() - 1, dataSet, completo);
}

void limpar(TControladorDados& visao)
{
    TTravaAtualizacao trava(visao);
    visao.setRecordCount(0);
}

}  // namespace GradeTabela
