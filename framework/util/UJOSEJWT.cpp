/*
 * Builds, signs and checks compact JSON Web Tokens with libjwt, while the token objects keep
 * header and claims as JSON text. Each setter parses that text, changes the object and stores it
 * again. Signing copies both texts into a libjwt token, sets algorithm and key, then encodes it;
 * reading decodes the compact text and copies both parts back out. Verify checks signature and
 * expected algorithm, whereas DeserializeCompact takes no key and leaves the claims unproven.
 */
#include "UJOSEJWT.h"

#include <cerrno>

#include <jwt.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

struct TLiberaJwt {
    void operator()(jwt_t* jwt) const { jwt_free(jwt); }
};
using TJwtC = std::unique_ptr<jwt_t, TLiberaJwt>;

// libjwt answers texts it allocated; they are freed with the C library's free
QString tomarTexto(char* texto) {
    if (texto == nullptr) return {};
    const QString resultado = QString::fromUtf8(texto);
    free(texto);
    return resultado;
}

// With exceptions off, a parse error comes back as a discarded value; that and valid JSON of
// another kind, such as [1] or 5, are refused, so callers can use members without checking the
// type again.
Json lerObjeto(const QString& json) {
    Json objeto = Json::parse(json.toStdString(), nullptr, false);
    if (objeto.is_discarded() || !objeto.is_object())
        throw EExcecao(QStringLiteral("JSON inválido para o token: ") + json);
    return objeto;
}

jwt_alg_t algoritmoDe(const QString& nome) {
    const jwt_alg_t alg = jwt_str_alg(nome.toUtf8().constData());
    if (alg == JWT_ALG_INVAL)
        throw EExcecao(QStringLiteral("Algoritmo não suportado: \"") + nome + QStringLiteral("\""));
    return alg;
}

TJwtC novoJwt() {
    jwt_t* jwt = nullptr;
    if (jwt_new(&jwt) != 0) throw std::bad_alloc();
    return TJwtC(jwt);
}

// Copies both parts out as text, so the result does not depend on `jwt`, which the caller still
// owns. A null answer from libjwt becomes an empty text, which setJson turns into "{}".
TJWT tokenDe(jwt_t* jwt) {
    auto token = std::make_shared<IJWT>();
    token->header().setJson(tomarTexto(jwt_get_headers_json(jwt, nullptr)));
    token->claims().setJson(tomarTexto(jwt_get_grants_json(jwt, nullptr)));
    return token;
}

void exigir(bool condicao, const char* o) {
    if (!condicao) throw EObjetoNulo(QStringLiteral("Objeto não informado: ") + QLatin1String(o));
}

}  // namespace

EDLLNotFound::EDLLNotFound(const QString& biblioteca)
    : EExcecao(QStringLiteral("DLL não encontrada: \"") + biblioteca + QStringLiteral("\"")) {}

EMethodNotFound::EMethodNotFound(const QString& metodo, const QString& biblioteca)
    : EExcecao(QStringLiteral("Método não encontrado: \"") + metodo + QStringLiteral(" -> ") + biblioteca +
               QStringLiteral("\"")) {}

// The text is parsed before the assignment, so a refused one leaves the old value in place.
// Spacing goes but member order stays: { "b": 1, "a": 2 } is kept as {"b":1,"a":2}.
void IJWTObjeto::setJson(const QString& json) {
    fJson = QString::fromStdString(lerObjeto(json.isEmpty() ? QStringLiteral("{}") : json).dump());
}

QString IJWTObjeto::get(const QString& nome) const {
    const Json objeto = lerObjeto(fJson);
    const auto it = objeto.find(nome.toStdString());
    if (it == objeto.end()) return {};
    // Strings come without quotes, other kinds as JSON text: 15 gives "15" and null gives "null",
    // unlike a missing name, which gives a null QString.
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

qint64 IJWTObjeto::getInt(const QString& nome) const {
    const Json objeto = lerObjeto(fJson);
    const auto it = objeto.find(nome.toStdString());
    // No conversion is made: a member holding "15" or 1.5 gives 0, the same as a missing one.
    return it != objeto.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

bool IJWTObjeto::tem(const QString& nome) const { return lerObjeto(fJson).contains(nome.toStdString()); }

void IJWTObjeto::set(const QString& nome, const QString& valor) {
    Json objeto = lerObjeto(fJson);
    // An existing member keeps its place; a new one goes to the end.
    objeto[nome.toStdString()] = valor.toStdString();
    fJson = QString::fromStdString(objeto.dump());
}

void IJWTObjeto::set(const QString& nome, qint64 valor) {
    Json objeto = lerObjeto(fJson);
    objeto[nome.toStdString()] = valor;
    fJson = QString::fromStdString(objeto.dump());
}

void IJWTObjeto::remover(const QString& nome) {
    Json objeto = lerObjeto(fJson);
    objeto.erase(nome.toStdString());
    fJson = QString::fromStdString(objeto.dump());
}

namespace JOSEJWT {

// The key is the secret's UTF-8 bytes, so it can be longer than the text: "ção" gives 5 bytes.
TJWK newKey(const QString& segredo) { return std::make_shared<IJWK>(segredo.toUtf8()); }

TJWT newToken() { return std::make_shared<IJWT>(); }

QString SerializeCompact(const TJWK& chave, const QString& algoritmo, const TJWT& token) {
    exigir(token != nullptr, "token");
    const jwt_alg_t alg = algoritmoDe(algoritmo);
    TJwtC jwt = novoJwt();
    // "alg" and "typ" follow from the algorithm, never from what the header held
    Json cabecalho = lerObjeto(token->header().json());
    // Done on a parsed copy, so the caller's token keeps its own header.
    cabecalho.erase("alg");
    cabecalho.erase("typ");
    if (!cabecalho.empty() && jwt_add_headers_json(jwt.get(), cabecalho.dump().c_str()) != 0)
        throw EExcecao(QStringLiteral("Cabeçalho inválido para o token."));
    const Json claims = lerObjeto(token->claims().json());
    if (!claims.empty() && jwt_add_grants_json(jwt.get(), claims.dump().c_str()) != 0)
        throw EExcecao(QStringLiteral("Declarações inválidas para o token."));
    int erro = 0;
    if (alg == JWT_ALG_NONE) {
        erro = jwt_set_alg(jwt.get(), alg, nullptr, 0);
    } else {
        exigir(chave != nullptr && !chave->chave().isEmpty(), "chave");
        erro = jwt_set_alg(jwt.get(), alg, reinterpret_cast<const unsigned char*>(chave->chave().constData()),
                           int(chave->chave().size()));
    }
    if (erro != 0) throw EExcecao(QStringLiteral("Chave inválida para o algoritmo \"") + algoritmo + QStringLiteral("\""));
    // A null from libjwt, its sign of failure, reaches the test below as an empty text.
    const QString compacto = tomarTexto(jwt_encode_str(jwt.get()));
    if (compacto.isEmpty())
        throw EExcecao(QStringLiteral("Não foi possível assinar o token com o algoritmo \"") + algoritmo +
                       QStringLiteral("\""));
    return compacto;
}

QString Sign(const TJWK& chave, const QString& algoritmo, const TJWT& token) {
    // SerializeCompact accepts "none" and then needs no key, so the refusal has to come before it.
    if (algoritmoDe(algoritmo) == JWT_ALG_NONE)
        throw EExcecao(QStringLiteral("Um token sem assinatura não pode ser assinado com \"none\"."));
    return SerializeCompact(chave, algoritmo, token);
}

TJWT Verify(const TJWK& chave, const QString& algoritmo, const QString& compacto) {
    exigir(chave != nullptr && !chave->chave().isEmpty(), "chave");
    const jwt_alg_t esperado = algoritmoDe(algoritmo);
    if (esperado == JWT_ALG_NONE)
        throw EExcecao(QStringLiteral("Um token sem assinatura não pode ser verificado."));
    jwt_t* lido = nullptr;
    const QByteArray texto = compacto.toUtf8();
    const int erro = jwt_decode(&lido, texto.constData(),
                                reinterpret_cast<const unsigned char*>(chave->chave().constData()),
                                int(chave->chave().size()));
    // Owned before the error test, so the throws below free it too.
    TJwtC jwt(lido);
    if (erro != 0 || !jwt) throw EExcecao(QStringLiteral("Token inválido: a assinatura não confere."));
    // libjwt skips the check for a token that says "none"; the algorithm is the caller's
    if (jwt_get_alg(jwt.get()) != esperado)
        throw EExcecao(QStringLiteral("Token inválido: assinado com \"") +
                       QString::fromUtf8(jwt_alg_str(jwt_get_alg(jwt.get()))) + QStringLiteral("\", esperado \"") +
                       algoritmo + QStringLiteral("\"."));
    return tokenDe(jwt.get());
}

// Without a key libjwt only parses the token, so one with a wrong signature passes here; claims
// that must be relied on need Verify.
TJWT DeserializeCompact(const QString& compacto) {
    jwt_t* lido = nullptr;
    const QByteArray texto = compacto.toUtf8();
    const int erro = jwt_decode(&lido, texto.constData(), nullptr, 0);
    TJwtC jwt(lido);
    if (erro != 0 || !jwt) throw EExcecao(QStringLiteral("Token inválido."));
    return tokenDe(jwt.get());
}

// `chave` is the shared secret itself, not a digest; an empty one ends in EObjetoNulo from
// SerializeCompact.
QString SHA256CompactToken(const QString& chave, const TJWT& token) {
    return Sign(newKey(chave), QStringLiteral("HS256"), token);
}

}  // namespace JOSEJWT
