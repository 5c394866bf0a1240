#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class QIODevice;

// The one HTTP(S) client of the system, on libcurl. Peer verification is always
// on and never goes below TLS 1.2. Every libcurl user of the system (downloads,
// page client, object storage, DF-e web services, connectivity test) builds on it.
struct THttpRequisicao {
    QString metodo = QStringLiteral("GET");   // GET, PUT, POST, HEAD, DELETE
    QString url;                               // already percent-encoded
    QList<std::pair<QByteArray, QByteArray>> cabecalhos;
    QByteArray corpo;                          // body of PUT/POST

    // Where the answer's body goes: nullptr keeps it in THttpResposta::corpo.
    QIODevice* destino = nullptr;

    // Time limits (0 = none). The low-speed rule ends a transfer slower than
    // `velocidadeMinima` bytes/s for `tempoVelocidadeMinimaS` seconds.
    int limiteConexaoMs = 15000;
    int limiteTotalMs = 0;
    long velocidadeMinima = 1;
    long tempoVelocidadeMinimaS = 60;

    // Trust: `arquivoCA` adds authorities to the system's; with `somenteArquivoCA`
    // only those of `arquivoCA` are trusted.
    QString arquivoCA;
    bool somenteArquivoCA = false;

    // Highest TLS version, for peers that misbehave on TLS 1.3 (CURL_SSLVERSION_MAX_*; 0 = default).
    long versaoTlsMaxima = 0;

    // Client certificate: files handed to libcurl, or a hook that sets the
    // certificate and key on the OpenSSL context (SSL_CTX*) itself (PKCS#12 in
    // memory, PKCS#11 keys).
    QString arquivoCertificadoCliente;  // PEM
    QString arquivoChaveCliente;        // PEM
    std::function<void(void* sslCtx)> configurarContextoSsl;

    // AWS Signature V4 ("aws:amz:us-east-1:s3") with the key pair "conta:chave".
    QByteArray awsSigV4;
    QByteArray awsCredenciais;

    // Progress (bytes received, total or 0 when unknown); returning false cancels.
    std::function<bool(qint64 recebido, qint64 total)> progresso;
    // Cancellation from another thread.
    const std::atomic_bool* cancelar = nullptr;
};

struct THttpResposta {
    int codigoCurl = 0;        // CURLcode; 0 when the transfer completed
    QString erro;              // libcurl's description of a transport failure
    long status = 0;           // HTTP status; 0 when no answer came
    QMap<QByteArray, QByteArray> cabecalhos;  // names in lower case
    QByteArray corpo;

    bool transporteOk() const { return codigoCurl == 0; }
    bool sucesso() const { return transporteOk() && status >= 200 && status < 300; }
    bool tempoEsgotado() const;
    bool cancelada() const;
};

// A connection to one peer kept between requests: the same libcurl handle, so
// its open connections, TLS sessions and loaded authorities serve the next
// request to that peer instead of a new connection and a new reading of the
// system's CA store each time. One request at a time (a second caller waits).
// A request with other trust settings than the previous one, or with a client
// certificate, starts over on a fresh handle, so what one peer's settings added
// to the trusted authorities never serves another.
class THttpSessao {
public:
    THttpSessao();
    ~THttpSessao();
    THttpSessao(const THttpSessao&) = delete;
    THttpSessao& operator=(const THttpSessao&) = delete;

    THttpResposta executar(const THttpRequisicao& requisicao);

private:
    struct TEstado;
    std::mutex fTrava;
    std::unique_ptr<TEstado> fEstado;
};

namespace THttp {

// One request on a handle of its own (nothing kept afterwards).
THttpResposta executar(const THttpRequisicao& requisicao);

// The authorities configured for the installation (setting "ArquivoCA"), or empty.
QString arquivoCAInstalacao();

// Percent-encodes one value of a query or path segment (RFC 3986 unreserved kept).
QString codificarValor(const QString& valor);

}  // namespace THttp
