#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "UDataSet.h"
#include "UExcecoes.h"
#include "UGrade.h"
#include "URtti.h"

namespace {

QList<TControladorDados::TColuna> colunas()
{
    return {{QStringLiteral("tvNotasCHAVE"), QStringLiteral("Chave")},
            {QStringLiteral("tvNotasNUMERO"), QStringLiteral("Número")},
            {QStringLiteral("tvNotasSTATUS"), QStringLiteral("Status")},
            {QStringLiteral("tvNotasOBS"), QStringLiteral("Obs.")}};   // a column no field feeds
}

void definir(TDataSet& d)
{
    d.limparCampos();
    d.adicionarCampo(QStringLiteral("ID"), TTipoCampo::Inteiro);
    d.adicionarCampo(QStringLiteral("CHAVE"), TTipoCampo::Texto, 44);
    d.adicionarCampo(QStringLiteral("NUMERO"), TTipoCampo::Inteiro);
    d.adicionarCampo(QStringLiteral("STATUS"), TTipoCampo::Texto, 20);
    d.criar();
}

void registro(TDataSet& d, const QString& chave, int numero, const QString& status)
{
    d.adicionar();
    d.setValor(QStringLiteral("CHAVE"), chave);
    d.setValor(QStringLiteral("NUMERO"), numero);
    d.setValor(QStringLiteral("STATUS"), status);
    d.gravar();
}

class GradeTest : public ::testing::Test {
protected:
    void SetUp() override { definir(dados); }
    TDataSet dados;
    TControladorDados visao{QStringLiteral("tvNotas"), colunas()};
};

TEST_F(GradeTest, ColunasPeloNomeDoCampo)
{
    EXPECT_EQ(visao.getNomeCampo(0), QStringLiteral("CHAVE"));
    EXPECT_EQ(visao.getIndiceColuna(QStringLiteral("numero")), 1);
    EXPECT_EQ(visao.getIndiceColuna(QStringLiteral("ID")), -1);
    const GradeTabela::TMapaReferencia mapa = GradeTabela::getMapaReferenciaDataSet(visao, dados);
    ASSERT_EQ(mapa.size(), 3);  // OBS has no field
    EXPECT_EQ(mapa[2].coluna, 2);
    EXPECT_EQ(mapa[2].campo, QStringLiteral("STATUS"));
    const auto chaves = GradeTabela::getMapaReferenciaCampos(visao, dados, QStringLiteral("CHAVE;STATUS"));
    ASSERT_EQ(chaves.size(), 2);
    EXPECT_EQ(chaves[0].campo, QStringLiteral("CHAVE"));
    EXPECT_EQ(visao.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Número"));
}

// A few hundred rows included under one lock reach the views as one insertion;
// updates by key rewrite only the matching row or append a missing one.
TEST_F(GradeTest, IncluirAtualizarLimparEmLote)
{
    QSignalSpy insercoes(&visao, &QAbstractItemModel::rowsInserted);
    QSignalSpy alteracoes(&visao, &QAbstractItemModel::dataChanged);
    visao.beginUpdate();
    for (int i = 0; i < 300; ++i) {
        registro(dados, QStringLiteral("K%1").arg(i), i, QStringLiteral("Há enviar"));
        GradeTabela::incluir(visao, dados);
    }
    EXPECT_EQ(visao.rowCount(), 0);   // nothing announced while locked
    visao.endUpdate();
    ASSERT_EQ(insercoes.size(), 1);
    EXPECT_EQ(insercoes[0][1].toInt(), 0);
    EXPECT_EQ(insercoes[0][2].toInt(), 299);
    ASSERT_EQ(visao.rowCount(), 300);
    EXPECT_EQ(visao.data(visao.index(150, 0)).toString(), QStringLiteral("K150"));
    EXPECT_EQ(visao.data(visao.index(150, 1)).toInt(), 150);
    EXPECT_FALSE(visao.data(visao.index(150, 3)).isValid() && !visao.data(visao.index(150, 3)).isNull());

    // the current record's key is in the grid: that row only is rewritten
    dados.posicionar(150);
    dados.editar();
    dados.setValor(QStringLiteral("STATUS"), QStringLiteral("Enviado"));
    dados.gravar();
    GradeTabela::atualizar(visao, dados, QStringLiteral("CHAVE"));
    EXPECT_EQ(visao.rowCount(), 300);
    EXPECT_EQ(visao.getValue(150, 2).toString(), QStringLiteral("Enviado"));
    EXPECT_EQ(visao.getValue(149, 2).toString(), QStringLiteral("Há enviar"));
    ASSERT_EQ(alteracoes.size(), 1);
    EXPECT_EQ(alteracoes[0][0].value<QModelIndex>().row(), 150);
    EXPECT_EQ(alteracoes[0][1].value<QModelIndex>().row(), 150);

    // a key the grid lacks: appended
    registro(dados, QStringLiteral("NOVA"), 999, QStringLiteral("Falha"));
    GradeTabela::atualizar(visao, dados, QStringLiteral("CHAVE"));
    ASSERT_EQ(visao.rowCount(), 301);
    EXPECT_EQ(visao.getValue(300, 0).toString(), QStringLiteral("NOVA"));
    EXPECT_EQ(insercoes.size(), 2);

    EXPECT_EQ(visao.findRecordIndex(0, QStringLiteral("k29")), 29);
    EXPECT_EQ(visao.findRecordIndex(0, QStringLiteral("nova")), 300);
    EXPECT_EQ(visao.findRecordIndex(0, QStringLiteral("XYZ")), -1);
    EXPECT_EQ(visao.findRecordIndex(3, QString()), 0);   // empty text matches an empty cell
    EXPECT_THROW(visao.findRecordIndex(9, QStringLiteral("K")), EParametroForaIntervalo);

    GradeTabela::limpar(visao);
    EXPECT_EQ(visao.rowCount(), 0);
    EXPECT_EQ(visao.getRecordCount(), 0);
}

// The maps are by field name: after the dataset was closed and reopened with its
// fields in another order (and one gone), rows are still written from the right fields.
TEST_F(GradeTest, MapaDepoisDeFecharEReabrirODataSet)
{
    const GradeTabela::TMapaReferencia mapa = GradeTabela::getMapaReferenciaDataSet(visao, dados);
    registro(dados, QStringLiteral("A"), 1, QStringLiteral("Enviado"));
    GradeTabela::incluir(visao, dados, &mapa);

    dados.fechar();
    dados.limparCampos();
    dados.adicionarCampo(QStringLiteral("STATUS"), TTipoCampo::Texto, 20);
    dados.adicionarCampo(QStringLiteral("CHAVE"), TTipoCampo::Texto, 44);
    dados.criar();
    dados.adicionar();
    dados.setValor(QStringLiteral("STATUS"), QStringLiteral("Falha"));
    dados.setValor(QStringLiteral("CHAVE"), QStringLiteral("B"));
    dados.gravar();

    // the map made before the dataset closed, and one made now
    GradeTabela::incluir(visao, dados, &mapa);
    GradeTabela::incluir(visao, dados);
    ASSERT_EQ(visao.getRecordCount(), 3);
    for (int r : {1, 2}) {
        EXPECT_EQ(visao.getValue(r, 0).toString(), QStringLiteral("B"));
        EXPECT_EQ(visao.getValue(r, 2).toString(), QStringLiteral("Falha"));
        EXPECT_TRUE(visao.getValue(r, 1).isNull());   // NUMERO is gone: the column is left alone
    }
    EXPECT_EQ(GradeTabela::getMapaReferenciaDataSet(visao, dados).size(), 2);

    // closed: nothing to write, nothing appended by atualizar
    dados.fechar();
    GradeTabela::atualizar(visao, dados, QStringLiteral("CHAVE"));
    EXPECT_EQ(visao.getRecordCount(), 3);
}

TEST_F(GradeTest, ListaDeObjetos)
{
    std::vector<std::unique_ptr<TObject>> objetos;
    QList<TObject*> lista;
    for (int i = 0; i < 3; ++i) {
        objetos.push_back(std::make_unique<TObject>());
        lista.append(objetos.back().get());
    }
    visao.setLista(lista);
    EXPECT_EQ(visao.getObjeto(1), lista[1]);
    EXPECT_EQ(visao.getIndex(lista[2]), 2);
    TObject fora;
    EXPECT_EQ(visao.getIndex(&fora), -1);
    EXPECT_THROW(visao.getObjeto(3), EParametroForaIntervalo);
    EXPECT_THROW(visao.getObjeto(-1), EParametroForaIntervalo);
}

// Writing a record that does not fit raises the grid's one message.
TEST_F(GradeTest, FalhaAoPreencherRegistro)
{
    registro(dados, QStringLiteral("A"), 1, QStringLiteral("x"));
    try {
        GradeTabela::atualizar(visao, 7, dados, GradeTabela::getMapaReferenciaDataSet(visao, dados));
        FAIL() << "sem erro";
    } catch (const EExcecao& e) {
        EXPECT_EQ(mensagemDe(e), QStringLiteral("Falha ao preencher o registro de indice 7."));
    }
}

}  // namespace
