/*
 * Exercises an in-memory record set and the table model laid over it. One test walks a set from
 * inactive through opening, inserting, editing, deleting and emptying, with changes held back
 * until gravar. Another follows bookmarks, numbers that identify a row while its index shifts. The
 * last reads a set through TDataSetModel, which picks, orders and titles columns and resets when
 * rows change. The first and last tests start from the same three fields, declared on a set that
 * must still be opened with criar.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "UDataSet.h"
#include "UExcecoes.h"

namespace {

// Returned still closed, so a caller can check what is refused before criar. The order of the
// fields counts: CHAVE is column 0 and STATUS column 1, which valor(1, 1) relies on.
TDataSet conjuntoNotas()
{
    TDataSet cds;
    cds.adicionarCampo(QStringLiteral("CHAVE"), TTipoCampo::Texto, 44);
    cds.adicionarCampo(QStringLiteral("STATUS"), TTipoCampo::Inteiro);
    cds.adicionarCampo(QStringLiteral("DATA"), TTipoCampo::Data);
    return cds;
}

TEST(DataSet, estadosECursor)
{
    TDataSet cds = conjuntoNotas();
    EXPECT_EQ(cds.estado(), TDataSet::TEstado::Inativo);
    EXPECT_THROW(cds.adicionar(), EErro);
    cds.criar();
    EXPECT_TRUE(cds.eof());
    EXPECT_EQ(cds.registroAtual(), -1);
    // An open set without rows has no current row, so reading a known field gives an invalid
    // QVariant instead of throwing; an unknown field name throws, as checked further down.
    EXPECT_FALSE(cds.valor(QStringLiteral("CHAVE")).isValid());

    for (int i = 1; i <= 3; ++i) {
        cds.adicionar();
        EXPECT_EQ(cds.estado(), TDataSet::TEstado::Insercao);
        // The field was declared as CHAVE, so this write works only if names are matched without
        // regard to case.
        cds.setValor(QStringLiteral("chave"), QStringLiteral("K%1").arg(i));
        cds.setValor(QStringLiteral("STATUS"), i);
        cds.gravar();
    }
    EXPECT_EQ(cds.quantidadeRegistros(), 3);
    EXPECT_EQ(cds.registroAtual(), 2);   // the appended row is current

    QStringList percorridas;
    for (cds.primeiro(); !cds.eof(); cds.proximo()) {
        percorridas.append(cds.valor(QStringLiteral("CHAVE")).toString());
    }
    EXPECT_EQ(percorridas, (QStringList{QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}));

    cds.posicionar(1);
    cds.editar();
    cds.setValor(QStringLiteral("STATUS"), 9);
    EXPECT_EQ(cds.valor(1, 1).toInt(), 2);   // not written before gravar
    cds.gravar();
    EXPECT_EQ(cds.valor(1, 1).toInt(), 9);

    cds.editar();
    cds.setValor(QStringLiteral("STATUS"), 7);
    // Drops the pending 7, so the field falls back to the 9 stored by the last gravar.
    cds.cancelar();
    EXPECT_EQ(cds.valor(QStringLiteral("STATUS")).toInt(), 9);

    cds.excluir();
    EXPECT_EQ(cds.quantidadeRegistros(), 2);
    // Deleting index 1 of K1, K2, K3 moves K3 into that index and leaves it current.
    EXPECT_EQ(cds.valor(QStringLiteral("CHAVE")).toString(), QStringLiteral("K3"));
    EXPECT_THROW(cds.valor(QStringLiteral("NAOHA")), EErro);
    EXPECT_THROW(cds.adicionarCampo(QStringLiteral("X")), EErro);   // open
    cds.esvaziar();
    EXPECT_TRUE(cds.isVazio());
    EXPECT_TRUE(cds.isAberto());
}

// A bookmark stays with its row while rows are edited, appended and deleted, and is never
// given to another row, not even after the rows were emptied or loaded again.
TEST(DataSet, marcadorSegueALinha)
{
    TDataSet cds;
    // A set with no current row reports 0, here before loading and again after esvaziar.
    EXPECT_EQ(cds.marcador(), 0u);
    const QList<TCampoDataSet> campos{TCampoDataSet{QStringLiteral("A"), TTipoCampo::Inteiro}};
    cds.carregar(campos, {{QVariant(1)}, {QVariant(2)}, {QVariant(3)}});
    QList<quint64> m;
    for (int i = 0; i < 3; ++i) {
        cds.posicionar(i);
        m << cds.marcador();
        EXPECT_EQ(cds.registroDe(m.last()), i);
    }
    EXPECT_LT(m[0], m[1]);
    EXPECT_LT(m[1], m[2]);
    cds.posicionar(1);
    cds.editar();
    cds.setValor(QStringLiteral("A"), 20);
    cds.gravar();
    EXPECT_EQ(cds.marcador(), m[1]);

    // With the row at index 0 gone, m[1] moves to 0 and m[2] to 1. registroApos gives the index
    // where later bookmarks begin, so it also answers for a deleted one: 0 for m[0], and 2, the
    // row count, for m[2], which has nothing after it.
    cds.posicionar(0);
    cds.excluir();
    EXPECT_EQ(cds.marcador(), m[1]);  // the successor took the place
    EXPECT_EQ(cds.registroDe(m[0]), -1);
    EXPECT_EQ(cds.registroApos(m[0]), 0);
    EXPECT_EQ(cds.registroDe(m[2]), 1);
    EXPECT_EQ(cds.registroApos(m[2]), 2);
    cds.adicionar();
    cds.setValor(QStringLiteral("A"), 4);
    cds.gravar();
    const quint64 acrescentada = cds.marcador();
    EXPECT_GT(acrescentada, m[2]);
    EXPECT_EQ(cds.registroApos(m[2]), 2);
    EXPECT_EQ(cds.registroApos(acrescentada), 3);

    cds.esvaziar();
    EXPECT_EQ(cds.marcador(), 0u);
    EXPECT_EQ(cds.registroDe(m[1]), -1);
    cds.carregar(campos, {{QVariant(1)}, {QVariant(2)}});
    // Numbering goes on across esvaziar and carregar, so the first new row is already above the
    // last one appended before.
    EXPECT_GT(cds.marcador(), acrescentada);
    for (const quint64 antigo : m) {
        EXPECT_EQ(cds.registroDe(antigo), -1);
    }
    EXPECT_EQ(cds.registroApos(acrescentada), 0);
}

TEST(DataSet, modeloMostraColunasEscolhidasEAcompanhaAlteracoes)
{
    TDataSet cds = conjuntoNotas();
    cds.criar();
    // The columns are given in the reverse of the set's order, so model column 0 is DATA and
    // column 1 is CHAVE.
    TDataSetModel modelo(&cds, {{QStringLiteral("DATA"), QStringLiteral("Envio")},
                                {QStringLiteral("CHAVE"), QStringLiteral("Chave")}});
    int reinicios = 0;
    QObject::connect(&modelo, &QAbstractItemModel::modelReset, [&] { ++reinicios; });
    cds.adicionar();
    cds.setValor(QStringLiteral("CHAVE"), QStringLiteral("K1"));
    cds.setValor(QStringLiteral("DATA"), QDate(2024, 3, 5));
    cds.gravar();
    EXPECT_GE(reinicios, 1);
    ASSERT_EQ(modelo.rowCount(), 1);
    ASSERT_EQ(modelo.columnCount(), 2);
    EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Envio"));
    EXPECT_EQ(modelo.data(modelo.index(0, 0)).toString(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(modelo.data(modelo.index(0, 0), Qt::EditRole).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(modelo.data(modelo.index(0, 1)).toString(), QStringLiteral("K1"));

    // Given no set, the model supplies its own through dataSet(), and without a column list it
    // shows the set's fields titled by their names.
    TDataSetModel proprio(nullptr);
    EXPECT_EQ(proprio.rowCount(), 0);
    proprio.dataSet()->carregar({TCampoDataSet{QStringLiteral("A")}}, {{QVariant(1)}, {QVariant(2)}});
    EXPECT_EQ(proprio.rowCount(), 2);
    EXPECT_EQ(proprio.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
}

}  // namespace
