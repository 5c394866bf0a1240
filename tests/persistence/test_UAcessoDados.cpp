/*
 * Checks data access objects against real databases: the query cache, borrowed and owned
 * connections, manual and automatic persistence, and shared instances. The base fixture opens two
 * connections to one temporary database: tests write through conexao and count through outra, so a
 * row that outra sees has been committed. The server fixture adds a second database, saved under
 * two configuration names, for accesses that open their own connection. Program folder, arguments
 * and the state of BancoDados are global to the process, so SetUp redirects them and TearDown puts
 * them back once the shared instances are released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "UAcessoDados.h"
#include "UAplicacao.h"
#include "UBancoDados.h"
#include "UConsulta.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

// Subclass with its own initialisation counter, so a test can tell whether getInstancia built a
// new object of this class or returned an existing one.
class TAcessoTeste : public TAcessoDadosEstatico {
public:
    static QString nomeQualificado() { return QStringLiteral("UAcessoDadosTeste.TAcessoTeste"); }
    // The base runs first, so a Create that throws there is not counted. This override hides the
    // other Create overloads of the base, which is why the using declaration below brings them
    // back.
    void Create(BancoDados::TConfiguracao* configuracao, const QString& id) override
    {
        TAcessoDadosEstatico::Create(configuracao, id);
        ++criacoes;
    }
    using TAcessoDadosEstatico::Create;
    // One counter for the whole process that the fixtures do not reset: a test that reads it must
    // set it to zero first. It is atomic, so increments from several threads are not lost.
    static inline std::atomic<int> criacoes{0};
};

class AcessoDados : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder and arguments are replaced before finalizar() drops what an earlier test
        // loaded, so that the next configuration lookup works from the temporary folder.
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
        BancoDados::finalizar();
        conexao = banco.novaConexao();
        conexao->conectar();
        // The table is created while the connection still commits each statement by itself, so it
        // already exists for the second connection opened below.
        executar(*conexao, QStringLiteral("create table T (ID integer not null primary key)"));
        outra = banco.novaConexao();
        outra->conectar();
    }
    // Shared instances go first, while BancoDados and the temporary folder they were created with
    // are still in place. The global arguments and folder are restored last.
    void TearDown() override
    {
        TAcessoDadosEstatico::liberarInstancias();
        BancoDados::finalizar();
        Aplicacao::restaurarArgumentos();
        PastaPrograma::restaurar();
    }
    // The query lives only for this call, so no statement of a helper stays open on the connection
    // when the test commits or rolls back.
    static void executar(TFbConexao& c, const QString& sql)
    {
        TFbConsulta q(&c);
        q.setSql(sql);
        q.executar();
    }
    // Counts what this connection can see. Given outra it counts committed rows; given the writing
    // connection it would also count pending ones. An empty table still yields one row, with 0.
    static int contar(TFbConexao& c)
    {
        TFbConsulta q(&c);
        q.setSql(QStringLiteral("select count(*) from T"));
        q.abrir();
        return q.getValor(0).toInt();
    }

    // Members are destroyed in reverse order: both connections go before the database they are
    // attached to, and the folder goes last. Keep this order when adding members.
    QTemporaryDir pasta;
    TBancoTemporario banco;
    std::unique_ptr<TFbConexao> conexao;
    std::unique_ptr<TFbConexao> outra;
};

TEST_F(AcessoDados, CacheDeQuerysPorIdentificador)
{
    TRef<TAcessoDados> acesso = criar<TAcessoDados>(conexao.get());
    TFbConsulta* primeira = acesso->getQuery(QStringLiteral("proximoValor*T*ID*1"));
    ASSERT_NE(primeira, nullptr);
    // A query made for a new identifier has no SQL. The assertions below show that the text set
    // once is found again under the same identifier.
    EXPECT_TRUE(primeira->getSql().isEmpty());
    primeira->setSql(QStringLiteral("select coalesce(max(ID), 0) + 1 as proximo_valor from T"));
    EXPECT_EQ(acesso->getQuery(QStringLiteral("proximoValor*T*ID*1")), primeira);
    EXPECT_EQ(acesso->getQuery(QStringLiteral("proximoValor*T*ID*1"))->getSql(), primeira->getSql());
    EXPECT_NE(acesso->getQuery(QStringLiteral("PROXIMOVALOR*T*ID*1")), primeira);  // the key is exact
    primeira->abrir();
    // T is empty, so max(ID) is null, coalesce turns it into 0 and adding 1 gives 1.
    EXPECT_EQ(primeira->getInteiro(QStringLiteral("PROXIMO_VALOR")), 1);

    // many threads asking for one new identifier get one query
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized afterwards: each thread writes its own
    // element, so the vector needs no lock.
    std::vector<TFbConsulta*> vistas(8);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because i changes while the threads run; everything else
        // is captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, i] { vistas[i] = acesso->getQuery(QStringLiteral("inclusao*TItem")); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (TFbConsulta* vista : vistas) {
        EXPECT_EQ(vista, vistas.front());
    }

    // The group removal ignores letter case, unlike the lookup: PROXIMO removes the query stored
    // as proximoValor*T*ID*1. The pointer primeira is therefore not used after this line.
    acesso->destruirQuerys(QStringLiteral("PROXIMO"));
    // An identifier that is not in the cache is accepted without an exception.
    acesso->destruirQuery(QStringLiteral("nao existe"));
    EXPECT_NE(acesso->getQuery(QStringLiteral("inclusao*TItem")), nullptr);
    // An entry whose identifier did not match the removed group is still the same object that the
    // threads received.
    EXPECT_EQ(acesso->getQuery(QStringLiteral("inclusao*TItem")), vistas.front());
    EXPECT_TRUE(acesso->getQuery(QStringLiteral("proximoValor*T*ID*1"))->getSql().isEmpty());  // made anew

    auto nova = acesso->newQuery(true);
    EXPECT_TRUE(nova->isUnidirecional());
    EXPECT_EQ(nova->getConexao(), conexao.get());
    // newQuery given a connection uses that one in place of the access object's own.
    EXPECT_EQ(acesso->newQuery(outra.get())->getConexao(), outra.get());
}

TEST_F(AcessoDados, ConexaoEmprestadaMantemModoETransacao)
{
    // Automatic commit is switched off before anything borrows the connection, so row 1 is still
    // pending when the first access object is created.
    conexao->setAutoCommit(false);
    executar(*conexao, QStringLiteral("insert into T values (1)"));
    {
        TRef<TAcessoDados> primeiro = criar<TAcessoDados>(conexao.get());
        EXPECT_TRUE(primeiro->isConexaoExterna());
        // The access object takes over the mode it finds on the borrowed connection; nobody called
        // setPersistenciaManual here.
        EXPECT_TRUE(primeiro->isPersistenciaManual());
        TRef<TAcessoDados> segundo = criar<TAcessoDados>(conexao.get());
        // Both access objects share the lender's connection, so this row joins the transaction
        // that already holds row 1.
        executar(*segundo->getConexao(), QStringLiteral("insert into T values (2)"));
    }
    EXPECT_TRUE(conexao->isConectado());  // the lender's connection stays
    // Zero shows that releasing the two access objects did not commit the lender's transaction.
    // The 2 after the commit shows that it was not rolled back either.
    EXPECT_EQ(contar(*outra), 0);
    conexao->commit();
    EXPECT_EQ(contar(*outra), 2);
}

TEST_F(AcessoDados, PersistirECancelarEmPersistenciaManual)
{
    TRef<TAcessoDados> acesso = criar<TAcessoDados>(conexao.get());
    EXPECT_FALSE(acesso->isPersistenciaManual());
    executar(*conexao, QStringLiteral("insert into T values (1)"));
    acesso->persistirAlteracoes(false);  // automatic: nothing to do
    EXPECT_EQ(contar(*outra), 1);

    // From here a row needs persistirAlteracoes to reach the other connection: the count stays at
    // 1 after inserting row 2 and becomes 2 after the call.
    acesso->setPersistenciaManual();
    executar(*conexao, QStringLiteral("insert into T values (2)"));
    EXPECT_EQ(contar(*outra), 1);
    acesso->persistirAlteracoes(false);
    EXPECT_EQ(contar(*outra), 2);
    EXPECT_TRUE(conexao->isTransacaoAberta());  // a new one

    executar(*conexao, QStringLiteral("insert into T values (3)"));
    acesso->persistirAlteracoes(true);
    EXPECT_EQ(contar(*outra), 3);

    executar(*conexao, QStringLiteral("insert into T values (4)"));
    // Drops row 4. The next insert needs no new call to start a transaction, since one is open
    // after the cancellation with either argument value.
    acesso->cancelarAlteracoes(true);
    EXPECT_TRUE(conexao->isTransacaoAberta());
    executar(*conexao, QStringLiteral("insert into T values (5)"));
    acesso->cancelarAlteracoes(false);
    EXPECT_TRUE(conexao->isTransacaoAberta());
    // Commits after both cancellations: had row 4 or 5 merely stayed pending, this call would
    // publish it and the count would pass 3.
    acesso->persistirAlteracoes(false);
    EXPECT_EQ(contar(*outra), 3);
}

TEST_F(AcessoDados, VoltarAPersistenciaAutomaticaGravaOPendente)
{
    TRef<TAcessoDados> acesso = criar<TAcessoDados>(conexao.get());
    acesso->setPersistenciaManual();
    executar(*conexao, QStringLiteral("insert into T values (1)"));
    // The switch itself commits row 1, with no call to persistirAlteracoes. Row 2 then commits on
    // its own, which shows that the connection is back in automatic mode.
    acesso->setPersistenciaAutomatica();
    EXPECT_FALSE(acesso->isPersistenciaManual());
    EXPECT_EQ(contar(*outra), 1);
    executar(*conexao, QStringLiteral("insert into T values (2)"));
    EXPECT_EQ(contar(*outra), 2);
}

TEST_F(AcessoDados, NomeDaConfiguracaoCompativel)
{
    QFile ini(pasta.filePath(QStringLiteral("BancoDados.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The two sections differ only in name and Arquivo, so the path alone decides which
    // configuration name the connection gets.
    ini.write("[Matriz]\nServidor=1\nNomeServidor=srv/3050\nArquivo=/dados/M.FDB\nUsuario=SYSDBA\n"
              "[Filial]\nServidor=1\nNomeServidor=srv/3050\nArquivo=/dados/F.FDB\nUsuario=SYSDBA\n");
    ini.close();
    TFbConexao emprestada;
    BancoDados::configurarConexao(&emprestada, QStringLiteral("Filial"));
    emprestada.setBanco(QStringLiteral("/DADOS/F.FDB"));  // letter case does not matter
    TRef<TAcessoDados> acesso = criar<TAcessoDados>(&emprestada);
    EXPECT_EQ(acesso->getNomeConfiguracaoConexao(), QStringLiteral("Filial"));
    // The path comes back as the file spells it, not in the capitals set on the connection: the
    // result is the stored configuration, not one built from the connection.
    EXPECT_EQ(acesso->getConfiguracaoConexao()->getCaminho(), QStringLiteral("/dados/F.FDB"));

    // The temporary database is in neither section, so the name is empty and the access object
    // falls back to the default configuration, the very same object.
    TRef<TAcessoDados> semNome = criar<TAcessoDados>(conexao.get());
    EXPECT_TRUE(semNome->getNomeConfiguracaoConexao().isEmpty());
    EXPECT_EQ(semNome->getConfiguracaoConexao(), BancoDados::getConfiguracao());
}

TEST_F(AcessoDados, FalhaAoConectarChegaComoErroDoMotor)
{
    // Port 1 of the loopback address stands for a server that cannot be reached. The exception
    // leaves criar itself, so the connection is opened during creation and not at the first query.
    auto configuracao = BancoDados::newConfiguracao(true, QStringLiteral("127.0.0.1/1"), QStringLiteral("/x/X.FDB"),
                                                    QStringLiteral("SYSDBA"), QStringLiteral("x"),
                                                    QStringLiteral("InterBase"), {});
    EXPECT_THROW(criar<TAcessoDados>(configuracao.get()), EBancoDados);
}

// Connections of their own need the server of the test run.
class AcessoDadosServidor : public AcessoDados {
protected:
    // The base SetUp has to run first: it points the program folder at the temporary one, and
    // salvarConfiguracao below must write its settings there.
    void SetUp() override
    {
        AcessoDados::SetUp();
        EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
        remoto = std::make_unique<TBancoTemporario>(TBancoTemporario::TLocal::Servidor);
        // Both names lead to the same database, so instances obtained for Um and Dois can differ
        // only because of the configuration.
        for (const QString& nome : {QStringLiteral("Um"), QStringLiteral("Dois")}) {
            auto c = BancoDados::newConfiguracao(true, remoto->getServidor(), remoto->getCaminho(),
                                                 QStringLiteral("SYSDBA"), remoto->getSenha(),
                                                 QStringLiteral("InterBase"), {});
            BancoDados::salvarConfiguracao(c.get(), nome);
        }
    }
    // Instances and registered connections are closed before the server database is dropped. The
    // base then repeats the first two calls, so both must tolerate having nothing left to release.
    void TearDown() override
    {
        TAcessoDadosEstatico::liberarInstancias();
        BancoDados::finalizar();
        remoto.reset();
        AcessoDados::TearDown();
    }
    std::unique_ptr<TBancoTemporario> remoto;
};

TEST_F(AcessoDadosServidor, ConexaoPropriaRegistradaELiberada)
{
    BancoDados::TConfiguracao* um = BancoDados::getConfiguracao(QStringLiteral("Um"));
    TRef<TAcessoDados> acesso = criar<TAcessoDados>(um);
    TFbConexao* propria = acesso->getConexao();
    EXPECT_FALSE(acesso->isConexaoExterna());
    EXPECT_FALSE(acesso->isPersistenciaManual());
    EXPECT_TRUE(propria->isConectado());
    EXPECT_TRUE(BancoDados::isConexaoRegistrada(propria));
    EXPECT_EQ(acesso->getNomeConfiguracaoConexao(), QStringLiteral("Um"));
    // The access object owned this connection. After the reset propria is passed to the registry
    // check only and must not be dereferenced.
    acesso.reset();
    EXPECT_FALSE(BancoDados::isConexaoRegistrada(propria));
}

TEST_F(AcessoDadosServidor, UmaInstanciaPorClasseIdentificadorEConfiguracao)
{
    // The counter is static and may hold creations from another test.
    TAcessoTeste::criacoes = 0;
    BancoDados::TConfiguracao* um = BancoDados::getConfiguracao(QStringLiteral("Um"));
    BancoDados::TConfiguracao* dois = BancoDados::getConfiguracao(QStringLiteral("Dois"));
    TAcessoTeste* a = TAcessoDadosEstatico::getInstancia<TAcessoTeste>(QStringLiteral("x"), um);
    EXPECT_EQ(TAcessoDadosEstatico::getInstancia<TAcessoTeste>(QStringLiteral("x"), um), a);
    EXPECT_NE(TAcessoDadosEstatico::getInstancia<TAcessoTeste>(QStringLiteral("x"), dois), a);
    // Same identifier and configuration but another class gives another instance. Both sides are
    // cast to the base so that pointers of one type are compared.
    EXPECT_NE(static_cast<TAcessoDadosEstatico*>(TAcessoDadosEstatico::getInstancia<TAcessoDadosEstatico>(QStringLiteral("x"), um)),
              static_cast<TAcessoDadosEstatico*>(a));
    // Two creations: x with Um and x with Dois. The repeated request reused the first, and the
    // instance of the base class does not pass through this counter.
    EXPECT_EQ(TAcessoTeste::criacoes, 2);  // the subclass's own constructor ran
    EXPECT_EQ(a->getIdentificador(), QStringLiteral("x"));
    EXPECT_EQ(a->getNomeConfiguracaoConexao(), QStringLiteral("Um"));
}

// In automatic persistence every statement commits by itself: also a SELECT whose
// procedure, or EXECUTE BLOCK, writes while its rows are read, at its last row or when its
// cursor is closed before it.
TEST_F(AcessoDadosServidor, EscritaDeProcedimentoLidoPorSelectGravadaNaPersistenciaAutomatica)
{
    auto preparo = remoto->novaConexao();
    preparo->conectar();
    executar(*preparo, QStringLiteral("create table GRAVADO (ID integer)"));
    // The insert comes before suspend, so selecting from the procedure writes its argument to
    // GRAVADO as a side effect of producing the row.
    executar(*preparo, QStringLiteral("create procedure GRAVAR (ID integer) returns (GRAVADO integer) as begin "
                                      "insert into GRAVADO values (:ID); GRAVADO = :ID; suspend; end"));
    preparo.reset();
    struct TCaso {
        const char* sql;
        bool unidirecional;
        // Opening already stands on row 1, so lidas starts at 1. With 15000 the loop ends on row
        // 15000; the block writes its 7 just before row 10001 (I = 10000), so the write has
        // happened by then. With 0 the condition is never met and reading runs to the end.
        int fecharApos = 0;  // rows read before the cursor is closed (0: read to the end)
    };
    const TCaso casos[] = {
        {"select GRAVADO from GRAVAR(1)", false},
        {"select GRAVADO from GRAVAR(2)", true},
        {"execute block returns (GRAVADO integer) as begin insert into GRAVADO values (3); GRAVADO = 3; suspend; "
         "end",
         false},
        // the last write happens after the last row, while the cursor looks for another (past
        // the rows the client fetches ahead at the opening)
        {"execute block returns (GRAVADO integer) as declare I integer = 0; begin insert into GRAVADO values (4); "
         "while (I < 20000) do begin GRAVADO = -I; I = I + 1; suspend; end insert into GRAVADO values (5); end",
         true},
        // written while rows past those fetched at the opening are read, and closed before the end
        {"execute block returns (GRAVADO integer) as declare I integer = 0; begin while (I < 20000) do begin if (I "
         "= 10000) then insert into GRAVADO values (7); GRAVADO = -I; I = I + 1; suspend; end end",
         true, 15000},
    };
    BancoDados::TConfiguracao* um = BancoDados::getConfiguracao(QStringLiteral("Um"));
    for (const TCaso& caso : casos) {
        // Each case gets an access object and connection of its own. The query is declared after
        // it and so is destroyed before the connection it uses.
        TRef<TAcessoDados> acesso = criar<TAcessoDados>(um);
        ASSERT_FALSE(acesso->isPersistenciaManual());
        auto query = acesso->newQuery(caso.unidirecional);
        query->setSql(QString::fromUtf8(caso.sql));
        query->abrir();
        for (int lidas = 1; !query->isEof() && lidas != caso.fecharApos; ++lidas) {
            query->proximo();
        }
        query->fechar();
    }  // the query and then its connection are freed here

    // a manual transaction that only read a writing procedure is kept on the way back to automatic
    {
        TRef<TAcessoDados> acesso = criar<TAcessoDados>(um);
        acesso->setPersistenciaManual();
        auto query = acesso->newQuery(false);
        query->setSql(QStringLiteral("select GRAVADO from GRAVAR(6)"));
        query->abrir();
        // The query is still open at the switch, with no insert, update or delete issued by the
        // client. Value 6 in the final list proves that this transaction was committed and not
        // discarded.
        acesso->setPersistenciaAutomatica();
    }

    // A fresh connection sees committed rows only. Each write has its own number, so a missing or
    // repeated number in the list points to the case that went wrong.
    auto leitura = remoto->novaConexao();
    leitura->conectar();
    TFbConsulta gravados(leitura.get());
    gravados.setSql(QStringLiteral("select list(ID, ',') from (select ID from GRAVADO order by ID)"));
    gravados.abrir();
    EXPECT_EQ(gravados.getTexto(QStringLiteral("LIST")).toStdString(), "1,2,3,4,5,6,7");
}

}  // namespace
