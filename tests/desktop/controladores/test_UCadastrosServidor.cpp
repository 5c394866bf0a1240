#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QWidget>

#include "EntidadesDao.h"
#include "UAnotacao.h"
#include "UCadastros.h"
#include "UComponentes.h"
#include "UControladorCadastro.h"
#include "UDataSet.h"
#include "UFbConexao.h"
#include "USessao.h"
#include "mcLookupComboBox.h"

// A customer whose city is chosen in a lookup filled from the main context's cached list.
class TCidadeCadSrv : public TObject {
    KESTRO_CLASSE(TCidadeCadSrv)
public:
    qint32 fId = 0;
    QString fNome;
};
class TClienteCadSrv : public TObject {
    KESTRO_CLASSE(TClienteCadSrv)
public:
    qint32 fId = 0;
    TCidadeCadSrv* fCidade = nullptr;  // one of the context's cached cities
};
KESTRO_DESCREVER(TCidadeCadSrv, "UCidadeCadSrv.TCidadeCadSrv", TObject)
{
    c.anotar(NomeBanco("CIDADE_CAD_SRV"), Titulo("Cidade"));
    c.campo("fId", &TCidadeCadSrv::fId, ChavePrimaria());
    c.campo("fNome", &TCidadeCadSrv::fNome, Tamanho(40), AtributoExibicao(0, true), Titulo("Nome"));
}
KESTRO_DESCREVER(TClienteCadSrv, "UClienteCadSrv.TClienteCadSrv", TObject)
{
    c.anotar(NomeBanco("CLIENTE_CAD_SRV"), Titulo("Cliente"));
    c.campo("fId", &TClienteCadSrv::fId, ChavePrimaria());
    c.campo("fCidade", &TClienteCadSrv::fCidade, NomeBanco("ID_CIDADE"), ChaveEstrangeira(), Titulo("Cidade"));
}

namespace {

class CadastrosServidor : public ServidorDao {
protected:
    void SetUp() override
    {
        ServidorDao::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        for (const char* sql : {
                 "create table CIDADE_CAD_SRV (ID integer not null primary key, NOME varchar(40))",
                 "create table CLIENTE_CAD_SRV (ID integer not null primary key, ID_CIDADE integer references "
                 "CIDADE_CAD_SRV (ID))",
                 "insert into CIDADE_CAD_SRV values (1, 'Santos')",
                 "insert into CIDADE_CAD_SRV values (2, 'Campinas')",
             }) {
            executar(conexao.get(), QString::fromUtf8(sql));
        }
        conexao->commit();
    }
    void TearDown() override
    {
        TSessao::liberarInstancias();
        ServidorDao::TearDown();
    }
};

TEST_F(CadastrosServidor, ReferenciaEscolhidaNoLookupVemDaListaDoContexto)
{
    const TClasse* classeCliente = &TClienteCadSrv::classeEstatica();
    const TClasse* classeCidade = &TCidadeCadSrv::classeEstatica();
    QWidget formulario;
    formulario.resize(600, 200);
    Cadastros::TMapaPosicao mapa;
    Cadastros::criarCampos(&formulario, mapa, classeCliente, nullptr, false);
    auto* lookup = formulario.findChild<TmcLookupComboBox*>(QStringLiteral("ClienteCadSrvCidade"));
    ASSERT_NE(lookup, nullptr);
    // the lookup's rows are the cached cities
    TSessao* sessao = TSessao::getInstanciaPrincipal();
    ASSERT_TRUE(sessao->temLista(classeCidade));
    ASSERT_NE(lookup->dataSet(), nullptr);
    EXPECT_EQ(lookup->dataSet()->quantidadeRegistros(), 2);

    TClienteCadSrv cliente;
    cliente.fId = 3;
    TControladorCadastro<TObject> controlador(classeCliente);
    controlador.setObjeto(&cliente);
    lookup->setEditValue(2);
    Cadastros::atualizarObjeto(&controlador, lookup);
    ASSERT_NE(cliente.fCidade, nullptr);
    EXPECT_EQ(cliente.fCidade, sessao->getObjeto(classeCidade, QVariant(2)));
    EXPECT_EQ(cliente.fCidade->fNome, QStringLiteral("Campinas"));

    // the object's reference shows as the lookup's key
    lookup->setEditValue(1);
    Componentes::atualizar(&cliente, lookup);
    EXPECT_EQ(lookup->editValue().toInt(), 2);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("Campinas"));

    lookup->setEditValue(QVariant());
    Cadastros::atualizarObjeto(&controlador, lookup);
    EXPECT_EQ(cliente.fCidade, nullptr);
    controlador.setObjeto(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    return RUN_ALL_TESTS();
}
