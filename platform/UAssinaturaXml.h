#pragma once

#include <QByteArray>
#include <QString>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// Enveloped XML signatures of the fiscal documents and events (xmlsec on OpenSSL):
// inclusive C14N, RSA-SHA1, SHA-1 digest, the signer's certificate in
// KeyInfo/X509Data/X509Certificate, the Signature as the last child of the
// document element. The reference points at the information element by its "Id".
namespace AssinaturaXml {

// Signs the first `elementoInfo` inside the first `elementoDocumento` of `xml`
// (UTF-8) and answers the signed document without XML declaration. Raises EErro
// when the text is not XML, an element or its "Id" is missing, or signing fails.
QByteArray assinar(const QByteArray& xml, const QString& elementoDocumento, const QString& elementoInfo,
                   EVP_PKEY* chave, X509* certificado);

}  // namespace AssinaturaXml
