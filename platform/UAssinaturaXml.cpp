#include "UAssinaturaXml.h"

#include <memory>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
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

std::once_flag inicioXmlsec;
bool xmlsecPronto = false;

void iniciarXmlsec()
{
    std::call_once(inicioXmlsec, [] {
        xmlInitParser();
        xmlsecPronto = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
    });
    if (!xmlsecPronto) {
        throw EErro(QStringLiteral("Falha ao iniciar a biblioteca de assinatura XML."));
    }
}

xmlNodePtr procurarElemento(xmlNodePtr no, const QByteArray& nome)
{
    for (xmlNodePtr atual = no; atual != nullptr; atual = atual->next) {
        if (atual->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (nome == reinterpret_cast<const char*>(atual->name)) {
            return atual;
        }
        if (xmlNodePtr filho = procurarElemento(atual->children, nome)) {
            return filho;
        }
    }
    return nullptr;
}

struct LiberarDoc { void operator()(xmlDocPtr d) const { xmlFreeDoc(d); } };
struct LiberarCtx { void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); } };
struct LiberarMngr { void operator()(xmlSecKeysMngrPtr m) const { xmlSecKeysMngrDestroy(m); } };

}  // namespace

namespace AssinaturaXml {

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
    if (xmlGetID(doc.get(), BAD_CAST valorId.constData()) == nullptr) {
        xmlAddID(nullptr, doc.get(), BAD_CAST valorId.constData(), atributoId);
    }

    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (assinatura == nullptr) {
        throw EErro(QStringLiteral("Falha ao montar a assinatura XML."));
    }
    xmlAddChild(noDocumento, assinatura);
    const QByteArray uri = "#" + valorId;
    xmlNodePtr referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                            BAD_CAST uri.constData(), nullptr);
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
    xmlSecKeyPtr chaveXmlsec = xmlSecKeyCreate();
    if (chaveXmlsec == nullptr) {
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    EVP_PKEY_up_ref(chave);
    xmlSecKeyDataPtr dadosChave = xmlSecOpenSSLEvpKeyAdopt(chave);
    if (dadosChave == nullptr) {
        EVP_PKEY_free(chave);
        xmlSecKeyDestroy(chaveXmlsec);
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
    if (xmlSecKeySetValue(chaveXmlsec, dadosChave) < 0) {
        xmlSecKeyDataDestroy(dadosChave);
        xmlSecKeyDestroy(chaveXmlsec);
        throw EErro(QStringLiteral("Falha ao preparar a chave de assinatura."));
    }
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
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0) {
        throw EErro(QStringLiteral("Falha ao assinar o XML."));
    }

    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr salvar = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveTree(salvar, raiz);
    xmlSaveClose(salvar);
    QByteArray resultado(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return resultado;
}

}  // namespace AssinaturaXml
