#pragma once

#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "UExcecoes.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// The company's digital certificate as the fiscal services use it: a PKCS#12 (PFX)
// file in memory or a certificate of the store (a token) chosen by serial. It
// loads the certificate, reads its ICP-Brasil data, signs digests and XML, and
// hands the certificate and key to a TLS context for the web services.

// Failures of the certificate component itself (load, wrong password, missing
// key, signing). They reach the caller of a load unchanged.
class EDFeSSL : public EErro {
public:
    using EErro::EErro;
};
// The token refused the PIN given (wrong or locked): every further try with the same
// PIN counts against the token's own limit, after which it locks the PIN.
class EDFePinRecusado : public EDFeSSL {
public:
    using EDFeSSL::EDFeSSL;
};

// The data read from a loaded certificate.
struct TDadosCertificado {
    QString numeroSerie;     // upper-case hexadecimal
    QString razaoSocial;     // holder: CN before ":" (the whole CN when there is no ":")
    QString CNPJ;            // CNPJ (SAN 2.16.76.1.3.3) or CPF (SAN 2.16.76.1.3.1); CN digits as fallback
    QDateTime dataInicio;
    QDateTime dataVenc;      // end of validity (local time); invalid when unknown
    QString emissor;         // CN of the issuer
    bool isVazio() const { return numeroSerie.isEmpty(); }
};

namespace CertificadoX509 {
// Reads holder, inscription, serial and validity of a certificate.
TDadosCertificado lerDados(X509* certificado);
// The ICP-Brasil inscription in the subject alternative name: the CNPJ (OID
// 2.16.76.1.3.3) or the CPF (OID 2.16.76.1.3.1, positions 9 to 19); empty when none.
QString inscricaoIcpBrasil(X509* certificado);
}  // namespace CertificadoX509

class TCertificadoDigital {
public:
    TCertificadoDigital();
    ~TCertificadoDigital();
    TCertificadoDigital(const TCertificadoDigital&) = delete;
    TCertificadoDigital& operator=(const TCertificadoDigital&) = delete;

    // Settings: a store certificate by serial, or the PFX bytes; the password
    // (PFX password or token PIN).
    QString getNumeroSerie() const { return fNumeroSerie; }
    void setNumeroSerie(const QString& numeroSerie);
    QByteArray getSenha() const { return fSenha; }
    void setSenha(const QByteArray& senha);
    QByteArray getDadosPFX() const { return fDadosPFX; }
    void setDadosPFX(const QByteArray& dadosPFX);

    // A cloud certificate: the presence test does not sign.
    bool isCertificadoNuvem() const { return fCertificadoNuvem; }
    void setCertificadoNuvem(bool valor) { fCertificadoNuvem = valor; }

    // Loads (again). Raises EDFeSSL on failure.
    void carregarCertificado();
    // Loads when not loaded yet.
    void carregarCertificadoSeNecessario();
    void descarregarCertificado();
    bool isCarregado() const;

    // Data of the loaded certificate (empty when not loaded).
    TDadosCertificado getDadosCertificado() const;
    // Direct readings: load when needed (raise EDFeSSL when that fails).
    QDateTime getCertDataVenc();
    QString getCertCNPJ();
    QString getCertRazaoSocial();

    // SHA-256 of `dados`; `assinado`: the RSA (PKCS#1 v1.5) signature of that digest
    // with the private key (a token asks for its PIN here). Raises EDFeSSL.
    QByteArray calcHash(const QByteArray& dados, bool assinado);

    // Enveloped signature of `elementoInfo` inside `elementoDocumento` (see
    // AssinaturaXml). Raises EDFeSSL.
    QByteArray assinar(const QByteArray& xml, const QString& elementoDocumento, const QString& elementoInfo);

    // Puts the certificate, its chain and the private key on an OpenSSL SSL_CTX
    // (THttpRequisicao::configurarContextoSsl). Loads when needed; raises EDFeSSL.
    void configurarContextoSsl(void* sslCtx);

    // The loaded certificate (nullptr when not loaded) and the private key (loads and
    // reaches the key; raises EDFeSSL).
    X509* getCertificadoX509() const;
    EVP_PKEY* getChavePrivada();

private:
    struct TEstado;
    void exigirCarregado();

    QString fNumeroSerie;
    QByteArray fSenha;
    QByteArray fDadosPFX;
    bool fCertificadoNuvem = false;
    std::unique_ptr<TEstado> fEstado;
};
