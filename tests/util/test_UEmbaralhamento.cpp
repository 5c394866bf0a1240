/*
 * Checks a byte scrambler that undoes itself and the text form built on it. Strings::enDecrypt
 * works on raw bytes with a 16-bit key, while embaralhar takes a text through Windows-1252 first
 * and keeps one character for each scrambled byte. The last test reads the key from the
 * installation settings, with the program folder pointed at a temporary directory.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "UCodificacao.h"
#include "UEmbaralhamento.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"

namespace {

QByteArray todosOsBytes()
{
    // Byte b sits at index b, so a test can read r[b] as the image of b.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
    }
    return bytes;
}

TEST(Embaralhamento, EnDecryptEhSeuProprioInverso)
{
    const QByteArray original = todosOsBytes();
    for (const quint16 chave : {quint16(0), quint16(1), quint16(0x1234), quint16(0xFF00), quint16(0xFFFF),
                                Embaralhamento::CHAVE_PADRAO}) {
        const QByteArray embaralhado = Strings::enDecrypt(original, chave);
        ASSERT_EQ(embaralhado.size(), original.size());
        // Twice ~(b - k) gives b again: ~(b - k) equals k - b - 1, taking k away leaves -b - 1,
        // and its complement is b.
        EXPECT_EQ(Strings::enDecrypt(embaralhado, chave), original) << chave;
    }
}

TEST(Embaralhamento, CadaByteViraOComplementoDaDiferenca)
{
    const QByteArray original = todosOsBytes();
    // low byte 0: each byte becomes its complement (the high byte does not count)
    for (const quint16 chave : {quint16(0), quint16(0xAB00)}) {
        const QByteArray r = Strings::enDecrypt(original, chave);
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(static_cast<unsigned char>(r[b]), static_cast<unsigned char>(~b)) << b;
        }
    }
    // ~(b - k) mod 256
    const QByteArray r = Strings::enDecrypt(QByteArray("\x00\x05\xFF", 3), 0x0105);
    // The key's low byte is 5: 0x00 - 5 is 0xFB, complement 0x04; 0x05 - 5 is 0, complement 0xFF;
    // 0xFF - 5 is 0xFA, complement 0x05.
    EXPECT_EQ(r, QByteArray("\x04\xFF\x05", 3));
}

TEST(Embaralhamento, FormaGuardadaVoltaIntactaParaTodoByte)
{
    // a password holding every character of the code page, the undefined bytes included
    const QString senha = Codificacao::deWindows1252(todosOsBytes());
    for (const quint16 chave : {quint16(0), quint16(0x0081), Embaralhamento::CHAVE_PADRAO}) {
        const QString guardada = Embaralhamento::embaralhar(senha, chave);
        ASSERT_EQ(guardada.size(), 256);
        // one character per byte, so the stored form survives any Unicode storage
        EXPECT_EQ(guardada.toLatin1(), Strings::enDecrypt(todosOsBytes(), chave));
        const QString copia = QString::fromUtf8(guardada.toUtf8());
        EXPECT_EQ(Embaralhamento::desembaralhar(copia, chave), senha) << chave;
    }
    // The euro sign is outside Latin-1 but has a byte in Windows-1252, so it survives only by way
    // of that code page.
    EXPECT_EQ(Embaralhamento::desembaralhar(Embaralhamento::embaralhar(QStringLiteral("Senh@ção€"), 7), 7),
              QStringLiteral("Senh@ção€"));
}

TEST(Embaralhamento, ChaveVemDaInstalacao)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    PastaPrograma::definir(pasta.path());
    EXPECT_EQ(Embaralhamento::chave(), Embaralhamento::CHAVE_PADRAO);
    Instalacao::gravar(Instalacao::CHAVE_EMBARALHAMENTO, QStringLiteral("4660"));
    EXPECT_EQ(Embaralhamento::chave(), 4660);
    // Above 65535 the default is used; the value is not wrapped to 4464.
    Instalacao::gravar(Instalacao::CHAVE_EMBARALHAMENTO, QStringLiteral("70000"));  // not 16 bits
    EXPECT_EQ(Embaralhamento::chave(), Embaralhamento::CHAVE_PADRAO);
    PastaPrograma::restaurar();
}

}  // namespace
