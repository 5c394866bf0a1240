/*
 * Carries out bucket and object operations of the S3 protocol as signed HTTP requests. A public
 * method has novaRequisicao fill in the address, body, limits and signing data, adds its own
 * headers or query, and hands the result to executar, which runs it on the client's session and
 * turns a requested cancellation into an abort. XML answers are parsed by TDocumentoXml and
 * searched by element name. Reads pass through encontrado, which tells a missing item from a
 * refusal and from a failure, and motivo puts failed answers into words for the exceptions.
 */
#include "UClienteS3.h"

#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QCryptographicHash>

#include "UExcecoes.h"
#include "UHttp.h"
#include "UInstalacao.h"

namespace {

// Providers, region and service, in the colon-separated form that libcurl's AWS signing takes.
// Region and service enter the signature itself, so a storage that checks for another region may
// refuse these requests.
const QByteArray ASSINATURA_V4 = QByteArrayLiteral("aws:amz:us-east-1:s3");

// Owns a libxml2 tree for the length of a scope. `doc` stays null for an empty text or one that is
// not well-formed, and callers that need a list test it before reading.
struct TDocumentoXml {
    xmlDocPtr doc = nullptr;
    explicit TDocumentoXml(const QByteArray& texto)
    {
        if (!texto.isEmpty()) {
            // No recovery flag is given, so an answer cut off halfway yields null instead of a
            // partial tree. XML_PARSE_NONET keeps the parser off the network; the other two flags
            // stop libxml2 from printing its complaints.
            doc = xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), "s3.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        }
    }
    ~TDocumentoXml()
    {
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
    }
    // A copy would hold the same pointer and free the tree twice.
    TDocumentoXml(const TDocumentoXml&) = delete;
    TDocumentoXml& operator=(const TDocumentoXml&) = delete;
};

QString textoNo(xmlNodePtr no)
{
    // libxml2 allocates this UTF-8 string for the caller, so it must be copied into the QString
    // before xmlFree releases it.
    xmlChar* conteudo = xmlNodeGetContent(no);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(conteudo));
    xmlFree(conteudo);
    return texto;
}

// Every element named `nome` below `no`, depth first, in document order.
void coletar(xmlNodePtr no, const char* nome, QList<xmlNodePtr>& achados)
{
    // The walk covers `no` itself and the siblings after it, so callers pass a root or the first
    // child of an element. A null `no` collects nothing, which covers an element without children.
    for (xmlNodePtr filho = no; filho != nullptr; filho = filho->next) {
        if (filho->type == XML_ELEMENT_NODE) {
            // `name` holds the local name without its namespace, so the answer's xmlns does not
            // hinder the match.
            if (xmlStrcmp(filho->name, reinterpret_cast<const xmlChar*>(nome)) == 0) {
                achados.append(filho);
            }
            coletar(filho->children, nome, achados);
        }
    }
}

// Gives an empty text both when there is no document and when the element is absent, so motivo can
// ask for error fields without knowing whether the body was XML.
QString primeiroTexto(const TDocumentoXml& xml, const char* nome)
{
    if (xml.doc == nullptr) {
        return {};
    }
    QList<xmlNodePtr> achados;
    coletar(xmlDocGetRootElement(xml.doc), nome, achados);
    return achados.isEmpty() ? QString() : textoNo(achados.first());
}

// The text of the first `filho` of each `elemento` of the document, in document order.
QStringList textosDosElementos(const TDocumentoXml& xml, const char* elemento, const char* filho)
{
    QList<xmlNodePtr> elementos;
    coletar(xmlDocGetRootElement(xml.doc), elemento, elementos);
    QStringList textos;
    for (xmlNodePtr no : elementos) {
        QList<xmlNodePtr> achados;
        // Starting at the children keeps the search inside this one element. An element without a
        // `filho` adds nothing, so the result can be shorter than `elementos`.
        coletar(no->children, filho, achados);
        if (!achados.isEmpty()) {
            textos.append(textoNo(achados.first()));
        }
    }
    return textos;
}

// A readable reason of a failed request, without any secret: transport error, or
// the HTTP status with the storage's own error code and message.
QString motivo(const THttpResposta& r)
{
    if (!r.transporteOk()) {
        return r.erro;
    }
    // A body that is empty or not XML leaves both texts empty and the reason is the status alone,
    // as with a HEAD, whose answer has no body. With both fields present it reads like "HTTP 403
    // AccessDenied: Access Denied".
    const TDocumentoXml xml(r.corpo);
    const QString codigo = primeiroTexto(xml, "Code");
    const QString mensagem = primeiroTexto(xml, "Message");
    QString texto = QStringLiteral("HTTP %1").arg(r.status);
    if (!codigo.isEmpty()) {
        texto += QStringLiteral(" ") + codigo;
    }
    if (!mensagem.isEmpty()) {
        texto += QStringLiteral(": ") + mensagem;
    }
    return texto;
}

// Whether a read found its bucket or object: false when the storage does not know it;
// a refusal raises ELeituraRecusadaS3 with `recusa`, any other failure EErro with `falha`.
bool encontrado(const THttpResposta& r, const QString& recusa, const QString& falha)
{
    // 404 and 403 are tested before the general failure, which would otherwise take them in. The
    // status counts only when the transport succeeded.
    if (r.transporteOk() && r.status == 404) {
        return false;
    }
    if (r.transporteOk() && r.status == 403) {
        throw ELeituraRecusadaS3(recusa + motivo(r));
    }
    if (!r.sucesso()) {
        throw EErro(falha + motivo(r));
    }
    return true;
}

}  // namespace

TConexaoS3 TConexaoS3::daInstalacao()
{
    TConexaoS3 c;
    c.endpoint = Instalacao::valor(Instalacao::ARMAZENAMENTO_ENDPOINT).trimmed();
    c.protocolo = Instalacao::valor(Instalacao::ARMAZENAMENTO_PROTOCOLO, QStringLiteral("https")).trimmed().toLower();
    // Anything other than "http", a misspelled value included, becomes https, so plain text has to
    // be asked for exactly.
    if (c.protocolo != QLatin1String("http")) {
        c.protocolo = QStringLiteral("https");
    }
    c.conta = Instalacao::valor(Instalacao::ARMAZENAMENTO_CONTA);
    c.chave = Instalacao::valor(Instalacao::ARMAZENAMENTO_CHAVE);
    c.arquivoCA = THttp::arquivoCAInstalacao();
    return c;
}

// The session sits behind a shared pointer, which lets the const methods run requests on it and
// lets copies of the client use the same one.
TClienteS3::TClienteS3(TConexaoS3 conexao)
    : fConexao(std::move(conexao)), fSessao(std::make_shared<THttpSessao>())
{
}

namespace {

THttpRequisicao novaRequisicao(const TConexaoS3& c, int limiteMs, const std::function<bool()>& cancelado,
                               const QString& metodo, const QString& bucket, const QString& objeto,
                               const QByteArray& corpo)
{
    if (!c.isConfigurada()) {
        throw EErro(QStringLiteral("O armazenamento de arquivos não está configurado nesta instalação."));
    }
    THttpRequisicao r;
    r.metodo = metodo;
    QString url = c.protocolo + QStringLiteral("://") + c.endpoint + QStringLiteral("/");
    if (!bucket.isEmpty()) {
        url += THttp::codificarValor(bucket);
        if (!objeto.isEmpty()) {
            url += QStringLiteral("/") + THttp::codificarValor(objeto);
        }
    }
    r.url = url;
    r.corpo = corpo;
    r.limiteTotalMs = limiteMs;
    // The progress function answers true to go on, the reverse of `cancelado`. An empty
    // std::function is not installed, because calling one throws.
    if (cancelado) {
        r.progresso = [cancelado](qint64, qint64) { return !cancelado(); };
    }
    r.arquivoCA = c.arquivoCA;
    r.awsSigV4 = ASSINATURA_V4;
    r.awsCredenciais = c.conta.toUtf8() + ':' + c.chave.toUtf8();
    // The hash is sent for an empty body too; it must match the bytes in `r.corpo` or the storage
    // rejects the request.
    r.cabecalhos.append({QByteArrayLiteral("x-amz-content-sha256"),
                         QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex()});
    return r;
}

QByteArray semAspas(QByteArray etag)
{
    etag = etag.trimmed();
    // A lone quote both starts and ends the text, so the length test keeps it from being taken for
    // a pair.
    if (etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"')) {
        etag = etag.mid(1, etag.size() - 2);
    }
    return etag;
}

}  // namespace

THttpResposta TClienteS3::executar(const THttpRequisicao& requisicao) const
{
    THttpResposta r = fSessao->executar(requisicao);
    // The callback is asked again so that the abort follows from this client's own cancellation; a
    // transfer cancelled for another reason goes back to the caller as a failed answer.
    if (r.cancelada() && fCancelado && fCancelado()) {
        abortarSilenciosamente();
    }
    return r;
}

QStringList TClienteS3::listarBuckets() const
{
    const THttpResposta r =
        executar(novaRequisicao(fConexao, fLimiteMs, fCancelado, QStringLiteral("GET"), {}, {}, {}));
    if (!r.sucesso()) {
        throw EErro(QStringLiteral("Falha ao listar os buckets do armazenamento: ") + motivo(r));
    }
    const TDocumentoXml xml(r.corpo);
    if (xml.doc == nullptr) {
        throw EErro(QStringLiteral("Falha ao listar os buckets do armazenamento: resposta ilegível."));
    }
    // Only a Name inside a Bucket counts. An account without buckets gives an empty list, unlike
    // an unreadable answer, which raises above.
    return textosDosElementos(xml, "Bucket", "Name");
}

std::optional<QSet<QString>> TClienteS3::listarObjetos(const QString& bucket, int paginasMaximas, int porPagina) const
{
    // The first listing of S3 (GET Bucket): each page goes on after the last name of
    // the one before, which every S3 service understands.
    QSet<QString> nomes;
    QString depoisDe;
    // With `paginasMaximas` 3 and 1,000 names a page, a bucket of 3,000 names is returned whole,
    // since its third page is not marked as truncated. With 3,001 the loop runs out after the
    // third page and the result is none. A limit of 0 gives none without a request.
    for (int pagina = 0; pagina < paginasMaximas; ++pagina) {
        THttpRequisicao req = novaRequisicao(fConexao, fLimiteMs, fCancelado, QStringLiteral("GET"), bucket, {}, {});
        // the parameters in the order the signature's canonical query puts them
        req.url += QStringLiteral("?");
        // "marker" sorts before "max-keys" ('r' before 'x'), so it has to come first.
        if (!depoisDe.isEmpty()) {
            req.url += QStringLiteral("marker=") + THttp::codificarValor(depoisDe) + QLatin1Char('&');
        }
        req.url += QStringLiteral("max-keys=%1").arg(porPagina);
        const THttpResposta r = executar(req);
        const QString falha = QStringLiteral("Falha ao listar o bucket \"%1\" do armazenamento: ").arg(bucket);
        if (!encontrado(r, QStringLiteral("O armazenamento recusou a listagem do bucket \"%1\": ").arg(bucket),
                        falha)) {
            return nomes;
        }
        const TDocumentoXml xml(r.corpo);
        if (xml.doc == nullptr) {
            throw EErro(falha + QStringLiteral("resposta ilegível."));
        }
        const QStringList chaves = textosDosElementos(xml, "Contents", "Key");
        // The order matters here: the marker is the last name as listed, which the set built next
        // no longer knows.
        const QString ultimo = chaves.isEmpty() ? QString() : chaves.last();
        nomes.unite(QSet<QString>(chaves.begin(), chaves.end()));
        if (primeiroTexto(xml, "IsTruncated") != QLatin1String("true")) {
            return nomes;
        }
        // A truncated page must move the marker forward. Otherwise the same page would be
        // requested until the limit and the bucket wrongly reported as too large.
        if (ultimo.isEmpty() || ultimo == depoisDe) {
            throw EErro(falha + QStringLiteral("resposta ilegível."));
        }
        depoisDe = ultimo;
    }
    return std::nullopt;
}

void TClienteS3::criarBucket(const QString& nome, const QString& regiao) const
{
    QByteArray corpo;
    // The body is made before the request because novaRequisicao hashes it.
    if (!regiao.isEmpty() && regiao != QLatin1String("us-east-1")) {
        corpo = QByteArrayLiteral("<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                                  "<LocationConstraint>")
                + regiao.toUtf8() + QByteArrayLiteral("</LocationConstraint></CreateBucketConfiguration>");
    }
    THttpRequisicao req = novaRequisicao(fConexao, fLimiteMs, fCancelado, QStringLiteral("PUT"), nome, {}, corpo);
    req.cabecalhos.append({QByteArrayLiteral("x-amz-acl"), QByteArrayLiteral("private")});
    req.cabecalhos.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml")});
    const THttpResposta r = executar(req);
    if (!r.sucesso()) {
        throw EErro(QStringLiteral("Falha ao criar o bucket \"%1\" no armazenamento: ").arg(nome) + motivo(r));
    }
}

void TClienteS3::enviarObjeto(const QString& bucket, const QString& nome, const QByteArray& conteudo,
                              const TMetadadosS3& metadados) const
{
    THttpRequisicao req = novaRequisicao(fConexao, fLimiteMs, fCancelado, QStringLiteral("PUT"), bucket, nome, conteudo);
    req.cabecalhos.append({QByteArrayLiteral("x-amz-acl"), QByteArrayLiteral("private")});
    // without it libcurl would label the zip as a form
    req.cabecalhos.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/zip")});
    // Base64 of the 16 raw digest bytes, not of their hexadecimal form. The storage compares it
    // with what arrived and refuses a damaged upload.
    req.cabecalhos.append({QByteArrayLiteral("Content-MD5"),
                           QCryptographicHash::hash(conteudo, QCryptographicHash::Md5).toBase64()});
    for (const auto& [chave, valor] : metadados) {
        req.cabecalhos.append({QByteArrayLiteral("x-amz-meta-") + chave.toUtf8(), valor.toUtf8()});
    }
    const THttpResposta r = executar(req);
    if (!r.sucesso()) {
        throw EErro(QStringLiteral("Falha no envio do arquivo \"%1\" ao armazenamento (bucket \"%2\"): ")
                        .arg(nome, bucket)
                    + motivo(r));
    }
}

std::optional<TInfoObjetoS3> TClienteS3::getInfoObjeto(const QString& bucket, const QString& nome) const
{
    const THttpResposta r =
        executar(novaRequisicao(fConexao, fLimiteMs, fCancelado, QStringLiteral("HEAD"), bucket, nome, {}));
    if (!encontrado(r, QStringLiteral("O armazenamento recusou a consulta do arquivo \"%1\": ").arg(nome),
                    QStringLiteral("Falha ao consultar o arquivo \"%1\" no armazenamento: ").arg(nome))) {
        return std::nullopt;
    }
    TInfoObjetoS3 info;
    // An absent or unreadable length becomes 0.
    info.tamanho = r.cabecalhos.value(QByteArrayLiteral("content-length")).toLongLong();
    info.etag = semAspas(r.cabecalhos.value(QByteArrayLiteral("etag")));
    return info;
}

std::optional<QByteArray> TClienteS3::lerObjeto(const QString& bucket, const QString& nome) const
{
    THttpResposta r =
        executar(novaRequisicao(fConexao, fLimiteMs, fCancelado, QStringLiteral("GET"), bucket, nome, {}));
    if (!encontrado(r, QStringLiteral("O armazenamento recusou a leitura do arquivo \"%1\": ").arg(nome),
                    QStringLiteral("Falha ao ler o arquivo \"%1\" do armazenamento: ").arg(nome))) {
        return std::nullopt;
    }
    // The move hands the body over without copying it, which matters for large objects; `r` is not
    // const for this reason.
    return std::move(r.corpo);
}

bool TClienteS3::isMesmoConteudo(const QString& bucket, const QString& nome, const QByteArray& conteudo) const
{
    const std::optional<TInfoObjetoS3> info = getInfoObjeto(bucket, nome);
    if (!info) {
        return false;
    }
    // The cheap tests come first: size and ETag cost a single HEAD, and the content is downloaded
    // only when neither decides.
    if (info->tamanho != conteudo.size()) {
        return false;
    }
    const QByteArray md5 = QCryptographicHash::hash(conteudo, QCryptographicHash::Md5).toHex();
    // An MD5 in hexadecimal has 32 characters. A multipart ETag carries a hyphen and a part count,
    // such as "-3" at its end, and falls through to the byte comparison.
    if (info->etag.size() == 32 && !info->etag.contains('-')) {
        return info->etag.toLower() == md5;
    }
    // a multipart ETag is not the content's MD5: compare the bytes
    const std::optional<QByteArray> guardado = lerObjeto(bucket, nome);
    // The object may vanish between the HEAD and the GET; the empty optional then counts as
    // different.
    return guardado && *guardado == conteudo;
}
