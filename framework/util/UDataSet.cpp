/*
 * Keeps a table in memory, with named fields, rows of QVariant and a cursor, and exposes it to Qt
 * views through a table model. A data set must be opened by criar or carregar before it is
 * navigated; adicionar or editar then fills a buffer that setValor changes, and gravar stores it
 * or cancelar drops it. Each row has a marker in a parallel list, by which it can be found after
 * others are removed. Changes to the rows are made under a TAlteracao object, and the model
 * registers a before and after callback pair that it turns into a model reset.
 */
#include "UDataSet.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "UExcecoes.h"
#include "UFormatosBR.h"

// Fields are fixed while the set is open because rows store their values by field position. Names
// are compared without regard to case, so "Nome" and "NOME" are duplicates.
void TDataSet::adicionarCampo(const QString& nome, TTipoCampo tipo, int tamanho)
{
    if (isAberto()) {
        throw EErro(QStringLiteral("Não é possível definir campos com o conjunto de dados aberto."));
    }
    if (indiceCampo(nome) >= 0) {
        throw EErro(QStringLiteral("Campo duplicado: ") + nome);
    }
    fCampos.append(TCampoDataSet{nome, tipo, tamanho});
}

void TDataSet::limparCampos()
{
    if (isAberto()) {
        throw EErro(QStringLiteral("Não é possível definir campos com o conjunto de dados aberto."));
    }
    fCampos.clear();
}

QStringList TDataSet::nomesCampos() const
{
    QStringList nomes;
    for (const TCampoDataSet& campo : fCampos) {
        nomes.append(campo.nome);
    }
    return nomes;
}

int TDataSet::indiceCampo(const QString& nome) const
{
    for (int i = 0; i < fCampos.size(); ++i) {
        if (fCampos.at(i).nome.compare(nome, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Also accepted on an open set, which is then emptied and reopened with the same fields.
void TDataSet::criar()
{
    if (fCampos.isEmpty()) {
        throw EErro(QStringLiteral("Conjunto de dados sem campos."));
    }
    TAlteracao alteracao(*this);
    semLinhas(TEstado::Navegacao);
}

void TDataSet::fechar()
{
    TAlteracao alteracao(*this);
    semLinhas(TEstado::Inativo);
}

// Sets the empty shape shared by criar, fechar and esvaziar: no cursor and both end flags true.
// The fields stay, so a closed set can be created again, and fProximoMarcador is not reset, so
// markers of removed rows do not match later ones.
void TDataSet::semLinhas(TEstado estado)
{
    fLinhas.clear();
    fMarcadores.clear();
    fBuffer.clear();
    fEstado = estado;
    fCursor = -1;
    fEof = fBof = true;
}

// Replaces fields and rows in whatever state the set is, dropping a pending edit. Each row must
// follow the order of `campos` and hold a value for each field, since reading by name indexes the
// row without checking its length.
void TDataSet::carregar(const QList<TCampoDataSet>& campos, std::vector<QVariantList> linhas)
{
    TAlteracao alteracao(*this);
    fCampos = campos;
    fLinhas = std::move(linhas);
    fMarcadores.resize(fLinhas.size());
    for (quint64& m : fMarcadores) {
        // Numbered in row order to keep the list ascending: with the counter at 5, three rows get
        // 5, 6 and 7.
        m = fProximoMarcador++;
    }
    fBuffer.clear();
    fEstado = TEstado::Navegacao;
    fCursor = fLinhas.empty() ? -1 : 0;
    fEof = fBof = fLinhas.empty();
    if (!fLinhas.empty()) {
        // With rows present the cursor is on the first one, so just the beginning flag is set.
        fBof = true;
        fEof = false;
    }
}

void TDataSet::esvaziar()
{
    exigirAberto();
    TAlteracao alteracao(*this);
    semLinhas(TEstado::Navegacao);
}

void TDataSet::primeiro()
{
    exigirNavegacao();
    fCursor = fLinhas.empty() ? -1 : 0;
    fBof = true;
    fEof = fLinhas.empty();
}

void TDataSet::ultimo()
{
    exigirNavegacao();
    fCursor = static_cast<int>(fLinhas.size()) - 1;
    fEof = true;
    fBof = fLinhas.empty();
}

// At the last row the cursor stays and fEof is set. With two rows the first call moves from 0 to 1
// and the second leaves 1 with fEof true, so a loop that tests the flag after each step visits
// both.
void TDataSet::proximo()
{
    exigirNavegacao();
    fBof = false;
    if (fCursor + 1 < quantidadeRegistros()) {
        ++fCursor;
        fEof = false;
    } else {
        fEof = true;
    }
}

void TDataSet::anterior()
{
    exigirNavegacao();
    fEof = false;
    if (fCursor > 0) {
        --fCursor;
        fBof = false;
    } else {
        fBof = true;
    }
}

// A number out of range returns false and leaves cursor and flags as they were; a pending edit
// raises instead.
bool TDataSet::posicionar(int registro)
{
    exigirNavegacao();
    if (registro < 0 || registro >= quantidadeRegistros()) {
        return false;
    }
    fCursor = registro;
    fEof = fBof = false;
    return true;
}

// 0 stands for no current row.
quint64 TDataSet::marcador() const
{
    return fCursor < 0 ? 0 : fMarcadores.at(static_cast<size_t>(fCursor));
}

// The binary search needs ascending markers, which holds because new rows go to the end with the
// next number and removals keep the order. A removed row gives -1.
int TDataSet::registroDe(quint64 marcador) const
{
    const auto it = std::lower_bound(fMarcadores.begin(), fMarcadores.end(), marcador);
    return it != fMarcadores.end() && *it == marcador ? static_cast<int>(it - fMarcadores.begin()) : -1;
}

// Finds the row that follows a marker even when its own row is gone: with markers 5 and 7, asking
// for 6 gives row 1. Asking for 7 gives 2, the row count, meaning nothing follows.
int TDataSet::registroApos(quint64 marcador) const
{
    return static_cast<int>(std::upper_bound(fMarcadores.begin(), fMarcadores.end(), marcador) - fMarcadores.begin());
}

// The buffer starts with one invalid QVariant per field. The cursor is not moved, so cancelar
// returns to the row that was current.
void TDataSet::adicionar()
{
    exigirNavegacao();
    fBuffer = QVariantList(fCampos.size());
    fEstado = TEstado::Insercao;
}

void TDataSet::editar()
{
    exigirNavegacao();
    if (fCursor < 0) {
        throw EErro(QStringLiteral("Não há registro para editar."));
    }
    // Works on a copy; the stored row stays unchanged until gravar.
    fBuffer = fLinhas.at(static_cast<size_t>(fCursor));
    fEstado = TEstado::Edicao;
}

void TDataSet::gravar()
{
    if (fEstado != TEstado::Insercao && fEstado != TEstado::Edicao) {
        throw EErro(QStringLiteral("O conjunto de dados não está em edição ou inserção."));
    }
    // Created after the state check, so a refused call announces no change.
    TAlteracao alteracao(*this);
    if (fEstado == TEstado::Insercao) {
        // New rows go to the end wherever the cursor was, which keeps the markers sorted; an
        // edited row keeps its marker.
        fLinhas.push_back(fBuffer);
        fMarcadores.push_back(fProximoMarcador++);
        fCursor = quantidadeRegistros() - 1;
    } else {
        fLinhas[static_cast<size_t>(fCursor)] = fBuffer;
    }
    fBuffer.clear();
    fEstado = TEstado::Navegacao;
    fEof = fBof = false;
}

// Does nothing outside an edit or insertion. The stored rows were not touched, so no change is
// announced.
void TDataSet::cancelar()
{
    if (fEstado == TEstado::Insercao || fEstado == TEstado::Edicao) {
        fBuffer.clear();
        fEstado = TEstado::Navegacao;
    }
}

void TDataSet::excluir()
{
    exigirNavegacao();
    if (fCursor < 0) {
        throw EErro(QStringLiteral("Não há registro para excluir."));
    }
    TAlteracao alteracao(*this);
    fLinhas.erase(fLinhas.begin() + fCursor);
    fMarcadores.erase(fMarcadores.begin() + fCursor);
    // The cursor now points to the row that moved up. After removing the last of three rows it
    // goes from 2 to 1, and after removing a sole row it becomes -1.
    if (fCursor >= quantidadeRegistros()) {
        fCursor = quantidadeRegistros() - 1;
    }
    fEof = fBof = fLinhas.empty();
}

// During an edit or insertion the unsaved buffer is read, so values just set are seen. The field
// is checked first: an unknown name raises even on a closed set, while a missing current row gives
// an invalid QVariant.
QVariant TDataSet::valor(const QString& campo) const
{
    const int coluna = exigirCampo(campo);
    if (fEstado == TEstado::Insercao || fEstado == TEstado::Edicao) {
        return fBuffer.at(coluna);
    }
    exigirAberto();
    if (fCursor < 0) {
        return {};
    }
    return fLinhas.at(static_cast<size_t>(fCursor)).at(coluna);
}

void TDataSet::setValor(const QString& campo, const QVariant& valor)
{
    const int coluna = exigirCampo(campo);
    if (fEstado != TEstado::Insercao && fEstado != TEstado::Edicao) {
        throw EErro(QStringLiteral("O conjunto de dados não está em edição ou inserção."));
    }
    fBuffer[coluna] = valor;
}

// Reads stored rows and ignores the buffer, so the model shows an edit after gravar. Indexes out
// of range and rows shorter than the field list give an invalid QVariant instead of raising.
QVariant TDataSet::valor(int registro, int coluna) const
{
    if (registro < 0 || registro >= quantidadeRegistros() || coluna < 0 || coluna >= fCampos.size()) {
        return {};
    }
    const QVariantList& linha = fLinhas.at(static_cast<size_t>(registro));
    return coluna < linha.size() ? linha.at(coluna) : QVariant();
}

void TDataSet::exigirAberto() const
{
    if (!isAberto()) {
        throw EErro(QStringLiteral("Conjunto de dados fechado."));
    }
}

void TDataSet::exigirNavegacao() const
{
    exigirAberto();
    if (fEstado != TEstado::Navegacao) {
        throw EErro(QStringLiteral("O conjunto de dados está em edição ou inserção."));
    }
}

int TDataSet::exigirCampo(const QString& campo) const
{
    const int coluna = indiceCampo(campo);
    if (coluna < 0) {
        throw EErro(QStringLiteral("Campo não encontrado: ") + campo);
    }
    return coluna;
}

// --- TDataSetModel ---

TDataSetModel::TDataSetModel(TDataSet* dataSet, QList<TColuna> colunas, QObject* parent)
    : QAbstractTableModel(parent),
      fProprio(dataSet == nullptr ? std::make_unique<TDataSet>() : nullptr),
      fDataSet(dataSet != nullptr ? dataSet : fProprio.get()),
      fColunas(std::move(colunas))
{
    if (fDataSet != nullptr) {
        fDataSet->setObservador([this]() { antesDeAlterar(); }, [this]() { depoisDeAlterar(); });
    }
}

// The callbacks capture this model; left in a data set that lives on, they would call a destroyed
// object.
TDataSetModel::~TDataSetModel()
{
    if (fDataSet != nullptr) {
        fDataSet->setObservador({}, {});
    }
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent must answer 0.
    if (parent.isValid() || fDataSet == nullptr) {
        return 0;
    }
    return fDataSet->quantidadeRegistros();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || fDataSet == nullptr) {
        return 0;
    }
    return fColunas.isEmpty() ? static_cast<int>(fDataSet->campos().size()) : static_cast<int>(fColunas.size());
}

// Without configured columns, view and field positions coincide. Otherwise the field is looked up
// by name on each call, so it follows fields replaced by carregar; -1 ends as an empty cell in
// TDataSet::valor.
int TDataSetModel::indiceCampo(int coluna) const
{
    if (fColunas.isEmpty()) {
        return coluna;
    }
    if (coluna < 0 || coluna >= fColunas.size()) {
        return -1;
    }
    return fDataSet->indiceCampo(fColunas.at(coluna).campo);
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (fDataSet == nullptr || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const QVariant valor = fDataSet->valor(index.row(), indiceCampo(index.column()));
    // Editors receive the raw value, views the formatted text.
    return role == Qt::EditRole ? valor : FormatosBR::exibicao(valor);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || fDataSet == nullptr) {
        // Row headers and other roles keep Qt's default.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (!fColunas.isEmpty()) {
        return section >= 0 && section < fColunas.size() ? QVariant(fColunas.at(section).titulo) : QVariant();
    }
    return section >= 0 && section < fDataSet->campos().size() ? QVariant(fDataSet->campos().at(section).nome)
                                                               : QVariant();
}

// A full reset covers rows and columns together, since carregar can replace both. It must be
// paired with the endResetModel call in depoisDeAlterar.
void TDataSetModel::antesDeAlterar()
{
    beginResetModel();
}

void TDataSetModel::depoisDeAlterar()
{
    endResetModel();
}
