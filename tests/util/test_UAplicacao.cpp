/*
 * Builds tiny ELF images field by field and checks the version read from their notes, then covers
 * the command-line switches and the starting and ending of other processes. The started programs
 * are mostly shell scripts that write what they received to a file. They run detached, so the
 * tests poll for that file, or for the end of the process, up to a time limit. The program folder,
 * the argument list and some environment variables are shared by the whole test process; a test
 * that replaces one puts it back at its end, or later tests would see its values.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "UAplicacao.h"
#include "UPastaPrograma.h"
#include "UProcesso.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace {

using namespace std::chrono_literals;

// --- a small ELF writer, so the reader meets every layout it must handle ---

struct Escritor {
    // Byte order of every number `por` writes: true puts the most significant byte first.
    bool big = false;
    QByteArray b;
    // Writes the low n bytes of v at pos. Writing past the end is allowed and fills the gap with
    // zeros, so header fields can be set in any order and those never set stay zero.
    void por(qsizetype pos, quint64 v, int n)
    {
        if (b.size() < pos + n) {
            b.resize(pos + n, '\0');
        }
        for (int i = 0; i < n; ++i) {
            // For v = 0x0102 and n = 2, big gives shifts 8 and 0 (bytes 01 02), little gives 0 and
            // 8 (bytes 02 01).
            const int desloc = big ? (n - 1 - i) * 8 : i * 8;
            b[pos + i] = static_cast<char>((v >> desloc) & 0xFF);
        }
    }
};

// Lays out one ELF note: three 4-byte words (name size, description size, type), the name padded
// to four bytes, then the description words. "Kestro" with four words takes 12 + 8 + 16 = 36
// bytes. `big` must match the ELF file that will hold the note.
QByteArray nota(bool big, const QByteArray& nome, quint32 tipo, const QList<quint32>& desc)
{
    Escritor e{big, {}};
    // The name size in a note counts the ending NUL, so "Kestro" is declared as 7, not 6.
    const QByteArray nomeZ = nome + '\0';
    e.por(0, quint64(nomeZ.size()), 4);
    e.por(4, quint64(desc.size()) * 4, 4);
    e.por(8, tipo, 4);
    // Lands at offset 12 only because the three writes above left the buffer exactly that long.
    e.b.append(nomeZ);
    // The 12-byte header is a multiple of four, so padding the total also aligns the description:
    // 19 bytes become 20 for "Kestro". The padding is not part of the declared name size.
    while (e.b.size() % 4) {
        e.b.append('\0');
    }
    for (const quint32 d : desc) {
        e.por(e.b.size(), d, 4);
    }
    return e.b;
}

// The header table through which the reader has to find the notes: a section table or a program
// header table. An image gets just one of them.
enum class Tabelas { Secoes, Programas };

// Makes an image with its ELF header at 0, the notes at 0x100 and the chosen table at 0x200. A
// non-zero `tamanhoDeclarado` replaces the true size of the notes in the table entry, which lets a
// test declare a region that runs past the end of the file.
QByteArray elf(bool bits64, bool big, Tabelas tabelas, const QByteArray& notas, quint64 tamanhoDeclarado = 0)
{
    Escritor e{big, {}};
    e.b = QByteArray("\x7F" "ELF", 4);
    // Class byte: 2 for 64-bit, 1 for 32-bit. The next byte gives the byte order, 2 for
    // big-endian, and the one after it the format version.
    e.b.append(char(bits64 ? 2 : 1));
    e.b.append(char(big ? 2 : 1));
    e.b.append(char(1));
    e.b.resize(16, '\0');
    const quint64 offNotas = 0x100, offTabela = 0x200;
    const quint64 tam = tamanhoDeclarado ? tamanhoDeclarado : quint64(notas.size());
    if (bits64) {
        e.por(16, 2, 2);
        if (tabelas == Tabelas::Secoes) {
            // Offset, entry size and entry count of the section table. Two entries are declared
            // because ELF reserves entry 0 as the null section; it stays all zeros, and the notes
            // are described by entry 1, at 0x200 + 64.
            e.por(40, offTabela, 8);
            e.por(58, 64, 2);
            e.por(60, 2, 2);
            e.por(offTabela + 64 + 4, 7, 4);  // SHT_NOTE
            e.por(offTabela + 64 + 24, offNotas, 8);
            e.por(offTabela + 64 + 32, tam, 8);
            e.por(offTabela + 64 + 48, 4, 8);
        } else {
            // Program headers have no reserved first entry, so a single one, at the start of the
            // table, describes the notes.
            e.por(32, offTabela, 8);
            e.por(54, 56, 2);
            e.por(56, 1, 2);
            e.por(offTabela + 0, 4, 4);  // PT_NOTE
            e.por(offTabela + 8, offNotas, 8);
            e.por(offTabela + 32, tam, 8);
            e.por(offTabela + 48, 4, 8);
        }
    } else {
        e.por(16, 2, 2);
        if (tabelas == Tabelas::Secoes) {
            // Same structure as the 64-bit section table, but with 4-byte offsets and 40-byte
            // entries, so each field sits at another position.
            e.por(32, offTabela, 4);
            e.por(46, 40, 2);
            e.por(48, 2, 2);
            e.por(offTabela + 40 + 4, 7, 4);
            e.por(offTabela + 40 + 16, offNotas, 4);
            e.por(offTabela + 40 + 20, tam, 4);
            e.por(offTabela + 40 + 32, 4, 4);
        } else {
            // In 32-bit program headers the offset directly follows the type, at +4, while the
            // 64-bit form has the flags there and the offset at +8.
            e.por(28, offTabela, 4);
            e.por(42, 32, 2);
            e.por(44, 1, 2);
            e.por(offTabela + 0, 4, 4);
            e.por(offTabela + 4, offNotas, 4);
            e.por(offTabela + 16, tam, 4);
            e.por(offTabela + 28, 4, 4);
        }
    }
    // Writing the fields alone would leave the table short: the last 64-bit section field ends at
    // 0x278, but its entry runs to 0x280. Without the padding a reader could take a valid image
    // for a truncated one.
    e.b.resize(qMax<qsizetype>(e.b.size(), 0x300), '\0');  // the whole header table
    // Replaces as many bytes as it inserts, so the table stays at 0x200.
    e.b.replace(0x100, notas.size(), notas);  // notes are shorter than 0x100 bytes
    return e.b;
}

// Truncates, because the loops below reuse one file name and a shorter case must not keep the tail
// of a longer one. The file is closed on return, so the caller can read it at once.
QString gravar(const QTemporaryDir& pasta, const QString& nome, const QByteArray& bytes)
{
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return caminho;
}

TEST(Aplicacao, LeANotaDeVersaoDeQualquerLeiaute)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    struct Caso {
        const char* nome;
        bool bits64;
        bool big;
        Tabelas tabelas;
        QByteArray notas;
        const char* esperado;
    };
    const QList<quint32> v1234 = {1, 2, 3, 4};
    // The first four cases vary word size, byte order and table. The fifth puts a 28-byte note of
    // another owner in front, which has to be skipped by its own sizes. The last four each spoil
    // one thing, the owner, the type, the number of words or the length of the name, and must give
    // zeros.
    const Caso casos[] = {
        {"64 LE secoes", true, false, Tabelas::Secoes, nota(false, "Kestro", 1, v1234), "1.2.3.4"},
        {"64 LE programas", true, false, Tabelas::Programas, nota(false, "Kestro", 1, {5, 6, 7, 8}), "5.6.7.8"},
        {"32 BE secoes", false, true, Tabelas::Secoes, nota(true, "Kestro", 1, {9, 10, 11, 65535}), "9.10.11.65535"},
        {"32 LE programas", false, false, Tabelas::Programas, nota(false, "Kestro", 1, v1234), "1.2.3.4"},
        {"depois de outra nota", true, false, Tabelas::Secoes,
         nota(false, "GNU", 3, {0xAAAA, 0xBBBB, 0xCCCC}) + nota(false, "Kestro", 1, v1234), "1.2.3.4"},
        {"outro dono", true, false, Tabelas::Secoes, nota(false, "Kestrx", 1, v1234), "0.0.0.0"},
        {"outro tipo", true, false, Tabelas::Secoes, nota(false, "Kestro", 2, v1234), "0.0.0.0"},
        {"descricao curta", true, false, Tabelas::Secoes, nota(false, "Kestro", 1, {1, 2}), "0.0.0.0"},
        {"nome mais longo", true, false, Tabelas::Secoes, nota(false, "KestroX", 1, v1234), "0.0.0.0"},
    };
    for (const auto& c : casos) {
        const QString caminho = gravar(pasta, QStringLiteral("elf"), elf(c.bits64, c.big, c.tabelas, c.notas));
        EXPECT_EQ(Aplicacao::TVersaoFragmentada(caminho).ToString(), QString::fromLatin1(c.esperado)) << c.nome;
    }
}

TEST(Aplicacao, ArquivoSemNotaOuDanificadoDaZeros)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QByteArray boa = elf(true, false, Tabelas::Secoes, nota(false, "Kestro", 1, {1, 2, 3, 4}));
    struct Caso { const char* nome; QByteArray bytes; };
    // The 30-byte cut ends before the section table offset at byte 40; the cut at 0x100 + 20 keeps
    // the note's header and name but loses its description and the table. The next case declares 1
    // GiB of notes in a file of 0x300 bytes. The last declares a description of 0x7FFFFFFF bytes,
    // a size that no longer fits a signed 32-bit number once rounded up to four.
    const Caso casos[] = {
        {"texto", QByteArray("nao sou um programa\n")},
        {"vazio", QByteArray()},
        {"cortado no cabecalho", boa.left(30)},
        {"cortado nas notas", boa.left(0x100 + 20)},
        {"regiao alem do fim", elf(true, false, Tabelas::Secoes, nota(false, "Kestro", 1, {1, 2, 3, 4}), 1 << 30)},
        {"nota que se declara enorme", elf(true, false, Tabelas::Secoes,
                                           QByteArray("\x07\0\0\0\xFF\xFF\xFF\x7F\x01\0\0\0Kestro\0\0", 20))},
    };
    for (const auto& c : casos) {
        const QString caminho = gravar(pasta, QStringLiteral("arquivo"), c.bytes);
        const Aplicacao::TVersaoFragmentada v(caminho);
        EXPECT_EQ(v.ToString(), QStringLiteral("0.0.0.0")) << c.nome;
        // Zeros could also be a version really stored in a note; this flag and the empty result
        // below show that none was read.
        EXPECT_FALSE(v.carregada()) << c.nome;
        EXPECT_FALSE(Aplicacao::lerNotaVersao(caminho).has_value()) << c.nome;
    }
    EXPECT_EQ(Aplicacao::TVersaoFragmentada(pasta.filePath(QStringLiteral("falta"))).ToString(),
              QStringLiteral("0.0.0.0"));
}

TEST(Aplicacao, VersaoDoProgramaConstruidoEhAVersaoDoProjeto)
{
    QFile cmake(Ambiente::pastaFontes() + QStringLiteral("/CMakeLists.txt"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const auto m = QRegularExpression(QStringLiteral("project\\(\\s*KestroConnect\\s+VERSION\\s+([0-9.]+)"))
                       .match(QString::fromUtf8(cmake.readAll()));
    ASSERT_TRUE(m.hasMatch());
    QStringList partes = m.captured(1).split(QLatin1Char('.'));
    // The version read from the program has four parts, while the project may declare fewer: 2.1
    // is compared as 2.1.0.0.
    while (partes.size() < 4) {
        partes << QStringLiteral("0");
    }
    const QString programa = Ambiente::pastaBuild() + QStringLiteral("/connector/KestroConnect");
    ASSERT_TRUE(QFile::exists(programa)) << programa.toStdString();
    const Aplicacao::TVersaoFragmentada versao(programa);
    EXPECT_TRUE(versao.carregada());
    EXPECT_EQ(versao.ToString(), partes.join(QLatin1Char('.')));
}

TEST(Aplicacao, ProgramaSemNotaTemVersaoZero)
{
    // this test program is built without the note
    Aplicacao::inicializacao();
    EXPECT_EQ(Aplicacao::getVersao(), QStringLiteral("0.0.0.0"));
    // Both calls must return the same object, not an equal copy.
    EXPECT_EQ(&Aplicacao::getVersaoFragmentada(), &Aplicacao::getVersaoFragmentada());
    Aplicacao::finalizacao();
}

TEST(Aplicacao, ChavesDaLinhaDeComandoIgnoramCaixa)
{
    struct Caso { QStringList argumentos; bool rdp; bool rpc; bool hide; const char* id; };
    // A switch counts only as a whole argument with its single dash, whatever its case: "-rdpx",
    // "rdp" and "--rdp" are not "-rdp". The value of "-ID" is the argument after it, and a switch
    // later in the list is still found.
    const Caso casos[] = {
        {{"prog"}, false, false, false, ""},
        {{"prog", "-rdp"}, true, false, false, ""},
        {{"prog", "-RDP"}, true, false, false, ""},
        {{"prog", "-Rpc", "-HIDE"}, false, true, true, ""},
        {{"prog", "-rdpx", "rdp", "--rdp"}, false, false, false, ""},
        {{"-rdp"}, false, false, false, ""},  // the program's own name is no switch
        {{"prog", "-ID", "filial2", "-rdp"}, true, false, false, "filial2"},
        {{"prog", "-id"}, false, false, false, ""},  // no value after it
    };
    for (const auto& c : casos) {
        Aplicacao::definirArgumentos(c.argumentos);
        const std::string rotulo = c.argumentos.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(Aplicacao::isRemoteApp(), c.rdp) << rotulo;
        EXPECT_EQ(Aplicacao::isRemoteCall(), c.rpc) << rotulo;
        EXPECT_EQ(Aplicacao::temParametro(QString::fromLatin1(Aplicacao::PARAMETRO_HIDE)), c.hide) << rotulo;
        EXPECT_EQ(Aplicacao::valorParametro(QStringLiteral("-id")), QString::fromLatin1(c.id)) << rotulo;
    }
    // Has to come before the checks below, which would otherwise see the last case's list.
    Aplicacao::restaurarArgumentos();
    // without a list of its own: the real command line
    ASSERT_FALSE(Aplicacao::argumentos().isEmpty());
    EXPECT_TRUE(Aplicacao::argumentos().first().endsWith(QStringLiteral("test_UAplicacao")));
}

// Waits for a file to be written completely (its last line "FIM"); empty when it never is.
QByteArray aguardarArquivo(const QString& caminho)
{
    QByteArray conteudo;
    const bool completo = Espera::aguardarAte([&] {
        QFile f(caminho);
        // A file that does not exist yet counts as empty, so the polling goes on.
        conteudo = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return conteudo.endsWith("FIM\n");
    });
    // Half-written content is dropped, so a timeout shows up as an empty result in the caller's
    // comparison.
    return completo ? conteudo : QByteArray();
}

// Writes an executable shell script. A failed ASSERT leaves only this helper, not the test that
// called it.
void script(const QString& caminho, const QByteArray& corpo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + corpo);
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(Aplicacao, RemoteCallIniciaCompanheirosComVetorDeArgumentos)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    PastaPrograma::definir(pasta.path());
    // Prints each argument on its own line and then FIM, into a file named after the script
    // itself, so every companion has its own output.
    const QByteArray corpo = "printf '%s\\n' \"$@\" FIM > \"$0.saida\"\n";
    script(pasta.filePath(QStringLiteral("companheiro")), corpo);
    // The name is a trap: passed through a shell, it would run `touch invadido`. Started directly,
    // it is just a file name with a semicolon and spaces.
    script(pasta.filePath(QStringLiteral("outro; touch invadido")), corpo);

    // The missing companion in the middle is left out of the result and must not keep the one
    // after it from starting.
    const QStringList iniciados = Aplicacao::remoteCall(
        {QStringLiteral("companheiro"), QStringLiteral("inexistente"), QStringLiteral("outro; touch invadido")}, true);
    EXPECT_EQ(iniciados, QStringList({QStringLiteral("companheiro"), QStringLiteral("outro; touch invadido")}));
    EXPECT_EQ(aguardarArquivo(pasta.filePath(QStringLiteral("companheiro.saida"))), QByteArray("-rpc\n-hide\nFIM\n"));
    EXPECT_EQ(aguardarArquivo(pasta.filePath(QStringLiteral("outro; touch invadido.saida"))),
              QByteArray("-rpc\n-hide\nFIM\n"));
    // Meaningful only after the waits above, once both children have done their work.
    EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("invadido"))));

    // The earlier output already ends in FIM, so the wait below would accept it before the new run
    // wrote anything.
    QFile::remove(pasta.filePath(QStringLiteral("companheiro.saida")));
    EXPECT_EQ(Aplicacao::remoteCall({QStringLiteral("companheiro")}, false).size(), 1);
    EXPECT_EQ(aguardarArquivo(pasta.filePath(QStringLiteral("companheiro.saida"))), QByteArray("-rpc\nFIM\n"));
    PastaPrograma::restaurar();
}

TEST(Processo, IniciaNaPastaDadaSemShell)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = pasta.filePath(QStringLiteral("mostrar"));
    // The first argument names the output file and is shifted away; then come the working folder,
    // each remaining argument and FIM.
    script(programa, "saida=\"$1\"; shift; pwd > \"$saida\"; printf '%s\\n' \"$@\" FIM >> \"$saida\"\n");
    QDir(pasta.path()).mkdir(QStringLiteral("trabalho"));

    Processo::TInicio inicio;
    inicio.programa = programa;
    inicio.pastaTrabalho = pasta.filePath(QStringLiteral("trabalho"));
    inicio.argumentos = {pasta.filePath(QStringLiteral("saida")), QStringLiteral("a b"), QStringLiteral("$(touch x)"),
                         QStringLiteral("; rm -rf y")};
    QString erro;
    EXPECT_GT(Processo::iniciarDesanexado(inicio, &erro), 0) << erro.toStdString();
    // The canonical path is expected because `pwd` may print the resolved folder when the
    // temporary path contains a symbolic link. The arguments must arrive unsplit and unexpanded.
    EXPECT_EQ(aguardarArquivo(pasta.filePath(QStringLiteral("saida"))),
              QFile::encodeName(QDir(pasta.filePath(QStringLiteral("trabalho"))).canonicalPath()) +
                  "\na b\n$(touch x)\n; rm -rf y\nFIM\n");
    EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("trabalho/x"))));

    struct Falha { const char* programa; const char* pasta; };
    // A missing program, an existing program with a missing working folder, and an empty program
    // name: each must give -1 and a reason, not a pid whose child fails later.
    const Falha falhas[] = {{"/nao/existe/programa", ""}, {"/bin/true", "/nao/existe/pasta"}, {"", ""}};
    for (const auto& f : falhas) {
        Processo::TInicio ruim;
        ruim.programa = QString::fromLatin1(f.programa);
        ruim.pastaTrabalho = QString::fromLatin1(f.pasta);
        QString motivo;
        EXPECT_EQ(Processo::iniciarDesanexado(ruim, &motivo), -1) << f.programa;
        EXPECT_FALSE(motivo.isEmpty()) << f.programa;
    }
}

TEST(Processo, AmbienteAcrescidoSubstituiVariavelDeMesmoNome)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = pasta.filePath(QStringLiteral("ambiente"));
    // The filter keeps just this test's variables, and the sort makes the result independent of
    // the order of the environment.
    script(programa, "env | grep '^KESTRO_AMB_' | sort > \"$1\"; echo FIM >> \"$1\"\n");
    qputenv("KESTRO_AMB_HERDADA", "herdada");
    qputenv("KESTRO_AMB_TROCADA", "antiga");

    Processo::TInicio inicio;
    inicio.programa = programa;
    inicio.argumentos = {pasta.filePath(QStringLiteral("saida"))};
    // The first entry has the name of an inherited variable and must replace it: the expected
    // output lists it once, with `$HOME` left as text.
    inicio.ambiente = {QStringLiteral("KESTRO_AMB_TROCADA=nova; $HOME"), QStringLiteral("KESTRO_AMB_NOVA=ç é")};
    QString erro;
    EXPECT_GT(Processo::iniciarDesanexado(inicio, &erro), 0) << erro.toStdString();
    EXPECT_EQ(aguardarArquivo(pasta.filePath(QStringLiteral("saida"))),
              QByteArray("KESTRO_AMB_HERDADA=herdada\nKESTRO_AMB_NOVA=ç é\nKESTRO_AMB_TROCADA=nova; $HOME\nFIM\n"));
    // this program's own environment is left as it was
    EXPECT_EQ(qgetenv("KESTRO_AMB_TROCADA"), QByteArray("antiga"));
    qunsetenv("KESTRO_AMB_HERDADA");
    qunsetenv("KESTRO_AMB_TROCADA");
}

TEST(Aplicacao, EncerrarProcessosPeloNomeSemDiferencaDeCaixa)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // The pid in the name keeps the request from hitting a process of another run of this test.
    const QString nome = QStringLiteral("kestro_alvo_%1").arg(getpid());
    const QString programa = pasta.filePath(nome);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), programa));
    Processo::TInicio inicio;
    inicio.programa = programa;
    // Long enough to outlast the polling, yet the process ends by itself should the test stop
    // early.
    inicio.argumentos = {QStringLiteral("30")};
    const pid_t pid = Processo::iniciarDesanexado(inicio);
    ASSERT_GT(pid, 0);
    // the name is visible once the new image runs
    int pedidos = 0;
    Espera::aguardarAte([&] {
        // Gives 0 while the child has not yet become the copied program, hence the repetition. It
        // stops at the first request that finds something, and the name in upper case must still
        // match.
        pedidos = Aplicacao::encerrarProcessos({QStringLiteral("outro"), nome.toUpper()});
        return pedidos != 0;
    });
    EXPECT_EQ(pedidos, 1);
    // Signal 0 only asks whether the pid exists. An ended child that nobody has reaped still
    // exists, so ESRCH also shows that it was reaped.
    const bool terminou = Espera::aguardarAte([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; });
    EXPECT_TRUE(terminou);
    if (!terminou) {
        ::kill(pid, SIGKILL);
    }
}

TEST(Aplicacao, DelayedHaltEncerraDepoisDaEspera)
{
    std::promise<int> codigo;
    auto futuro = codigo.get_future();
    // Taken before the call, so the measured time cannot come out shorter than the real delay.
    const auto inicio = std::chrono::steady_clock::now();
    // The given function receives the exit code in place of ending the program, which would take
    // the test down with it.
    Aplicacao::delayedHalt(3, 50ms, [&codigo](int c) { codigo.set_value(c); });
    // Checked before `get()`, which would block forever if the function were never called.
    ASSERT_EQ(futuro.wait_for(std::chrono::milliseconds(Espera::LIMITE_MS)), std::future_status::ready);
    EXPECT_EQ(futuro.get(), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 50ms);
}

}  // namespace
