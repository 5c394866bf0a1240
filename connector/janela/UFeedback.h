#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include "UClienteSmtp.h"

// The feedback that the user sends to the maker's support by e-mail: what the
// feedback form collects, its validation, the message and the sending. The form
// (UfrmKestroConnectFeedback) only shows and forwards to this class.
class TFeedback {
public:
    // The items of "Sobre o que você gostaria de falar?".
    enum TTipo { tpNaoInformado = 0, tpReportarErro = 1, tpSugestao = 2 };

    static constexpr int TAMANHO_MAXIMO = 255;
    static constexpr int TAMANHO_MINIMO = 10;

    int tipo = tpNaoInformado;
    QString texto;          // the user's report
    QString caminhoImagem;  // the chosen picture; empty for none
    QString dadosCliente;   // the office label of the main window
    QString dadosEmissor;   // the company label of the main window ("Empresa: <CNPJ> - <nome>")

    // The main window's waiting window (optional).
    std::function<void(const QString&)> mostrarAguarde;
    std::function<void()> fecharAguarde;

    // The collected validation messages, each followed by CR LF; empty when valid.
    QString mensagensValidacao() const;
    // Shows the messages under "Não é possivel enviar o feedback!" when there are any.
    bool validacoes() const;

    // "Reportar erro", "Sugestão" or empty.
    QString tipoAssunto() const;
    QString assunto() const;
    // The HTML body; every text of the user or of the main window is escaped.
    QString corpoHtml(const QDateTime& momento, const QString& terminal) const;
    // The whole message to the support address of the installation.
    TMensagemSmtp montarMensagem(const QDateTime& momento, const QString& terminal) const;

    // Mail server, account, password and CA of the installation settings.
    static TConfiguracaoSmtp configuracaoInstalacao();

    // Validates, sends and tells the user the outcome. True when the mail was sent.
    bool enviar();
    // Same, with the server given (tests).
    bool enviar(const TConfiguracaoSmtp& configuracao);
};
