/*
 * Sends mail to a test SMTP server and compares what the server received with what was asked:
 * login, envelope, headers, HTML part and attachment. The fixture supplies a configuration and a
 * message that work, and each test changes only what it is about. The server lives for the whole
 * suite and keeps its messages, so tests count them before sending and look at the difference. The
 * last test checks the conversion of header values and addresses without a server.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QString>

#include "UClienteSmtp.h"
#include "UExcecoes.h"
#include "comum/Espera.h"
#include "peers/smtp/ServidorSmtpTeste.h"

namespace {

class ClienteSmtpTeste : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidor = new TServidorSmtpTeste(); }
    static void TearDownTestSuite()
    {
        delete servidor;
        servidor = nullptr;
    }

    TConfiguracaoSmtp configuracao() const
    {
        TConfiguracaoSmtp cfg;
        cfg.servidor = QStringLiteral("127.0.0.1");
        cfg.porta = servidor->porta();
        cfg.conta = TServidorSmtpTeste::USUARIO;
        cfg.senha = TServidorSmtpTeste::SENHA;
        // The client verifies the server's certificate against this file; clearing it is one of
        // the failure cases below.
        cfg.arquivoCA = servidor->arquivoCA();
        // far above the stand-in's answers on a busy machine: they only bound a hang
        cfg.limiteConexaoMs = Espera::LIMITE_MS / 2;
        cfg.limiteTotalMs = Espera::LIMITE_MS;
        return cfg;
    }

    static TMensagemSmtp mensagem()
    {
        TMensagemSmtp m;
        m.remetenteNome = QStringLiteral("Kestro Connect - Feedback");
        m.remetenteEndereco = TServidorSmtpTeste::USUARIO;
        m.destinatarios = {QStringLiteral("suporte@kestro.teste")};
        m.assunto = QStringLiteral("Teste simples");
        m.html = QStringLiteral("<p>ok</p>");
        return m;
    }

    static inline TServidorSmtpTeste* servidor = nullptr;
};

TEST_F(ClienteSmtpTeste, EntregaMensagemAutenticadaComHtmlUtf8EAnexo)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    const size_t antes = servidor->mensagens().size();

    TMensagemSmtp m = mensagem();
    // long enough to need several encoded words
    m.assunto = QStringLiteral("Kestro Connect - Feedback - Empresa: 12.345.678/0001-95 - Padaria São João "
                               "Comércio de Pães e Doces Açucarados Ltda");
    // The euro sign does not exist in Latin-1, so this text arrives intact only if the part is
    // really sent as UTF-8.
    m.html = QStringLiteral("<h2>Mensagem de Feedback</h2>Atenção: não há ações pendentes €");
    QByteArray imagem(70000, '\0');
    for (int i = 0; i < imagem.size(); ++i) {
        // The bytes run through the values 0 to 250, zero and line breaks included, so the
        // attachment survives only if it is encoded for transport.
        imagem[i] = static_cast<char>(i * 31 % 251);
    }
    // The name is given with its folders; only "captura.png" may reach the recipient.
    m.anexos.append({QStringLiteral("/tmp/qualquer/captura.png"), imagem, ClienteSmtp::tipoPorExtensao(QStringLiteral("captura.png"))});

    ASSERT_NO_THROW(ClienteSmtp::enviar(configuracao(), m));

    const auto lista = servidor->mensagens();
    // This has to be an ASSERT: with an empty list, back() below would be undefined.
    ASSERT_EQ(lista.size(), antes + 1);
    const auto& r = lista.back();
    EXPECT_TRUE(r["autenticado"].get<bool>());
    EXPECT_EQ(r["login"], TServidorSmtpTeste::USUARIO.toStdString());
    EXPECT_EQ(r["mail_from"], TServidorSmtpTeste::USUARIO.toStdString());
    EXPECT_EQ(r["rcpt_tos"], nlohmann::json::array({"suporte@kestro.teste"}));
    EXPECT_EQ(QString::fromStdString(r["assunto"]), m.assunto);
    EXPECT_NE(QString::fromStdString(r["de"]).indexOf(QStringLiteral("Kestro Connect - Feedback")), -1);
    ASSERT_TRUE(r["html"].is_object());
    EXPECT_EQ(r["html"]["charset"], "utf-8");
    // The comparison ignores blanks and line breaks at the ends of the received part.
    EXPECT_EQ(QString::fromStdString(r["html"]["texto"]).trimmed(), m.html);
    ASSERT_EQ(r["anexos"].size(), 1u);
    EXPECT_EQ(r["anexos"][0]["nome"], "captura.png");
    EXPECT_EQ(r["anexos"][0]["tipo"], "image/png");
    EXPECT_EQ(r["anexos"][0]["md5"],
              QCryptographicHash::hash(imagem, QCryptographicHash::Md5).toHex().toUpper().toStdString());
}

TEST_F(ClienteSmtpTeste, QuebrasDeLinhaNaoCriamCabecalhosNemDestinatarios)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    const size_t antes = servidor->mensagens().size();

    TMensagemSmtp m = mensagem();
    // The subject, the sender's name and the recipient each carry a line break followed by text
    // that would become a header or a second RCPT command if it went out unchanged.
    m.assunto = QStringLiteral("Oi\r\nBcc: intruso@fora.teste\r\nX-Injetado: sim");
    m.remetenteNome = QStringLiteral("Nome\r\nX-Outro: 1");
    m.destinatarios = {QStringLiteral("suporte@kestro.teste>\r\nRCPT TO:<intruso@fora.teste")};
    // a wrong recipient is refused or cut into one address, never two
    try {
        ClienteSmtp::enviar(configuracao(), m);
    } catch (const EErro&) {
    }
    const auto lista = servidor->mensagens();
    // Both outcomes are accepted, a refusal or a single delivery; the checks inside the if apply
    // only when a message arrived.
    ASSERT_LE(lista.size(), antes + 1);
    if (lista.size() == antes + 1) {
        const auto& r = lista.back();
        EXPECT_EQ(r["rcpt_tos"].size(), 1u);
        for (const auto& nome : r["cabecalhos"]) {
            EXPECT_NE(nome, "Bcc");
            EXPECT_NE(nome, "X-Injetado");
            EXPECT_NE(nome, "X-Outro");
        }
        EXPECT_EQ(QString::fromStdString(r["assunto"]).indexOf(QLatin1Char('\n')), -1);
    }

    // the subject alone, with a valid recipient, must arrive on one line
    m = mensagem();
    m.assunto = QStringLiteral("Oi\r\nBcc: intruso@fora.teste");
    ASSERT_NO_THROW(ClienteSmtp::enviar(configuracao(), m));
    const auto depois = servidor->mensagens();
    const auto& r = depois.back();
    EXPECT_EQ(r["rcpt_tos"], nlohmann::json::array({"suporte@kestro.teste"}));
    // CR and LF each turn into one blank, which is why there are two between "Oi" and "Bcc:".
    EXPECT_EQ(QString::fromStdString(r["assunto"]), QStringLiteral("Oi  Bcc: intruso@fora.teste"));
    EXPECT_EQ(std::count(r["cabecalhos"].begin(), r["cabecalhos"].end(), "Bcc"), 0);
}

TEST_F(ClienteSmtpTeste, FalhasDeConexaoLoginECertificadoSaoErrosComMotivo)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    struct Caso {
        const char* nome;
        // Breaks one setting of a working configuration, so the error can only come from that
        // setting.
        std::function<void(TConfiguracaoSmtp&)> alterar;
        // An empty text is found in any message, so the closed port only has to give some
        // description.
        const char* trechoMotivo;  // part of libcurl's description, case ignored
    };
    const std::vector<Caso> casos = {
        {"senha errada", [](TConfiguracaoSmtp& c) { c.senha = QStringLiteral("outra"); }, "login"},
        {"CA desconhecida", [](TConfiguracaoSmtp& c) { c.arquivoCA.clear(); }, "certificate"},
        {"porta fechada", [](TConfiguracaoSmtp& c) { c.porta = 1; }, ""},
        {"sem servidor", [](TConfiguracaoSmtp& c) { c.servidor.clear(); }, "servidor"},
    };
    const size_t antes = servidor->mensagens().size();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh configuration for each case keeps one case's change out of the next.
        TConfiguracaoSmtp cfg = configuracao();
        caso.alterar(cfg);
        try {
            ClienteSmtp::enviar(cfg, mensagem());
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "sent without error";
        } catch (const EErro& e) {
            EXPECT_FALSE(e.mensagem().isEmpty());
            EXPECT_NE(e.mensagem().indexOf(QLatin1String(caso.trechoMotivo), 0, Qt::CaseInsensitive), -1) << e.mensagem().toStdString();
        }
    }
    EXPECT_EQ(servidor->mensagens().size(), antes);
}

TEST(ClienteSmtpCabecalhos, ValorSemQuebrasEPalavrasCodificadasCurtas)
{
    EXPECT_EQ(ClienteSmtp::valorCabecalho(QStringLiteral("a\r\nb\nc")), QByteArray("a  b c"));
    // Sixty "ç" are 120 bytes in UTF-8 and 160 characters in base64. An encoded word may have 75
    // characters, 12 of them taken by its frame, which leaves room for 22 whole letters, so at
    // least three words are needed.
    const QByteArray codificado = ClienteSmtp::valorCabecalho(QString(60, QChar(0x00E7)));
    // Exactly one blank separates the words: two in a row would give an empty piece, which fails
    // the startsWith check.
    for (const QByteArray& palavra : codificado.split(' ')) {
        EXPECT_TRUE(palavra.startsWith("=?UTF-8?B?") && palavra.endsWith("?="));
        EXPECT_LE(palavra.size(), 75);
    }
    // Blanks, line breaks and angle brackets are removed, so the text cannot close the address and
    // begin another command; what is left is one odd address.
    EXPECT_EQ(ClienteSmtp::endereco(QStringLiteral(" a@b.c>\r\nRCPT TO:<x@y ")), QByteArray("a@b.cRCPTTO:x@y"));
}

}  // namespace
