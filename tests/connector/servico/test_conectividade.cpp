#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "comum/Espera.h"
#include "servico/UConectividade.h"
#include "UHttp.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

class ConectividadeTeste : public SuiteComServico {
protected:
    void SetUp() override
    {
        PastaPrograma::definir(fPasta.path());
        // far above an answer of the stand-in on a busy machine: they only bound a hang
        Conectividade::setLimites({Espera::LIMITE_MS / 2, Espera::LIMITE_MS});
        if (sIniciado) {
            sServico->configurarInstalacao();
            sServico->limparRespostas();
            sServico->limparRegistro();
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
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        const quint16 porta = s.serverPort();
        s.close();
        return porta;
    }

    QTemporaryDir fPasta;
};

TEST_F(ConectividadeTeste, QualquerRespostaDaPaginaBaseEhOnline)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    // the installation's service host: plain HTTP GET of the service's base path
    const QString base = QStringLiteral("/kestro-connect/");
    EXPECT_EQ(Conectividade::urlTeste(), QStringLiteral("http://") + sServico->hostServico() + base);

    // an error status is an answer too
    for (const int status : {200, 404, 500, 503}) {
        SCOPED_TRACE(status);
        ServicoSimulado::Resposta resposta;
        resposta.status = status;
        sServico->responderCaminho(base, {resposta});
        sServico->limparRegistro();
        EXPECT_TRUE(Conectividade::validarConexaoInternet());
        const auto lista = sServico->requisicoes();
        ASSERT_EQ(lista.size(), 1);
        EXPECT_EQ(lista[0].esquema, QStringLiteral("http"));
        EXPECT_EQ(lista[0].servidor, QStringLiteral("servico"));
        EXPECT_EQ(lista[0].path, base);
        // the stand-in really answered with that status
        THttpRequisicao pedido;
        pedido.url = Conectividade::urlTeste();
        EXPECT_EQ(THttp::executar(pedido).status, status);
    }
}

TEST_F(ConectividadeTeste, PortaFechadaOuSemServidorEhOffline)
{
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(Conectividade::validarConexaoInternet(
        QStringLiteral("http://127.0.0.1:%1/kestro-connect/").arg(portaFechada())));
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
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    ServicoSimulado::Resposta r;
    r.modo = ServicoSimulado::Resposta::Modo::Travar;
    sServico->responderCaminho(QStringLiteral("/kestro-connect/"), {r});
    Conectividade::setLimites({500, 700});
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(Conectividade::validarConexaoInternet());
    EXPECT_GE(relogio.elapsed(), 600);
    EXPECT_LT(relogio.elapsed(), 2500);
    EXPECT_EQ(sServico->requisicoes().size(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
