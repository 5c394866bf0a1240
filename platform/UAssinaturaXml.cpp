/*
 * Signs one element of an XML text and returns the whole tree serialized with its Signature in
 * place. assinar parses the text with libxml2, hangs an empty signature template under the
 * document element and lets xmlsec fill in the digest, the signature value and the certificate.
 * When the private part of the key cannot be read, a temporary RSA key signs first and
 * assinarNovamente then replaces that value with one made by the real key. The xmlsec set-up runs
 * once per process and has to precede the template, since it fixes the line breaks written into
 * it.
 */
#include "UAssinaturaXml.h"

#include <memory>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/c14n.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "UExcecoes.h"

namespace {

// Line size of the base64 values: longer than any signature or certificate, so they
// come out on one line (xmlsec wants a size above zero for the certificate).
constexpr int LINHA_BASE64 = 1 << 24;

// Shared by every call in the process. xmlsecPronto is written only inside call_once, which makes
// the finished value visible to each thread that passes it.
std::once_flag inicioXmlsec;
bool xmlsecPronto = false;

// A failed start is not tried again: the lambda returns normally either way, so call_once counts
// as done and later calls throw from the flag alone.
void iniciarXmlsec()
{
    std::call_once(inicioXmlsec, [] {
        xmlInitParser();
        // The order matters: the xmlsec core first, then the OpenSSL application layer, then the
        // crypto transforms; && stops at the first failure.
        xmlsecPronto = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        // The fiscal services refuse a message with line feeds, carriage returns or tabs
        // between its tags (rejection 588), and the line feeds inside SignedInfo are
        // signed: the templates get no line feeds and the base64 values no line breaks.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        xmlSecBase64SetDefaultLineSize(LINHA_BASE64);
    });
    if (!xmlsecPronto) {
        throw EErro(QStringLiteral("Falha ao iniciar a biblioteca de assinatura XML."));
    }
}

// Depth-first search over `no`, its following siblings and their subtrees, so the answer is the
// first match in document order: in <a><b/></a><b/> the inner b wins. A null start gives null,
// which also ends the recursion.
xmlNodePtr procurarElemento(xmlNodePtr no, const QByteArray& nome)
{
    for (xmlNodePtr atual = no; atual != nullptr; atual = atual->next) {
        if (atual->type != XML_ELEMENT_NODE) {
            continue;
        }
        // libxml2 keeps the prefix apart from the name, so "Signature" also matches an element
        // written ds:Signature; the namespace is not compared.
        if (nome == reinterpret_cast<const char*>(atual->name)) {
            return atual;
        }
        if (xmlNodePtr filho = procurarElemento(atual->children, nome)) {
            return filho;
        }
    }
    return nullptr;
}

// Deleter that frees the tree on every exit of assinar, the throws included.
struct LiberarDoc { void operator()(xmlDocPtr d) const { xmlFreeDoc(d); } };

// Whether xmlsec can see the private part of the key (software keys); keys held by a
// token keep it inside the token.
bool chaveAcessivel(EVP_PKEY* chave)
{
    // With a null target OpenSSL allocates the number itself, so this copy of the private exponent
    // is wiped as well as freed.
    BIGNUM* d = nullptr;
    const bool acessivel = EVP_PKEY_get_bn_param(chave, OSSL_PKEY_PARAM_RSA_D, &d) == 1 && d != nullptr;
    BN_clear_free(d);
    // A failed lookup leaves entries in the thread's OpenSSL error queue; they are an expected
    // answer here and must not surface in a later error message.
    ERR_clear_error();
    return acessivel;
}

// Makes the SignatureValue again with `chave`: RSA-SHA1 over the inclusive C14N of SignedInfo.
void assinarNovamente(xmlDocPtr doc, xmlNodePtr assinatura, EVP_PKEY* chave)
{
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(xpath, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    // C14N writes only the nodes in the set, so attributes and namespace nodes are selected beside
    // the elements; without the namespace nodes the xmlns declarations would drop out and other
    // bytes would be signed.
    xmlXPathObjectPtr nos = xmlXPathEvalExpression(
        BAD_CAST "(//. | //@* | //namespace::*)[ancestor-or-self::ds:SignedInfo]", xpath);
    xmlChar* canonico = nullptr;
    // The length is negative on failure, and -1 stands for an XPath that gave no result. The
    // canonical text is allocated by libxml2 and goes back through xmlFree.
    const int tamanho = nos != nullptr ? xmlC14NDocDumpMemory(doc, nos->nodesetval, XML_C14N_1_0, nullptr, 0, &canonico) : -1;
    xmlXPathFreeObject(nos);
    xmlXPathFreeContext(xpath);
    if (tamanho < 0) {
        throw EErro(QStringLiteral("Falha ao canonicalizar a assinatura XML."));
    }
    QByteArray valor;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t n = 0;
    bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
              EVP_DigestSignUpdate(ctx, canonico, static_cast<size_t>(tamanho)) == 1 &&
              EVP_DigestSignFinal(ctx, nullptr, &n) == 1;
    // The first Final only told the largest possible size; the second writes the signature and
    // sets the real length. A 2048-bit RSA key gives 256 bytes, which become 344 base64
    // characters.
    if (ok) {
        valor.resize(static_cast<qsizetype>(n));
        ok = EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(valor.data()), &n) == 1;
        valor.resize(static_cast<qsizetype>(n));
    }
    EVP_MD_CTX_free(ctx);
    xmlFree(canonico);
    ERR_clear_error();
    if (!ok) {
        throw EErro(QStringLiteral("Falha ao assinar o XML com a chave do certificado."));
    }
    xmlNodePtr noValor = xmlSecFindChild(assinatura, xmlSecNodeSignatureValue, xmlSecDSigNs);
    if (noValor == nullptr) {
        throw EErro(QStringLiteral("Falha ao assinar o XML."));
    }
    // Only this value depends on the signing key. SignedInfo, with the digest xmlsec computed,
    // stays untouched, so the new signature covers exactly the bytes that remain in the document.
    xmlNodeSetContent(noValor, BAD_CAST valor.toBase64().constData());
}
struct LiberarCtx { void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); } };
struct LiberarMngr { void operator()(xmlSecKeysMngrPtr m) const { xmlSecKeysMngrDestroy(m); } };

}  // namespace

namespace AssinaturaXml {

// The caller keeps ownership of `chave` and `certificado`: the key gains a reference and the
// certificate is duplicated before xmlsec adopts them.
QByteArray assinar(const QByteArray& xml, const QString& elementoDocumento, const QString& elementoInfo,
                   EVP_PKEY* chave, X509* certificado)
{
    if (chave == nullptr || certificado == nullptr) {
        throw EErro(QStringLiteral("Certificado sem chave privada para assinar."));
    }
    iniciarXmlsec();
    std::unique_ptr<xmlDoc, LiberarDoc> doc(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr,
                                                          "UTF-8", XML_PARSE_NONET));
    if (!doc) {
        throw EErro(QStringLiteral("XML inválido para assinatura."));
    }
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    xmlNodePtr noDocumento = procurarElemento(raiz, elementoDocumento.toUtf8());
    // The search starts at the children of the document element, so neither that element nor its
    // siblings can be taken for the information element.
    xmlNodePtr noInfo = noDocumento != nullptr ? procurarElemento(noDocumento->children, elementoInfo.toUtf8()) : nullptr;
    if (noDocumento == nullptr || noInfo == nullptr) {
        throw EErro(QStringLiteral("Elemento \"%1\" não encontrado no XML.").arg(noDocumento == nullptr ? elementoDocumento : elementoInfo));
    }
    xmlAttrPtr atributoId = xmlHasProp(noInfo, BAD_CAST "Id");
    if (atributoId == nullptr) {
        throw EErro(QStringLiteral("Elemento \"%1\" sem o atributo Id.").arg(elementoInfo));
    }
    xmlChar* id = xmlNodeListGetString(doc.get(), atributoId->children, 1);
    const QByteArray valorId = id != nullptr ? QByteArray(reinterpret_cast<const char*>(id)) : QByteArray();
    xmlFree(id);
    // Without a DTD libxml2 does not know that "Id" is an identifier. Registering it lets the
    // "#..." reference be resolved at signing; the lookup first avoids registering the same value
    // twice.
    if (xmlGetID(doc.get(), BAD_CAST valorId.constData()) == nullptr) {
        xmlAddID(nullptr, doc.get(), BAD_CAST valorId.constData(), atributoId);
    }

    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (assinatura == nullptr) {
        throw EErro(QStringLiteral("Falha ao montar a assinatura XML."));
    }
    // The template is attached before signing because inclusive C14N of SignedInfo takes in the
    // namespaces inherited from its ancestors; moving it afterwards could change the signed bytes.
    // From here the tree owns it.
    xmlAddChild(noDocumento, assinatura);
    const QByteArray uri = "#" + valorId;
    xmlNodePtr referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                            BAD_CAST uri.constData(), nullptr);
    // Transforms run in the order they are added: the enveloped one works on the node set, then
    // C14N turns that set into the bytes SHA-1 digests.
    if (referencia == nullptr || xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) == nullptr ||
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId) == nullptr) {
        throw EErro(QStringLiteral("Falha ao montar a assinatura XML."));
    }
    xmlNodePtr infoChave = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNodePtr dadosX509 = infoChave != nullptr ? xmlSecTmplKeyInfoAddX509Data(infoChave) : nullptr;
    if (dadosX509 == nullptr || xmlSecTmplX509DataAddCertificate(dadosX509) == nullptr) {
        throw EErro(QStringLiteral("Falha ao montar a assinatura XML."));
    }

    // the key goes into a keys manager of its own, as xmlsec's tools do
    std::unique_ptr<xmlSecKeysMngr, LiberarMngr> gerenciador(xmlSecKeysMngrCreate());
    if (!gerenciador || xmlSecCryptoAppDefaultKeysMngrInit(gerenciador.get()) < 0) {
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    // Until the manager adopts it, this key has no automatic owner, which is why each failure
    // branch below destroys it.
    xmlSecKeyPtr chaveXmlsec = xmlSecKeyCreate();
    if (chaveXmlsec == nullptr) {
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    // xmlsec takes a key whose private part it cannot read (a token's) for a public
    // one: the document is then signed with a key of the moment and its SignatureValue
    // made again with the token's key over the same canonical SignedInfo.
    EVP_PKEY* chaveXmlsecEvp = chave;
    // Non-null means the signature has to be made again with this key after xmlsec has signed.
    EVP_PKEY* chaveExterna = nullptr;
    if (!chaveAcessivel(chave)) {
        chaveExterna = chave;
        // Its length need not match the token's key, since the whole SignatureValue is replaced
        // later.
        chaveXmlsecEvp = EVP_RSA_gen(2048);
        if (chaveXmlsecEvp == nullptr) {
            xmlSecKeyDestroy(chaveXmlsec);
            throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
        }
    } else {
        // The adoption below takes over one reference; this extra one keeps the caller's key alive
        // when the manager is destroyed.
        EVP_PKEY_up_ref(chave);
    }
    xmlSecKeyDataPtr dadosChave = xmlSecOpenSSLEvpKeyAdopt(chaveXmlsecEvp);
    if (dadosChave == nullptr) {
        EVP_PKEY_free(chaveXmlsecEvp);
        xmlSecKeyDestroy(chaveXmlsec);
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    // Once set, the key data belongs to chaveXmlsec, so the later branches destroy only the key.
    if (xmlSecKeySetValue(chaveXmlsec, dadosChave) < 0) {
        xmlSecKeyDataDestroy(dadosChave);
        xmlSecKeyDestroy(chaveXmlsec);
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    // The certificate travels with the key as X509 data, from which xmlsec fills the empty
    // X509Certificate of the template.
    xmlSecKeyDataPtr certificados = xmlSecKeyEnsureData(chaveXmlsec, xmlSecOpenSSLKeyDataX509Id);
    X509* copia = X509_dup(certificado);
    if (certificados == nullptr || copia == nullptr || xmlSecOpenSSLKeyDataX509AdoptCert(certificados, copia) < 0) {
        X509_free(copia);
        xmlSecKeyDestroy(chaveXmlsec);
        throw EErro(QStringLiteral("Falha ao preparar o certificado da assinatura."));
    }
    if (xmlSecCryptoAppDefaultKeysMngrAdoptKey(gerenciador.get(), chaveXmlsec) < 0) {
        xmlSecKeyDestroy(chaveXmlsec);
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    std::unique_ptr<xmlSecDSigCtx, LiberarCtx> ctx(xmlSecDSigCtxCreate(gerenciador.get()));
    if (!ctx) {
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    ctx->keyInfoWriteCtx.base64LineSize = LINHA_BASE64;
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0) {
        throw EErro(QStringLiteral("Falha ao assinar o XML."));
    }
    // Has to follow xmlSecDSigCtxSign, which puts the DigestValue into SignedInfo; before that
    // there would be no final content to sign.
    if (chaveExterna != nullptr) {
        assinarNovamente(doc.get(), assinatura, chaveExterna);
    }

    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr salvar = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveTree(salvar, raiz);
    // Closing flushes the pending output into the buffer, so it comes before the content is read;
    // the QByteArray copies the bytes before the buffer is freed.
    xmlSaveClose(salvar);
    QByteArray resultado(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return resultado;
}

}  // namespace AssinaturaXml
