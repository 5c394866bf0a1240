/*
 * Holds one digital certificate and puts it to work: reading its data, signing XML or raw bytes,
 * and identifying the client in a TLS context. It comes from PFX bytes when there are any,
 * otherwise from the token store by serial number. Operations that need it load it on first use
 * into fEstado, where it stays until it is unloaded or the serial number or PFX bytes change. The
 * key and certificate pointers handed out belong to that state, so they must not be used after it
 * is dropped. Store refusals leave here as EDFeSSL or, for a refused PIN, EDFePinRecusado.
 */
#include "UCertificadoDigital.h"

#include <mutex>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QRegularExpression>
#include <QTimeZone>

#include "UArmazemCertificados.h"
#include "UAssinaturaXml.h"

namespace {

// Most A1 files still come with the legacy PKCS#12 encryption (RC2, 3DES):
// the legacy provider is loaded beside the default one, once per process.
void carregarProvedores()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        // Loading any provider explicitly stops OpenSSL from bringing in the default one by
        // itself, so it has to be named here beside the legacy one.
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

// Gives the newest entry of the error queue as text and empties the queue; an empty queue gives an
// empty text. Callers clear the queue before their operation, so that an older error is not blamed
// on it.
QString erroOpenSsl()
{
    const unsigned long codigo = ERR_peek_last_error();
    ERR_clear_error();
    if (codigo == 0) {
        return {};
    }
    char texto[256] = {0};
    ERR_error_string_n(codigo, texto, sizeof texto);
    return QString::fromUtf8(texto);
}

// A missing or unreadable time gives an invalid QDateTime. tm counts years from 1900 and months
// from 0, so tm_year 125 with tm_mon 0 is January 2025; the UTC moment is then expressed in local
// time.
QDateTime paraDataHora(const ASN1_TIME* tempo)
{
    struct tm t = {};
    if (tempo == nullptr || ASN1_TIME_to_tm(tempo, &t) != 1) {
        return {};
    }
    const QDateTime utc(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                        QTimeZone::utc());
    return utc.toLocalTime();
}

QString nomeComum(const X509_NAME* nome)
{
    const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i < 0) {
        return {};
    }
    const ASN1_STRING* dados = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i));
    unsigned char* utf8 = nullptr;
    // Converts whichever ASN.1 string type the name uses and allocates the result, which is freed
    // after the copy. -1 in the search above starts it before the first entry, so the first CN is
    // taken.
    const int tamanho = ASN1_STRING_to_UTF8(&utf8, dados);
    if (tamanho < 0) {
        return {};
    }
    QString resultado = QString::fromUtf8(reinterpret_cast<const char*>(utf8), tamanho);
    OPENSSL_free(utf8);
    return resultado;
}

QString somenteDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto) {
        // Compares with ASCII digits only; digits of other scripts are dropped.
        if (c >= u'0' && c <= u'9') {
            r.append(c);
        }
    }
    return r;
}

// A refusal of the store as this component's failure, the refused PIN kept apart.
[[noreturn]] void lancarErroArmazem(const EArmazemCertificados& e)
{
    if (e.tipo() == EArmazemCertificados::TTipo::PinRecusado) {
        throw EDFePinRecusado(e.mensagem());
    }
    throw EDFeSSL(e.mensagem());
}

}  // namespace

namespace CertificadoX509 {

// Reads the otherName entries of the subject alternative name. A valid CNPJ wins over a CPF
// whatever their order, which is why both are collected before the choice; with neither, the text
// is empty.
QString inscricaoIcpBrasil(X509* certificado)
{
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr));
    if (nomes == nullptr) {
        return {};
    }
    QString cnpj;
    QString cpf;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes, i);
        if (nome->type != GEN_OTHERNAME || nome->d.otherName->value == nullptr) {
            continue;
        }
        char oid[64] = {0};
        // The last argument asks for the dotted number, so the comparisons below do not depend on
        // the names OpenSSL knows.
        OBJ_obj2txt(oid, sizeof oid, nome->d.otherName->type_id, 1);
        const ASN1_TYPE* valor = nome->d.otherName->value;
        // These types do not keep a string in the value union, so reading asn1_string from them
        // would misread memory.
        if (valor->type == V_ASN1_BOOLEAN || valor->type == V_ASN1_NULL || valor->type == V_ASN1_OBJECT) {
            continue;
        }
        const ASN1_STRING* texto = valor->value.asn1_string;
        const QString conteudo = QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(texto)),
                                                     ASN1_STRING_length(texto));
        if (qstrcmp(oid, "2.16.76.1.3.3") == 0) {
            cnpj = somenteDigitos(conteudo.left(14));
        } else if (qstrcmp(oid, "2.16.76.1.3.1") == 0 && conteudo.size() >= 19) {
            // birth date (8 positions), then the CPF (11)
            cpf = somenteDigitos(conteudo.mid(8, 11));
        }
    }
    GENERAL_NAMES_free(nomes);
    // A CNPJ of fourteen zeros counts as not filled in, and the CPF gets its turn.
    if (cnpj.size() == 14 && cnpj != QString(14, u'0')) {
        return cnpj;
    }
    return cpf.size() == 11 ? cpf : QString();
}

TDadosCertificado lerDados(X509* certificado)
{
    TDadosCertificado dados;
    if (certificado == nullptr) {
        return dados;
    }
    if (BIGNUM* serie = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificado), nullptr)) {
        // BN_bn2hex writes whole bytes, so the number 1AB comes out as "01AB"; the leading zero is
        // part of the text.
        char* hex = BN_bn2hex(serie);
        dados.numeroSerie = QString::fromLatin1(hex).toUpper();
        OPENSSL_free(hex);
        BN_free(serie);
    }
    const QString cn = nomeComum(X509_get_subject_name(certificado));
    // "EMPRESA LTDA:12345678000199" gives the name before the first colon; the digits after it
    // serve only when the alternative name held no registration.
    const qsizetype doisPontos = cn.indexOf(u':');
    dados.razaoSocial = (doisPontos >= 0 ? cn.left(doisPontos) : cn).trimmed();
    dados.CNPJ = inscricaoIcpBrasil(certificado);
    if (dados.CNPJ.isEmpty() && doisPontos >= 0) {
        // certificates outside ICP-Brasil's SAN rules: "NAME:DIGITS" in the CN
        const QString digitos = somenteDigitos(cn.mid(doisPontos + 1));
        // Only the lengths of a CNPJ (14) or a CPF (11) are accepted; otherwise the field stays
        // empty.
        if (digitos.size() == 14 || digitos.size() == 11) {
            dados.CNPJ = digitos;
        }
    }
    dados.dataInicio = paraDataHora(X509_get0_notBefore(certificado));
    dados.dataVenc = paraDataHora(X509_get0_notAfter(certificado));
    dados.emissor = nomeComum(X509_get_issuer_name(certificado));
    return dados;
}

}  // namespace CertificadoX509

// What a load produced: either the three PFX fields or the token, never both. cert() hides the
// difference from the other methods.
struct TCertificadoDigital::TEstado {
    // PFX
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    // store
    std::unique_ptr<ArmazemCertificados::TCertificadoToken> token;

    ~TEstado()
    {
        // The three release functions accept null, so a state filled only in part, or by the
        // token, is freed the same way.
        EVP_PKEY_free(chave);
        X509_free(certificado);
        sk_X509_pop_free(cadeia, X509_free);
    }
    X509* cert() const { return token ? token->certificado() : certificado; }
};

// Defined after TEstado, so that its destructor is known where fEstado is destroyed.
TCertificadoDigital::TCertificadoDigital() = default;
TCertificadoDigital::~TCertificadoDigital() = default;

// Setting the same text again keeps the loaded certificate; another one drops it, and the next use
// loads anew.
void TCertificadoDigital::setNumeroSerie(const QString& numeroSerie)
{
    if (numeroSerie != fNumeroSerie) {
        descarregarCertificado();
    }
    fNumeroSerie = numeroSerie;
}

// Does not unload. A PFX already open stays usable, and the new value counts at the next load or,
// with a token, at the next request for the key.
void TCertificadoDigital::setSenha(const QByteArray& senha)
{
    fSenha = senha;
}

void TCertificadoDigital::setDadosPFX(const QByteArray& dadosPFX)
{
    if (dadosPFX != fDadosPFX) {
        descarregarCertificado();
    }
    fDadosPFX = dadosPFX;
}

void TCertificadoDigital::carregarCertificado()
{
    // The old state goes first and the new one is stored only at the end, so a load that throws
    // leaves the object unloaded rather than half filled or on the previous certificate.
    descarregarCertificado();
    auto estado = std::make_unique<TEstado>();
    if (!fDadosPFX.isEmpty()) {
        carregarProvedores();
        ERR_clear_error();
        // The BIO reads fDadosPFX in place without copying it; the decoded PKCS12 no longer needs
        // it.
        BIO* bio = BIO_new_mem_buf(fDadosPFX.constData(), static_cast<int>(fDadosPFX.size()));
        PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
        BIO_free(bio);
        if (p12 == nullptr) {
            throw EDFeSSL(QStringLiteral("Erro ao carregar o certificado: arquivo PFX inválido."));
        }
        const char* senha = fSenha.constData();
        // Checking the MAC before parsing lets a wrong password have its own message.
        if (PKCS12_verify_mac(p12, senha, static_cast<int>(fSenha.size())) != 1) {
            // PKCS#12 derives different keys from an empty password and from no password at all,
            // and files of both kinds exist. With an empty fSenha both are tried, and the form
            // that passed goes on to PKCS12_parse.
            if (fSenha.isEmpty() && PKCS12_verify_mac(p12, nullptr, 0) == 1) {
                senha = nullptr;
            } else {
                PKCS12_free(p12);
                ERR_clear_error();
                throw EDFeSSL(QStringLiteral("Erro ao carregar o certificado: senha do certificado inválida."));
            }
        }
        // The results land directly in the state, whose destructor frees them if the check below
        // throws. The certificate is the one that matches the private key; the others go to
        // cadeia.
        const int ok = PKCS12_parse(p12, senha, &estado->chave, &estado->certificado, &estado->cadeia);
        PKCS12_free(p12);
        if (ok != 1 || estado->certificado == nullptr) {
            throw EDFeSSL(QStringLiteral("Erro ao carregar o certificado: %1").arg(erroOpenSsl()));
        }
    } else if (!fNumeroSerie.trimmed().isEmpty()) {
        try {
            // With an empty fSenha no login happens here, so a missing PIN is only noticed when
            // getChavePrivada asks for the key.
            estado->token = ArmazemCertificados::abrir(fNumeroSerie, fSenha);
        } catch (const EArmazemCertificados& e) {
            lancarErroArmazem(e);
        }
    } else {
        throw EDFeSSL(QStringLiteral("Número de Série do Certificado Digital não especificado."));
    }
    fEstado = std::move(estado);
}

void TCertificadoDigital::carregarCertificadoSeNecessario()
{
    if (!isCarregado()) {
        carregarCertificado();
    }
}

void TCertificadoDigital::descarregarCertificado()
{
    fEstado.reset();
}

bool TCertificadoDigital::isCarregado() const
{
    return fEstado != nullptr;
}

// Does not load: without a certificate the fields come back empty. The getters below load first
// and therefore can throw.
TDadosCertificado TCertificadoDigital::getDadosCertificado() const
{
    return fEstado ? CertificadoX509::lerDados(fEstado->cert()) : TDadosCertificado{};
}

void TCertificadoDigital::exigirCarregado()
{
    carregarCertificadoSeNecessario();
}

QDateTime TCertificadoDigital::getCertDataVenc()
{
    exigirCarregado();
    return getDadosCertificado().dataVenc;
}

QString TCertificadoDigital::getCertCNPJ()
{
    exigirCarregado();
    return getDadosCertificado().CNPJ;
}

QString TCertificadoDigital::getCertRazaoSocial()
{
    exigirCarregado();
    return getDadosCertificado().razaoSocial;
}

// A borrowed pointer, null while nothing is loaded; the caller must not free it.
X509* TCertificadoDigital::getCertificadoX509() const
{
    return fEstado ? fEstado->cert() : nullptr;
}

EVP_PKEY* TCertificadoDigital::getChavePrivada()
{
    exigirCarregado();
    if (fEstado->token) {
        try {
            return fEstado->token->chavePrivada(fSenha);
        } catch (const EArmazemCertificados& e) {
            // Never returns, so a token failure cannot fall through to the PFX key below.
            lancarErroArmazem(e);
        }
    }
    if (fEstado->chave == nullptr) {
        throw EDFeSSL(QStringLiteral("Certificado sem chave privada."));
    }
    return fEstado->chave;
}

// Without `assinado` the result is the raw 32-byte SHA-256 digest and no certificate is needed.
// With it, the result is the raw signature over that digest, made with the loaded key.
QByteArray TCertificadoDigital::calcHash(const QByteArray& dados, bool assinado)
{
    if (!assinado) {
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        EVP_Digest(dados.constData(), static_cast<size_t>(dados.size()), resumo, &tamanho, EVP_sha256(), nullptr);
        return QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tamanho));
    }
    EVP_PKEY* chave = getChavePrivada();
    ERR_clear_error();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t tamanho = 0;
    QByteArray assinatura;
    bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chave) == 1 &&
              EVP_DigestSignUpdate(ctx, dados.constData(), static_cast<size_t>(dados.size())) == 1 &&
              EVP_DigestSignFinal(ctx, nullptr, &tamanho) == 1;
    if (ok) {
        assinatura.resize(static_cast<qsizetype>(tamanho));
        ok = EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho) == 1;
        // The size first asked for is an upper bound; the second Final sets the real one, and the
        // array is cut to it.
        assinatura.resize(static_cast<qsizetype>(tamanho));
    }
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        throw EDFeSSL(QStringLiteral("Erro ao assinar com o certificado: %1").arg(erroOpenSsl()));
    }
    return assinatura;
}

QByteArray TCertificadoDigital::assinar(const QByteArray& xml, const QString& elementoDocumento,
                                         const QString& elementoInfo)
{
    // Comes first because it loads the certificate when needed; getCertificadoX509 alone would
    // give null.
    EVP_PKEY* chave = getChavePrivada();
    try {
        // The signing code throws EErro; the handlers let an EDFeSSL pass unchanged and turn other
        // messages into one, so callers deal with this component's own type.
        return AssinaturaXml::assinar(xml, elementoDocumento, elementoInfo, chave, getCertificadoX509());
    } catch (const EDFeSSL&) {
        throw;
    } catch (const EMensagem& e) {
        throw EDFeSSL(e.mensagem());
    }
}

// `sslCtx` has to point to an SSL_CTX. The context takes its own references to the certificate and
// key, so both outlive an unload here.
void TCertificadoDigital::configurarContextoSsl(void* sslCtx)
{
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    EVP_PKEY* chave = getChavePrivada();
    ERR_clear_error();
    // The certificate goes in before the key because OpenSSL checks a new key against the
    // certificate already set.
    if (SSL_CTX_use_certificate(ctx, getCertificadoX509()) != 1 || SSL_CTX_use_PrivateKey(ctx, chave) != 1) {
        throw EDFeSSL(QStringLiteral("Erro ao usar o certificado na conexão: %1").arg(erroOpenSsl()));
    }
    // Only a PFX fills the chain; with a token it stays null and just the certificate itself is
    // presented from here. add1 takes a reference of its own, so the state still frees its stack.
    if (fEstado->cadeia != nullptr) {
        for (int i = 0; i < sk_X509_num(fEstado->cadeia); ++i) {
            SSL_CTX_add1_chain_cert(ctx, sk_X509_value(fEstado->cadeia, i));
        }
    }
}
