// The mail client and the close of the process (never undone: a program of its own).
// A mail in progress (its server took the connection and says nothing) ends at the
// close and the close waits for it; after the close a mail never reaches the server.
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

#include "UClienteSmtp.h"
#include "UEncerramento.h"
#include "UExcecoes.h"
#include "comum/Espera.h"
#include "peers/smtp/ServidorSmtpTeste.h"

namespace {

TMensagemSmtp mensagem()
{
    TMensagemSmtp m;
    m.remetenteNome = QStringLiteral("Kestro Connect - Feedback");
    m.remetenteEndereco = TServidorSmtpTeste::USUARIO;
    m.destinatarios = {QStringLiteral("suporte@kestro.teste")};
    m.assunto = QStringLiteral("Encerramento");
    m.html = QStringLiteral("<p>ok</p>");
    return m;
}

TEST(ClienteSmtpEncerramento, CortaOEnvioEmAndamentoENaoComecaOutro)
{
    TServidorSmtpTeste servidor;
    EXIGIR_PEER(servidor.disponivel(), servidor.motivo().toStdString());
    // a server that takes the connection and never greets
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    TConfiguracaoSmtp cfg;
    cfg.servidor = QStringLiteral("127.0.0.1");
    cfg.porta = mudo.serverPort();
    cfg.conta = TServidorSmtpTeste::USUARIO;
    cfg.senha = TServidorSmtpTeste::SENHA;
    cfg.arquivoCA = servidor.arquivoCA();
    // far above the close: only the close may end this mail in time
    cfg.limiteConexaoMs = Espera::LIMITE_MS * 2;
    cfg.limiteTotalMs = Espera::LIMITE_MS * 2;

    QString erro = QStringLiteral("nenhum");
    bool terminou = false;
    std::thread envio([&] {
        try {
            ClienteSmtp::enviar(cfg, mensagem());
        } catch (const std::exception& e) {
            erro = mensagemDe(e);
        }
        terminou = true;
    });
    ASSERT_TRUE(Espera::aguardarAte(
        [&] { return mudo.hasPendingConnections() && Encerramento::transferenciasEmAndamento() == 1; }));
    EXPECT_FALSE(Encerramento::aguardarTransferencias(0));

    Encerramento::solicitar();
    const bool aguardou = Encerramento::aguardarTransferencias(Espera::LIMITE_MS);
    envio.join();
    EXPECT_TRUE(aguardou);
    EXPECT_TRUE(terminou);
    EXPECT_NE(erro, QStringLiteral("nenhum"));

    // once closed, a mail to a server that would take it never goes
    TConfiguracaoSmtp aceita = cfg;
    aceita.porta = servidor.porta();
    EXPECT_THROW(ClienteSmtp::enviar(aceita, mensagem()), EErro);
    EXPECT_TRUE(servidor.mensagens().empty());
    EXPECT_EQ(Encerramento::transferenciasEmAndamento(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
