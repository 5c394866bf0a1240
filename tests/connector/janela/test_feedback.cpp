/*
 * Drives the feedback form and its validation in-process and checks three results: what the form
 * returns, which dialogs were asked for, and what an SMTP test server received. A test fills a
 * form through `formulario`, calls `pnlEnviarClick`, then reads `dialogos->pedidos()` and
 * `servidor->mensagens()`. The server is shared by the whole suite and its messages are not
 * cleared between tests, so tests compare with a count taken earlier or read the last message. The
 * program folder, settings and recorded dialogs are set again by `SetUp` for each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSysInfo>
#include <QTemporaryDir>

#include "UDialogos.h"
#include "janela/UFeedback.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "janela/UfrmKestroConnectFeedback.h"
#include "comum/DialogosTeste.h"
#include "comum/Espera.h"
#include "comum/JanelasSistema.h"
#include "peers/smtp/ServidorSmtpTeste.h"

namespace {

// None of these characters is changed by HTML escaping, so the same text can be looked for as it
// stands in the subject and in the body; the accented letters also exercise the encoding.
const QString kEmissor = QStringLiteral("Empresa: 12.345.678/0001-95 - Padaria São João");
const QString kCliente = QStringLiteral("Escritório: Contábil Exemplo");

class FeedbackTeste : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidor = new TServidorSmtpTeste(); }
    static void TearDownTestSuite()
    {
        delete servidor;
        servidor = nullptr;
    }

    void SetUp() override
    {
        // The folder is set before any setting is written. `fPasta` is a member, so it exists
        // before `SetUp` and outlives `TearDown`, which puts the program folder back.
        PastaPrograma::definir(fPasta.path());
        // Needed besides the fresh fixture because one test calls `SetUp` again between its rounds
        // and then expects exactly one dialog.
        dialogos->limpar();
        // Without the server the mail settings stay unwritten. The validation, picture and
        // registration tests do not send, so they can still run.
        if (servidor->disponivel()) {
            Instalacao::gravar(Instalacao::EMAIL_SERVIDOR, QStringLiteral("127.0.0.1"));
            Instalacao::gravar(Instalacao::EMAIL_PORTA, QString::number(servidor->porta()));
            Instalacao::gravar(Instalacao::EMAIL_CONTA, TServidorSmtpTeste::USUARIO);
            Instalacao::gravar(Instalacao::EMAIL_SENHA, TServidorSmtpTeste::SENHA);
            Instalacao::gravar(Instalacao::EMAIL_SUPORTE, QStringLiteral("suporte@kestro.teste"));
            Instalacao::gravar(Instalacao::ARQUIVO_CA, servidor->arquivoCA());
        }
    }

    void TearDown() override { PastaPrograma::restaurar(); }

    // A form filled as the user would.
    std::unique_ptr<TfrmKestroConnectFeedback> formulario(int tipo, const QString& texto)
    {
        auto form = std::make_unique<TfrmKestroConnectFeedback>();
        form->setDadosCliente(kCliente);
        form->setDadosEmissor(kEmissor);
        // Shown before anything is filled in: a new showing drops the chosen picture, so tests
        // load one only into the form this returns.
        form->show();
        // The button is found by its object name, "rdgTipo" followed by the number of the type.
        // `findChild` gives null for a name that does not exist, so `tipo` must have a button;
        // `tpNaoInformado` is used this way too.
        form->findChild<QRadioButton*>(QStringLiteral("rdgTipo%1").arg(tipo))->setChecked(true);
        form->findChild<QPlainTextEdit*>(QStringLiteral("mmTexto"))->setPlainText(texto);
        return form;
    }

    // Writes a file into the test's folder and gives its full path. The local `QFile` is flushed
    // and closed on return, so the caller can read or delete the file at once. The content need
    // not be a real picture: some tests write two or three letters.
    QString imagem(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(fPasta.filePath(nome));
        // EXPECT rather than ASSERT, since googletest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return f.fileName();
    }

    QTemporaryDir fPasta;
    TDialogosInstalados dialogos;
    static inline TServidorSmtpTeste* servidor = nullptr;
};

// Checks the rules on `TFeedback` alone, without form or server. Lengths 10 and 255 are both
// accepted, 9 and 256 are not. The type message comes before the length message: no type and 300
// characters give two lines, each ending in CR LF.
TEST_F(FeedbackTeste, ValidacaoJuntaAsMensagensNaOrdem)
{
    struct Caso {
        int tipo;
        int tamanho;
        QString esperado;
    };
    // Compared exactly, including the leading space that the length messages do not have.
    const QString tipo = QStringLiteral(" - Você deve escolher o tipo do assunto, se é para Reportar Erro ou Feedback antes de enviar.\r\n");
    const std::vector<Caso> casos = {
        {TFeedback::tpNaoInformado, 9, tipo + QStringLiteral("- A mensagem deve ser no minimo 10 caracteres! (Atualmente: 9)\r\n")},
        {TFeedback::tpReportarErro, 256, QStringLiteral("- A mensagem não pode passar de 255 caracteres! (Atualmente: 256)\r\n")},
        {TFeedback::tpNaoInformado, 300, tipo + QStringLiteral("- A mensagem não pode passar de 255 caracteres! (Atualmente: 300)\r\n")},
        {TFeedback::tpSugestao, 0, QStringLiteral("- A mensagem deve ser no minimo 10 caracteres! (Atualmente: 0)\r\n")},
        {TFeedback::tpSugestao, 10, {}},
        {TFeedback::tpReportarErro, 255, {}},
    };
    for (const Caso& caso : casos) {
        // The lengths in the table are all different, so the length alone identifies the failing
        // case.
        SCOPED_TRACE(caso.tamanho);
        // The cases share one fixture; without this the second invalid case would find two
        // dialogs.
        dialogos->limpar();
        TFeedback f;
        f.tipo = caso.tipo;
        f.texto = QString(caso.tamanho, QLatin1Char('x'));
        EXPECT_EQ(f.mensagensValidacao(), caso.esperado);
        EXPECT_EQ(f.validacoes(), caso.esperado.isEmpty());
        if (caso.esperado.isEmpty()) {
            EXPECT_TRUE(dialogos->pedidos().isEmpty());
        } else {
            // Both methods have run by now, so a count of one shows that `mensagensValidacao` only
            // builds the text and `validacoes` asks for the dialog, with all messages joined in
            // it.
            ASSERT_EQ(dialogos->pedidos().size(), 1);
            EXPECT_EQ(dialogos->pedidos().at(0).tipo, Dialogos::TTipoMensagem::Aviso);
            EXPECT_EQ(dialogos->pedidos().at(0).titulo, QStringLiteral("Não é possivel enviar o feedback!"));
            EXPECT_EQ(dialogos->pedidos().at(0).texto, caso.esperado);
        }
    }
}

TEST_F(FeedbackTeste, FormularioEnviaEmailAutenticadoComImagemEFecha)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    const size_t antes = servidor->mensagens().size();
    const QByteArray png("\x89PNG\r\n\x1a\n-conteudo-da-captura", 27);
    auto form = formulario(TFeedback::tpReportarErro, QStringLiteral("O envio parou depois da atualização."));
    form->carregarImagem(imagem(QStringLiteral("tela.png"), png));
    QStringList aguarde;
    // Both callbacks append to one list, so the later comparison proves the order as well: the
    // wait notice opens once with its text and is then closed.
    form->feedback().mostrarAguarde = [&](const QString& t) { aguarde << t; };
    form->feedback().fecharAguarde = [&] { aguarde << QStringLiteral("fechado"); };

    // The result, the dialogs and the server's list are read straight after this call with no
    // waiting, so the test relies on the send being over when it returns.
    form->pnlEnviarClick();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(aguarde, (QStringList{QStringLiteral("Enviando Feedback..."), QStringLiteral("fechado")}));
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos().at(0).texto, QStringLiteral("Seu feedback foi enviado com sucesso! Obrigado!"));
    EXPECT_EQ(dialogos->pedidos().at(0).titulo, QStringLiteral("Feedback enviado!"));

    const auto lista = servidor->mensagens();
    // Fatal, because `back()` would otherwise give a message from an earlier test or read an empty
    // list.
    ASSERT_EQ(lista.size(), antes + 1);
    const auto& r = lista.back();
    EXPECT_TRUE(r["autenticado"].get<bool>());
    EXPECT_EQ(r["rcpt_tos"], nlohmann::json::array({"suporte@kestro.teste"}));
    EXPECT_EQ(QString::fromStdString(r["assunto"]), QStringLiteral("Kestro Connect - Feedback - ") + kEmissor);
    EXPECT_EQ(r["html"]["charset"], "utf-8");
    const QString html = QString::fromStdString(r["html"]["texto"]);
    EXPECT_TRUE(html.contains(QStringLiteral("Terminal: <b>") + QSysInfo::machineHostName().toHtmlEscaped() + QStringLiteral("</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Assunto: <b>Reportar erro</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<br><b>O envio parou depois da atualização.</b>")));
    EXPECT_TRUE(html.contains(kEmissor + QStringLiteral("<br>") + kCliente.toHtmlEscaped()));
    ASSERT_EQ(r["anexos"].size(), 1u);
    EXPECT_EQ(r["anexos"][0]["nome"], "tela.png");
    // The file holds 27 bytes with CR LF among them; an attachment handled as text could arrive
    // with another size.
    EXPECT_EQ(r["anexos"][0]["tamanho"], png.size());
}

TEST_F(FeedbackTeste, TextoDoUsuarioChegaEscapado)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    auto form = formulario(TFeedback::tpSugestao, QStringLiteral("<script>alert('x')</script> & <b>"));
    // Replaces the issuer set by `formulario`, so that markup is tried in the client data as well
    // as in the typed text.
    form->setDadosEmissor(QStringLiteral("Empresa: <i>X</i>"));
    form->pnlEnviarClick();
    // Must stop here on failure: the last message on the server would then belong to another test.
    ASSERT_EQ(form->result(), QDialog::Accepted);
    const QString html = QString::fromStdString(servidor->mensagens().back()["html"]["texto"]);
    // `<script>` and `<i>` can be searched for because the mail does not use them itself. The
    // user's `<b>` cannot, as the body has its own `<b>` tags; it is covered by the escaped text
    // below.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
    // Two spellings are accepted because escapers differ on the apostrophe: Qt's `toHtmlEscaped`
    // leaves it alone, others write `&#x27;`.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(&#x27;x&#x27;)&lt;/script&gt; &amp; &lt;b&gt;"))
                || html.contains(QStringLiteral("&lt;script&gt;alert('x')&lt;/script&gt; &amp; &lt;b&gt;")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Assunto: <b>Sugestão</b>")));
}

TEST_F(FeedbackTeste, TextoCurtoNaoEnviaEFormularioFica)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    const size_t antes = servidor->mensagens().size();
    auto form = formulario(TFeedback::tpNaoInformado, QStringLiteral("curto"));
    form->pnlEnviarClick();
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    // "curto" has 5 characters. No type is chosen either, yet one dialog carries both complaints,
    // so only the part with the count is looked for.
    EXPECT_TRUE(dialogos->pedidos().at(0).texto.contains(QStringLiteral("(Atualmente: 5)")));
    EXPECT_EQ(servidor->mensagens().size(), antes);
}

TEST_F(FeedbackTeste, FalhaDeLoginOuConexaoMostraOMotivoEMantemOFormulario)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    const size_t antes = servidor->mensagens().size();
    // Each round spoils one setting: first the password, so the login is refused, then the port,
    // so no connection is made.
    for (const auto& [chave, valor] : {std::pair{Instalacao::EMAIL_SENHA, QStringLiteral("errada")},
                                      std::pair{Instalacao::EMAIL_PORTA, QStringLiteral("1")}}) {
        SCOPED_TRACE(chave);
        // Writes the good settings back and clears the dialogs, so the second round fails for its
        // port and not for the password left by the first. It has to come before `gravar`, which
        // it would otherwise undo.
        SetUp();
        Instalacao::gravar(chave, valor);
        auto form = formulario(TFeedback::tpReportarErro, QStringLiteral("Mensagem suficiente."));
        form->pnlEnviarClick();
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_EQ(form->findChild<QPlainTextEdit*>(QStringLiteral("mmTexto"))->toPlainText(), QStringLiteral("Mensagem suficiente."));
        ASSERT_EQ(dialogos->pedidos().size(), 1);
        EXPECT_TRUE(dialogos->pedidos().at(0).texto.startsWith(QStringLiteral("Erro ao tentar enviar: ")));
        // a plain message, not an error box, under the application's title
        EXPECT_EQ(dialogos->pedidos().at(0).tipo, Dialogos::TTipoMensagem::Simples);
        EXPECT_EQ(dialogos->pedidos().at(0).titulo, Dialogos::tituloAplicacao());
        // Longer than the prefix alone: some reason must follow it.
        EXPECT_GT(dialogos->pedidos().at(0).texto.size(), QStringLiteral("Erro ao tentar enviar: ").size());
        // the password is never part of what the user sees
        EXPECT_FALSE(dialogos->pedidos().at(0).texto.contains(TServidorSmtpTeste::SENHA));
    }
    // Counted after the loop, so it covers both rounds.
    EXPECT_EQ(servidor->mensagens().size(), antes);
}

TEST_F(FeedbackTeste, ImagemApagadaAntesDoEnvioFicaDeFora)
{
    EXIGIR_PEER(servidor->disponivel(), servidor->motivo().toStdString());
    auto form = formulario(TFeedback::tpSugestao, QStringLiteral("Sem a captura, por favor."));
    const QString caminho = imagem(QStringLiteral("apagada.jpg"), QByteArray("jpg"));
    form->carregarImagem(caminho);
    EXPECT_EQ(form->caminhoImagem(), caminho);
    // Removed after the form has accepted the path. The send must still succeed, without an
    // attachment, so the file's existence matters at sending time and not just when it is chosen.
    QFile::remove(caminho);
    form->pnlEnviarClick();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(servidor->mensagens().back()["anexos"].empty());
}

TEST_F(FeedbackTeste, ImagemEscolhidaEApagadaPeloDuploClique)
{
    auto form = formulario(TFeedback::tpSugestao, QString());
    auto* rotulo = form->findChild<QLabel*>(QStringLiteral("lblFilePath"));
    // A path with no file behind it is ignored and the form stays without a picture.
    form->carregarImagem(fPasta.filePath(QStringLiteral("nao-existe.png")));
    EXPECT_TRUE(form->caminhoImagem().isEmpty());
    const QString caminho = imagem(QStringLiteral("captura.bmp"), QByteArray("BM"));
    form->carregarImagem(caminho);
    EXPECT_EQ(rotulo->text(), QStringLiteral("captura.bmp (Duplo-clique para apagar)"));
    // The handler is called directly; no mouse event is simulated.
    form->lblFilePathDblClick();
    EXPECT_TRUE(form->caminhoImagem().isEmpty());
    EXPECT_EQ(rotulo->text(), QStringLiteral("Nenhuma imagem (captura de tela) selecionada..."));
}

// The picture chosen stays when the window system minimises the form and restores it (the user
// looks for something on the desktop); a new showing of the form starts without one.
TEST_F(FeedbackTeste, ImagemEscolhidaFicaDepoisDeMinimizadoPeloSistema)
{
    auto form = formulario(TFeedback::tpSugestao, QStringLiteral("Com a captura da tela."));
    auto* rotulo = form->findChild<QLabel*>(QStringLiteral("lblFilePath"));
    const QString caminho = imagem(QStringLiteral("captura.png"), QByteArray("png"));
    form->carregarImagem(caminho);
    JanelasSistema::minimizar(form.get());
    // The window system changes the state asynchronously, so the test waits for it. Fatal, since a
    // form that was never minimised would prove nothing about the picture being kept.
    ASSERT_TRUE(Espera::aguardarAte([&] { return form->isMinimized(); }));
    JanelasSistema::restaurar(form.get());
    ASSERT_TRUE(Espera::aguardarAte([&] { return !form->isMinimized(); }));
    EXPECT_EQ(form->caminhoImagem(), caminho);
    EXPECT_EQ(rotulo->text(), QStringLiteral("captura.png (Duplo-clique para apagar)"));
    // Unlike the minimising above, this hide and show come from the program. Qt marks events from
    // the window system as spontaneous and these not, which is how the two cases can be told
    // apart.
    form->hide();
    form->show();
    EXPECT_TRUE(form->caminhoImagem().isEmpty());
    EXPECT_EQ(rotulo->text(), QStringLiteral("Nenhuma imagem (captura de tela) selecionada..."));
}

// `abrir` must refuse before it builds a form: it returns false, asks for a single warning and
// leaves no top-level feedback form. Nothing is sent, so the server is not required.
TEST_F(FeedbackTeste, SemVinculoPedeRegistroENaoAbreFormulario)
{
    EXPECT_FALSE(TfrmKestroConnectFeedback::abrir(nullptr, QString(), kCliente, kEmissor));
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos().at(0).texto, QStringLiteral("É necessário estar registrado para encaminhar um Feedback!"));
    EXPECT_EQ(dialogos->pedidos().at(0).titulo, QStringLiteral("Feedback!"));
    EXPECT_EQ(dialogos->pedidos().at(0).tipo, Dialogos::TTipoMensagem::Aviso);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() || std::none_of(QApplication::topLevelWidgets().begin(),
        QApplication::topLevelWidgets().end(), [](QWidget* w) { return qobject_cast<TfrmKestroConnectFeedback*>(w) != nullptr; }));
}

}  // namespace

int main(int argc, char** argv)
{
    // Widgets need a living `QApplication`, so it is created before any test runs and lasts until
    // they have all ended.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
