/*
 * Turns what the feedback form collected into an HTML e-mail and sends it by SMTP. Sending goes
 * through enviar(): it validates, opens the optional waiting window, builds the message, hands it
 * to the SMTP client, closes the waiting window and tells the user the outcome. Server, account
 * and support address come from the installation settings, while the texts and the picture path
 * come from the object's own fields. The caller has to fill those fields before calling enviar().
 */
#include "janela/UFeedback.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "UDialogos.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"
#include "UHttp.h"
#include "UInstalacao.h"

namespace {
const QString kQuebra = QStringLiteral("\r\n");
}

QString TFeedback::mensagensValidacao() const
{
    // Problems add up, so the user sees them in one dialog: an unset type with a 3-character text
    // gives two lines.
    QString mensagens;
    if (tipo == tpNaoInformado) {
        mensagens += QStringLiteral(" - Você deve escolher o tipo do assunto, se é para Reportar Erro ou Feedback antes de enviar.") + kQuebra;
    }
    // Both limits are inclusive: 10 and 255 pass, 9 and 256 do not. QString::size() counts UTF-16
    // units, so an emoji outside the basic plane counts as 2, and blanks count too.
    if (texto.size() > TAMANHO_MAXIMO) {
        mensagens += QStringLiteral("- A mensagem não pode passar de 255 caracteres! (Atualmente: %1)").arg(texto.size()) + kQuebra;
    }
    if (texto.size() < TAMANHO_MINIMO) {
        mensagens += QStringLiteral("- A mensagem deve ser no minimo 10 caracteres! (Atualmente: %1)").arg(texto.size()) + kQuebra;
    }
    return mensagens;
}

bool TFeedback::validacoes() const
{
    const QString mensagens = mensagensValidacao();
    if (mensagens.isEmpty()) {
        return true;
    }
    Dialogos::aviso(mensagens, QStringLiteral("Não é possivel enviar o feedback!"));
    return false;
}

QString TFeedback::tipoAssunto() const
{
    switch (tipo) {
    case tpReportarErro:
        return QStringLiteral("Reportar erro");
    case tpSugestao:
        return QStringLiteral("Sugestão");
    // tipo is a plain int, so this covers tpNaoInformado as well as numbers outside the enum.
    default:
        return {};
    }
}

QString TFeedback::assunto() const
{
    return QStringLiteral("Kestro Connect - Feedback - ") + dadosEmissor;
}

QString TFeedback::corpoHtml(const QDateTime& momento, const QString& terminal) const
{
    // Markup characters in the texts are escaped so that they show as typed: "a<b" goes out as
    // "a&lt;b". Date and time come from the same momento, so they cannot fall on different sides
    // of midnight.
    return QStringLiteral("<h2>Mensagem de Feedback</h2><h3> Mensagem encaminhada: <br>") + dadosEmissor.toHtmlEscaped()
           + QStringLiteral("<br>") + dadosCliente.toHtmlEscaped() + QStringLiteral("</h3><br>")
           + QStringLiteral("Terminal: <b>") + terminal.toHtmlEscaped() + QStringLiteral("</b><br>")
           + QStringLiteral("Assunto: <b>") + tipoAssunto().toHtmlEscaped() + QStringLiteral("</b><br><br>")
           + QStringLiteral("Mensagem: ") + QStringLiteral("<br><b>") + texto.toHtmlEscaped() + QStringLiteral("</b><br><br>")
           + QStringLiteral("Data envio: ") + FormatosBR::data(momento.date()) + QStringLiteral("<br>")
           + QStringLiteral("Hora envio: ") + FormatosBR::hora(momento.time());
}

TMensagemSmtp TFeedback::montarMensagem(const QDateTime& momento, const QString& terminal) const
{
    TMensagemSmtp m;
    m.remetenteNome = QStringLiteral("Kestro Connect - Feedback");
    m.remetenteEndereco = Instalacao::valor(Instalacao::EMAIL_CONTA);
    // The list gets exactly one entry even when the setting is empty; enviar() relies on that when
    // it calls constFirst().
    m.destinatarios = {Instalacao::valor(Instalacao::EMAIL_SUPORTE)};
    m.assunto = assunto();
    m.html = corpoHtml(momento, terminal);
    // a picture removed from disk after it was chosen is left out; the mail still goes
    if (!caminhoImagem.isEmpty() && QFileInfo::exists(caminhoImagem)) {
        QFile arquivo(caminhoImagem);
        // A picture that exists but cannot be opened is left out too, without an error.
        if (arquivo.open(QIODevice::ReadOnly)) {
            // The attachment carries the bare file name, so the user's folder names are not sent
            // along.
            m.anexos.append({QFileInfo(caminhoImagem).fileName(), arquivo.readAll(), ClienteSmtp::tipoPorExtensao(caminhoImagem)});
        }
    }
    return m;
}

TConfiguracaoSmtp TFeedback::configuracaoInstalacao()
{
    TConfiguracaoSmtp cfg;
    cfg.servidor = Instalacao::valor(Instalacao::EMAIL_SERVIDOR);
    bool ok = false;
    const int porta = Instalacao::valor(Instalacao::EMAIL_PORTA).toInt(&ok);
    // A missing, non-numeric or out-of-range port falls back to 465: "587" gives 587, while "abc",
    // "0" and "70000" give 465.
    cfg.porta = ok && porta > 0 && porta < 65536 ? porta : 465;
    cfg.conta = Instalacao::valor(Instalacao::EMAIL_CONTA);
    cfg.senha = Instalacao::valor(Instalacao::EMAIL_SENHA);
    cfg.arquivoCA = THttp::arquivoCAInstalacao();
    return cfg;
}

bool TFeedback::enviar()
{
    return enviar(configuracaoInstalacao());
}

bool TFeedback::enviar(const TConfiguracaoSmtp& configuracao)
{
    // Returning here, before the waiting window opens, leaves nothing to close.
    if (!validacoes()) {
        return false;
    }
    // Each callback is tested before use because calling an empty std::function throws.
    if (mostrarAguarde) {
        mostrarAguarde(QStringLiteral("Enviando Feedback..."));
    }
    bool enviado = false;
    // Kept outside the try so that the error dialog comes after the waiting window is closed.
    QString falha;
    try {
        const TMensagemSmtp mensagem = montarMensagem(QDateTime::currentDateTime(), QSysInfo::machineHostName());
        // Checked before the SMTP client is called, so an unconfigured installation gets a message
        // that names the cause.
        if (mensagem.remetenteEndereco.isEmpty() || mensagem.destinatarios.constFirst().isEmpty()) {
            throw EErro(QStringLiteral("O e-mail de envio não está configurado nesta instalação."));
        }
        ClienteSmtp::enviar(configuracao, mensagem);
        // Reached only when the client did not throw; an exception is what marks a failure here.
        enviado = true;
    } catch (const std::exception& e) {
        falha = mensagemDe(e);
    }
    // Runs after success and after a caught failure alike, so the waiting window does not stay
    // open behind the outcome dialog.
    if (fecharAguarde) {
        fecharAguarde();
    }
    if (enviado) {
        Dialogos::informacao(QStringLiteral("Seu feedback foi enviado com sucesso! Obrigado!"), QStringLiteral("Feedback enviado!"));
    } else {
        // connection and login failures are told like any other
        Dialogos::mensagem(QStringLiteral("Erro ao tentar enviar: ") + falha);
    }
    return enviado;
}
