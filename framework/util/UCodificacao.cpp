/*
 * Converts text to and from Windows-1252 and decodes UTF-8, keeping no state between calls. One
 * table serves both directions of Windows-1252: decoding indexes it by byte, while encoding and
 * the fit test search it through byteDe. The strict UTF-8 check chooses the decoder for the mixed
 * reader, first for the whole input and then line by line.
 */
#include "UCodificacao.h"

#include <array>

#include <QStringDecoder>

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the undefined bytes.
constexpr std::array<char16_t, 32> kFaixa80{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points outside 0x80..0x9F up to 0xFF equal their byte; the rest are searched in the table,
// so U+20AC matches index 0 and gives 0x80. An undefined slot stands for its own value (U+0081
// gives 0x81), which lets those bytes survive a round trip. On false `saida` is left untouched.
bool byteDe(char16_t c, char& saida)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        saida = static_cast<char>(c);
        return true;
    }
    for (std::size_t i = 0; i < kFaixa80.size(); ++i) {
        const char16_t alvo = kFaixa80[i] != 0 ? kFaixa80[i] : static_cast<char16_t>(0x80 + i);
        if (alvo == c) {
            saida = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

namespace Codificacao {

QString deWindows1252(const QByteArray& bytes)
{
    QString texto;
    texto.resize(bytes.size());
    QChar* destino = texto.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0 && kFaixa80[b - 0x80] != 0) {
            destino[i] = QChar(kFaixa80[b - 0x80]);
        } else {
            destino[i] = QChar(static_cast<char16_t>(b));
        }
    }
    return texto;
}

QByteArray paraWindows1252(const QString& texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (QChar c : texto) {
        char b = '?';
        byteDe(c.unicode(), b);
        bytes.append(b);
    }
    return bytes;
}

bool cabeEmWindows1252(const QString& texto)
{
    char b;
    for (QChar c : texto) {
        if (!byteDe(c.unicode(), b)) {
            return false;
        }
    }
    return true;
}

bool isUtf8Valido(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* fim = p + bytes.size();
    while (p < fim) {
        const unsigned char c = *p;
        int seguintes = 0;
        char32_t cp = 0;
        if (c < 0x80) { ++p; continue; }
        if ((c & 0xE0) == 0xC0) { seguintes = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { seguintes = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { seguintes = 3; cp = c & 0x07; }
        else { return false; }
        // Keeps p[i] inside the buffer: a sequence cut by the end makes the bytes invalid.
        if (fim - p <= seguintes) { return false; }
        for (int i = 1; i <= seguintes; ++i) {
            if ((p[i] & 0xC0) != 0x80) { return false; }
            // Each continuation byte adds six bits: C3 A9 starts with 0x03 and ends as 0xE9. C0 80
            // also passes the bit tests, but its value 0 is refused below.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // overlong forms, surrogates and code points past U+10FFFF are not UTF-8
        if ((seguintes == 1 && cp < 0x80) || (seguintes == 2 && cp < 0x800) ||
            (seguintes == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        p += seguintes + 1;
    }
    return true;
}

QString deUtf8(const QByteArray& bytes)
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
        .decode(bytes);
}

QString deUtf8OuWindows1252PorLinha(const QByteArray& bytes)
{
    if (isUtf8Valido(bytes)) {
        return deUtf8(bytes);
    }
    // a line feed is never part of a multi-byte sequence in either encoding
    QString texto;
    texto.reserve(bytes.size());
    qsizetype inicio = 0;
    // The bound is inclusive so that the text after the last line feed gets its turn; for "a\n"
    // that final pass handles an empty line and adds nothing.
    while (inicio <= bytes.size()) {
        qsizetype fim = bytes.indexOf('\n', inicio);
        if (fim < 0) {
            fim = bytes.size();
        }
        const QByteArray linha = bytes.mid(inicio, fim - inicio);
        texto += isUtf8Valido(linha) ? deUtf8(linha) : deWindows1252(linha);
        // The line feed is put back just where one was found, so none is invented at the end.
        if (fim < bytes.size()) {
            texto += QLatin1Char('\n');
        }
        inicio = fim + 1;
    }
    return texto;
}

}  // namespace Codificacao
