/*
 * Keeps the pending notes shown in a grid: their field layout, the caption and icon of each
 * status, and the model that holds the rows. Values arrive as lists in the order of CAMPOS();
 * registrar puts one list into the data set fCopia as its single record, and adicionar or
 * atualizar then copies that record to a grid row through fMapa. fLinhaPorArquivo leads from a
 * file name to its row number, so it has to change together with the rows. For display, the stored
 * status number is translated on request.
 */
#include "envio/UNotasPendentes.h"

#include <QList>
#include <QPainter>
#include <QPolygonF>
#include <QScopeGuard>

namespace NotasPendentes {

// The order is a contract with whoever builds the value lists, since registrar pairs values with
// names by position: index 6 is ARQUIVO and index 9 is STATUS. Moving a name here without moving
// the values puts data in the wrong fields.
QStringList CAMPOS()
{
    return {QStringLiteral("ID"),     QStringLiteral("CHAVE"),        QStringLiteral("MODELO"),
            QStringLiteral("NUMERO"), QStringLiteral("DATA_EMISSAO"), QStringLiteral("TAMANHO"),
            QStringLiteral("ARQUIVO"), QStringLiteral("SITUACAO"),    QStringLiteral("HASH"),
            QStringLiteral("STATUS"), QStringLiteral("TIPO"),         QStringLiteral("TAMANHO_XML"),
            QStringLiteral("INSCRICAO")};
}

// The names must match CAMPOS(), because registrar writes by name. Old fields are cleared first,
// so calling this again does not add them twice. INSCRICAO has room for a 14-character CNPJ
// without punctuation.
void definirCampos(TDataSet& dataSet)
{
    dataSet.limparCampos();
    dataSet.adicionarCampo(QStringLiteral("ID"), TTipoCampo::Inteiro);
    dataSet.adicionarCampo(QStringLiteral("CHAVE"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("MODELO"), TTipoCampo::Texto, 8);
    dataSet.adicionarCampo(QStringLiteral("NUMERO"), TTipoCampo::Texto, 16);
    dataSet.adicionarCampo(QStringLiteral("DATA_EMISSAO"), TTipoCampo::Texto, 16);
    dataSet.adicionarCampo(QStringLiteral("TAMANHO"), TTipoCampo::Texto, 32);
    dataSet.adicionarCampo(QStringLiteral("ARQUIVO"), TTipoCampo::Texto, 512);
    dataSet.adicionarCampo(QStringLiteral("SITUACAO"), TTipoCampo::Texto, 4);
    dataSet.adicionarCampo(QStringLiteral("HASH"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("STATUS"), TTipoCampo::Inteiro);
    dataSet.adicionarCampo(QStringLiteral("TIPO"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("TAMANHO_XML"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("INSCRICAO"), TTipoCampo::Texto, 14);
}

QString textoStatus(int status)
{
    switch (status) {
    case stEnviado:
        return QStringLiteral("Enviado");
    case stHaEnviar:
        return QStringLiteral("Há enviar");
    case stEnviando:
        return QStringLiteral("Enviando");
    case stFalha:
        return QStringLiteral("Falha");
    default:
        return {};
    }
}

namespace {

constexpr int TAMANHO_IMAGEM = 16;

// A disc of `cor` with a white mark drawn by `marca` on a 16-unit square. Shapes
// only (no text), so it needs no font and no running application.
template <typename F>
QImage desenharStatus(const QColor& cor, F marca)
{
    QImage imagem(TAMANHO_IMAGEM, TAMANHO_IMAGEM, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the corners outside the disc would show garbage
    // without this.
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(cor);
    // The half-unit margin keeps the smoothed edge inside the image: the disc runs from 0.5 to
    // 15.5 of 16.
    pintor.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QPen caneta(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pintor.setPen(caneta);
    // Without this the marks would still have the disc's brush set; they are meant to be white
    // strokes only.
    pintor.setBrush(Qt::NoBrush);
    marca(pintor);
    return imagem;
}

// The position in this list is the status number that imagemStatus looks up, so inserting or
// moving an entry changes the icon of other statuses.
QList<QImage> criarImagensStatus()
{
    return {
        // stEnviado: a tick
        desenharStatus(QColor(0x2E, 0x9E, 0x44),
                       [](QPainter& p) { p.drawPolyline(QPolygonF{{4.0, 8.5}, {7.0, 11.5}, {12.0, 5.0}}); }),
        // stHaEnviar: a clock
        desenharStatus(QColor(0xE0, 0x9A, 0x1F),
                       [](QPainter& p) { p.drawPolyline(QPolygonF{{8.0, 4.0}, {8.0, 8.0}, {11.0, 10.0}}); }),
        // stEnviando: an upward arrow
        desenharStatus(QColor(0x1F, 0x6F, 0xC5),
                       [](QPainter& p) {
                           p.drawLine(QPointF(8.0, 12.0), QPointF(8.0, 4.0));
                           p.drawPolyline(QPolygonF{{4.5, 7.5}, {8.0, 4.0}, {11.5, 7.5}});
                       }),
        // stFalha: a cross
        desenharStatus(QColor(0xC6, 0x28, 0x28),
                       [](QPainter& p) {
                           p.drawLine(QPointF(5.0, 5.0), QPointF(11.0, 11.0));
                           p.drawLine(QPointF(11.0, 5.0), QPointF(5.0, 11.0));
                       }),
    };
}

}  // namespace

QImage imagemStatus(int status)
{
    // drawn once; images are shared implicitly, so callers get cheap copies
    static const QList<QImage> imagens = criarImagensStatus();
    // With four images, 0 to 3 give an icon; -1 or 4 gives a null image, which data() turns into
    // no decoration.
    return status >= 0 && status < imagens.size() ? imagens.at(status) : QImage();
}

}  // namespace NotasPendentes

namespace {

// Nine of the thirteen fields get a column; ID, SITUACAO, TAMANHO_XML and INSCRICAO do not. The
// prefix is the same view name the constructor hands to the base class, which is then asked for
// columns by field name alone.
QList<TControladorDados::TColuna> colunasGrade()
{
    const QString visao = QStringLiteral("tvNotas");
    return {{visao + QStringLiteral("CHAVE"), QStringLiteral("Chave")},
            {visao + QStringLiteral("MODELO"), QStringLiteral("Modelo")},
            {visao + QStringLiteral("NUMERO"), QStringLiteral("Número")},
            {visao + QStringLiteral("STATUS"), QStringLiteral("Status")},
            {visao + QStringLiteral("TIPO"), QStringLiteral("Tipo")},
            {visao + QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão")},
            {visao + QStringLiteral("TAMANHO"), QStringLiteral("Tam. Bytes")},
            {visao + QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo")},
            {visao + QStringLiteral("HASH"), QStringLiteral("MD5")}};
}

}  // namespace

// The data set is used here at once and again by later additions and updates, so it must not be
// null and must stay alive as long as those are made.
TModeloNotasPendentes::TModeloNotasPendentes(TDataSet* copia, QObject* parent)
    : TControladorDados(QStringLiteral("tvNotas"), colunasGrade(), parent), fCopia(copia)
{
    setTextoVazio(QStringLiteral("Nenhuma nota sendo processada no momento..."));
    // A set that is already open keeps its own fields, which must then include the ones registrar
    // writes.
    if (!fCopia->isAberto()) {
        NotasPendentes::definirCampos(*fCopia);
        fCopia->criar();
    }
    // The map relates the columns to the set's fields, so it is taken only once those exist.
    fMapa = GradeTabela::getMapaReferenciaDataSet(*this, *fCopia);
    fColunaArquivo = getIndiceColuna(QStringLiteral("ARQUIVO"));
    fColunaStatus = getIndiceColuna(QStringLiteral("STATUS"));
}

void TModeloNotasPendentes::registrar(const QVariantList& valores)
{
    const QStringList campos = NotasPendentes::CAMPOS();
    // Emptying first leaves the new record as the only one, so the copy to the grid cannot pick up
    // values of an earlier note. A list shorter than CAMPOS() leaves the last fields unset, and
    // surplus values are ignored.
    fCopia->esvaziar();
    fCopia->adicionar();
    for (int i = 0; i < campos.size() && i < valores.size(); ++i) {
        fCopia->setValor(campos.at(i), valores.at(i));
    }
    fCopia->gravar();
}

void TModeloNotasPendentes::limpar()
{
    // The index holds row numbers; entries left behind would send a later atualizar to rows that
    // are gone or belong to another note.
    fLinhaPorArquivo.clear();
    GradeTabela::limpar(*this);
}

void TModeloNotasPendentes::adicionar(const QList<QVariantList>& linhas)
{
    if (linhas.isEmpty()) {
        return;
    }
    beginUpdate();
    // The guard closes the update on every way out, exceptions included, so the batch is announced
    // together and the model is not left in update mode.
    const auto anunciar = qScopeGuard([this]() { endUpdate(); });
    for (const QVariantList& valores : linhas) {
        registrar(valores);
        GradeTabela::incluir(*this, *fCopia, &fMapa);
        const QString arquivo = getValue(getRecordCount() - 1, fColunaArquivo).toString();
        // The first row with a given file name keeps the entry: if rows 0 and 3 both carry
        // "nota.zip", atualizar reaches row 0.
        if (!fLinhaPorArquivo.contains(arquivo)) {
            fLinhaPorArquivo.insert(arquivo, getRecordCount() - 1);
        }
    }
}

void TModeloNotasPendentes::atualizar(const QString& arquivo, const QVariantList& valores)
{
    const auto achado = fLinhaPorArquivo.constFind(arquivo);
    // A file that has no row, for instance after limpar, is ignored without an error.
    if (achado == fLinhaPorArquivo.cend()) {
        return;
    }
    const int linha = achado.value();
    {
        // The inner block ends the update before the index is adjusted below. `valores` has to be
        // a complete list, as in adicionar, because registrar starts from an empty record.
        beginUpdate();
        const auto anunciar = qScopeGuard([this]() { endUpdate(); });
        registrar(valores);
        GradeTabela::atualizar(*this, linha, *fCopia, fMapa);
    }
    // the zip may have taken a new name on the way: the row is found by it from now on
    const QString novo = getValue(linha, fColunaArquivo).toString();
    if (novo != arquivo) {
        fLinhaPorArquivo.remove(arquivo);
        // As in adicionar, a name already indexed stays with the row that had it.
        if (!fLinhaPorArquivo.contains(novo)) {
            fLinhaPorArquivo.insert(novo, linha);
        }
    }
}

QVariant TModeloNotasPendentes::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.isValid() && index.column() == fColunaStatus &&
        index.row() < rowCount()) {
        // The icon comes from the same stored number as the caption, so the two cannot disagree.
        const QImage imagem = NotasPendentes::imagemStatus(getValue(index.row(), fColunaStatus).toInt());
        return imagem.isNull() ? QVariant() : QVariant(imagem);
    }
    return TControladorDados::data(index, role);
}

QVariant TModeloNotasPendentes::textoExibicao(int registro, int coluna) const
{
    // Only the displayed text changes; the cell keeps its number, which data() reads to choose the
    // icon. An unknown status shows as blank.
    if (coluna == fColunaStatus) {
        return NotasPendentes::textoStatus(getValue(registro, coluna).toInt());
    }
    return TControladorDados::textoExibicao(registro, coluna);
}
