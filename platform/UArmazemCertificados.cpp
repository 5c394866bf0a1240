/*
 * Finds certificates on PKCS#11 tokens through libp11 and hands out their private keys as OpenSSL
 * objects. The module path comes from the installation settings; abrirModulo loads it or joins the
 * copy still in use, and paraCadaCertificado walks its slots for both listar and abrir. An opened
 * certificate keeps the module loaded by shared ownership, and its key is fetched only on the
 * first chavePrivada call, after any login the token needs. Token work is serialised by the
 * module's own mutex, while separate mutexes guard the active module and the PIN observer.
 */
#include "UArmazemCertificados.h"

#include <mutex>

#include <libp11.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QFile>

#include "UCertificadoDigital.h"
#include "UInstalacao.h"

namespace {

// PKCS#11 return values that mean the token refused the PIN.
constexpr unsigned long CKR_PIN_INCORRETO = 0xA0;
constexpr unsigned long CKR_PIN_BLOQUEADO = 0xA4;

std::mutex travaObservador;
std::function<void(const QString&)> observadorPedidoPin;

void avisarPedidoPin(const QString& token)
{
    // Copied under the lock and called after it is released, so the observer may itself call
    // setObservadorPedidoPin without deadlocking on this non-recursive mutex.
    std::function<void(const QString&)> observador;
    {
        std::lock_guard trava(travaObservador);
        observador = observadorPedidoPin;
    }
    if (observador) {
        observador(token);
    }
}

// One loaded module and its slots. A module is initialised once at a time for the
// whole process (finalising it would close every session on it), shared by every
// opened certificate, and finalised when the last one goes, so that a later
// opening sees the tokens as they are then.
class TModulo {
public:
    explicit TModulo(const QString& caminho)
    {
        fCtx = PKCS11_CTX_new();
        if (fCtx == nullptr || PKCS11_CTX_load(fCtx, QFile::encodeName(caminho).constData()) != 0) {
            ERR_clear_error();
            if (fCtx != nullptr) {
                // A constructor that throws never reaches the destructor, so the context has to be
                // freed here.
                PKCS11_CTX_free(fCtx);
                fCtx = nullptr;
            }
            throw EArmazemCertificados(EArmazemCertificados::TTipo::Falha,
                                       QStringLiteral("Falha ao carregar o módulo do token \"%1\".").arg(caminho));
        }
        // A failed enumeration is not an error: the module stays usable with zero slots, so listar
        // returns nothing and abrir reports NaoEncontrado.
        if (PKCS11_enumerate_slots(fCtx, &fSlots, &fQuantidade) != 0) {
            ERR_clear_error();
            fSlots = nullptr;
            fQuantidade = 0;
        }
    }
    ~TModulo()
    {
        // Slots go first, while the module is still loaded, then the module, then the context that
        // holds it.
        if (fSlots != nullptr) {
            PKCS11_release_all_slots(fCtx, fSlots, fQuantidade);
        }
        PKCS11_CTX_unload(fCtx);
        PKCS11_CTX_free(fCtx);
    }
    TModulo(const TModulo&) = delete;
    TModulo& operator=(const TModulo&) = delete;

    unsigned int quantidade() const { return fQuantidade; }
    PKCS11_SLOT* slot(unsigned int i) const { return fSlots + i; }
    // Held by listar, abrir and chavePrivada around their token calls. It is not recursive, so
    // code running under it must not take it again.
    std::mutex trava;

private:
    PKCS11_CTX* fCtx = nullptr;
    PKCS11_SLOT* fSlots = nullptr;
    unsigned int fQuantidade = 0;
};

std::mutex travaModulos;
// Weak, so this global does not keep the module loaded: it expires with the last certificate or
// call using it. Guarded, like the path below, by travaModulos.
std::weak_ptr<TModulo> moduloAtivo;
QString caminhoModuloAtivo;

std::shared_ptr<TModulo> abrirModulo()
{
    const QString caminho = ArmazemCertificados::modulo();
    if (caminho.isEmpty()) {
        throw EArmazemCertificados(EArmazemCertificados::TTipo::Falha,
                                   QStringLiteral("Nenhum módulo de token configurado na instalação."));
    }
    std::lock_guard trava(travaModulos);
    // Reuse needs both a live module and the same path. After the setting changes, the new module
    // becomes the active one and certificates opened earlier keep the old one.
    if (auto ativo = moduloAtivo.lock(); ativo && caminhoModuloAtivo == caminho) {
        return ativo;
    }
    auto modulo = std::make_shared<TModulo>(caminho);
    moduloAtivo = modulo;
    caminhoModuloAtivo = caminho;
    return modulo;
}

// Calls f for each readable certificate until it returns true, which ends the whole walk,
// remaining slots included. The caller must hold the module's lock. Empty slots, uninitialised
// tokens and tokens whose certificates cannot be read are skipped, so one bad token does not hide
// the others.
template <typename F>
void paraCadaCertificado(TModulo& modulo, F&& f)
{
    for (unsigned int i = 0; i < modulo.quantidade(); ++i) {
        PKCS11_SLOT* slot = modulo.slot(i);
        if (slot->token == nullptr || !slot->token->initialized) {
            continue;
        }
        PKCS11_CERT* certificados = nullptr;
        unsigned int n = 0;
        if (PKCS11_enumerate_certs(slot->token, &certificados, &n) != 0) {
            ERR_clear_error();
            continue;
        }
        for (unsigned int j = 0; j < n; ++j) {
            if (certificados[j].x509 != nullptr && f(slot, &certificados[j])) {
                return;
            }
        }
    }
}

QString rotulo(PKCS11_SLOT* slot)
{
    return QString::fromUtf8(slot->token->label).trimmed();
}

class TCertificadoTokenP11 : public ArmazemCertificados::TCertificadoToken {
public:
    TCertificadoTokenP11(std::shared_ptr<TModulo> modulo, PKCS11_SLOT* slot, PKCS11_CERT* cert)
        : fModulo(std::move(modulo)), fSlot(slot), fCert(cert)
    {
        // A copy of its own, released in the destructor; the slot and fCert still belong to the
        // module, which fModulo keeps alive.
        fX509 = X509_dup(cert->x509);
    }
    ~TCertificadoTokenP11() override
    {
        EVP_PKEY_free(fChave);
        X509_free(fX509);
    }

    X509* certificado() const override { return fX509; }
    QString token() const override { return rotulo(fSlot); }

    // Logs in only if the token demands it and no session is logged in yet, so the PIN may go
    // unused. The caller must already hold the module's lock, which also means the observer runs
    // under it and must not call listar or abrir on the same thread.
    void entrar(const QByteArray& pin)
    {
        if (!fSlot->token->loginRequired) {
            return;
        }
        int logado = 0;
        if (PKCS11_is_logged_in(fSlot, 0, &logado) == 0 && logado) {
            return;
        }
        if (pin.isEmpty()) {
            avisarPedidoPin(token());
            throw EArmazemCertificados(EArmazemCertificados::TTipo::PinNecessario,
                                       QStringLiteral("O token \"%1\" solicitou o PIN.").arg(token()));
        }
        // Emptying the queue first ensures that the error read after a failed login comes from
        // this login.
        ERR_clear_error();
        if (PKCS11_login(fSlot, 0, pin.constData()) != 0) {
            const unsigned long erro = ERR_peek_last_error();
            ERR_clear_error();
            // The reason part of the error carries the PKCS#11 return value: 0xA4 and 0xA0 both
            // give PinRecusado with different messages, and other values give Recusado.
            const unsigned long motivo = ERR_GET_REASON(erro);
            if (motivo == CKR_PIN_BLOQUEADO) {
                throw EArmazemCertificados(EArmazemCertificados::TTipo::PinRecusado,
                                           QStringLiteral("PIN do token \"%1\" bloqueado.").arg(token()));
            }
            throw EArmazemCertificados(motivo == CKR_PIN_INCORRETO ? EArmazemCertificados::TTipo::PinRecusado
                                                                   : EArmazemCertificados::TTipo::Recusado,
                                       motivo == CKR_PIN_INCORRETO
                                           ? QStringLiteral("PIN do token \"%1\" incorreto.").arg(token())
                                           : QStringLiteral("O token \"%1\" recusou o PIN.").arg(token()));
        }
    }

    EVP_PKEY* chavePrivada(const QByteArray& pin) override
    {
        std::lock_guard trava(fModulo->trava);
        // Once obtained, the key is returned without another login and the PIN is ignored. It
        // stays owned by this object, so callers must not free it.
        if (fChave != nullptr) {
            return fChave;
        }
        entrar(pin);
        PKCS11_KEY* chave = PKCS11_find_key(fCert);
        fChave = chave != nullptr ? PKCS11_get_private_key(chave) : nullptr;
        ERR_clear_error();
        if (fChave == nullptr) {
            throw EArmazemCertificados(EArmazemCertificados::TTipo::Recusado,
                                       QStringLiteral("Chave privada do certificado não encontrada no token \"%1\".")
                                           .arg(token()));
        }
        return fChave;
    }

private:
    std::shared_ptr<TModulo> fModulo;
    PKCS11_SLOT* fSlot;
    PKCS11_CERT* fCert;
    X509* fX509 = nullptr;
    EVP_PKEY* fChave = nullptr;
};

}  // namespace

namespace ArmazemCertificados {

QString modulo()
{
    return Instalacao::valor(Instalacao::PKCS11_MODULO).trimmed();
}

QString normalizarSerie(const QString& serie)
{
    // For example, "0a:1b-2c" becomes "0A1B2C"; leading zeros are kept.
    QString r = serie;
    r.remove(u' ').remove(u':').remove(u'-');
    return r.toUpper();
}

QList<TCertificadoArmazem> listar()
{
    QList<TCertificadoArmazem> lista;
    std::shared_ptr<TModulo> modulo;
    try {
        modulo = abrirModulo();
    } catch (const EArmazemCertificados&) {
        // A missing or unloadable module yields an empty list here, whereas abrir lets the same
        // exception through.
        return lista;
    }
    std::lock_guard trava(modulo->trava);
    paraCadaCertificado(*modulo, [&](PKCS11_SLOT* slot, PKCS11_CERT* cert) {
        const TDadosCertificado dados = CertificadoX509::lerDados(cert->x509);
        lista.append({dados.numeroSerie, dados.razaoSocial, dados.CNPJ, dados.dataInicio, dados.dataVenc,
                      dados.emissor, rotulo(slot)});
        return false;
    });
    return lista;
}

std::unique_ptr<TCertificadoToken> abrir(const QString& numeroSerie, const QByteArray& pin)
{
    const QString procurado = normalizarSerie(numeroSerie);
    auto modulo = abrirModulo();
    std::unique_ptr<TCertificadoTokenP11> encontrado;
    {
        std::lock_guard trava(modulo->trava);
        paraCadaCertificado(*modulo, [&](PKCS11_SLOT* slot, PKCS11_CERT* cert) {
            if (CertificadoX509::lerDados(cert->x509).numeroSerie.compare(procurado, Qt::CaseInsensitive) != 0) {
                return false;
            }
            encontrado = std::make_unique<TCertificadoTokenP11>(modulo, slot, cert);
            // Stops at the first match, so a serial number present on two tokens opens the one in
            // the earlier slot.
            return true;
        });
    }
    if (!encontrado) {
        throw EArmazemCertificados(EArmazemCertificados::TTipo::NaoEncontrado,
                                   QStringLiteral("Certificado de número de série \"%1\" não encontrado.").arg(numeroSerie));
    }
    // With an empty PIN the certificate opens without login, and a token that needs one raises
    // PinNecessario only at chavePrivada. A PIN given here is tried at once, so a refusal surfaces
    // now.
    if (!pin.isEmpty()) {
        std::lock_guard trava(modulo->trava);
        encontrado->entrar(pin);
    }
    return encontrado;
}

void setObservadorPedidoPin(std::function<void(const QString&)> observador)
{
    std::lock_guard trava(travaObservador);
    observadorPedidoPin = std::move(observador);
}

}  // namespace ArmazemCertificados
