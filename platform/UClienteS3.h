#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "UExcecoes.h"

// The object storage of the office's cloud, spoken over the S3 protocol on the
// project's HTTP client: requests signed with AWS Signature V4 for the region
// us-east-1, path-style addresses ("endpoint/bucket/object"), the payload's
// SHA-256 sent in `x-amz-content-sha256`. The key pair is never logged, shown
// nor put in a message. A client keeps its connection to the storage between
// requests (and copies of it share that connection), one request at a time.

// The connection description: where the storage is and with which key pair.
struct TConexaoS3 {
    QString endpoint;                          // host[:port]
    QString protocolo = QStringLiteral("https");  // "https" or "http"
    QString conta;                             // access key id
    QString chave;                             // secret key
    QString arquivoCA;                         // authorities trusted besides the system's

    // From the installation settings (ArmazenamentoEndpoint, ArmazenamentoProtocolo,
    // ArmazenamentoConta, ArmazenamentoChave, ArquivoCA).
    static TConexaoS3 daInstalacao();
    bool isConfigurada() const { return !endpoint.isEmpty() && !conta.isEmpty() && !chave.isEmpty(); }
};

// A read of an object that the storage refused (403): a key pair with rights to
// list and create buckets and to put objects, but not to read them. Whether the
// object exists is then unknown.
class ELeituraRecusadaS3 : public EErro {
public:
    using EErro::EErro;
};

// What a HEAD of an object tells.
struct TInfoObjetoS3 {
    qint64 tamanho = 0;
    QByteArray etag;   // without quotes; the MD5 in hexadecimal for a single upload
};

using TMetadadosS3 = QList<std::pair<QString, QString>>;

class THttpSessao;
struct THttpRequisicao;
struct THttpResposta;

class TClienteS3 {
public:
    explicit TClienteS3(TConexaoS3 conexao);

    const TConexaoS3& getConexao() const { return fConexao; }
    // Time limit of one request in ms (0, the default: only the connection and
    // low-speed limits, so a large zip on a slow line is not cut).
    void setLimiteRequisicaoMs(int limite) { fLimiteMs = limite; }
    // Asked while every request runs (from the requesting thread, several times a
    // second); when it answers true the request is dropped at once and the call
    // raises EAbort. What lets a closing program stop an upload in progress.
    void setCancelamento(std::function<bool()> cancelado) { fCancelado = std::move(cancelado); }

    // The account's buckets. Raises EErro when the storage does not answer a list.
    QStringList listarBuckets() const;

    // Creates a private bucket. In us-east-1 no location is sent (that region is
    // the default one). Raises EErro when the storage refuses.
    void criarBucket(const QString& nome, const QString& regiao = QStringLiteral("us-east-1")) const;

    // Stores `conteudo` as a private object; each metadata pair goes as an
    // "x-amz-meta-" header. Raises EErro naming the object when the upload fails.
    void enviarObjeto(const QString& bucket, const QString& nome, const QByteArray& conteudo,
                      const TMetadadosS3& metadados = {}) const;

    // The names of the bucket's objects (`porPagina` a page, at most 1,000), or none when the bucket holds more than `paginasMaximas` pages of them.
    // A bucket that does not exist holds none. Raises ELeituraRecusadaS3 when the key
    // pair may not read the bucket's listing (403), EErro for any other failure.
    std::optional<QSet<QString>> listarObjetos(const QString& bucket, int paginasMaximas, int porPagina = 1000) const;

    // HEAD: the object's size and ETag, or none when the object (or its bucket)
    // does not exist. Raises ELeituraRecusadaS3 when the key pair may not read
    // objects (403), EErro for any other failure.
    std::optional<TInfoObjetoS3> getInfoObjeto(const QString& bucket, const QString& nome) const;

    // GET: the object's content, or none when it does not exist. Raises
    // ELeituraRecusadaS3 when reading is refused (403), EErro otherwise.
    std::optional<QByteArray> lerObjeto(const QString& bucket, const QString& nome) const;

    // Whether the stored object holds exactly `conteudo`: by the ETag when it is a
    // plain MD5, else by reading the object. False when the object does not exist.
    bool isMesmoConteudo(const QString& bucket, const QString& nome, const QByteArray& conteudo) const;

private:
    THttpResposta executar(const THttpRequisicao& requisicao) const;

    TConexaoS3 fConexao;
    int fLimiteMs = 0;
    std::function<bool()> fCancelado;
    std::shared_ptr<THttpSessao> fSessao;
};
