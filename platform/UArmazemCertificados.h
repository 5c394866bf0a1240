#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "UExcecoes.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// The certificate store of the computer: the certificates of the PKCS#11 tokens
// (smart cards, USB tokens, software tokens) reachable through the module of the
// installation setting "Pkcs11Modulo". It stands in for the user's "MY" store:
// certificates are listed, and chosen by their serial number.

// What the store knows of one certificate.
struct TCertificadoArmazem {
    QString numeroSerie;   // upper-case hexadecimal, no separators
    QString titular;       // holder (ICP-Brasil CN before ":")
    QString inscricao;     // CNPJ or CPF digits
    QDateTime validadeInicio;
    QDateTime validadeFim;
    QString emissor;       // CN of the issuer
    QString token;         // label of the token that holds it
};

// A failure of the store; `tipo` tells the presence test what happened.
class EArmazemCertificados : public EErro {
public:
    enum class TTipo {
        Falha,           // module missing, token error
        NaoEncontrado,   // no present token holds that serial
        PinNecessario,   // the token asks for its PIN and none was given
        PinRecusado,     // the token refused the PIN given (wrong, or already locked)
        Recusado         // the token refused the key (no key, another refusal)
    };
    EArmazemCertificados(TTipo tipo, const QString& mensagem) : EErro(mensagem), fTipo(tipo) {}
    TTipo tipo() const { return fTipo; }

private:
    TTipo fTipo;
};

namespace ArmazemCertificados {

// The module of the installation (empty: no store configured).
QString modulo();

// Every certificate on the present tokens, in slot order. No store configured or a
// module that does not load: an empty list.
QList<TCertificadoArmazem> listar();

// Serial as the store writes it: blanks, ":" and "-" removed, upper case.
QString normalizarSerie(const QString& serie);

// One certificate opened on its token. The key, once reached, stays usable while
// the object lives (the token session is kept open).
class TCertificadoToken {
public:
    virtual ~TCertificadoToken() = default;
    virtual X509* certificado() const = 0;
    // The private key; logs in with `pin` when the token asks for it. Raises
    // EArmazemCertificados (PinNecessario with an empty PIN, PinRecusado for a wrong
    // or locked PIN, Recusado for a missing key).
    virtual EVP_PKEY* chavePrivada(const QByteArray& pin) = 0;
    virtual QString token() const = 0;
};

// Opens the certificate of that serial on the present tokens; with a PIN, logs in
// at once so that a wrong PIN is told here. Raises EArmazemCertificados.
std::unique_ptr<TCertificadoToken> abrir(const QString& numeroSerie, const QByteArray& pin);

// Told each time a token asks for its PIN and none was given (the token's logon
// prompt). One process-wide observer; nullptr removes it.
void setObservadorPedidoPin(std::function<void(const QString& token)> observador);

}  // namespace ArmazemCertificados
