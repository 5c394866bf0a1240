#include <gtest/gtest.h>

#include "EntidadesDao.h"
#include "UCtr.h"

// Controllers and their registry against the test run's server.

// The project's own data-access class of TParDao, found by the controller's naming rule.
class TParDaoDao : public TObject, public TDao<TParDao> {
    KESTRO_CLASSE(TParDaoDao)
};
KESTRO_DESCREVER(TParDaoDao, "UParDaoDao.TParDaoDao", TObject)
{
    c.construtor<TFbConexao*>("Create");
}

class CtrServidor : public ServidorDao {
protected:
    void TearDown() override
    {
        TCtrRegistro::liberarInstancias();
        ServidorDao::TearDown();
    }
};

TEST_F(CtrServidor, RegistroPorClasseEConfiguracao)
{
    TCtrObjeto* a = TCtrRegistro::getInstancia(&TItemDao::classeEstatica());
    EXPECT_EQ(TCtrRegistro::getInstancia(&TItemDao::classeEstatica(), configuracao), a);
    TCtr<TItemDao>* tipado = TCtrRegistro::getInstancia<TItemDao>();
    EXPECT_EQ(TCtrRegistro::getInstancia<TItemDao>(configuracao), tipado);

    auto outra = BancoDados::newConfiguracao(true, banco->getServidor(), banco->getCaminho(), QStringLiteral("SYSDBA"),
                                             banco->getSenha(), QStringLiteral("InterBase"), {});
    BancoDados::salvarConfiguracao(outra.get(), QStringLiteral("OUTRA_CTR"));
    TCtrObjeto* b = TCtrRegistro::getInstancia(&TItemDao::classeEstatica(), BancoDados::getConfiguracao("OUTRA_CTR"));
    EXPECT_NE(b, a);
    EXPECT_EQ(TCtrRegistro::getMapaInstancia().count(QStringLiteral("UItemDao.TItemDao*OUTRA_CTR")), 1u);
}

TEST_F(CtrServidor, ObjetoDeAcessoPelaRegraDeNomes)
{
    EXPECT_EQ(TCtrObjeto::getNomeClasseDao(&TParDao::classeEstatica()), QStringLiteral("UParDaoDao.TParDaoDao"));
    TCtr<TParDao>* pares = TCtrRegistro::getInstancia<TParDao>();
    auto* proprio = dynamic_cast<TParDaoDao*>(pares->getDao());
    ASSERT_NE(proprio, nullptr);
    EXPECT_EQ(proprio->getConexao(), pares->getConexao());  // made with the controller's connection
    EXPECT_EQ(dynamic_cast<TParDaoDao*>(TCtrRegistro::getInstancia<TItemDao>()->getDao()), nullptr);
}

TEST_F(CtrServidor, ListaTudoEExcluiPorCondicao)
{
    preencherItens(30);
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    itens->getDao()->setTamanhoPagina(10);
    EXPECT_EQ(itens->listar().size(), 30);  // every row, whatever the page size

    auto porId = itens->buscarPorID(7);
    ASSERT_TRUE(porId);
    EXPECT_EQ(porId->fNome, QStringLiteral("item 7"));

    auto mapa = itens->mapear<QString>(QStringLiteral("nome"));
    ASSERT_EQ(mapa.mapa.size(), 30u);
    EXPECT_EQ(mapa.mapa.at(QStringLiteral("item 12"))->fId, 12);

    itens->excluir(TCondicao::nova<TItemDao>()->atributo("id")->maior(100));  // nothing matches, nothing raised
    itens->excluir(TCondicao::nova<TItemDao>()->atributo("grupo")->igual(0));
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 20);
    EXPECT_FALSE(itens->temRegistro(TCondicao::nova<TItemDao>()->atributo("grupo")->igual(0)));

    // manual mode through the controller: nothing is seen until it commits
    itens->setPersistenciaManual();
    auto novo = std::make_unique<TItemDao>();
    novo->fId = 500;
    novo->fNome = QStringLiteral("pendente");
    itens->incluir(novo.get());
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 20);
    itens->persistirAlteracoes(false);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 21);
}

// The class form and the typed form of the registry answer one controller for a class and
// configuration, whichever comes first: one connection, one data-access object, one mode.
TEST_F(CtrServidor, FormaDaClasseETipadaUmSoControlador)
{
    TCtrObjeto* daClasse = TCtrRegistro::getInstancia(&TItemDao::classeEstatica());
    TCtr<TItemDao>* tipado = TCtrRegistro::getInstancia<TItemDao>();
    EXPECT_EQ(tipado->getConexao(), daClasse->getConexao());
    EXPECT_EQ(tipado->getDao(), daClasse->getDao());
    EXPECT_EQ(TCtrRegistro::getInstancia<TItemDao>(), tipado);

    // a write pending in the typed form is the class form's to cancel
    tipado->setPersistenciaManual();
    EXPECT_TRUE(daClasse->isPersistenciaManual());
    auto novo = std::make_unique<TItemDao>();
    novo->fId = 1;
    novo->fNome = QStringLiteral("pendente");
    tipado->incluir(novo.get());
    EXPECT_EQ(daClasse->listarObjetos(TCondicaoRef()).size(), 1u);
    daClasse->cancelarAlteracoes(false);
    EXPECT_TRUE(tipado->listar().empty());
    tipado->setPersistenciaAutomatica();

    // typed first: the class form finds it
    TCtr<TParDao>* pares = TCtrRegistro::getInstancia<TParDao>();
    EXPECT_EQ(TCtrRegistro::getInstancia(&TParDao::classeEstatica()), pares);
}

// Deleting by a condition without text never reaches the whole table: it is refused as the
// statement builder refuses it, before any row is read, and every row stays.
TEST_F(CtrServidor, ExclusaoPorCondicaoSemTextoRecusada)
{
    preencherItens(3);
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    const std::pair<const char*, TCondicaoRef> condicoes[] = {
        {"nenhuma", TCondicaoRef()},
        {"vazia", TCondicaoRef(TCondicao::nova<TItemDao>())},
        {"em branco", TCondicaoRef(criar<TCondicao>(QStringLiteral("  ")))},
    };
    for (const auto& [nome, condicao] : condicoes) {
        QString mensagem;
        try {
            itens->excluir(condicao);
        } catch (const std::exception& e) {
            mensagem = mensagemDe(e);
        }
        EXPECT_EQ(mensagem.toStdString(), "A instrução DELETE sem condição foi recusada: ela alcançaria todos os registros "
                                          "da tabela \"ITEM_DAO\".")
            << nome;
    }
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 3);
}

// Two configurations without name, on two databases: two controllers, each reading its own rows.
TEST_F(CtrServidor, ConfiguracoesSemNomeEmSeusBancos)
{
    TBancoTemporario outroBanco(TBancoTemporario::TLocal::Servidor);
    {
        auto c = outroBanco.novaConexao();
        c->conectar();
        executar(c.get(), QStringLiteral("create table ITEM_DAO (ID integer not null primary key, NOME varchar(40), "
                                         "GRUPO integer, NOTA blob sub_type 1)"));
        executar(c.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME) values (77, 'do outro')"));
    }
    preencherItens(2);
    auto deste = BancoDados::newConfiguracao(true, banco->getServidor(), banco->getCaminho(), QStringLiteral("SYSDBA"),
                                             banco->getSenha(), QStringLiteral("InterBase"), {});
    auto doOutro = BancoDados::newConfiguracao(true, outroBanco.getServidor(), outroBanco.getCaminho(),
                                               QStringLiteral("SYSDBA"), outroBanco.getSenha(),
                                               QStringLiteral("InterBase"), {});
    TCtr<TItemDao>* a = TCtrRegistro::getInstancia<TItemDao>(deste.get());
    TCtr<TItemDao>* b = TCtrRegistro::getInstancia<TItemDao>(doOutro.get());
    ASSERT_NE(a, b);
    EXPECT_EQ(a->listar().size(), 2u);
    auto doB = b->listar();
    ASSERT_EQ(doB.size(), 1u);
    EXPECT_EQ(doB[0]->fNome, QStringLiteral("do outro"));
    // the class form made first: the typed one on its connection answers its configuration too
    TCtrObjeto* pares = TCtrRegistro::getInstancia(&TParDao::classeEstatica(), doOutro.get());
    EXPECT_EQ(pares->getConfiguracaoConexao(), doOutro.get());
    EXPECT_EQ(TCtrRegistro::getInstancia<TParDao>(doOutro.get())->getConfiguracaoConexao(), doOutro.get());
    // the controllers go before the database does
    TCtrRegistro::liberarInstancias();
}

// Through a controller in automatic persistence too, an object's rows go in one transaction:
// a refused delete leaves its rows, and an update whose rows are gone leaves no new ancestor
// row behind.
TEST_F(CtrServidor, LinhasDoObjetoNumaTransacao)
{
    executar(conexao.get(), QStringLiteral("create table CONTRATO_DAO (ID integer not null primary key, PESSOA integer "
                                           "references CLIENTE_DAO (ID))"));
    TCtr<TClienteDao>* clientes = TCtrRegistro::getInstancia<TClienteDao>();
    ASSERT_FALSE(clientes->isPersistenciaManual());
    TClienteDao cliente;
    cliente.fNome = QStringLiteral("ana");
    clientes->incluir(&cliente);
    executar(conexao.get(), QStringLiteral("insert into CONTRATO_DAO (ID, PESSOA) values (1, %1)").arg(cliente.fId));

    EXPECT_THROW(clientes->excluir(&cliente), EExcecao);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from CLIENTE_DAO").toInt(), 1);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 1);

    TClienteDao sumido;
    sumido.fId = 900;
    EXPECT_THROW(clientes->alterar(&sumido), EExcecao);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 1);
}
