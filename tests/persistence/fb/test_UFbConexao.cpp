/*
 * Tests the Firebird connection class against a real engine: commits and rollbacks, read-only
 * mode, the event after connecting, lock conflicts, engine errors and paths with accents. The
 * fixture holds two connections to one temporary database; one usually makes the change and the
 * other looks at it, so what the second sees has really been committed. The last two tests build
 * connections of their own because they need a missing database or a chosen path. A global
 * environment prepares the client library before the tests run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include <ibase.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include "BancoTeste.h"
#include "UConsulta.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "URegistroPersistencia.h"
#include "comum/Ambiente.h"

namespace {

// The program's start, before any test of this program reaches a database: the client makes its
// file-name converter at its first use.
class TPartidaDoPrograma : public ::testing::Environment {
public:
    void SetUp() override { prepararClienteBanco(); }
};
// The variable exists so that the registration runs during static initialisation, before main
// starts the tests. GoogleTest owns the environment and deletes it.
[[maybe_unused]] const ::testing::Environment* const partida =
    ::testing::AddGlobalTestEnvironment(new TPartidaDoPrograma);

// Reads the first row without checking for the end, so the query must return one; count(*) always
// does.
qint64 contar(TFbConexao& conexao, const QString& sql)
{
    TFbConsulta q(&conexao);
    q.setSql(sql);
    q.abrir();
    return q.getValor(0).toLongLong();
}

void executar(TFbConexao& conexao, const QString& sql)
{
    TFbConsulta q(&conexao);
    q.setSql(sql);
    q.executar();
}

class FbConexao : public ::testing::Test {
protected:
    void SetUp() override
    {
        conexao = banco.novaConexao();
        conexao->conectar();
        executar(*conexao, QStringLiteral("create table T (ID integer not null primary key, NOME varchar(20))"));
        outra = banco.novaConexao();
        outra->conectar();
    }

    // Declared before the connections on purpose: members are destroyed in reverse order, so both
    // connections close before the database is dropped.
    TBancoTemporario banco;
    std::unique_ptr<TFbConexao> conexao;
    std::unique_ptr<TFbConexao> outra;
};

TEST_F(FbConexao, AtributosDoAnexo)
{
    TFbConsulta q(conexao.get());
    // The unquoted aliases reach the client in capitals, as CHARSET, BANCO and DIALETO. The reads
    // below spell them in mixed case to show that columns are found regardless of case.
    q.setSql(QStringLiteral("select c.RDB$CHARACTER_SET_NAME as CHARSET, "
                            "rdb$get_context('SYSTEM', 'DB_NAME') as banco, "
                            "(select MON$SQL_DIALECT from MON$DATABASE) as dialeto "
                            "from MON$ATTACHMENTS a join RDB$CHARACTER_SETS c "
                            "on c.RDB$CHARACTER_SET_ID = a.MON$CHARACTER_SET_ID "
                            "where a.MON$ATTACHMENT_ID = current_connection"));
    q.abrir();
    ASSERT_FALSE(q.isEof());
    EXPECT_EQ(q.getTexto(QStringLiteral("charset")), QStringLiteral("WIN1252"));  // CHAR(63): trimmed
    EXPECT_EQ(q.getInteiro(QStringLiteral("DIALETO")), 3);
    EXPECT_EQ(q.getTexto(QStringLiteral("Banco")), banco.getCaminho());
}

TEST_F(FbConexao, AutoCommitGravaCadaInstrucao)
{
    executar(*conexao, QStringLiteral("insert into T values (1, 'a')"));
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from T")), 1);
    EXPECT_TRUE(conexao->isTransacaoAberta());  // retained
    EXPECT_FALSE(conexao->hasAlteracoesPendentes());
}

// Follows four rows: 1 is kept by commitRetaining, 2 is undone by rollbackRetaining, 3 is kept by
// commit and 4 is undone by rollback. The retaining forms leave a transaction open, the plain ones
// do not.
TEST_F(FbConexao, CommitERollbackComESemRetencaoVistosDeOutraConexao)
{
    conexao->setAutoCommit(false);
    executar(*conexao, QStringLiteral("insert into T values (1, 'a')"));
    EXPECT_TRUE(conexao->hasAlteracoesPendentes());
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from T")), 0);

    conexao->commitRetaining();
    EXPECT_TRUE(conexao->isTransacaoAberta());
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from T")), 1);

    executar(*conexao, QStringLiteral("insert into T values (2, 'b')"));
    conexao->rollbackRetaining();
    EXPECT_TRUE(conexao->isTransacaoAberta());
    // Counted on the connection that inserted row 2, which would see its own uncommitted row; 1
    // therefore means the row was undone, not merely hidden.
    EXPECT_EQ(contar(*conexao, QStringLiteral("select count(*) from T")), 1);

    executar(*conexao, QStringLiteral("insert into T values (3, 'c')"));
    conexao->commit();
    EXPECT_FALSE(conexao->isTransacaoAberta());
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from T")), 2);

    // commit() left no transaction open, so this statement has to start one by itself.
    executar(*conexao, QStringLiteral("insert into T values (4, 'd')"));
    conexao->rollback();
    EXPECT_FALSE(conexao->isTransacaoAberta());
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from T where ID = 4")), 0);
}

TEST_F(FbConexao, LiberarComTransacaoAbertaDesfazEDesanexa)
{
    conexao->setAutoCommit(false);
    executar(*conexao, QStringLiteral("insert into T values (1, 'a')"));
    // The count is compared with itself less one, not with a fixed number, since the monitoring
    // table lists whatever attachments the engine has.
    const qint64 anexosAntes = contar(*outra, QStringLiteral("select count(*) from MON$ATTACHMENTS"));
    outra->commit();  // a fresh snapshot of the monitoring tables
    EXPECT_NO_THROW(conexao.reset());
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from MON$ATTACHMENTS")), anexosAntes - 1);
    EXPECT_EQ(contar(*outra, QStringLiteral("select count(*) from T")), 0);
}

TEST_F(FbConexao, SomenteLeituraRecusaEscrita)
{
    auto leitura = banco.novaConexao();
    // Set before conectar(), so it is in force from the connection's first transaction.
    leitura->setSomenteLeitura(true);
    leitura->conectar();
    EXPECT_THROW(executar(*leitura, QStringLiteral("insert into T values (1, 'a')")), EBancoDados);
    // Also shows that the connection can still be used after the refused write.
    EXPECT_EQ(contar(*leitura, QStringLiteral("select count(*) from T")), 0);
}

TEST_F(FbConexao, EventoAposConectarACadaConexao)
{
    int chamadas = 0;
    auto nova = banco.novaConexao();
    nova->setAposConectar([&](TFbConexao& c) {
        ++chamadas;
        EXPECT_TRUE(c.isConectado());
    });
    nova->conectar();
    nova->conectar();  // already connected: nothing
    nova->desconectar();
    nova->conectar();
    // The first connection and the one after desconectar() count; the repeated conectar() in
    // between does not.
    EXPECT_EQ(chamadas, 2);
}

// A connection that does not wait for what another transaction holds fails at once, told apart
// as a lock conflict by any of its failure's codes; other failures are not.
TEST_F(FbConexao, SemEsperaConflitoDeBloqueioReconhecido)
{
    // Still in auto-commit, so the row is committed and visible to the other connection. With
    // auto-commit off, the update below then keeps its transaction open and holds the row.
    executar(*conexao, QStringLiteral("insert into T values (1, 'a')"));
    conexao->setAutoCommit(false);
    executar(*conexao, QStringLiteral("update T set NOME = 'b' where ID = 1"));  // holds the row
    outra->setEsperaBloqueio(0);
    // Runs on another thread so that a statement that waited would make the test fail after a time
    // limit instead of hanging it. The exception is caught there and returned as a value, with
    // nullopt meaning that the update went through.
    auto tentativa = std::async(std::launch::async, [&]() -> std::optional<EBancoDados> {
        try {
            executar(*outra, QStringLiteral("update T set NOME = 'c' where ID = 1"));
        } catch (const EBancoDados& e) {
            return e;
        }
        return std::nullopt;
    });
    // far above an answer at once: a connection that waited would go on only when the row is let go
    const bool respondeu = tentativa.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    // Must come before the assertion. The future of std::async waits for its thread when
    // destroyed, so leaving the test with the row still held could block for good on a statement
    // that waits for it.
    conexao->rollback();
    ASSERT_TRUE(respondeu) << "the statement waited for the row";
    const std::optional<EBancoDados> falha = tentativa.get();
    ASSERT_TRUE(falha) << "the row is held by another transaction";
    EXPECT_TRUE(TFbConexao::isConflitoBloqueio(*falha)) << falha->what();
    EXPECT_EQ(falha->getCodigo(), isc_deadlock);
    EXPECT_TRUE(falha->temCodigo(isc_update_conflict)) << falha->what();  // a code after the first
    // The rollback undid the update but not the committed insert, so row 1 is there and no longer
    // held: this failure comes from the duplicate key alone.
    try {
        executar(*outra, QStringLiteral("insert into T values (1, 'repetido')"));
        FAIL() << "the key is taken";
    } catch (const EBancoDados& e) {
        EXPECT_FALSE(TFbConexao::isConflitoBloqueio(e)) << e.what();
    }
    // Has the words of a lock conflict but no engine codes, so recognition must not rest on the
    // message text.
    EXPECT_FALSE(TFbConexao::isConflitoBloqueio(std::runtime_error("lock conflict")));
}

TEST(FbConexaoFalhas, ErrosDoMotorComSuaMensagem)
{
    TFbConexao conexao;
    conexao.setBanco(QStringLiteral("/nao/existe/banco.fdb"));
    conexao.setUsuario(QStringLiteral("SYSDBA"));
    try {
        conexao.conectar();
        FAIL() << "connected to a missing database";
    } catch (const EBancoDados& e) {
        // The engine's message has to reach the caller with the path in it, so that the user can
        // tell which file was not found.
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("/nao/existe/banco.fdb"))) << e.what();
        EXPECT_NE(e.getCodigo(), 0);
    }
    EXPECT_FALSE(conexao.isConectado());

    conexao.setProvedor(QStringLiteral("MySQL"));
    EXPECT_THROW(conexao.conectar(), EBancoDados);
}

// A program folder whose name has letters outside ASCII ("Ação") still reaches its
// databases: on the server and in the in-process engine the file is created, attached
// again and found on disk under the name it was given.
TEST(FbConexaoCaminhos, BancoNumaPastaComAcentos)
{
    ASSERT_TRUE(prepararClienteBanco());  // done at the start: nothing left to do
    struct TCaso {
        const char* nome;
        bool servidor;
    };
    // The in-process case comes first, so it has already run when the server is required.
    for (const TCaso& caso : {TCaso{"embutido", false}, TCaso{"servidor", true}}) {
        SCOPED_TRACE(caso.nome);
        if (caso.servidor) {
            EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
        }
        QTemporaryDir temporaria;
        // The server creates the file itself, so the path must lie in its own folder; the random
        // name keeps runs from meeting there. The in-process engine can use the temporary folder.
        const QString raiz = caso.servidor ? qEnvironmentVariable("KESTRO_FB_PASTA") + QLatin1Char('/')
                                                 + QUuid::createUuid().toString(QUuid::Id128)
                                           : temporaria.path();
        const QString pasta = raiz + QStringLiteral("/Ação");
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString caminho = pasta + QStringLiteral("/Configuração.fdb");
        TFbConexao conexao;
        if (caso.servidor) {
            conexao.setServidor(BancoTeste::servidor());
            conexao.setSenha(BancoTeste::senha());
        }
        conexao.setBanco(caminho);
        conexao.setUsuario(QStringLiteral("SYSDBA"));
        // A database error is recorded as a failure without leaving the loop body, so the clean-up
        // below still runs.
        try {
            conexao.criarBanco();
            executar(conexao, QStringLiteral("create table T (ID integer)"));
            executar(conexao, QStringLiteral("insert into T values (7)"));
            // Detaching and connecting again makes the client find the existing file by its name;
            // the 7 read back shows it is the same database.
            conexao.desconectar();
            conexao.conectar();
            EXPECT_EQ(contar(conexao, QStringLiteral("select ID from T")), 7);
            // Asks Qt, not the database client, so a file created under a wrongly converted name
            // would be noticed.
            EXPECT_TRUE(QFileInfo::exists(caminho));
        } catch (const EBancoDados& e) {
            ADD_FAILURE() << e.what();
        }
        try {
            if (conexao.isConectado()) {
                conexao.removerBanco();
            }
        } catch (const EBancoDados&) {
            // the folder goes below all the same
        }
        // The server case made its folder by hand and has to remove it; the other folder goes with
        // the QTemporaryDir, which is destroyed after conexao because it was declared earlier.
        if (caso.servidor) {
            QDir(raiz).removeRecursively();
        }
    }
}

}  // namespace
