/*
 * Sends one HTML mail with its attachments through libcurl, over a connection that is TLS from the
 * start. enviar checks the input, sets up the connection, builds the recipient list, headers and
 * MIME parts, and then blocks until the transfer ends; failures come out as EErro. The helpers
 * make names, subjects and addresses fit for header lines, and two callbacks let libcurl load the
 * extra authorities and notice that the program is closing.
 */
#include "UClienteSmtp.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "UEncerramento.h"
#include "UExcecoes.h"

namespace {

void iniciarCurl()
{
    // curl_global_init is to run before the first handle exists; call_once makes threads that
    // arrive together wait for it.
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Handed to libcurl as a bare pointer, so it must outlive the transfer; enviar keeps it on its
// stack.
struct TContextoSsl {
    QByteArray arquivoCA;
};

// The installation's authorities are added to the system's, which libcurl already loaded.
CURLcode configurarSsl(CURL*, void* sslCtx, void* usuario)
{
    auto* ctx = static_cast<TContextoSsl*>(usuario);
    auto* ssl = static_cast<SSL_CTX*>(sslCtx);
    SSL_CTX_set_min_proto_version(ssl, TLS1_2_VERSION);
    if (!ctx->arquivoCA.isEmpty()) {
        // OpenSSL answers 1 on success. A file that cannot be loaded fails the connection instead
        // of going on with the system's authorities alone.
        if (X509_STORE_load_file(SSL_CTX_get_cert_store(ssl), ctx->arquivoCA.constData()) != 1) {
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    return CURLE_OK;
}

// The program is closing: the mail stops at libcurl's next report (one comes before it
// connects, so a mail asked for after the close never goes).
int aoProgredir(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero answer makes curl_easy_perform return an error, so the stopped mail leaves enviar
    // as an EErro.
    return Encerramento::isSolicitado() ? 1 : 0;
}

bool isAscii(const QString& texto)
{
    for (const QChar c : texto) {
        // Printable ASCII only: a tab or another control character also counts as not plain, and
        // an empty text counts as plain.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

QString semQuebras(const QString& valor)
{
    QString limpo = valor;
    // A line break inside a value would end the header and turn the rest into a new one. CR LF
    // becomes two spaces.
    limpo.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return limpo;
}

// A display name before the address: quoted when plain, an encoded word otherwise.
QByteArray nomeExibicao(const QString& nome)
{
    QString limpo = semQuebras(nome);
    if (isAscii(limpo)) {
        // A quote or backslash would end or escape the quoted string, so both are dropped. An
        // encoded word goes without quotes because readers do not decode it inside them.
        limpo.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
        return '"' + limpo.toLatin1() + '"';
    }
    return ClienteSmtp::valorCabecalho(limpo);
}

struct TLiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TLiberarMime {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
// A libcurl string list freed with its owner.
struct TLista {
    curl_slist* itens = nullptr;
    TLista() = default;
    TLista(const TLista&) = delete;
    TLista& operator=(const TLista&) = delete;
    ~TLista() { curl_slist_free_all(itens); }
    void anexar(const QByteArray& linha)
    {
        // On failure the old list stays valid and still belongs to `itens`, which is why the
        // result is checked before it is stored. libcurl copies the string, so temporaries may be
        // passed.
        curl_slist* nova = curl_slist_append(itens, linha.constData());
        if (nova == nullptr) {
            throw EErro(QStringLiteral("Falha ao montar a mensagem."));
        }
        itens = nova;
    }
};

}  // namespace

namespace ClienteSmtp {

QByteArray valorCabecalho(const QString& valor)
{
    const QString limpo = semQuebras(valor);
    if (isAscii(limpo)) {
        return limpo.toLatin1();
    }
    // RFC 2047: encoded words of at most 75 characters, cut between whole characters
    QByteArray saida;
    QString pedaco;
    auto fechar = [&] {
        if (pedaco.isEmpty()) {
            return;
        }
        // Readers drop the space between neighbouring encoded words, so the cut does not show in
        // the decoded text.
        if (!saida.isEmpty()) {
            saida += ' ';
        }
        saida += "=?UTF-8?B?" + pedaco.toUtf8().toBase64() + "?=";
        pedaco.clear();
    };
    for (qsizetype i = 0; i < limpo.size(); ++i) {
        QString caractere(limpo.at(i));
        // A character outside the basic plane takes two QChars; encoding the halves in separate
        // words would destroy it.
        if (limpo.at(i).isHighSurrogate() && i + 1 < limpo.size()) {
            caractere += limpo.at(++i);
        }
        // 60 base64 characters plus 12 of framing make 72, within the 75 allowed; 48 bytes would
        // already give 76. With two-byte letters, 22 fit (44 bytes) and the 23rd, reaching 46,
        // opens a new word.
        if ((pedaco + caractere).toUtf8().size() > 45) {  // 45 bytes -> 60 base64 characters
            fechar();
        }
        pedaco += caractere;
    }
    fechar();
    return saida;
}

QByteArray endereco(const QString& valor)
{
    QByteArray saida;
    for (const char c : valor.trimmed().toUtf8()) {
        // The result is placed between angle brackets or into the URL, where these characters
        // would end it early. Testing single bytes is sound, since the bytes of a multi-byte UTF-8
        // character all lie above ASCII.
        if (c != '\r' && c != '\n' && c != '<' && c != '>' && c != ' ' && c != '\t') {
            saida += c;
        }
    }
    return saida;
}

QByteArray tipoPorExtensao(const QString& nomeArquivo)
{
    // The text after the last dot decides, in either case: "a.b.JPG" is a JPEG. A name without a
    // dot falls to the general type.
    const QString extensao = QFileInfo(nomeArquivo).suffix().toLower();
    if (extensao == QLatin1String("jpg") || extensao == QLatin1String("jpeg")) {
        return "image/jpeg";
    }
    if (extensao == QLatin1String("png")) {
        return "image/png";
    }
    if (extensao == QLatin1String("bmp")) {
        return "image/bmp";
    }
    return "application/octet-stream";
}

void enviar(const TConfiguracaoSmtp& cfg, const TMensagemSmtp& mensagem)
{
    if (cfg.servidor.trimmed().isEmpty()) {
        throw EErro(QStringLiteral("Servidor de e-mail não informado."));
    }
    if (mensagem.destinatarios.isEmpty()) {
        throw EErro(QStringLiteral("Nenhum destinatário informado."));
    }
    // counted until the handle and its connection are freed: the close waits for it
    const Encerramento::TTransferencia transferencia;
    iniciarCurl();
    // Declared after `transferencia`, because locals are destroyed in reverse order and the handle
    // must go first.
    std::unique_ptr<CURL, TLiberarCurl> curl(curl_easy_init());
    if (!curl) {
        throw EErro(QStringLiteral("Falha ao iniciar a conexão."));
    }
    CURL* c = curl.get();

    // an address literal of IPv6 goes between brackets
    QString host = cfg.servidor.trimmed();
    // Without brackets the address's colons would be read as the start of a port. `servidor` must
    // therefore not carry a port of its own; that comes from `cfg.porta`.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    const QByteArray url = "smtps://" + endereco(host) + ':' + QByteArray::number(cfg.porta);
    const QByteArray conta = cfg.conta.toUtf8();
    const QByteArray senha = cfg.senha.toUtf8();
    const QByteArray de = '<' + endereco(mensagem.remetenteEndereco) + '>';
    TContextoSsl contextoSsl{QFile::encodeName(cfg.arquivoCA)};
    char mensagemErro[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtps");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, mensagemErro);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 also requires the certificate to be issued for the host being contacted.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, configurarSsl);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &contextoSsl);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(cfg.limiteConexaoMs));
    // Zero or less sets no limit for the whole transfer; the connection limit still holds.
    if (cfg.limiteTotalMs > 0) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(cfg.limiteTotalMs));
    }
    // An empty account sends the mail without logging in.
    if (!conta.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, conta.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData());
    // libcurl does not call the progress function unless this is switched off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgredir);

    TLista destinatarios;
    QByteArray linhaPara = "To: ";
    // The envelope list decides who receives the mail, while the To line is what readers see. One
    // loop fills both, so they agree, and the recipients see one another.
    for (qsizetype i = 0; i < mensagem.destinatarios.size(); ++i) {
        const QByteArray para = '<' + endereco(mensagem.destinatarios.at(i)) + '>';
        destinatarios.anexar(para);
        linhaPara += (i > 0 ? ", " : "") + para;
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinatarios.itens);

    TLista cabecalhos;
    cabecalhos.anexar("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    cabecalhos.anexar("From: " + nomeExibicao(mensagem.remetenteNome) + ' ' + de);
    cabecalhos.anexar(linhaPara);
    cabecalhos.anexar("Subject: " + valorCabecalho(mensagem.assunto));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.itens);

    std::unique_ptr<curl_mime, TLiberarMime> mime(curl_mime_init(c));
    const QByteArray html = mensagem.html.toUtf8();
    curl_mimepart* parte = curl_mime_addpart(mime.get());
    curl_mime_data(parte, html.constData(), static_cast<size_t>(html.size()));
    curl_mime_type(parte, "text/html; charset=UTF-8");
    // Base64 keeps the lines short and in ASCII, whatever the text holds.
    curl_mime_encoder(parte, "base64");
    QList<QByteArray> nomes;  // kept alive until the transfer ends
    for (const TAnexoSmtp& anexo : mensagem.anexos) {
        // Just the file name is sent, not the folder it came from.
        QString nome = semQuebras(QFileInfo(anexo.nomeArquivo).fileName());
        nome.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
        nomes.append(nome.toUtf8());
        curl_mimepart* p = curl_mime_addpart(mime.get());
        curl_mime_data(p, anexo.conteudo.constData(), static_cast<size_t>(anexo.conteudo.size()));
        curl_mime_filename(p, nomes.last().constData());
        curl_mime_type(p, anexo.tipoConteudo.isEmpty() ? "application/octet-stream" : anexo.tipoConteudo.constData());
        curl_mime_encoder(p, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode codigo = curl_easy_perform(c);
    if (codigo != CURLE_OK) {
        // The buffer holds the more specific message, but libcurl may leave it empty; the general
        // text for the code then stands in.
        throw EErro(QString::fromUtf8(mensagemErro[0] != 0 ? mensagemErro : curl_easy_strerror(codigo)));
    }
}

}  // namespace ClienteSmtp
