/*
 * Exercises the grid model of pending notes through its public calls. Rows enter as flat lists of
 * 13 values through adicionar, change through atualizar, which finds them by the path of their
 * zip, and leave through limpar; data then shows nine columns in an order of its own. The tests
 * read the cells and also count the Qt signals, because right texts reached through a full reset
 * would still fail here. Status values are followed from number to text to the picture in the
 * grid.
 */
#include <gtest/gtest.h>

#include <iterator>

#include <QColor>
#include <QImage>

#include "ImpressaoQt.h"
#include "envio/UNotasPendentes.h"

namespace {

// The position of each value matters. The path is value 6 and the status value 9, counting from 0,
// while the grid shows them in columns 7 and 3. The list has 13 values, the same number that
// TextosDeStatus expects of CAMPOS().
QVariantList linha(int id, const QString& arquivo, int status)
{
    return {id, QStringLiteral("3524"), QStringLiteral("55"), QStringLiteral("123"), QStringLiteral("05/03/2024"),
            QStringLiteral("900"), arquivo, QStringLiteral("0"), QStringLiteral("ABC"), status,
            QStringLiteral("Emissor"), QStringLiteral("2350"), QStringLiteral("11222333000181")};
}

TEST(ModeloNotasPendentes, ColunasStatusEAtualizacaoPeloArquivo)
{
    // Declared before the model, which gets a pointer to it, so that it is destroyed after the
    // model.
    TDataSet copia;
    TModeloNotasPendentes modelo(&copia);
    const QStringList titulos{QStringLiteral("Chave"),   QStringLiteral("Modelo"),     QStringLiteral("Número"),
                              QStringLiteral("Status"),  QStringLiteral("Tipo"),       QStringLiteral("Emissão"),
                              QStringLiteral("Tam. Bytes"), QStringLiteral("Arquivo"), QStringLiteral("MD5")};
    // Fatal on purpose: with another number of columns the comparison of headings below would only
    // add noise.
    ASSERT_EQ(modelo.columnCount(), titulos.size());
    for (int c = 0; c < titulos.size(); ++c) {
        EXPECT_EQ(modelo.headerData(c, Qt::Horizontal).toString(), titulos.at(c));
    }
    EXPECT_EQ(modelo.textoVazio(), QStringLiteral("Nenhuma nota sendo processada no momento..."));

    modelo.adicionar(linha(1, QStringLiteral("/p/Zip/a.zip"), NotasPendentes::stHaEnviar));
    // Both rows start with the same status, so that a later change can be pinned to the second row
    // alone.
    modelo.adicionar(linha(2, QStringLiteral("/p/Zip/b.zip"), NotasPendentes::stHaEnviar));
    EXPECT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.data(modelo.index(0, 3)).toString(), QStringLiteral("Há enviar"));
    EXPECT_EQ(modelo.data(modelo.index(0, 7)).toString(), QStringLiteral("/p/Zip/a.zip"));

    // the row is found by its zip, which may take a new name on the way
    modelo.atualizar(QStringLiteral("/p/Zip/b.zip"), linha(2, QStringLiteral("/p/Zip/b_ABC.zip"), NotasPendentes::stEnviado));
    EXPECT_EQ(modelo.data(modelo.index(1, 3)).toString(), QStringLiteral("Enviado"));
    EXPECT_EQ(modelo.data(modelo.index(1, 7)).toString(), QStringLiteral("/p/Zip/b_ABC.zip"));
    EXPECT_EQ(modelo.data(modelo.index(0, 3)).toString(), QStringLiteral("Há enviar"));
    // No row holds this path, so the values for id 9 must not end up as a third row.
    modelo.atualizar(QStringLiteral("/p/Zip/nenhum.zip"), linha(9, QStringLiteral("x"), NotasPendentes::stFalha));
    EXPECT_EQ(modelo.rowCount(), 2);

    modelo.limpar();
    EXPECT_EQ(modelo.rowCount(), 0);
}

// A scan hands thousands of rows over: each batch reaches the views as one
// insertion and a row's change as a change of that row, never as a reset that
// makes the grid read and lay out every row again.
TEST(ModeloNotasPendentes, LoteEUmaInsercaoEAtualizacaoSoDaLinha)
{
    TDataSet copia;
    TModeloNotasPendentes modelo(&copia);
    // First and last row of each insertion, both inclusive, as rowsInserted reports them.
    QList<std::pair<int, int>> insercoes;
    QList<std::pair<QModelIndex, QModelIndex>> alteracoes;
    int reinicios = 0;
    // The three connections are made before the first row goes in, so the lists below hold the
    // whole signal history of the model.
    QObject::connect(&modelo, &QAbstractItemModel::rowsInserted, &modelo,
                     [&](const QModelIndex&, int primeira, int ultima) { insercoes.append({primeira, ultima}); });
    QObject::connect(&modelo, &QAbstractItemModel::dataChanged, &modelo,
                     [&](const QModelIndex& de, const QModelIndex& ate) { alteracoes.append({de, ate}); });
    QObject::connect(&modelo, &QAbstractItemModel::modelReset, &modelo, [&] { ++reinicios; });

    QList<QVariantList> lote;
    for (int i = 0; i < 500; ++i) {
        // Row i holds i.zip and the id i + 1, so row 250 is /p/Zip/250.zip with id 251. The
        // updates below rely on this.
        lote.append(linha(i + 1, QStringLiteral("/p/Zip/%1.zip").arg(i), NotasPendentes::stHaEnviar));
    }
    modelo.adicionar(lote);
    // An empty batch must stay silent. An insertion signal for no rows would show up as an extra
    // pair in the check below.
    modelo.adicionar(QList<QVariantList>{});
    modelo.adicionar(linha(501, QStringLiteral("/p/Zip/ultimo.zip"), NotasPendentes::stHaEnviar));
    // 500 rows in one call give the single pair 0 to 499, and the lone row after them gives 500 to
    // 500. The extra parentheses keep the macro from splitting the braced list at its commas.
    ASSERT_EQ(insercoes, (QList<std::pair<int, int>>{{0, 499}, {500, 500}}));
    ASSERT_EQ(modelo.rowCount(), 501);
    EXPECT_EQ(modelo.data(modelo.index(499, 7)).toString(), QStringLiteral("/p/Zip/499.zip"));

    // renamed on the way, and found by its new name afterwards
    modelo.atualizar(QStringLiteral("/p/Zip/250.zip"), linha(251, QStringLiteral("/p/Zip/250_ABC.zip"), NotasPendentes::stEnviando));
    // Works only if the first update also made the new path the one to search by.
    modelo.atualizar(QStringLiteral("/p/Zip/250_ABC.zip"), linha(251, QStringLiteral("/p/Zip/250_ABC.zip"), NotasPendentes::stEnviado));
    // The old path belongs to no row any more, so this call must neither signal nor write the
    // failed status.
    modelo.atualizar(QStringLiteral("/p/Zip/250.zip"), linha(251, QStringLiteral("x"), NotasPendentes::stFalha));
    // Three updates, two signals: the last one found nothing.
    ASSERT_EQ(alteracoes.size(), 2);
    for (const auto& [de, ate] : alteracoes) {
        EXPECT_EQ(de.row(), 250);
        EXPECT_EQ(ate.row(), 250);
        EXPECT_EQ(de.column(), 0);
        // The change spans the row from column 0 to the last one, so a view refreshes the status
        // and the renamed file together.
        EXPECT_EQ(ate.column(), modelo.columnCount() - 1);
    }
    EXPECT_EQ(modelo.data(modelo.index(250, 3)).toString(), QStringLiteral("Enviado"));
    EXPECT_EQ(modelo.data(modelo.index(250, 7)).toString(), QStringLiteral("/p/Zip/250_ABC.zip"));
    // The neighbour keeps its status, which shows that the update did not slip by one row.
    EXPECT_EQ(modelo.data(modelo.index(251, 3)).toString(), QStringLiteral("Há enviar"));
    EXPECT_EQ(reinicios, 0);

    // emptied for the next cycle: the old names no longer find a row
    modelo.limpar();
    // Emptying is the one step here that may reset the model; the count was still 0 just before
    // it.
    EXPECT_EQ(reinicios, 1);
    modelo.adicionar(linha(1, QStringLiteral("/p/Zip/novo.zip"), NotasPendentes::stHaEnviar));
    // 0.zip was row 0 before the model was emptied, and row 0 exists again. A leftover entry for
    // the old path would therefore hit a valid row and overwrite novo.zip without any error.
    modelo.atualizar(QStringLiteral("/p/Zip/0.zip"), linha(1, QStringLiteral("x"), NotasPendentes::stFalha));
    EXPECT_EQ(alteracoes.size(), 2);
    EXPECT_EQ(modelo.data(modelo.index(0, 7)).toString(), QStringLiteral("/p/Zip/novo.zip"));
}

TEST(ModeloNotasPendentes, TextosDeStatus)
{
    // The numbers are written out instead of using the st constants, so the link between number
    // and text is itself under test.
    EXPECT_EQ(NotasPendentes::textoStatus(0), QStringLiteral("Enviado"));
    EXPECT_EQ(NotasPendentes::textoStatus(1), QStringLiteral("Há enviar"));
    EXPECT_EQ(NotasPendentes::textoStatus(2), QStringLiteral("Enviando"));
    EXPECT_EQ(NotasPendentes::textoStatus(3), QStringLiteral("Falha"));
    EXPECT_EQ(NotasPendentes::CAMPOS().size(), 13);
}

TEST(ModeloNotasPendentes, StatusComTextoEImagemNaGrade)
{
    TDataSet copia;
    TModeloNotasPendentes modelo(&copia);
    // The order of this table is also the order of the rows: row i of the model belongs to
    // casos[i].
    const struct {
        int status;
        QString texto;
        QColor fundo;   // the disc's colour, read at its rim
    } casos[] = {
        {NotasPendentes::stEnviado, QStringLiteral("Enviado"), QColor(0x2E, 0x9E, 0x44)},
        {NotasPendentes::stHaEnviar, QStringLiteral("Há enviar"), QColor(0xE0, 0x9A, 0x1F)},
        {NotasPendentes::stEnviando, QStringLiteral("Enviando"), QColor(0x1F, 0x6F, 0xC5)},
        {NotasPendentes::stFalha, QStringLiteral("Falha"), QColor(0xC6, 0x28, 0x28)},
    };
    QList<QVariantList> linhas;
    for (const auto& caso : casos) {
        linhas.append(linha(caso.status + 1, QStringLiteral("/p/Zip/%1.zip").arg(caso.status), caso.status));
    }
    // 7 lies outside the known statuses 0 to 3. This row lands at index 4, after the four cases,
    // and the loop below does not reach it.
    linhas.append(linha(9, QStringLiteral("/p/Zip/x.zip"), 7));
    modelo.adicionar(linhas);
    const int colunaStatus = 3;
    QList<QImage> vistas;
    for (int i = 0; i < static_cast<int>(std::size(casos)); ++i) {
        SCOPED_TRACE(casos[i].texto.toStdString());
        const QModelIndex celula = modelo.index(i, colunaStatus);
        EXPECT_EQ(modelo.data(celula).toString(), casos[i].texto);
        const QVariant decoracao = modelo.data(celula, Qt::DecorationRole);
        // Fatal, because a variant of another type would convert to a null image and the pixel
        // reads below would have nothing to read.
        ASSERT_EQ(decoracao.typeId(), QMetaType::QImage);
        const QImage imagem = decoracao.value<QImage>();
        EXPECT_EQ(imagem.size(), QSize(16, 16));
        // Pixel (8, 1) lies at the middle of the top edge, clear of the mark. QColor::rgb()
        // ignores transparency, so a softened rim does not disturb the comparison.
        EXPECT_EQ(imagem.pixelColor(8, 1).rgb(), casos[i].fundo.rgb());
        // a white mark on the disc
        bool marca = false;
        for (int y = 0; y < 16 && !marca; ++y) {
            for (int x = 0; x < 16 && !marca; ++x) {
                const QColor cor = imagem.pixelColor(x, y);
                // The limit of 230 leaves room for smoothed edges, yet no disc colour can pass it:
                // their brightest channel, 0xE0, is 224. Full opacity is asked for as well, so
                // see-through pixels do not count.
                marca = cor.alpha() == 255 && cor.red() > 230 && cor.green() > 230 && cor.blue() > 230;
            }
        }
        EXPECT_TRUE(marca);
        // Each picture is compared with those of the earlier rows, so that no two statuses share
        // one.
        for (const QImage& outra : vistas) {
            EXPECT_NE(imagem, outra);
        }
        vistas.append(imagem);
        // the other columns carry no picture
        EXPECT_FALSE(modelo.data(modelo.index(i, 0), Qt::DecorationRole).isValid());
    }
    // a status of no known value: neither text nor picture
    EXPECT_TRUE(modelo.data(modelo.index(4, colunaStatus)).toString().isEmpty());
    EXPECT_FALSE(modelo.data(modelo.index(4, colunaStatus), Qt::DecorationRole).isValid());
}

}  // namespace
