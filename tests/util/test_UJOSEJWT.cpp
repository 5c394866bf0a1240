/*
 * Checks signing, verification and compact serialization of JSON Web Tokens through the JOSEJWT
 * functions. Tokens signed by the library are read back by it, and a token assembled here with
 * Qt's own HMAC is verified too, so an error shared by both directions of the library would still
 * show. The refusal tests start from a valid token or key and change one thing at a time,
 * expecting EExcecao. The caller names the algorithm it expects on every verification, and the
 * token's own header cannot override that choice.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QTemporaryDir>

#include "UJOSEJWT.h"

namespace {

// The URL-safe alphabet without padding is what the compact form requires: a 32-byte HMAC takes 43
// characters, where ordinary Base64 would add a trailing equals sign.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A compact HS256 token made by hand with Qt's HMAC, not by the library under test.
QString tokenHs256Independente(const QByteArray& segredo, const QByteArray& claims) {
    // The signature covers the encoded header, the dot and the encoded payload, so it is computed
    // over this text and not over the JSON.
    const QByteArray corpo = base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' + base64Url(claims);
    const QByteArray assinatura = QMessageAuthenticationCode::hash(corpo, segredo, QCryptographicHash::Sha256);
    return QString::fromLatin1(corpo + '.' + base64Url(assinatura));
}

// The expiry, 4102444800, is the first second of the year 2100 in UTC. It stays in the future for
// these tests and exceeds a signed 32-bit integer, so a narrowing in the claim code would show up.
TJWT tokenDeExemplo() {
    TJWT token = JOSEJWT::newToken();
    token->claims().set(QStringLiteral("sub"), QStringLiteral("12345678000195"));
    token->claims().set(QStringLiteral("exp"), qint64(4102444800));
    return token;
}

// the compact token with its payload replaced, signature kept
QString trocarPayload(const QString& compacto, const QByteArray& claims) {
    // The compact form has three parts, so index 1 is the payload; the header and the old
    // signature stay as they were.
    QStringList partes = compacto.split(QLatin1Char('.'));
    partes[1] = QString::fromLatin1(base64Url(claims));
    return partes.join(QLatin1Char('.'));
}

TEST(JOSEJWT, AssinadoComHs256VerificaETrazAsDeclaracoes) {
    const TJWK chave = JOSEJWT::newKey(QStringLiteral("segredo compartilhado"));
    const QString compacto = JOSEJWT::Sign(chave, QStringLiteral("HS256"), tokenDeExemplo());
    // Two dots separate header, payload and signature.
    EXPECT_EQ(compacto.count(QLatin1Char('.')), 2);

    const TJWT lido = JOSEJWT::Verify(chave, QStringLiteral("HS256"), compacto);
    EXPECT_EQ(lido->claims().get(QStringLiteral("sub")), QStringLiteral("12345678000195"));
    EXPECT_EQ(lido->claims().getInt(QStringLiteral("exp")), 4102444800);
    EXPECT_EQ(lido->header().get(QStringLiteral("alg")), QStringLiteral("HS256"));
    // the same token as a hand-made HMAC gives
    EXPECT_EQ(JOSEJWT::SHA256CompactToken(QStringLiteral("segredo compartilhado"), tokenDeExemplo()), compacto);
}

TEST(JOSEJWT, TokenDeOutroAssinadorVerifica) {
    // The secret is passed as raw bytes here and as a string to newKey below; both must lead to
    // the same HMAC key.
    const QString compacto = tokenHs256Independente("k3y", R"({"sub":"abc","n":7})");
    const TJWT lido = JOSEJWT::Verify(JOSEJWT::newKey(QStringLiteral("k3y")), QStringLiteral("HS256"), compacto);
    EXPECT_EQ(lido->claims().get(QStringLiteral("sub")), QStringLiteral("abc"));
    EXPECT_EQ(lido->claims().getInt(QStringLiteral("n")), 7);
}

TEST(JOSEJWT, RecusaTokenAlteradoOutraChaveOuOutroAlgoritmo) {
    const TJWK chave = JOSEJWT::newKey(QStringLiteral("segredo"));
    const QString bom = JOSEJWT::Sign(chave, QStringLiteral("HS256"), tokenDeExemplo());
    const TJWT semAssinatura = tokenDeExemplo();

    // One refusal: the key and algorithm the verifier uses, and the token it is given.
    struct Caso {
        const char* nome;
        TJWK chave;
        QString algoritmo;
        QString compacto;
    };
    // The table is built outside EXPECT_THROW, so an exception while preparing a token fails the
    // test instead of passing for a refusal. The cut signature keeps its final dot, which leaves
    // three parts with the last one empty.
    const Caso casos[] = {
        {"payload trocado", chave, QStringLiteral("HS256"), trocarPayload(bom, R"({"sub":"99999999000199"})")},
        {"outra chave", JOSEJWT::newKey(QStringLiteral("outro segredo")), QStringLiteral("HS256"), bom},
        {"esperado HS512", chave, QStringLiteral("HS512"), bom},
        {"assinado com HS384", chave, QStringLiteral("HS256"),
         JOSEJWT::Sign(chave, QStringLiteral("HS384"), tokenDeExemplo())},
        {"alg none", chave, QStringLiteral("HS256"),
         JOSEJWT::SerializeCompact(chave, QStringLiteral("none"), semAssinatura)},
        {"assinatura cortada", chave, QStringLiteral("HS256"), bom.left(bom.lastIndexOf(QLatin1Char('.')) + 1)},
        {"lixo", chave, QStringLiteral("HS256"), QStringLiteral("a.b.c")},
    };
    for (const Caso& c : casos) {
        EXPECT_THROW(JOSEJWT::Verify(c.chave, c.algoritmo, c.compacto), EExcecao) << c.nome;
    }
    // Naming none as the expected algorithm is refused even for a correctly signed token.
    EXPECT_THROW(JOSEJWT::Verify(chave, QStringLiteral("none"), bom), EExcecao);
    // Sign rejects none, while SerializeCompact accepted it above to make the unsigned token.
    EXPECT_THROW(JOSEJWT::Sign(chave, QStringLiteral("none"), tokenDeExemplo()), EExcecao);
    EXPECT_THROW(JOSEJWT::Sign(chave, QStringLiteral("XYZ"), tokenDeExemplo()), EExcecao);
}

// RS256 with a key pair made by openssl; the public key used as an HMAC secret
// (the classic algorithm confusion) is refused because the caller pins RS256.
TEST(JOSEJWT, Rs256ComParDeChavesERecusaConfusaoDeAlgoritmo) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString privada = pasta.filePath(QStringLiteral("privada.pem"));
    const QString publica = pasta.filePath(QStringLiteral("publica.pem"));
    // Needs the openssl program on the path; execute returns a negative value when it cannot be
    // started, so the assertion stops the test there.
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                                 QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"),
                                 QStringLiteral("-out"), privada}),
              0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), privada,
                                                            QStringLiteral("-pubout"), QStringLiteral("-out"), publica}),
              0);
    // A lambda that returns a value cannot use ASSERT_TRUE, which returns without one, hence
    // EXPECT_TRUE.
    auto ler = [](const QString& caminho) {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll());
    };
    // newKey receives PEM text here and plain secrets elsewhere; the algorithm decides how the key
    // is used.
    const TJWK chavePrivada = JOSEJWT::newKey(ler(privada));
    const TJWK chavePublica = JOSEJWT::newKey(ler(publica));

    const QString compacto = JOSEJWT::Sign(chavePrivada, QStringLiteral("RS256"), tokenDeExemplo());
    EXPECT_EQ(JOSEJWT::Verify(chavePublica, QStringLiteral("RS256"), compacto)->claims().get(QStringLiteral("sub")),
              QStringLiteral("12345678000195"));

    // Signing succeeds because HS256 takes the public key's text as an ordinary secret. Only the
    // RS256 demanded on the next line makes the token unacceptable.
    const QString forjado = JOSEJWT::Sign(chavePublica, QStringLiteral("HS256"), tokenDeExemplo());
    EXPECT_THROW(JOSEJWT::Verify(chavePublica, QStringLiteral("RS256"), forjado), EExcecao);
}

// Header fields set by the caller survive the round trip, except alg, which follows the algorithm
// argument. DeserializeCompact takes no key, so it reads the parts without checking the signature;
// use Verify where that matters.
TEST(JOSEJWT, SerializacaoCompactaNosDoisSentidos) {
    const TJWK chave = JOSEJWT::newKey(QStringLiteral("s"));
    TJWT token = tokenDeExemplo();
    token->header().set(QStringLiteral("kid"), QStringLiteral("chave-1"));
    token->header().set(QStringLiteral("alg"), QStringLiteral("none"));  // replaced by the algorithm
    const QString compacto = JOSEJWT::SerializeCompact(chave, QStringLiteral("HS512"), token);
    const TJWT lido = JOSEJWT::DeserializeCompact(compacto);
    EXPECT_EQ(lido->header().get(QStringLiteral("kid")), QStringLiteral("chave-1"));
    EXPECT_EQ(lido->header().get(QStringLiteral("alg")), QStringLiteral("HS512"));
    EXPECT_EQ(lido->claims().get(QStringLiteral("sub")), QStringLiteral("12345678000195"));
    EXPECT_EQ(lido->claims().getInt(QStringLiteral("exp")), 4102444800);
    EXPECT_THROW(JOSEJWT::DeserializeCompact(QStringLiteral("nao e um token")), EExcecao);
}

TEST(JOSEJWT, MensagensDaBiblioteca) {
    // These texts are compared literally, so changing the wording or the order of method and
    // library breaks the test.
    EXPECT_EQ(EDLLNotFound(QStringLiteral("josejwt.dll")).mensagem(), QStringLiteral("DLL não encontrada: \"josejwt.dll\""));
    EXPECT_EQ(EMethodNotFound(QStringLiteral("Sign"), QStringLiteral("josejwt.dll")).mensagem(),
              QStringLiteral("Método não encontrado: \"Sign -> josejwt.dll\""));
}

}  // namespace
