#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "UConectividade.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

// The service may fail to start, so SetUp configures it only when active. The closed-port test
// runs without it.
class ConectividadeTeste : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        servico = new ServicoSimulado();
        servico->iniciar();
    }
    static void TearDownTestSuite()
    {
        delete servico;
        servico = nullptr;
    }
    void SetUp() override
    {
        PastaPrograma::definir(fPasta.path());
        // Longer than a local answer needs, so the online tests do not end by time-out.
        Conectividade::setLimites({2000, 3000});
        if (servico->isAtivo()) {
            servico->configurarInstalacao();
            servico->limparRespostas();
            servico->limparRegistro();
        }
    }
    void TearDown() override
    {
        Conectividade::setLimites({});
        PastaPrograma::restaurar();
    }

    // A loopback port that nothing listens on.
    static quint16 portaFechada()
    {
        // Listening without a port number lets the system pick a free one. It must be read before
        // close, after which serverPort returns 0.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        const quint16 porta = s.serverPort();
        s.close();
        return porta;
    }

    QTemporaryDir fPasta;
    static inline ServicoSimulado* servico = nullptr;
};

TEST_F(ConectividadeTeste, QualquerRespostaDoServicoEhOnline)
{
    EXIGIR_PEER(servico->isAtivo(), servico->erro().toStdString());
    // the installation's service host: plain HTTP GET of the service's base path
    EXPECT_EQ(Conectividade::urlTeste(), QStringLiteral("http://") + servico->hostServico() + QStringLiteral("/kestro-connect/"));
    EXPECT_TRUE(Conectividade::validarConexaoInternet());
    auto lista = servico->requisicoes();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].esquema, QStringLiteral("http"));
    EXPECT_EQ(lista[0].servidor, QStringLiteral("servico"));
    EXPECT_EQ(lista[0].path, QStringLiteral("/kestro-connect/"));

    // an error status is an answer too
    const QString base = QStringLiteral("http://") + servico->hostServico();
    ServicoSimulado::Resposta erro;
    erro.status = 500;
    // The default answer covers any path without a script of its own, so the unknown path below
    // gets status 500 too.
    servico->responderPadrao(erro);
    EXPECT_TRUE(Conectividade::validarConexaoInternet(base + QStringLiteral("/kestro-connect/emissorAPI.php?funcao=1")));
    EXPECT_TRUE(Conectividade::validarConexaoInternet(base + QStringLiteral("/nao-existe/")));
    // The log was not cleared in between: one call with the configured address and two with
    // explicit ones.
    EXPECT_EQ(servico->requisicoes().size(), 3);
}

TEST_F(ConectividadeTeste, PortaFechadaOuSemServidorEhOffline)
{
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(Conectividade::validarConexaoInternet(
        QStringLiteral("http://127.0.0.1:%1/kestro-connect/").arg(portaFechada())));
    // Below the first limit of 2000 ms, so the refusal itself ended the check and not a time-out.
    EXPECT_LT(relogio.elapsed(), 2000);

    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:%1").arg(portaFechada()));
    EXPECT_FALSE(Conectividade::validarConexaoInternet());

    // not configured: offline, and no address is made up
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QString());
    EXPECT_TRUE(Conectividade::urlTeste().isEmpty());
    EXPECT_FALSE(Conectividade::validarConexaoInternet());
}

// The one test that waits for the limit: a service that never answers is offline
// once the (shortened) total time-out has passed, not later.
TEST_F(ConectividadeTeste, ServicoQueNaoRespondeEhOfflineNoLimiteDeTempo)
{
    EXIGIR_PEER(servico->isAtivo(), servico->erro().toStdString());
    ServicoSimulado::Resposta r;
    r.modo = ServicoSimulado::Resposta::Modo::Travar;
    servico->responderPadrao(r);
    Conectividade::setLimites({500, 700});
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(Conectividade::validarConexaoInternet(
        QStringLiteral("http://") + servico->hostServico() + QStringLiteral("/kestro-connect/emissorAPI.php?funcao=1")));
    // With limits of 500 and 700 ms, at least 600 shows that the second one ended the wait. The
    // upper bound leaves room for a busy machine.
    EXPECT_GE(relogio.elapsed(), 600);
    EXPECT_LT(relogio.elapsed(), 2500);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt networking needs an application object, so it is created before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
