// Console commands and file facts.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "UExecutar.h"

// This test program carries a version note of its own, as the build writes into the
// program, so the reader meets a file the linker made.
namespace {
// The fields follow the ELF note layout: name size, description size, type, then the name and the
// description, each padded to four bytes. "Kestro" with its closing zero is 7 bytes, so the array
// has 8; four 32-bit parts make the 16.
struct NotaVersaoTeste {
    std::uint32_t tamanhoNome = 7;
    std::uint32_t tamanhoDescricao = 16;
    std::uint32_t tipo = 1;
    char nome[8] = "Kestro";
    std::uint32_t versao[4] = {3u, 14u, 15u, 92u};
};
}  // namespace
// Nothing refers to this constant, so "used" is what keeps the compiler from dropping it.
__attribute__((section(".note.kestro.versao"), used, aligned(4))) const NotaVersaoTeste notaVersaoTeste{};

namespace {

TEST(Executar, CmdExecCapturesOutputAndErrorAndHandsBackThePid)
{
    qint64 pid = 0;
    EXPECT_EQ(CmdExec(QStringLiteral("echo ação; echo erro 1>&2"), pid), QStringLiteral("ação\nerro\n"));
    EXPECT_GT(pid, 0);
    EXPECT_EQ(CmdExec(QStringLiteral("true")), QString());
    // output that is not UTF-8 is read as Windows-1252
    EXPECT_EQ(CmdExec(QStringLiteral("printf '\\347\\343'")), QStringLiteral("çã"));
}

// The digest is compared as upper-case hexadecimal MD5; a missing file gives an empty string.
TEST(Executar, ChecksumOfFileOrEmptyWhenMissing)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("instalador.exe"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("conteudo do instalador");
    f.close();
    EXPECT_EQ(ChecksumArquivo(arquivo),
              QString::fromLatin1(QCryptographicHash::hash("conteudo do instalador", QCryptographicHash::Md5).toHex().toUpper()));
    EXPECT_EQ(ChecksumArquivo(pasta.filePath(QStringLiteral("sumiu.exe"))), QString());
}

TEST(Executar, VersionPartsByMaskSize)
{
    const QString proprio = QStringLiteral("/proc/self/exe");
    // The mask is the number of parts wanted: 2 gives "3.14", 6 fills the two parts beyond the
    // note's four with zeros, and zero or less gives nothing.
    const std::pair<int, const char*> casos[] = {
        {0, ""}, {-1, ""}, {1, "3"}, {2, "3.14"}, {4, "3.14.15.92"}, {6, "3.14.15.92.0.0"},
    };
    for (const auto& [mascara, esperado] : casos) {
        EXPECT_EQ(VersaoArquivo(proprio, mascara), QString::fromLatin1(esperado)) << mascara;
    }
    QTemporaryDir pasta;
    const QString semNota = pasta.filePath(QStringLiteral("texto.txt"));
    QFile f(semNota);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("sem versao");
    f.close();
    // An existing file without a version note answers the same as a missing one.
    EXPECT_EQ(VersaoArquivo(semNota, 4), QString());
    EXPECT_EQ(VersaoArquivo(pasta.filePath(QStringLiteral("nao-existe")), 4), QString());
    EXPECT_FALSE(IsWinNT());
}

}  // namespace
