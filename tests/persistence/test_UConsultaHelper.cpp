// Running statements: the bounded deadlock retry (against a query that fails on
// cue, and a real update conflict between two connections), the statement log
// without secrets, the statement text with its values, parameters by name.
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include <gtest/gtest.h>


#include "BancoTeste.h"
#include "UConsultaHelper.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "ULog.h"
#include "comum/LogTeste.h"

namespace {

// A query whose runs fail with the failures queued, then succeed.
class TConsultaRoteirizada : public IConsulta {
public:
    QString sql;
    QStringList parametros;
    QHash<QString, QVariant> valores;
    // Each run takes one entry from the front, so the order of the queue is the order of the
    // failures. An empty queue means the run succeeds.
    std::deque<std::function<void()>> falhas;
    int execucoes = 0;
    // Counts abrir and atualizar together, failed runs included, because both add to it before
    // calling rodar.
    int aberturas = 0;
    bool aberta = false;

    QString getTextoSql() const override { return sql; }
    QStringList listarParametros() const override { return parametros; }
    QVariant getValorParametro(const QString& nome) const override { return valores.value(nome); }
    bool isAberta() const override { return aberta; }
    // The query counts as open only after rodar returns, so a run that throws leaves aberta as it
    // was.
    void abrir() override
    {
        ++aberturas;
        rodar();
        aberta = true;
    }
    // Leaves aberta alone, so an open state seen by a test can only have come from abrir.
    void atualizar() override
    {
        ++aberturas;
        rodar();
    }
    void executar() override
    {
        ++execucoes;
        rodar();
    }
    // A fixed number that the log test looks for after "Connection: ".
    quintptr getIdentificadorConexao() const override { return 4242; }

private:
    // The entry is copied and popped before it is called. Popping first destroys the queue's own
    // element, hence the copy, and a failure that throws is already gone from the queue when the
    // retry comes.
    void rodar()
    {
        if (!falhas.empty()) {
            auto falha = falhas.front();
            falhas.pop_front();
            falha();
        }
    }
};

// The lower-case first word matters: the same error code with the text "Deadlock" is expected to
// fail at once, without a retry.
const QString kDeadlock = QStringLiteral("deadlock\nupdate conflicts with concurrent update\nconcurrent transaction "
                                         "number is 42");

class ConsultaHelperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(logs.isValido()); }
    static QString lerLog(const QString& nome) { return TLogTeste::ler(nome); }

    // Replaces the wait between attempts with a note of its length, so the tests check the pauses
    // without sleeping. The lambda holds the fixture's address, so the result must not outlive the
    // test.
    TTentativasDeadlock tentativas(int quantas)
    {
        TTentativasDeadlock t;
        t.tentativas = quantas;
        t.aguardar = [this](int ms) { pausas.push_back(ms); };
        return t;
    }

    TLogTeste logs;
    // a vector, not a QList: Qt 6.4 compares two empty QLists with memcmp on a null pointer
    std::vector<int> pausas;
};

// The limit counts runs, not retries. With 5 attempts and a deadlock each time there are 5 runs
// and 4 pauses, 50, 100, 200 and 400 ms, each double the one before. No pause follows the last
// run, whose error reaches the caller, and the sixth queued failure is never used.
TEST_F(ConsultaHelperTest, DeadlockTentadoDeNovoComPausasCrescentesAteOLimite)
{
    struct TCaso {
        const char* nome;
        std::vector<std::function<void()>> falhas;
        int execucoesEsperadas;
        std::vector<int> pausasEsperadas;
        QString erroEsperado;  // empty: the statement ran
    };
    const auto deadlock = [] { throw EBancoDados(kDeadlock, 335544336); };
    const std::vector<TCaso> casos{
        {"passa na terceira", {deadlock, deadlock}, 3, {50, 100}, {}},
        {"sempre em deadlock", {deadlock, deadlock, deadlock, deadlock, deadlock, deadlock}, 5, {50, 100, 200, 400},
         kDeadlock},
        {"outra falha do banco", {[] { throw EBancoDados(QStringLiteral("violation of PRIMARY KEY"), 335544665); }}, 1,
         {}, QStringLiteral("violation of PRIMARY KEY")},
        {"maiúscula não é o deadlock do motor", {[] { throw EBancoDados(QStringLiteral("Deadlock"), 335544336); }}, 1, {},
         QStringLiteral("Deadlock")},
        {"falha que não vem do banco", {[] { throw EErro(QStringLiteral("deadlock simulado")); }}, 1, {},
         QStringLiteral("deadlock simulado")},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The list belongs to the fixture and would otherwise carry the pauses of the previous
        // case into this one.
        pausas.clear();
        TConsultaRoteirizada q;
        q.sql = QStringLiteral("update CONTA set SALDO = 1");
        q.falhas.assign(c.falhas.begin(), c.falhas.end());
        try {
            TConsultaHelper::executarScript(q, QStringLiteral("saldo"), false, tentativas(5));
            // Reached when the call raised nothing, so a case that expects an error fails here.
            // The reverse is caught below, where a message is compared with an empty expected
            // text.
            EXPECT_TRUE(c.erroEsperado.isEmpty());
        } catch (const EBancoDados& e) {
            EXPECT_EQ(e.mensagem(), c.erroEsperado);
            EXPECT_NE(e.getCodigo(), 0);  // the engine's own failure, unchanged
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), c.erroEsperado);
        }
        // Checked outside the try, so the counts hold for the cases that succeed and for those
        // that raise.
        EXPECT_EQ(q.execucoes, c.execucoesEsperadas);
        EXPECT_EQ(pausas, c.pausasEsperadas);
    }
}

// The true argument marks a statement that returns rows, which must go through abrir or atualizar
// and never through executar. The second call finds the query already open.
TEST_F(ConsultaHelperTest, ComandoQueDevolveLinhasAbreOuAtualiza)
{
    TConsultaRoteirizada q;
    q.sql = QStringLiteral("execute block returns (X integer) as begin X = 1; suspend; end");
    TConsultaHelper::executarScript(q, QStringLiteral("bloco"), true, tentativas(5));
    TConsultaHelper::executarScript(q, QStringLiteral("bloco"), true, tentativas(5));
    EXPECT_EQ(q.aberturas, 2);
    EXPECT_EQ(q.execucoes, 0);
    EXPECT_TRUE(q.isAberta());
}

TEST_F(ConsultaHelperTest, TextoComValoresComoEscritos)
{
    struct TCaso {
        QString sql;
        QStringList nomes;
        QVariantList valores;
        QString esperado;
    };
    // Values are put in as literal text: a quote inside a string is doubled, while "$2" and "\1"
    // must survive instead of being taken as references of a pattern replacement. Names are
    // matched whole: replacing :ID inside :IDADE would give "5ADE" instead of 40. Secrets are told
    // by the parameter's name, in mixed case too (chaveApi), and become '***'; LOGIN keeps its
    // value.
    const std::vector<TCaso> casos{
        {"select * from T where ID = :ID and X in (:X)", {"ID", "X"}, {7, QStringLiteral("a")},
         "select * from T where ID = 7 and X in ('a')"},
        {"update T set V = :V where ID = :ID", {"V", "ID"}, {QStringLiteral("R$1,00 e $2 \\1 l'água"), 3},
         "update T set V = 'R$1,00 e $2 \\1 l''água' where ID = 3"},
        // a name that begins another, one at the very end, one before a line break, NULL
        {"select :IDADE, :ID from T where A = :A\nand B = :ID", {"IDADE", "ID", "A"}, {40, 5, QVariant()},
         "select 40, 5 from T where A = NULL\nand B = 5"},
        // secrets never show their values
        {"update USUARIO set SENHA = :SENHA, TOKEN_ACESSO = :TOKEN_ACESSO, CHAVE = :chaveApi where LOGIN = :LOGIN",
         {"SENHA", "TOKEN_ACESSO", "chaveApi", "LOGIN"},
         {QStringLiteral("s3gr3d0"), QStringLiteral("tk-123"), QStringLiteral("k-9"), QStringLiteral("ana")},
         "update USUARIO set SENHA = '***', TOKEN_ACESSO = '***', CHAVE = '***' where LOGIN = 'ana'"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.sql.toStdString());
        TConsultaRoteirizada q;
        q.sql = c.sql;
        q.parametros = c.nomes;
        // Names and values are paired by position, so both lists of a case need the same length.
        for (int i = 0; i < c.nomes.size(); ++i) {
            q.valores.insert(c.nomes[i], c.valores[i]);
        }
        // With true, the text with values comes first and the untouched statement follows it; with
        // false, the statement comes back with its parameter names still in place.
        EXPECT_EQ(TConsultaHelper::getSql(q, true), c.esperado + QStringLiteral("\rscript original: ") + c.sql);
        EXPECT_EQ(TConsultaHelper::getSql(q, false), c.sql);
    }
}

TEST_F(ConsultaHelperTest, LogDosScriptsNoModoDepuracaoSemValoresSecretos)
{
    TConsultaRoteirizada q;
    q.sql = QStringLiteral("update USUARIO set SENHA = :SENHA, PASSWORD = :PASSWORD where NOME = :NOME");
    q.parametros = QStringList{"SENHA", "PASSWORD", "NOME"};
    q.valores = {{"SENHA", QStringLiteral("minha-senha")}, {"PASSWORD", QStringLiteral("p4ss")}, {"NOME", "ana"}};
    // One deadlock before the success makes a single call pass through both the failure and the
    // success path.
    q.falhas.push_back([] { throw EBancoDados(kDeadlock, 335544336); });

    TConsultaHelper::executarScript(q, QStringLiteral("sem depuração"), false, tentativas(5));
    EXPECT_TRUE(lerLog(QStringLiteral("scripts")).isEmpty());

    // Comes after the first call on purpose: that one had to leave the log empty although it
    // failed once and was retried.
    Sistema::setModoDepuracao(true);
    q.falhas.push_back([] { throw EBancoDados(kDeadlock, 335544336); });
    TConsultaHelper::executarScript(q, QStringLiteral("usuário"), false, tentativas(5));
    const QString log = lerLog(QStringLiteral("scripts"));
    const QString sqlComValores =
        QStringLiteral("update USUARIO set SENHA = '***', PASSWORD = '***' where NOME = 'ana'\rscript original: ")
        + q.sql;
    // The thread's number changes from run to run, so the entry is matched in two pieces, one
    // ending before the number and the next starting after it.
    EXPECT_TRUE(log.contains(QStringLiteral("Falha ao executar script \"usuário\"\rThread: "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\rConnection: 4242\rMsg erro: \"") + kDeadlock
                             + QStringLiteral("\"\rConteúdo query: ") + sqlComValores))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Script \"usuário\" executado com sucesso\rConteúdo query: ")
                             + sqlComValores))
        << log.toStdString();
    // Searches the whole log, so a secret in any entry fails the test, not just one in the texts
    // matched above.
    EXPECT_FALSE(log.contains(QStringLiteral("minha-senha")));
    EXPECT_FALSE(log.contains(QStringLiteral("p4ss")));
}

// On the in-process engine: parameters by name and a real update conflict.
class ConsultaHelperBanco : public ConsultaHelperTest {
protected:
    // The row must be committed here, since the conflict test updates it from two other
    // connections.
    void SetUp() override
    {
        ConsultaHelperTest::SetUp();
        conexao = banco.novaConexao();
        conexao->conectar();
        executar(*conexao, QStringLiteral("create table CONTA (ID integer primary key, SALDO integer)"));
        executar(*conexao, QStringLiteral("insert into CONTA values (1, 0)"));
    }

    // The query ends with this call but the transaction belongs to the connection: without auto
    // commit, the change stays pending and the row stays locked.
    static void executar(TFbConexao& c, const QString& sql)
    {
        TFbConsulta q(&c);
        q.setSql(sql);
        q.executar();
    }

    // Runs a new query at each call, so it reads the balance as it stands then. Row 1 must exist.
    qint64 saldo()
    {
        TFbConsulta q(conexao.get());
        q.setSql(QStringLiteral("select SALDO from CONTA where ID = 1"));
        q.abrir();
        return q.getInteiro(QStringLiteral("SALDO"));
    }

    // Declared before the connection so that it is destroyed after it: members go in reverse
    // order.
    TBancoTemporario banco;
    std::unique_ptr<TFbConexao> conexao;
};

// The last argument decides what a name missing from the statement does: false skips it and still
// runs the query with the others, true raises an error that names it.
TEST_F(ConsultaHelperBanco, ParametrosPorNomeToleramOAusente)
{
    TFbConsulta q(conexao.get());
    q.setSql(QStringLiteral("select SALDO from CONTA where ID = :ID"));
    TConsultaHelper::atualizar(q, {{QStringLiteral("ID"), 1}, {QStringLiteral("INEXISTENTE"), 2}}, false);
    ASSERT_TRUE(q.isAberta());
    EXPECT_FALSE(q.isEof());
    try {
        TConsultaHelper::atualizar(q, QStringLiteral("INEXISTENTE"), 2, true);
        FAIL();
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(),
                  QStringLiteral("Falha ao atualizar o Dataset.\rParâmetro \"INEXISTENTE\" não encontrado."));
    }
    // No row has ID 2, so reaching the end proves the query ran again with the new value.
    TConsultaHelper::atualizar(q, QStringLiteral("ID"), 2, true);
    EXPECT_TRUE(q.isEof());

    TFbConsulta ins(conexao.get());
    ins.setSql(QStringLiteral("insert into CONTA (ID, SALDO) values (:ID, :SALDO)"));
    // Values go by position in the statement: 5 to ID and 50 to SALDO. The call with a start index
    // of 1 puts 70 in SALDO, and three values for two parameters are refused.
    TConsultaHelper::valorParametros(ins, {5, 50});
    ins.executar();
    TConsultaHelper::valorParametros(ins, {70}, 1);
    EXPECT_EQ(ins.getValorParametro(QStringLiteral("SALDO")).toInt(), 70);
    EXPECT_THROW(TConsultaHelper::valorParametros(ins, {1, 2, 3}), EErro);
}

TEST_F(ConsultaHelperBanco, ConflitoRealEntreDuasConexoesETentadoDeNovo)
{
    // A changes the row and keeps its transaction open
    auto a = banco.novaConexao();
    // Keeps the lock on the row from the update until the explicit commit further down.
    a->setAutoCommit(false);
    a->conectar();
    executar(*a, QStringLiteral("update CONTA set SALDO = SALDO + 1 where ID = 1"));

    // B changes the same row: it waits for A, and fails when A commits
    auto b = banco.novaConexao();
    b->conectar();
    TFbConsulta qb(b.get());
    // The text "SALDO + 2" is also what the wait below searches for, so the two must change
    // together.
    qb.setSql(QStringLiteral("update CONTA set SALDO = SALDO + 2 where ID = :ID"));
    qb.setParametro(QStringLiteral("ID"), 1);
    Sistema::setModoDepuracao(true);
    // Atomic because the main thread reads it while B runs. The exception pointer needs no such
    // care, as it is read only after the join.
    std::atomic<bool> terminou{false};
    std::exception_ptr erro;
    // An exception leaving a thread's function would end the program, so it is stored and raised
    // again in the main thread.
    std::thread tb([&] {
        try {
            TConsultaHelper::executarScript(qb, QStringLiteral("saldo B"), false, tentativas(3));
        } catch (...) {
            erro = std::current_exception();
        }
        terminou = true;
    });

    // A commits once the engine shows B's statement waiting for the row
    const bool esperando = banco.aguardarInstrucaoEmEspera(QStringLiteral("SALDO + 2"), [&] { return terminou.load(); });
    // Commit and join come before the assertion. B may be blocked until A commits, and a failed
    // assertion returns at once, which would destroy a thread still joinable and end the program.
    a->commit();
    tb.join();
    ASSERT_TRUE(esperando) << "B never waited for the row";
    if (erro) {
        try {
            std::rethrow_exception(erro);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    // One pause means one failed run and one that passed. The balance goes from 0 to 1 with A and
    // to 3 with B's second run; 2 would mean A's update was lost.
    EXPECT_EQ(pausas, std::vector<int>({50}));
    EXPECT_EQ(saldo(), 3);
    const QString log = lerLog(QStringLiteral("scripts"));
    EXPECT_TRUE(log.contains(QStringLiteral("Falha ao executar script \"saldo B\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("deadlock"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Script \"saldo B\" executado com sucesso"))) << log.toStdString();
}

}  // namespace
