#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Sending mail over SMTP with implicit TLS (smtps://, port 465 by default), on
// libcurl. The server's certificate is always verified (system authorities plus
// the installation's CA file) and TLS never goes below 1.2; the account logs in
// with the server's own mechanism (LOGIN/PLAIN).

// A file carried by the message.
struct TAnexoSmtp {
    QString nomeArquivo;       // name shown to the recipient (no folders)
    QByteArray conteudo;
    QByteArray tipoConteudo;   // empty: application/octet-stream
};

struct TMensagemSmtp {
    QString remetenteNome;
    QString remetenteEndereco;
    QStringList destinatarios;
    QString assunto;
    QString html;              // the body, sent as text/html in UTF-8
    QList<TAnexoSmtp> anexos;
};

struct TConfiguracaoSmtp {
    QString servidor;          // host name or address
    int porta = 465;
    QString conta;
    QString senha;
    QString arquivoCA;         // authorities trusted besides the system's
    int limiteConexaoMs = 15000;
    int limiteTotalMs = 60000;
};

namespace ClienteSmtp {

// Sends the message; raises EErro with the reason (connection, TLS, login,
// refused recipient, ...) when it was not accepted by the server.
void enviar(const TConfiguracaoSmtp& configuracao, const TMensagemSmtp& mensagem);

// A header value as it may go on one header line: CR and LF become spaces, and
// text outside ASCII is an RFC 2047 encoded word in UTF-8.
QByteArray valorCabecalho(const QString& valor);

// An address as it may stand between "<" and ">": CR, LF, "<", ">" and spaces dropped.
QByteArray endereco(const QString& valor);

// The MIME type of a picture or other file by its extension.
QByteArray tipoPorExtensao(const QString& nomeArquivo);

}  // namespace ClienteSmtp
