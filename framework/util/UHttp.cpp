#include "UHttp.h"

#include <mutex>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <QFile>
#include <QIODevice>
#include <QUrl>

#include "UEncerramento.h"
#include "UInstalacao.h"

namespace {

void iniciarCurl()
{
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Contexto {
    const THttpRequisicao* requisicao = nullptr;
    THttpResposta* resposta = nullptr;
    bool falhaEscrita = false;
};

size_t escrever(char* dados, size_t tamanho, size_t n, void* usuario)
{
    auto* ctx = static_cast<Contexto*>(usuario);
    const size_t total = tamanho * n;
    if (ctx->requisicao->destino != nullptr) {
        if (ctx->requisicao->destino->write(dados, static_cast<qint64>(total)) != static_cast<qint64>(total)) {
            ctx->falhaEscrita = true;
            return 0;
        }
    } else {
        ctx->resposta->corpo.append(dados, static_cast<qsizetype>(total));
    }
    return total;
}

size_t cabecalho(char* dados, size_t tamanho, size_t n, void* usuario)
{
    auto* ctx = static_cast<Contexto*>(usuario);
    const size_t total = tamanho * n;
    const QByteArray linha(dados, static_cast<qsizetype>(total));
    if (linha.startsWith("HTTP/")) {
        ctx->resposta->cabecalhos.clear();  // a new answer (after a redirect or 100-continue)
    }
    const qsizetype doisPontos = linha.indexOf(':');
    if (doisPontos > 0) {
        ctx->resposta->cabecalhos.insert(linha.left(doisPontos).trimmed().toLower(), linha.mid(doisPontos + 1).trimmed());
    }
    return total;
}

int progresso(void* usuario, curl_off_t totalDown, curl_off_t recebido, curl_off_t, curl_off_t)
{
    auto* ctx = static_cast<Contexto*>(usuario);
    const THttpRequisicao& r = *ctx->requisicao;
    // the program is closing: nothing may be left inside libcurl when it tears OpenSSL down
    // (libcurl asks before it connects, so a request made after the close never goes)
    if (Encerramento::isSolicitado() || (r.cancelar != nullptr && r.cancelar->load())) {
        return 1;
    }
    if (r.progresso && !r.progresso(static_cast<qint64>(recebido), static_cast<qint64>(totalDown))) {
        return 1;
    }
    return 0;
}

CURLcode configurarSsl(CURL*, void* sslCtx, void* usuario)
{
    auto* ctx = static_cast<Contexto*>(usuario);
    const THttpRequisicao& r = *ctx->requisicao;
    auto* ssl = static_cast<SSL_CTX*>(sslCtx);
    SSL_CTX_set_min_proto_version(ssl, TLS1_2_VERSION);
    if (!r.arquivoCA.isEmpty() && !r.somenteArquivoCA) {
        // added to the system's authorities, which libcurl already loaded
        X509_STORE* store = SSL_CTX_get_cert_store(ssl);
        if (X509_STORE_load_file(store, QFile::encodeName(r.arquivoCA).constData()) != 1) {
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    if (r.configurarContextoSsl) {
        try {
            r.configurarContextoSsl(sslCtx);
        } catch (...) {
            return CURLE_SSL_CERTPROBLEM;
        }
    }
    return CURLE_OK;
}

}  // namespace

bool THttpResposta::tempoEsgotado() const
{
    return codigoCurl == CURLE_OPERATION_TIMEDOUT;
}

bool THttpResposta::cancelada() const
{
    return codigoCurl == CURLE_ABORTED_BY_CALLBACK;
}

namespace {

// Sets every option of `r` on `curl` (fresh or just reset) and runs it.
THttpResposta executarCom(CURL* curl, const THttpRequisicao& r)
{
    THttpResposta resposta;
    Contexto ctx{&r, &resposta, false};

    char mensagemErro[CURL_ERROR_SIZE] = {0};
    curl_slist* cabecalhos = nullptr;
    for (const auto& [nome, valor] : r.cabecalhos) {
        // CR and LF never reach a header line
        QByteArray linha = nome + ": " + valor;
        linha.replace('\r', ' ').replace('\n', ' ');
        cabecalhos = curl_slist_append(cabecalhos, linha.constData());
    }
    const QByteArray url = r.url.toUtf8();
    const QByteArray metodo = r.metodo.toUpper().toLatin1();
    const QByteArray ca = QFile::encodeName(r.arquivoCA);
    const QByteArray cert = QFile::encodeName(r.arquivoCertificadoCliente);
    const QByteArray chave = QFile::encodeName(r.arquivoChaveCliente);

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, mensagemErro);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) | r.versaoTlsMaxima);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, configurarSsl);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &ctx);
    if (!ca.isEmpty() && r.somenteArquivoCA) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    } else if (curl_version_info(CURLVERSION_NOW)->cainfo != nullptr) {
        // The system's authorities from their bundle file alone (Debian's folder holds the
        // same ones): libcurl keeps a store read from a file for the handle's next
        // connections, and never one that also reads a folder.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    if (!cert.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSLCERT, cert.constData());
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    }
    if (!chave.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSLKEY, chave.constData());
        curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (r.limiteConexaoMs > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.limiteConexaoMs));
    }
    if (r.limiteTotalMs > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(r.limiteTotalMs));
    }
    if (r.velocidadeMinima > 0 && r.tempoVelocidadeMinimaS > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, r.velocidadeMinima);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, r.tempoVelocidadeMinimaS);
    }
    const bool assinada = !r.awsSigV4.isEmpty();
    if (assinada) {
        curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, r.awsSigV4.constData());
        curl_easy_setopt(curl, CURLOPT_USERPWD, r.awsCredenciais.constData());
    }

    if (metodo == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (metodo == "POST" || metodo == "PUT") {
        if (metodo == "PUT") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        }
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.corpo.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.corpo.size()));
        // A body given whole goes without "Expect: 100-continue" up to 1 MB. Past that the
        // header is sent, unsigned, which signature checks accept; removing it with
        // "Expect:" would have libcurl before 8.3 sign an "expect" header it then leaves
        // out of the request, and every signature-checking storage refuses that.
        if (!assinada) {
            cabecalhos = curl_slist_append(cabecalhos, "Expect:");
        }
    } else if (metodo != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo.constData());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, escrever);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, cabecalho);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);

    const CURLcode codigo = curl_easy_perform(curl);
    resposta.codigoCurl = static_cast<int>(codigo);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta.status);
    if (codigo != CURLE_OK) {
        resposta.erro = QString::fromUtf8(mensagemErro[0] != 0 ? mensagemErro : curl_easy_strerror(codigo));
        if (ctx.falhaEscrita) {
            resposta.erro = QStringLiteral("Falha ao gravar os dados recebidos.");
        }
    }
    // nothing of this call may be reached through the handle after it returns
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(cabecalhos);
    return resposta;
}

THttpResposta falhaInicio()
{
    THttpResposta resposta;
    resposta.codigoCurl = CURLE_FAILED_INIT;
    resposta.erro = QStringLiteral("Falha ao iniciar a conexão.");
    return resposta;
}

}  // namespace

// What the kept handle was last used with: a request that differs in any of it
// gets a fresh handle.
struct THttpSessao::TEstado {
    CURL* curl = nullptr;
    QString arquivoCA;
    bool somenteArquivoCA = false;
    QString arquivoCertificadoCliente;
    QString arquivoChaveCliente;

    ~TEstado()
    {
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
        }
    }
    bool serve(const THttpRequisicao& r) const
    {
        return curl != nullptr && !r.configurarContextoSsl && r.arquivoCA == arquivoCA
               && r.somenteArquivoCA == somenteArquivoCA && r.arquivoCertificadoCliente == arquivoCertificadoCliente
               && r.arquivoChaveCliente == arquivoChaveCliente;
    }
};

THttpSessao::THttpSessao() = default;
THttpSessao::~THttpSessao() = default;

THttpResposta THttpSessao::executar(const THttpRequisicao& r)
{
    // counted from before the wait for the session until its handle is left, so the
    // close waits for every use of libcurl and OpenSSL this request makes
    const Encerramento::TTransferencia transferencia;
    iniciarCurl();
    std::lock_guard trava(fTrava);
    if (r.configurarContextoSsl) {
        // a certificate set by a hook is not told apart by libcurl's connection reuse
        fEstado.reset();
        return THttp::executar(r);
    }
    if (fEstado && fEstado->serve(r)) {
        curl_easy_reset(fEstado->curl);
    } else {
        fEstado = std::make_unique<TEstado>();
        fEstado->curl = curl_easy_init();
        if (fEstado->curl == nullptr) {
            fEstado.reset();
            return falhaInicio();
        }
        fEstado->arquivoCA = r.arquivoCA;
        fEstado->somenteArquivoCA = r.somenteArquivoCA;
        fEstado->arquivoCertificadoCliente = r.arquivoCertificadoCliente;
        fEstado->arquivoChaveCliente = r.arquivoChaveCliente;
    }
    return executarCom(fEstado->curl, r);
}

namespace THttp {

THttpResposta executar(const THttpRequisicao& r)
{
    // counted until the handle and its connection are freed
    const Encerramento::TTransferencia transferencia;
    iniciarCurl();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return falhaInicio();
    }
    THttpResposta resposta = executarCom(curl, r);
    curl_easy_cleanup(curl);
    return resposta;
}

QString arquivoCAInstalacao()
{
    return Instalacao::valor(Instalacao::ARQUIVO_CA);
}

QString codificarValor(const QString& valor)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

}  // namespace THttp
