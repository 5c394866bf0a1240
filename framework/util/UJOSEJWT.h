#pragma once

#include <memory>

#include <QString>

#include "UExcecoes.h"

// JSON Web Keys and JSON Web Tokens (JWS, compact form) on libjwt, linked into
// the program: no library file is looked for, copied from a share or loaded.
//
//   auto chave = JOSEJWT::newKey(QStringLiteral("segredo"));
//   auto token = JOSEJWT::newToken();
//   token->claims().set(QStringLiteral("sub"), QStringLiteral("12345678000195"));
//   const QString compacto = JOSEJWT::Sign(chave, QStringLiteral("HS256"), token);
//   auto lido = JOSEJWT::Verify(chave, QStringLiteral("HS256"), compacto);
//
// Verify takes the algorithm the caller expects: a token that names another one
// ("none" among them) is refused, so a key is never used with an algorithm the
// caller did not choose.

// Raised when the JOSE library cannot be opened or lacks an operation. With the
// library linked at build time neither happens; callers that catch them keep working.
class EDLLNotFound : public EExcecao {
public:
    explicit EDLLNotFound(const QString& biblioteca);
};
class EMethodNotFound : public EExcecao {
public:
    EMethodNotFound(const QString& metodo, const QString& biblioteca);
};

// A key: the shared secret of the HMAC algorithms, or the PEM text of a key
// for the RSA and EC ones.
class IJWK {
public:
    explicit IJWK(QByteArray chave) : fChave(std::move(chave)) {}
    const QByteArray& chave() const { return fChave; }

private:
    QByteArray fChave;
};

// A JSON object of header parameters or claims, kept as JSON text.
class IJWTObjeto {
public:
    QString json() const { return fJson; }
    void setJson(const QString& json);            // an object; anything else raises
    QString get(const QString& nome) const;       // a text member; empty when absent
    qint64 getInt(const QString& nome) const;     // a number member; 0 when absent
    bool tem(const QString& nome) const;
    void set(const QString& nome, const QString& valor);
    void set(const QString& nome, qint64 valor);
    void remover(const QString& nome);

private:
    QString fJson = QStringLiteral("{}");
};

class IJWTHeader : public IJWTObjeto {};
class IJWTClaims : public IJWTObjeto {};

// A token: its header and its claims. "alg" and "typ" of the header are set by
// the serialisation.
class IJWT {
public:
    IJWTHeader& header() { return fHeader; }
    const IJWTHeader& header() const { return fHeader; }
    IJWTClaims& claims() { return fClaims; }
    const IJWTClaims& claims() const { return fClaims; }

private:
    IJWTHeader fHeader;
    IJWTClaims fClaims;
};

using TJWK = std::shared_ptr<IJWK>;
using TJWT = std::shared_ptr<IJWT>;

namespace JOSEJWT {

TJWK newKey(const QString& segredo);
TJWT newToken();

// The signed compact token; "none" is not a signature and is refused.
QString Sign(const TJWK& chave, const QString& algoritmo, const TJWT& token);
// The token of a compact text whose signature holds for the key under the
// given algorithm; anything else raises.
TJWT Verify(const TJWK& chave, const QString& algoritmo, const QString& compacto);
// The compact serialisation under the algorithm ("none" gives an unsigned token).
QString SerializeCompact(const TJWK& chave, const QString& algoritmo, const TJWT& token);
// Reads a compact token without checking its signature: only for showing what
// a token says, never for trusting it.
TJWT DeserializeCompact(const QString& compacto);
// The compact token signed with HMAC SHA-256 under the key text.
QString SHA256CompactToken(const QString& chave, const TJWT& token);

}  // namespace JOSEJWT
