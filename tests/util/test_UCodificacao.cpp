/*
 * Checks conversion between Windows-1252 bytes and QString in both directions, and the test that
 * tells valid UTF-8 from other bytes.
 */
#include <gtest/gtest.h>

#include "UCodificacao.h"

TEST(Codificacao, Windows1252IdaEVolta)
{
    struct Caso { const char* bytes; const char16_t* texto; };
    // The last row holds the five bytes that Windows-1252 leaves unassigned; each maps to the code
    // point of the same number, 0x81 to U+0081, so it survives the round trip.
    const Caso casos[] = {
        {"abc", u"abc"},
        {"\xE7\xE3o", u"ção"},
        {"\x80 \x9C \x8A", u"€ œ Š"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
    };
    for (const auto& c : casos) {
        const QByteArray bytes(c.bytes);
        const QString texto = QString::fromUtf16(c.texto);
        EXPECT_EQ(Codificacao::deWindows1252(bytes), texto) << c.bytes;
        EXPECT_EQ(Codificacao::paraWindows1252(texto), bytes) << c.bytes;
    }
    // A character outside the code page turns into a question mark, so cabeEmWindows1252 is the
    // way to detect the loss beforehand.
    EXPECT_EQ(Codificacao::paraWindows1252(QStringLiteral("日")), QByteArray("?"));
    EXPECT_FALSE(Codificacao::cabeEmWindows1252(QStringLiteral("a日")));
}

TEST(Codificacao, Utf8Valido)
{
    EXPECT_TRUE(Codificacao::isUtf8Valido(QByteArray("ação")));
    EXPECT_TRUE(Codificacao::isUtf8Valido(QByteArray()));
    EXPECT_FALSE(Codificacao::isUtf8Valido(QByteArray("a\xE7\xE3o")));      // Windows-1252
    EXPECT_FALSE(Codificacao::isUtf8Valido(QByteArray("\xC0\xAF")));        // overlong
    EXPECT_FALSE(Codificacao::isUtf8Valido(QByteArray("\xED\xA0\x80")));    // surrogate
    EXPECT_FALSE(Codificacao::isUtf8Valido(QByteArray("\xE2\x82")));        // truncated
}
