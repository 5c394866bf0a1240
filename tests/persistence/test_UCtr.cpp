#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "AnexosServidor.h"
#include "EntidadesDao.h"
#include "UCtr.h"
#include "comum/Espera.h"
#include "comum/LogTeste.h"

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

// ---- the controller's attachment, kept for the whole run ---------------------------------


namespace {

enum class TPerda { AnexoDerrubado, TodosDerrubados, DesconectadasPeloPrograma };

// What the server or the program does to the attachment a registered controller keeps, while
// nobody uses it: the one attachment killed, every attachment ended as a server restart ends
// them, or every connection of the program disconnected.
void perder(TPerda perda, TFbConexao* administrador, TFbConexao* alvo)
{
    switch (perda) {
    case TPerda::AnexoDerrubado:
        AnexosServidor::derrubar(administrador, alvo);
        break;
    case TPerda::TodosDerrubados:
        AnexosServidor::idAnexo(alvo);  // the kept attachment is among those ended
        AnexosServidor::derrubarOutros(administrador);
        break;
    case TPerda::DesconectadasPeloPrograma:
        BancoDados::desconectarConexoes();
        break;
    }
}

}  // namespace

// The next read through a registered controller whose attachment died while it was kept: read
// again on a new attachment of the same connection, so the typed and the class forms keep
// sharing it; whichever form read before.
TEST_F(CtrServidor, LeituraDepoisDeOAnexoSePerderLidaPorOutro)
{
    preencherItens(30);
    TCtrObjeto* daClasse = TCtrRegistro::getInstancia(&TItemDao::classeEstatica());
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    const auto grupo0 = [] { return TCondicao::nova<TItemDao>()->atributo("grupo")->igual(0); };
    struct TLeitura {
        const char* nome;
        std::function<QString()> ler;
        QString esperado;
    };
    const std::vector<TLeitura> leituras = {
        {"listar", [&] { return QString::number(itens->listar().size()); }, "30"},
        {"listar pela forma da classe", [&] { return QString::number(daClasse->listarObjetos(grupo0()).size()); },
         "10"},
        {"buscarPorID", [&] { return itens->buscarPorID(7)->fNome; }, "item 7"},
        {"buscar", [&] { return itens->buscar(TCondicao::nova<TItemDao>()->atributo("id")->igual(12))->fNome; },
         "item 12"},
        {"temRegistro", [&] { return QString::number(itens->temRegistro(grupo0())); }, "1"},
        {"atualizarAtributos",
         [&] {
             TItemDao item;
             item.fId = 9;
             itens->atualizarAtributos(&item);
             return item.fNome;
         },
         "item 9"},
        {"mapear", [&] { return itens->mapear<QString>(QStringLiteral("nome")).mapa.at(QStringLiteral("item 3"))->fNome; },
         "item 3"},
    };
    TFbConexao* compartilhada = itens->getConexao();
    ASSERT_EQ(daClasse->getConexao(), compartilhada);
    for (const TPerda perda : {TPerda::AnexoDerrubado, TPerda::TodosDerrubados, TPerda::DesconectadasPeloPrograma}) {
        for (const TLeitura& leitura : leituras) {
            SCOPED_TRACE(std::string(leitura.nome) + " / perda " + std::to_string(int(perda)));
            ASSERT_EQ(daClasse->listarObjetos(TCondicaoRef()).size(), 30u);  // the attachment served, and is kept
            const qint64 anexo = AnexosServidor::idAnexo(compartilhada);
            perder(perda, conexao.get(), compartilhada);
            QString lido;
            try {
                lido = leitura.ler();
            } catch (const std::exception& e) {
                ADD_FAILURE() << mensagemDe(e).toStdString();
                continue;
            }
            EXPECT_EQ(lido, leitura.esperado);
            EXPECT_EQ(itens->getConexao(), compartilhada);
            EXPECT_EQ(daClasse->getConexao(), compartilhada);
            EXPECT_NE(AnexosServidor::idAnexo(compartilhada), anexo);
        }
    }
}

namespace {

// What the user reads when the configuration's attachment is lost and no new one serves.
std::string fraseConexao(const BancoDados::TConfiguracao* configuracao)
{
    return QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração \"%1\".")
        .arg(configuracao->getNome())
        .toStdString();
}

// The message of what the action raised; empty when it raised nothing.
std::string falhaDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return mensagemDe(e).toStdString();
    }
    return {};
}

}  // namespace

// When the new attachment cannot be made either (the server out of reach), the read reaches the
// caller as the sentence, the log keeping what the engine said; the controller stays registered
// and its next read, once the server answers again, attaches anew.
TEST_F(CtrServidor, PerdaSemNovoAnexoChegaComoAFraseEOProximoAnexoServe)
{
    preencherItens(5);
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    ASSERT_EQ(itens->listar().size(), 5);
    TFbConexao* mantida = itens->getConexao();
    const QString servidor = mantida->getServidor();
    AnexosServidor::derrubar(conexao.get(), mantida);
    mantida->setServidor(QStringLiteral("127.0.0.1/1"));  // nobody listens there
    EXPECT_EQ(falhaDe([&] { itens->listar(); }), fraseConexao(configuracao));
    const QString log = TLogTeste::ler(QStringLiteral("KestroConnect"));
    EXPECT_TRUE(log.contains(QStringLiteral("connection shutdown"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to complete network request"))) << log.toStdString();
    // still out of reach: a write and a read that find no attachment tell the same
    auto novo = std::make_unique<TItemDao>();
    novo->fId = 90;
    novo->fNome = QStringLiteral("novo");
    EXPECT_EQ(falhaDe([&] { itens->incluir(novo.get()); }), fraseConexao(configuracao));
    EXPECT_EQ(falhaDe([&] { itens->buscarPorID(2); }), fraseConexao(configuracao));

    mantida->setServidor(servidor);
    EXPECT_EQ(TCtrRegistro::getInstancia<TItemDao>(), itens);
    EXPECT_EQ(itens->listar().size(), 5);
    itens->incluir(novo.get());
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 6);
}

// A write through a controller whose attachment died while it was kept is done once, on a new
// attachment: the dead one is found before anything of the write is sent.
TEST_F(CtrServidor, EscritaDepoisDeOAnexoSePerderFeitaUmaVez)
{
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    const auto item = [](int id, const char* nome) {
        auto objeto = std::make_unique<TItemDao>();
        objeto->fId = id;
        objeto->fNome = QString::fromUtf8(nome);
        objeto->fGrupo = id % 3;
        return objeto;
    };
    struct TEscrita {
        const char* nome;
        std::function<void()> escrever;
        const char* conferencia;  // counts 1 when the write was done once
    };
    const std::vector<TEscrita> escritas = {
        {"incluir", [&] { itens->incluir(item(100, "novo").get()); },
         "select count(*) from ITEM_DAO where ID = 100 and NOME = 'novo'"},
        {"alterar", [&] { itens->alterar(item(5, "alterado").get()); },
         "select count(*) from ITEM_DAO where NOME = 'alterado'"},
        {"incluirOuAlterar", [&] { itens->incluirOuAlterar(item(6, "trocado").get()); },
         "select count(*) from ITEM_DAO where NOME = 'trocado'"},
        {"excluir", [&] { itens->excluir(item(7, "").get()); },
         "select 1 - count(*) from ITEM_DAO where ID = 7"},
        {"excluir por condição", [&] { itens->excluir(TCondicao::nova<TItemDao>()->atributo("grupo")->igual(2)); },
         "select iif(count(*) = 20 and sum(iif(GRUPO = 2, 1, 0)) = 0, 1, 0) from ITEM_DAO"},
    };
    for (const TPerda perda : {TPerda::AnexoDerrubado, TPerda::TodosDerrubados, TPerda::DesconectadasPeloPrograma}) {
        for (const TEscrita& escrita : escritas) {
            SCOPED_TRACE(std::string(escrita.nome) + " / perda " + std::to_string(int(perda)));
            executar(conexao.get(), QStringLiteral("delete from ITEM_DAO"));
            preencherItens(30);
            ASSERT_EQ(itens->listar().size(), 30);
            perder(perda, conexao.get(), itens->getConexao());
            EXPECT_EQ(falhaDe(escrita.escrever), "");
            EXPECT_EQ(valor(conexao.get(), QString::fromUtf8(escrita.conferencia)).toInt(), 1);
        }
    }
}

// A write whose attachment is lost after it reached the server is never run again: it waits
// for a row another connection holds when its attachment is killed, and the row is left as it
// was once the other connection lets go. The loss reaches the caller; the next read attaches anew.
TEST_F(CtrServidor, EscritaQueAlcancouOServidorNaoERepetida)
{
    preencherItens(3);
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    ASSERT_EQ(itens->listar().size(), 3);
    const qint64 anexo = AnexosServidor::idAnexo(itens->getConexao());
    auto outra = novaConexao();
    outra->setAutoCommit(false);
    executar(outra.get(), QStringLiteral("update ITEM_DAO set GRUPO = 9 where ID = 2"));

    TItemDao alterado;
    alterado.fId = 2;
    alterado.fNome = QStringLiteral("meu");
    auto escrita = std::async(std::launch::async, [&] { return falhaDe([&] { itens->alterar(&alterado); }); });
    // whatever ends the test, the other connection lets go of the row before the write is waited for
    struct TSoltar {
        TFbConexao* c;
        ~TSoltar() { c->rollback(); }
    } soltar{outra.get()};
    // the update is at the server, waiting for the row
    const auto terminada = [&] { return escrita.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(banco->aguardarInstrucaoEmEspera(QStringLiteral("ITEM_DAO"), terminada));
    ASSERT_FALSE(terminada());
    AnexosServidor::derrubar(conexao.get(), anexo);
    const bool terminou = Espera::aguardarAte(terminada);
    outra->rollback();
    ASSERT_TRUE(terminou);
    EXPECT_EQ(escrita.get(), fraseConexao(configuracao));
    EXPECT_EQ(valor(conexao.get(), "select NOME || GRUPO from ITEM_DAO where ID = 2").toString(), QStringLiteral("item 22"));
    auto lido = itens->buscarPorID(2);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->fNome, QStringLiteral("item 2"));
}

// In manual persistence the controller's transaction spans actions: writes pending in it went
// with the lost attachment, so neither a read nor a write goes on past them as if they were
// there. The loss reaches the caller; what follows starts on a new attachment.
TEST_F(CtrServidor, PendentesDeUmAnexoPerdidoNaoSaoDeixadosParaTras)
{
    preencherItens(3);
    TCtr<TItemDao>* itens = TCtrRegistro::getInstancia<TItemDao>();
    const auto item = [](int id) {
        auto objeto = std::make_unique<TItemDao>();
        objeto->fId = id;
        objeto->fNome = QStringLiteral("pendente %1").arg(id);
        return objeto;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> seguintes = {
        {"leitura", [&] { itens->listar(); }},
        {"escrita", [&] { itens->incluir(item(600).get()); }},
        {"confirmação", [&] { itens->persistirAlteracoes(false); }},
    };
    itens->setPersistenciaManual();
    for (const auto& [nome, seguinte] : seguintes) {
        SCOPED_TRACE(nome);
        // asked before the write: the question ends the transaction it is asked in
        const qint64 anexo = AnexosServidor::idAnexo(itens->getConexao());
        itens->incluir(item(500).get());
        AnexosServidor::derrubar(conexao.get(), anexo);
        EXPECT_EQ(falhaDe(seguinte), fraseConexao(configuracao));
        EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO where ID >= 500").toInt(), 0);
        // a new attachment, still in manual persistence
        EXPECT_EQ(itens->listar().size(), 3);
        EXPECT_TRUE(itens->isPersistenciaManual());
    }
    itens->incluir(item(501).get());
    itens->persistirAlteracoes(false);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO where ID >= 500").toInt(), 1);
    itens->setPersistenciaAutomatica();
}

// A controller made on a lent connection uses it as it is: the attachment and its transaction
// are the lender's, so a lost one reaches the caller as the engine told it and is not replaced.
TEST_F(CtrServidor, ConexaoEmprestadaFicaComODono)
{
    preencherItens(3);
    auto emprestada = novaConexao();
    TRef<TCtr<TItemDao>> itens(criarObjeto<TCtr<TItemDao>>(emprestada.get()));
    ASSERT_EQ(itens->listar().size(), 3);
    const qint64 anexo = AnexosServidor::idAnexo(emprestada.get());
    AnexosServidor::derrubar(conexao.get(), anexo);
    EXPECT_EQ(falhaDe([&] { itens->listar(); }), "connection shutdown");
    EXPECT_THAT(falhaDe([&] { itens->incluir(std::make_unique<TItemDao>().get()); }),
                testing::EndsWith("connection shutdown"));
    EXPECT_TRUE(emprestada->isConectado());
}
