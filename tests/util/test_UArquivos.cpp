// File services: encoding detection, text loading, MD5, ZIP archives.
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <zip.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ArquivosTeste.h"
#include "UArquivos.h"
#include "UCodificacao.h"
#include "UExcecoes.h"
#include "UZip.h"
#include "comum/DialogosTeste.h"
#include "comum/EscritaNegada.h"
#include "comum/Espera.h"
#include "comum/MensagemErroTeste.h"

using Arquivos::TCodificacao;

namespace {

// The values are taken as int and cast one by one because a braced list of char would reject
// constants above 0x7F where char is signed. Only the low eight bits are kept, so 0xFF goes in as
// the byte FF, and character literals such as 'A' can be mixed in.
QByteArray bytes(std::initializer_list<int> valores)
{
    QByteArray b;
    for (int v : valores) {
        b.append(static_cast<char>(v));
    }
    return b;
}

// The expected digest is computed by Qt over a whole array in memory, so the tests can compare it
// with what Arquivos gets from streams, files and texts. The upper case matters: the comparisons
// are between strings, and a lower-case digest would not match.
QString md5Referencia(const QByteArray& b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex().toUpper());
}

TEST(Codificacao, DetectionFollowsTheZeroByteAndSequenceRules)
{
    struct Caso {
        const char* nome;
        QByteArray entrada;
        TCodificacao esperada;
    };
    // Zeros at odd positions mean little-endian, since an ASCII letter has its zero high byte
    // second; zeros at even positions mean big-endian. Position 0 does not count, so 00 41 is left
    // without a zero that matters. A sequence that is merely cut by the end of the data still
    // passes as UTF-8, while one followed by a wrong byte makes the text ANSI.
    const Caso casos[] = {
        {"41 00 is little-endian", bytes({0x41, 0x00}), TCodificacao::Utf16LE},
        {"00 41: first byte never counted", bytes({0x00, 0x41}), TCodificacao::Utf8},
        {"3 of 5 odd zeros (0.6)", bytes({0x41, 0, 0x42, 0, 0x43, 0, 0x44, 0x45, 0x46, 0x47}), TCodificacao::Utf8},
        {"4 of 5 odd zeros (0.8)", bytes({0x41, 0, 0x42, 0, 0x43, 0, 0x44, 0, 0x46, 0x47}), TCodificacao::Utf16LE},
        {"even zeros are big-endian", bytes({0x41, 0x42, 0, 0x43, 0, 0x44, 0, 0x45}), TCodificacao::Utf16BE},
        {"FF FE mark", bytes({0xFF, 0xFE, 0x41}), TCodificacao::Utf16LE},
        {"FE FF mark", bytes({0xFE, 0xFF, 0x41}), TCodificacao::Utf16BE},
        {"UTF-8 mark", bytes({0xEF, 0xBB, 0xBF, 0x41}), TCodificacao::Utf8},
        {"C3 A7", bytes({0xC3, 0xA7}), TCodificacao::Utf8},
        {"C3 41", bytes({0xC3, 0x41}), TCodificacao::Ansi},
        {"cut at the end", bytes({0x41, 0x41, 0xC3}), TCodificacao::Utf8},
        {"F8 lead", bytes({0x41, 0xF8, 0x80}), TCodificacao::Ansi},
        {"continuation in lead position", bytes({0x80}), TCodificacao::Ansi},
        {"empty", QByteArray(), TCodificacao::Utf8},
        {"plain ASCII", QByteArray("nota fiscal"), TCodificacao::Utf8},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Arquivos::getEncoding(c.entrada), c.esperada) << c.nome;
    }
    // the UTF-16 precaution of the UTF-8 test
    EXPECT_TRUE(Arquivos::isPossivelUTF8(bytes({0x41, 0x00}), false));
    // Both bytes of 41 00 are valid one-byte UTF-8 characters, so the sequence test alone accepts
    // them. Only the flag turns the answer around, because the zero at position 1 makes the data
    // look like UTF-16.
    EXPECT_FALSE(Arquivos::isPossivelUTF8(bytes({0x41, 0x00}), true));
}

// Long inputs, where a byte that decides the answer sits anywhere: before, across
// and after 8-byte boundaries, or far behind plain ASCII.
TEST(Codificacao, DetectionAnswersTheSameWhereverTheDecidingByteIs)
{
    // Padding of a chosen length puts the deciding byte at an exact offset. With ascii(7) in
    // front, C3 lands at offset 7 and A7 at offset 8, so the pair straddles an 8-byte boundary;
    // with ascii(8) the pair opens the second word.
    const auto ascii = [](int n) { return QByteArray(n, 'a'); };
    // Each character is paired with a zero byte, after it for little-endian and before it for
    // big-endian. That is right only for ASCII text, which is all the table passes in. No mark is
    // added, so the cases that need one put it in front themselves.
    const auto utf16 = [](const char* texto, bool bigEndian) {
        QByteArray b;
        for (const char* c = texto; *c != '\0'; ++c) {
            b.append(bigEndian ? '\0' : *c).append(bigEndian ? *c : '\0');
        }
        return b;
    };
    // One input is held against every detection function at once, since the answers differ among
    // them. UTF-16 text without a mark, for example, passes the plain UTF-8 test, fails it with
    // the precaution on, and is reported as UTF-16 by getEncoding.
    struct Caso {
        const char* nome;
        QByteArray entrada;
        TCodificacao utf16;   // what isPossivelUTF16 reports
        bool utf8;            // isPossivelUTF8 without the UTF-16 precaution
        bool utf8Prevendo;    // and with it
        TCodificacao encoding;
    };
    const TCodificacao nenhuma = TCodificacao::Nenhuma;
    const TCodificacao le = TCodificacao::Utf16LE;
    const TCodificacao be = TCodificacao::Utf16BE;
    // Some rows rest on precedence between rules. A lone E9 is a lead byte cut by the end and
    // passes, but in the Windows-1252 text E7 is followed by E3, which is no continuation, and the
    // text fails. Sixteen zeros fill odd and even positions alike, and little-endian wins. A UTF-8
    // mark settles the answer even with an invalid FF behind it.
    const Caso casos[] = {
        {"long plain ASCII", ascii(4096), nenhuma, true, true, TCodificacao::Utf8},
        {"invalid lead as the last byte", ascii(4095) + bytes({0xFF}), nenhuma, false, false, TCodificacao::Ansi},
        {"lone continuation opening the second word", ascii(8) + bytes({0x80}) + ascii(7), nenhuma, false, false,
         TCodificacao::Ansi},
        {"two-byte sequence across a word boundary", ascii(7) + bytes({0xC3, 0xA7}) + ascii(7), nenhuma, true, true,
         TCodificacao::Utf8},
        {"two-byte sequence opening the second word", ascii(8) + bytes({0xC3, 0xA7}) + ascii(6), nenhuma, true, true,
         TCodificacao::Utf8},
        {"three-byte sequence across a word boundary", ascii(6) + bytes({0xE2, 0x82, 0xAC}) + ascii(5), nenhuma, true,
         true, TCodificacao::Utf8},
        {"four-byte sequence", ascii(9) + bytes({0xF0, 0x9F, 0x98, 0x80}) + ascii(9), nenhuma, true, true,
         TCodificacao::Utf8},
        {"sequence broken by ASCII far in", ascii(100) + bytes({0xE2, 0x82, 0x41}) + ascii(9), nenhuma, false, false,
         TCodificacao::Ansi},
        {"overlong C0 80 passes the sequence test", ascii(10) + bytes({0xC0, 0x80}) + ascii(4), nenhuma, true, true,
         TCodificacao::Utf8},
        {"three-byte sequence cut by the end", ascii(13) + bytes({0xE2, 0x82}), nenhuma, true, true,
         TCodificacao::Utf8},
        {"one high byte alone", bytes({0xE9}), nenhuma, true, true, TCodificacao::Utf8},
        {"Windows-1252 text", Codificacao::paraWindows1252(QStringLiteral("Ação fiscal")), nenhuma, false, false,
         TCodificacao::Ansi},
        {"UTF-8 text, then ASCII, then a lone continuation",
         QStringLiteral("Nota de prestação").toUtf8() + ascii(64) + bytes({0x80}), nenhuma, false, false,
         TCodificacao::Ansi},
        {"UTF-8 mark before an invalid byte", bytes({0xEF, 0xBB, 0xBF, 0xFF}), nenhuma, true, true,
         TCodificacao::Utf8},
        {"one zero byte far in", ascii(1000) + bytes({0}) + ascii(999), nenhuma, true, true, TCodificacao::Utf8},
        {"a zero as the first byte only", bytes({0}) + ascii(15), nenhuma, true, true, TCodificacao::Utf8},
        {"only zeros", QByteArray(16, '\0'), le, true, false, le},
        {"UTF-16 LE without mark", utf16("nota fiscal eletronica", false), le, true, false, le},
        {"UTF-16 BE without mark", utf16("nota fiscal eletronica", true), be, true, false, be},
        {"UTF-16 LE with mark", bytes({0xFF, 0xFE}) + utf16("nota fiscal eletronica", false), le, false, false, le},
        {"UTF-16 BE with mark", bytes({0xFE, 0xFF}) + utf16("nota fiscal eletronica", true), be, false, false, be},
    };
    for (const Caso& c : casos) {
        // The variable starts at Utf8, a value no row expects from isPossivelUTF16. If the
        // function returned false without setting its output to Nenhuma, the old value would
        // remain and the comparison would fail.
        TCodificacao utf16Visto = TCodificacao::Utf8;
        EXPECT_EQ(Arquivos::isPossivelUTF16(c.entrada, &utf16Visto), c.utf16 != nenhuma) << c.nome;
        EXPECT_EQ(utf16Visto, c.utf16) << c.nome;
        EXPECT_EQ(Arquivos::isPossivelUTF8(c.entrada, false), c.utf8) << c.nome;
        EXPECT_EQ(Arquivos::isPossivelUTF8(c.entrada, true), c.utf8Prevendo) << c.nome;
        EXPECT_EQ(Arquivos::getEncoding(c.entrada), c.encoding) << c.nome;
    }
}

// One text is stored in four encodings and must come back the same from getText each time. The
// accented letters decide it: they take different bytes in each encoding, so decoding with the
// wrong one cannot give the same text.
TEST(Codificacao, GetTextDropsTheMarkAndDecodes)
{
    QTemporaryDir pasta;
    const QString texto = QStringLiteral("Nota de prestação");
    struct Caso {
        const char* nome;
        QByteArray conteudo;
    };
    QByteArray utf16 = bytes({0xFF, 0xFE});
    // The low byte of each code unit is appended first to match the FF FE mark: ç, U+00E7, becomes
    // E7 00. Taking code units instead of ASCII characters is what lets the accented letters
    // through here.
    for (QChar c : texto) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    }
    const Caso casos[] = {
        {"utf16", utf16},
        {"utf8bom", bytes({0xEF, 0xBB, 0xBF}) + texto.toUtf8()},
        {"utf8", texto.toUtf8()},
        {"ansi", Codificacao::paraWindows1252(texto)},
    };
    // The case name is also the file name, which keeps the four files apart in the folder. The one
    // named utf16 is needed again after the loop, where the lower-level reader is checked on the
    // same bytes.
    for (const Caso& c : casos) {
        const QString nome = pasta.filePath(QString::fromLatin1(c.nome));
        gravarArquivo(nome, c.conteudo);
        EXPECT_EQ(Arquivos::getText(nome), texto) << c.nome;
    }
    // the UTF-16 reader keeps the mark
    EXPECT_EQ(Arquivos::getTextFromUtf16File(pasta.filePath(QStringLiteral("utf16"))), QChar(0xFEFF) + texto);
    EXPECT_THROW(Arquivos::getText(pasta.filePath(QStringLiteral("nao-existe"))), EErro);
}

// Given no name, the user picks the file with the open dialog; a cancelled dialog reads
// nothing and the load fails as for a missing file.
class ArquivoEscolhidoNoDialogo : public ::testing::Test {
protected:
    // Plays the user of the open dialog: it answers with a path set beforehand and counts how
    // often it was asked. The tests change the answer between calls and read the count to learn
    // whether a dialog was opened at all.
    class TEscolha : public TDialogosTeste {
    public:
        bool selecionarArquivo(QString& caminho, const QString&) override
        {
            ++pedidos;
            // An empty choice stands for a cancelled dialog. The caller's path is left untouched
            // then, and only the return value tells that nothing was picked. The request has
            // already been counted, so cancelled dialogs show up in pedidos too.
            if (escolha.isEmpty()) {
                return false;
            }
            caminho = escolha;
            return true;
        }
        QString escolha;
        int pedidos = 0;
    };

    // The dialog service is installed for the whole process, not passed to the functions under
    // test, so it has to be in place before a test body runs. TearDown hands over nullptr in its
    // place when the test is done.
    void SetUp() override { Dialogos::instalar(servico); }
    void TearDown() override { Dialogos::instalar(nullptr); }

    // The fixture keeps its own typed pointer to the object it installs. Through it a test can set
    // escolha and read pedidos while Arquivos goes through the general dialog interface.
    std::shared_ptr<TEscolha> servico = std::make_shared<TEscolha>();
    QTemporaryDir pasta;
};

TEST_F(ArquivoEscolhidoNoDialogo, SemNomeLeOArquivoEscolhidoECanceladoNaoLeNada)
{
    const QByteArray conteudo = bytes({0xFF, 0xFE, 'A', 0, 0xE7, 0});  // "Aç" with its mark
    servico->escolha = pasta.filePath(QStringLiteral("escolhido.pfx"));
    gravarArquivo(servico->escolha, conteudo);
    EXPECT_EQ(Arquivos::getTextFromUtf16File(QString()), QString(QChar(0xFEFF)) + QStringLiteral("Aç"));
    // The stream variant gives the file's raw bytes, mark included, where the UTF-16 reader above
    // gives decoded text. Both accept an empty name and must ask for the file in the same way.
    const auto fluxo = Arquivos::newStringStream(QString());
    EXPECT_EQ(fluxo->data(), conteudo);
    // Two loads without a name mean two dialogs: the first choice is not remembered for the second
    // load.
    EXPECT_EQ(servico->pedidos, 2);
    // a name given: no dialog
    EXPECT_EQ(Arquivos::newStringStream(servico->escolha)->data(), conteudo);
    EXPECT_EQ(servico->pedidos, 2);

    servico->escolha.clear();
    // The result is assigned inside EXPECT_THROW, so the pointer shows whether anything was
    // returned. A throw leaves the assignment undone and the pointer stays null.
    std::unique_ptr<QBuffer> nenhum;
    EXPECT_THROW(Arquivos::getTextFromUtf16File(QString()), EErro);
    EXPECT_THROW(nenhum = Arquivos::newStringStream(QString()), EErro);
    EXPECT_EQ(nenhum, nullptr);
    // The count goes from 2 to 4 because a cancelled dialog was still opened. It proves that both
    // failures came after asking the user and not from rejecting the empty name at once.
    EXPECT_EQ(servico->pedidos, 4);
}

// Whole files in and out: sizes around the read's own buffer, a file that is not
// what its size said, and failures that name the file and the system's reason.
TEST(BytesDeArquivo, LidosEGravadosPorInteiro)
{
    QTemporaryDir pasta;
    // Zero and one byte are the smallest files, and the largest sizes need more than one pass
    // through a buffer of ordinary size. The size is streamed into each failure message, as the
    // file contents alone would not tell which round failed.
    for (const qsizetype tamanho : {0, 1, 8214, 65536, 300001}) {
        QByteArray conteudo(tamanho, Qt::Uninitialized);
        // The array starts uninitialized, so every byte has to be set here. Neighbouring bytes
        // differ by 31 modulo 256: offset 0 gives 7, offset 1 gives 38, and offset 9 gives 286,
        // stored as 30. The pattern repeats only every 256 bytes, so a piece lost, doubled or
        // shifted by any other distance changes the content.
        for (qsizetype i = 0; i < tamanho; ++i) {
            conteudo[i] = static_cast<char>(i * 31 + 7);
        }
        const QString nome = pasta.filePath(QStringLiteral("a%1.bin").arg(tamanho));
        Arquivos::gravarBytes(nome, conteudo);
        // The file is read first with the test's own helper, which checks the writer, and then
        // with lerBytes, which checks the reader on a file already known to be right. A failure
        // thus points to one side.
        EXPECT_EQ(lerArquivo(nome), conteudo) << tamanho;
        EXPECT_EQ(Arquivos::lerBytes(nome), conteudo) << tamanho;
    }
    // writing again replaces the whole content
    const QString nome = pasta.filePath(QStringLiteral("b.xml"));
    // The longer content comes first on purpose. Were the file opened without being cut, the five
    // bytes of the second write would be followed by 4995 old ones.
    Arquivos::gravarBytes(nome, QByteArray(5000, 'x'));
    Arquivos::gravarBytes(nome, "curto");
    EXPECT_EQ(Arquivos::lerBytes(nome), QByteArray("curto"));
    // a file whose size says nothing of its content is read to its end
    EXPECT_FALSE(Arquivos::lerBytes(QStringLiteral("/proc/self/status")).isEmpty());
}

TEST(BytesDeArquivo, FalhasDizemOArquivoEOMotivo)
{
    QTemporaryDir pasta;
    // The expected reason is taken from strerror at run time, not written out, so the comparison
    // holds whatever language the system's messages are in. The number picks the exact cause, and
    // a message with a different errno would not match.
    const auto motivo = [](int codigo) { return QString::fromLocal8Bit(std::strerror(codigo)); };
    const QString ausente = pasta.filePath(QStringLiteral("nao-existe.xml"));
    EXPECT_EQ(erroDe<EErro>([&] { Arquivos::lerBytes(ausente); }),
              QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(ausente, motivo(ENOENT)));
    // A folder can be opened for reading on Linux, and it is the read itself that is refused with
    // EISDIR. The case therefore covers a failure that comes after a successful open.
    EXPECT_EQ(erroDe<EErro>([&] { Arquivos::lerBytes(pasta.path()); }),
              QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(pasta.path(), motivo(EISDIR)));
    // The folder "sem" does not exist, and gravarBytes is expected to fail with ENOENT instead of
    // creating it. Making folders for the target is left to the caller, unlike compactar, which
    // creates them.
    const QString semPasta = pasta.filePath(QStringLiteral("sem/pasta.zip"));
    EXPECT_EQ(erroDe<EErro>([&] { Arquivos::gravarBytes(semPasta, "x"); }),
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(semPasta, motivo(ENOENT)));
    // a write refused half-way (a full device) fails, and a path that is not a plain
    // file is left where it is
    const QString cheio = pasta.filePath(QStringLiteral("cheio"));
    // Writing to /dev/full fails with ENOSPC, which gives a full disk without filling one. The
    // link puts that device behind a path in the test's folder, and the assertion stops the test
    // if it cannot be made, as the next call would then simply create a file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), cheio));
    EXPECT_EQ(erroDe<EErro>([&] { Arquivos::gravarBytes(cheio, QByteArray(100, 'x')); }),
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(cheio, motivo(ENOSPC)));
    EXPECT_TRUE(QFileInfo(cheio).isSymLink());
}

// Only a file that is not there reads as none: one that is there and cannot be read
// still fails, as lerBytes does.
TEST(BytesDeArquivo, SeExistirSoOAusenteEhNenhum)
{
    // Absence of the file and absence of its folder are treated alike: both give an empty
    // optional. Any other obstacle is still an error.
    QTemporaryDir pasta;
    EXPECT_FALSE(Arquivos::lerBytesSeExistir(pasta.filePath(QStringLiteral("nao-existe.txt"))).has_value());
    EXPECT_FALSE(Arquivos::lerBytesSeExistir(pasta.filePath(QStringLiteral("sem/pasta.txt"))).has_value());
    const QString nome = pasta.filePath(QStringLiteral("lista.txt"));
    Arquivos::gravarBytes(nome, "um\ndois\n");
    EXPECT_EQ(Arquivos::lerBytesSeExistir(nome), std::optional<QByteArray>("um\ndois\n"));
    // An empty file exists, so the result is an optional that holds an empty array. A caller has
    // to test has_value and not the length to tell it from a missing file.
    Arquivos::gravarBytes(nome, {});
    EXPECT_EQ(Arquivos::lerBytesSeExistir(nome), std::optional<QByteArray>(QByteArray()));
    // A folder is there but cannot be read as a file, so the call throws the same message as
    // lerBytes and does not report the file as absent.
    EXPECT_EQ(erroDe<EErro>([&] { Arquivos::lerBytesSeExistir(pasta.path()); }),
              QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                  .arg(pasta.path(), QString::fromLocal8Bit(std::strerror(EISDIR))));
}

// The first two digests are written out as literals, so the result is not checked only against
// Qt's own hashing. The remaining comparisons use md5Referencia and check which bytes are
// digested: from the current position, in which encoding, and from a file.
TEST(Md5, DigestsAre32UpperCaseHexDigits)
{
    QBuffer vazio;
    vazio.open(QIODevice::ReadOnly);
    EXPECT_EQ(Arquivos::getMd5(vazio), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(Arquivos::md5Bytes("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));

    // a stream in the middle digests its tail and keeps its position
    QByteArray dados(200000, 'x');
    // The array now has 200003 bytes, with an ending that differs from the rest. After the seek to
    // 1000, the digest must cover the 199003 bytes from there to the end. Rewinding the stream
    // first or stopping early would give another value.
    dados.append("fim");
    QBuffer fluxo(&dados);
    fluxo.open(QIODevice::ReadOnly);
    fluxo.seek(1000);
    EXPECT_EQ(Arquivos::getMd5(fluxo), md5Referencia(dados.mid(1000)));
    EXPECT_EQ(fluxo.pos(), 1000);

    // texts are digested in Windows-1252
    const QString texto = QStringLiteral("Ação");
    // The encoding changes the digest: "Ação" is four bytes in Windows-1252 (41 E7 E3 6F) and six
    // in UTF-8. Digests already stored or exchanged for such texts would no longer match if the
    // encoding were changed.
    EXPECT_EQ(Arquivos::md5Texto(texto), md5Referencia(Codificacao::paraWindows1252(texto)));

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("a.bin"));
    gravarArquivo(arquivo, dados);
    EXPECT_EQ(Arquivos::md5Arquivo(arquivo), md5Referencia(dados));
    EXPECT_THROW(Arquivos::getMd5(pasta.filePath(QStringLiteral("sumiu"))), EErro);
}

// Each test gets a temporary folder of its own, removed with the fixture, and builds all its paths
// through caminho. Archives come from two sources: Arquivos::compactar when the writer is under
// test, and arquivoCru, which calls libzip directly, when an archive is needed that the writer
// would refuse to make.
class ZipTest : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString caminho(const QString& nome) const { return pasta.filePath(nome); }

    // An archive with entries written as given (names unchecked, in this order), for the
    // refusal cases.
    QString arquivoCru(const QString& nomeZip, const QList<QPair<QString, QByteArray>>& entradas)
    {
        const QString nome = caminho(nomeZip);
        int erro = 0;
        // ZIP_TRUNCATE discards the archive of that name left by an earlier round. Tests call this
        // in loops with one file name, and without the flag the new entries would be added to the
        // old ones.
        zip_t* z = zip_open(QFile::encodeName(nome).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
        EXPECT_NE(z, nullptr);
        for (const auto& [entrada, conteudo] : entradas) {
            // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it,
            // and reads it only in zip_close. The loop must go on binding by reference, because
            // contents copied into a loop variable would be gone by the time the archive is
            // written.
            zip_source_t* fonte = zip_source_buffer(z, conteudo.constData(), zip_uint64_t(conteudo.size()), 0);
            // The name goes in as given, backslashes, dots and all, flagged as UTF-8. Without an
            // overwrite flag libzip does refuse a name that is already in the archive, byte for
            // byte, so true twins cannot be made this way. On success the archive takes over the
            // source.
            EXPECT_GE(zip_file_add(z, entrada.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8), 0) << entrada.toStdString();
        }
        // Nothing reaches the disk before this call: zip_close reads the sources, writes the file
        // and frees the handle. The path returned below is usable only because it has succeeded.
        EXPECT_EQ(zip_close(z), 0);
        return nome;
    }

    // This variant makes an archive of a single entry with fixed content and can mark it as a
    // symbolic link. The link is only declared in the entry's attributes, and the stored text
    // would be its target.
    QString arquivoCru(const QString& nomeZip, const QString& entrada, bool link = false)
    {
        const QString nome = caminho(nomeZip);
        int erro = 0;
        zip_t* z = zip_open(QFile::encodeName(nome).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
        EXPECT_NE(z, nullptr);
        static const char conteudo[] = "conteudo";
        // Taking one from sizeof drops the terminating zero, so eight bytes are stored.
        zip_source_t* fonte = zip_source_buffer(z, conteudo, sizeof conteudo - 1, 0);
        const zip_int64_t i = zip_file_add(z, entrada.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(i, 0);
        // For entries made on Unix, the file mode sits in the upper 16 bits of the external
        // attributes. S_IFLNK | 0777 is 0xA1FF, which becomes 0xA1FF0000 after the shift. The
        // system must be given as Unix too, or a reader would have no reason to take those bits as
        // a mode.
        if (link) {
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
        EXPECT_EQ(zip_close(z), 0);
        return nome;
    }
};

// An independent program opens the archive first, so a mistake shared by the project's own writer
// and reader cannot hide. Only then does the test go round through descompactar, into a named
// folder, into the archive's own folder, and into memory.
TEST_F(ZipTest, ArchiveMadeHereOpensWithUnzipAndUsesDeflate)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is installed by scripts/setup.sh";
    const QByteArray xml = QByteArray("<nfeProc>").append(QByteArray(5000, 'a')).append("</nfeProc>");
    // bytes that do not compress: the deflate data comes out larger than they are
    QByteArray ruido(70000, Qt::Uninitialized);
    // The fixed seed gives the same noise on every run. fillRange counts 32-bit words, and 70000 /
    // 4 is exactly 17500, so no uninitialized byte is left at the end; a size that is not a
    // multiple of four would leave some.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(ruido.data()), ruido.size() / 4);
    // Neither Zip nor Zip/sub exists yet, so compactar has to make the folders on the way to its
    // target.
    const QString zipNome = caminho(QStringLiteral("Zip/sub/nota.zip"));
    Arquivos::compactar(zipNome, {{QStringLiteral("nota.xml"), xml},
                                  {QStringLiteral("pasta/b.txt"), "b"},
                                  {QStringLiteral("vazio.txt"), QByteArray()},
                                  {QStringLiteral("ruido.bin"), ruido}});

    QProcess teste;
    // With -t, unzip unpacks every entry in memory and compares checksums, and its exit code is
    // zero only if all of them agree.
    teste.start(unzip, {QStringLiteral("-t"), zipNome});
    ASSERT_TRUE(teste.waitForFinished(Espera::LIMITE_MS));
    EXPECT_EQ(teste.exitCode(), 0) << teste.readAll().toStdString();

    QProcess lista;
    lista.start(unzip, {QStringLiteral("-v"), zipNome});
    ASSERT_TRUE(lista.waitForFinished(Espera::LIMITE_MS));
    const QString saida = QString::fromLocal8Bit(lista.readAll());
    // The listing names the method of each entry, and all four must show deflate. That includes
    // the empty file and the noise, which a writer choosing the smallest form would have stored
    // uncompressed.
    EXPECT_EQ(saida.count(QStringLiteral("Defl:")), 4) << saida.toStdString();

    // round trip
    QString erro;
    ASSERT_TRUE(Arquivos::descompactar(zipNome, caminho(QStringLiteral("saida")), &erro)) << erro.toStdString();
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("saida/nota.xml"))), xml);
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("saida/pasta/b.txt"))), QByteArray("b"));
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("saida/vazio.txt"))), QByteArray());
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("saida/ruido.bin"))), ruido);

    // empty target: the archive's own folder
    ASSERT_TRUE(Arquivos::descompactar(zipNome, QString()));
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("Zip/sub/nota.xml"))), xml);

    // one file, one entry named after it
    const QString solto = caminho(QStringLiteral("solto.xml"));
    gravarArquivo(solto, xml);
    Arquivos::compactarArquivo(solto, caminho(QStringLiteral("solto.zip")));
    // The file object is handed over unopened. This overload puts an entry's content in a byte
    // array and writes no files, so no target folder is given.
    QFile zf(caminho(QStringLiteral("solto.zip")));
    QByteArray primeiro;
    ASSERT_TRUE(Arquivos::descompactar(zf, primeiro));
    EXPECT_EQ(primeiro, xml);
}

TEST_F(ZipTest, RewritingAnArchiveReplacesItWholeAndAFailureLeavesNothingBehind)
{
    const QString zipNome = caminho(QStringLiteral("Zip/nota.zip"));
    // The two archives share no entry name. If the second call added to the first archive instead
    // of replacing it, nota.xml would still be there, and as the first entry its 3000 letters
    // would be read back below instead of "b".
    Arquivos::compactar(zipNome, {{QStringLiteral("nota.xml"), QByteArray(3000, 'a')}});
    Arquivos::compactar(zipNome, {{QStringLiteral("outra.xml"), "b"}});
    // The listing must show the archive alone: an intermediate file left beside it after a
    // successful write would appear here as a second name.
    EXPECT_EQ(QDir(caminho(QStringLiteral("Zip"))).entryList(QDir::Files), QStringList{QStringLiteral("nota.zip")});
    QFile zf(zipNome);
    QByteArray conteudo;
    ASSERT_TRUE(Arquivos::descompactar(zf, conteudo));
    EXPECT_EQ(conteudo, QByteArray("b"));

    // a target that cannot be replaced (a folder of that name): an error, and no partial file
    const QString ocupado = caminho(QStringLiteral("Zip/ocupado.zip"));
    // A folder cannot be replaced by a file, so the failure comes when the archive is put in its
    // place. The later listing takes files only, so the folder itself does not appear, and a
    // partial file would.
    ASSERT_TRUE(QDir().mkpath(ocupado));
    try {
        Arquivos::compactar(ocupado, {{QStringLiteral("nota.xml"), "c"}});
        FAIL() << "a folder was overwritten";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Falha ao compactar o arquivo.")))
            << e.mensagem().toStdString();
    }
    EXPECT_EQ(QDir(caminho(QStringLiteral("Zip"))).entryList(QDir::Files), QStringList{QStringLiteral("nota.zip")});
}

// A second entry of one name would take the first one's place in the archive: the writer
// refuses the archive instead, in memory and on disk, and an earlier archive stays as it was.
TEST_F(ZipTest, TwoEntriesOfOneNameRefuseTheArchive)
{
    const QString zipNome = caminho(QStringLiteral("Zip/nota.zip"));
    Arquivos::compactar(zipNome, {{QStringLiteral("antes.xml"), "antes"}});
    // The archive's bytes are kept so that each refusal can be checked against them. Comparing
    // content and not mere existence would also reveal an archive that was rewritten with the same
    // entries in another form.
    const QByteArray anterior = lerArquivo(zipNome);
    // repetida is the name as spelled in the later of the two entries, and the message must quote
    // it that way. For "a/b.xml" followed by "a\b.xml" it is the one with the backslash, not the
    // cleaned-up path on which both meet.
    struct Caso {
        const char* caso;
        QList<Arquivos::TEntradaZip> entradas;
        QString repetida;
    };
    const std::vector<Caso> casos{
        {"adjacent", {{QStringLiteral("a.xml"), "1"}, {QStringLiteral("a.xml"), "2"}}, QStringLiteral("a.xml")},
        {"apart", {{QStringLiteral("a.xml"), "1"}, {QStringLiteral("b.xml"), "2"}, {QStringLiteral("a.xml"), "3"}},
         QStringLiteral("a.xml")},
        {"in a folder", {{QStringLiteral("p/a.xml"), "1"}, {QStringLiteral("p/a.xml"), ""}}, QStringLiteral("p/a.xml")},
        // names that unpack to one path are one name
        {"backslash", {{QStringLiteral("a/b.xml"), "1"}, {QStringLiteral("a\\b.xml"), "2"}}, QStringLiteral("a\\b.xml")},
        {"dot", {{QStringLiteral("./b.xml"), "1"}, {QStringLiteral("b.xml"), "2"}}, QStringLiteral("b.xml")},
        {"double slash", {{QStringLiteral("p//b.xml"), "1"}, {QStringLiteral("p/b.xml"), "2"}}, QStringLiteral("p/b.xml")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString esperada = QStringLiteral("Falha ao compactar o arquivo.\r\n") + c.repetida
                                 + QStringLiteral("\r\nNome de arquivo duplicado no arquivo compactado.");
        try {
            Arquivos::compactar(zipNome, c.entradas);
            ADD_FAILURE() << "written";
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), esperada);
        }
        // TZip::criar takes pairs and compactar takes TEntradaZip, so the entries are converted to
        // run one case through both. The message must be identical, whether the archive is built
        // in memory or on disk.
        QList<QPair<QString, QByteArray>> pares;
        for (const auto& e : c.entradas) {
            pares.append({e.nome, e.conteudo});
        }
        try {
            TZip::criar(pares);
            ADD_FAILURE() << "made in memory";
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), esperada);
        }
        EXPECT_EQ(lerArquivo(zipNome), anterior);
        EXPECT_EQ(QDir(caminho(QStringLiteral("Zip"))).entryList(QDir::Files), QStringList{QStringLiteral("nota.zip")});
    }
    // names that differ only in case are two files here
    Arquivos::compactar(zipNome, {{QStringLiteral("a.xml"), "1"}, {QStringLiteral("A.xml"), "2"}});
    // The archive is read back through TZip and must list both entries. Folding the case of names
    // when looking for duplicates would have refused it.
    EXPECT_EQ(TZip(lerArquivo(zipNome)).listar().size(), 2);
}

// Two rows would be harmless as plain file names on Linux but are refused all the same: the
// backslash counts as a separator, and "C:/" as the start of an absolute path. Such an archive is
// thus treated alike on every system.
TEST_F(ZipTest, EntriesOutsideTheTargetAreRefusedAndNothingIsWritten)
{
    struct Caso {
        const char* entrada;
        bool link;
        const char* trecho;
    };
    const Caso casos[] = {
        {"../fora.txt", false, "fora da pasta de destino"},
        {"a/../../fora.txt", false, "fora da pasta de destino"},
        {"..\\fora.txt", false, "fora da pasta de destino"},
        {"/tmp/kestro-absoluto.txt", false, "caminho absoluto"},
        {"C:/fora.txt", false, "caminho absoluto"},
        {"link", true, "link simbólico"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        const QString zipNome = arquivoCru(QStringLiteral("mau.zip"), QString::fromUtf8(c.entrada), c.link);
        // The target lies two levels below the temporary folder, so an entry that climbed out
        // would still land inside it. Both "../fora.txt" and "a/../../fora.txt" would end at
        // alvo/fora.txt, and the checks below look there and one level higher.
        const QString destino = caminho(QStringLiteral("alvo/dentro"));
        QString erro;
        EXPECT_FALSE(Arquivos::descompactar(zipNome, destino, &erro));
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.trecho))) << erro.toStdString();
        EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("alvo/fora.txt"))));
        EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("fora.txt"))));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kestro-absoluto.txt")));
        // A target that was never made and one that is empty both count as nothing written; this
        // test does not ask which of the two it is.
        EXPECT_TRUE(QDir(destino).isEmpty() || !QDir(destino).exists());
    }

    // a good entry before the bad one is not written either: every name is checked first
    const QString misto = arquivoCru(QStringLiteral("misto.zip"),
                                     {{QStringLiteral("bom.txt"), "bom"}, {QStringLiteral("../fora.txt"), "fora"}});
    const QString destino = caminho(QStringLiteral("misto/dentro"));
    QString erro;
    EXPECT_FALSE(Arquivos::descompactar(misto, destino, &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("fora da pasta de destino"))) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral("/bom.txt")));
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("misto/fora.txt"))));
}

TEST_F(ZipTest, LinkAlreadyInTheTargetDoesNotCarryEntriesOut)
{
    const QString destino = caminho(QStringLiteral("alvo"));
    const QString fora = caminho(QStringLiteral("fora"));
    QDir().mkpath(destino);
    QDir().mkpath(fora);
    ASSERT_TRUE(QFile::link(fora, destino + QStringLiteral("/sub")));
    // The entry's name holds nothing suspicious. It leaves the target only because "sub" there is
    // already a link to a folder outside, so the refusal must come from looking at the disk and
    // not from checking names.
    const QString zipNome = arquivoCru(QStringLiteral("ok.zip"), QStringLiteral("sub/novo/x.txt"));
    QString erro;
    EXPECT_FALSE(Arquivos::descompactar(zipNome, destino, &erro));
    // The whole folder must stay empty, not just lack x.txt: creating "novo" through the link
    // would already be a change outside the target.
    EXPECT_TRUE(QDir(fora).isEmpty()) << erro.toStdString();
}

// Entries of a received archive whose names land on one path would be merged into one
// file (or a folder entry holding bytes into an empty folder): the archive is refused
// before anything is written, the good entry before them included.
TEST_F(ZipTest, EntriesThatLandOnOnePathRefuseTheArchiveBeforeAnythingIsWritten)
{
    struct Caso {
        const char* caso;
        QList<QPair<QString, QByteArray>> entradas;
        const char* trecho;
    };
    // The order of entries must not matter. "f" before "f/x.xml" and "f/g/x.xml" before "f/g" are
    // the same conflict met from either side, so a check that only compared each entry with the
    // ones before it as a parent would miss the second.
    const Caso casos[] = {
        {"backslash", {{QStringLiteral("a/b.xml"), "1"}, {QStringLiteral("a\\b.xml"), "2"}}, "mesmo caminho"},
        {"dot", {{QStringLiteral("./b.xml"), "1"}, {QStringLiteral("b.xml"), "2"}}, "mesmo caminho"},
        {"double slash", {{QStringLiteral("p//b.xml"), "1"}, {QStringLiteral("p/b.xml"), "2"}}, "mesmo caminho"},
        {"folder holding bytes", {{QStringLiteral("d/"), "bytes"}}, "pasta com conteúdo"},
        {"folder and file", {{QStringLiteral("d/"), ""}, {QStringLiteral("d"), "2"}}, "mesmo caminho"},
        {"file used as a folder", {{QStringLiteral("f"), "1"}, {QStringLiteral("f/x.xml"), "2"}}, "usado como pasta"},
        {"file used as a folder, deeper first", {{QStringLiteral("f/g/x.xml"), "1"}, {QStringLiteral("f/g"), "2"}},
         "usado como pasta"},
        {"file without a name", {{QStringLiteral("./"), ""}, {QStringLiteral("p/./"), ""}, {QStringLiteral("."), "1"}},
         "sem nome"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // Every case is put behind a valid entry. Were entries checked and written one at a time,
        // antes.xml would be on disk by the time the bad one was reached.
        QList<QPair<QString, QByteArray>> entradas{{QStringLiteral("antes.xml"), "antes"}};
        entradas.append(c.entradas);
        const QString zipNome = arquivoCru(QStringLiteral("duplo.zip"), entradas);
        const QString destino = caminho(QStringLiteral("alvo"));
        QString erro;
        EXPECT_FALSE(Arquivos::descompactar(zipNome, destino, &erro));
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.trecho))) << erro.toStdString();
        // Not even the target folder may be made. This also keeps the rounds independent, as all
        // of them unpack to the same path.
        EXPECT_FALSE(QDir(destino).exists()) << QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }

    // the very same name twice (made by rewriting a second name in the archive's bytes)
    QByteArray gemeos = lerArquivo(arquivoCru(QStringLiteral("gemeos.zip"), {{QStringLiteral("antes.xml"), "antes"},
                                                                              {QStringLiteral("b.xml"), "1"},
                                                                              {QStringLiteral("c.xml"), "2"}}));
    // The name stands in the archive twice, in the entry's own header and in the central
    // directory, and replace changes every occurrence. The new name has the same length, so
    // offsets stay right, and the checksum covers only the content. The archive stays readable
    // with two entries called b.xml.
    gemeos.replace("c.xml", "b.xml");
    gravarArquivo(caminho(QStringLiteral("gemeos.zip")), gemeos);
    EXPECT_FALSE(Arquivos::descompactar(caminho(QStringLiteral("gemeos.zip")), caminho(QStringLiteral("alvo"))));
    EXPECT_FALSE(QDir(caminho(QStringLiteral("alvo"))).exists());

    // folder entries of one folder merge nothing, nor does the folder's own entry
    const QString bom = arquivoCru(QStringLiteral("bom.zip"), {{QStringLiteral("./"), ""},
                                                               {QStringLiteral("a/"), ""},
                                                               {QStringLiteral("a\\"), ""},
                                                               {QStringLiteral("a//"), ""},
                                                               {QStringLiteral("a/b.xml"), "b"},
                                                               {QStringLiteral("./a/c.xml"), "c"}});
    QString erro;
    ASSERT_TRUE(Arquivos::descompactar(bom, caminho(QStringLiteral("bom")), &erro)) << erro.toStdString();
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("bom/a/b.xml"))), QByteArray("b"));
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("bom/a/c.xml"))), QByteArray("c"));
}

// What the target folder already holds is resolved for every entry before the first one
// is written: a link that makes two names one path, a file where a folder must go, a
// folder or a link where a file must go.
TEST_F(ZipTest, TargetsAlreadyInTheFolderAreResolvedBeforeTheFirstEntryIsWritten)
{
    // Each case first lays something out in the target and then unpacks over it. The names in the
    // archives are all acceptable by themselves; the conflict arises only with what the folder
    // holds.
    struct Caso {
        const char* caso;
        std::function<void(const QString&)> preparar;  // given the target folder
        QList<QPair<QString, QByteArray>> entradas;
        const char* trecho;
    };
    const std::vector<Caso> casos{
        {"link to a folder inside",
         [](const QString& d) { QDir().mkpath(d + QStringLiteral("/sub")); QFile::link(d + QStringLiteral("/sub"), d + QStringLiteral("/lnk")); },
         {{QStringLiteral("lnk/b.xml"), "1"}, {QStringLiteral("sub/b.xml"), "2"}}, "mesmo caminho"},
        {"file where a folder goes", [](const QString& d) { gravarArquivo(d + QStringLiteral("/f"), "existente"); },
         {{QStringLiteral("f/x.xml"), "1"}}, "\" não é uma pasta"},
        {"folder where a file goes", [](const QString& d) { QDir().mkpath(d + QStringLiteral("/d")); },
         {{QStringLiteral("d"), "1"}}, "\" é uma pasta"},
        {"link to a file inside",
         [](const QString& d) { gravarArquivo(d + QStringLiteral("/y.xml"), "existente"); QFile::link(d + QStringLiteral("/y.xml"), d + QStringLiteral("/x.xml")); },
         {{QStringLiteral("x.xml"), "1"}}, "link simbólico"},
        {"link that leads nowhere",
         [this](const QString& d) { QFile::link(caminho(QStringLiteral("sumiu/pasta")), d + QStringLiteral("/quebrado")); },
         {{QStringLiteral("quebrado/x.xml"), "1"}}, "não leva a lugar algum"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // A fresh folder for every round keeps what one case lays out from disturbing the next.
        // Unlike in the test above, it exists beforehand, so the proof that nothing was written is
        // a listing that has not changed.
        QTemporaryDir alvo;
        const QString destino = alvo.path();
        c.preparar(destino);
        // QDir::System is needed for the link that leads nowhere: Qt leaves broken links out of a
        // listing without it.
        const QStringList antes = QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QList<QPair<QString, QByteArray>> entradas{{QStringLiteral("antes.xml"), "antes"}};
        entradas.append(c.entradas);
        QString erro;
        EXPECT_FALSE(Arquivos::descompactar(arquivoCru(QStringLiteral("existente.zip"), entradas), destino, &erro));
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.trecho))) << erro.toStdString();
        EXPECT_EQ(QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), antes);
        EXPECT_FALSE(QFile::exists(destino + QStringLiteral("/sub/b.xml")));
        // Only the case with a link to a file creates y.xml. Its old content must survive, which
        // shows that the entry x.xml was not written through the link into the file behind it.
        if (QFile::exists(destino + QStringLiteral("/y.xml"))) {
            EXPECT_EQ(lerArquivo(destino + QStringLiteral("/y.xml")), QByteArray("existente"));
        }
        // Writing through the broken link would have had to create the missing folder it points
        // to, outside the target.
        EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("sumiu"))));
    }
    // a link to a folder inside, alone, is followed
    QTemporaryDir alvo;
    QDir().mkpath(alvo.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(alvo.filePath(QStringLiteral("sub")), alvo.filePath(QStringLiteral("lnk"))));
    QString erro;
    EXPECT_TRUE(Arquivos::descompactar(arquivoCru(QStringLiteral("link.zip"), {{QStringLiteral("lnk/b.xml"), "1"}}),
                                       alvo.path(), &erro))
        << erro.toStdString();
    EXPECT_EQ(lerArquivo(alvo.filePath(QStringLiteral("sub/b.xml"))), QByteArray("1"));
}

// While it lives, no file of the process may grow past `bytes`: a write beyond fails with
// EFBIG, as a full disk or a quota refuse it (the signal the kernel would send is ignored
// meanwhile). Also in tests run as root.
class TLimiteTamanhoArquivo {
public:
    // The signal is ignored before the limit is lowered, because its default action ends the
    // process. Only the soft limit is changed: the hard one stays, so the destructor can raise the
    // limit again without special rights. If any of the three calls fails, fPronto is false.
    explicit TLimiteTamanhoArquivo(rlim_t bytes)
    {
        fSinalAnterior = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite{};
        fPronto = fSinalAnterior != SIG_ERR && ::getrlimit(RLIMIT_FSIZE, &fAnterior) == 0;
        limite = fAnterior;
        limite.rlim_cur = bytes;
        fPronto = fPronto && ::setrlimit(RLIMIT_FSIZE, &limite) == 0;
    }
    // The steps are undone in reverse order. With the limit back first, there is no moment in
    // which a large write could meet both the low limit and the signal's old action.
    ~TLimiteTamanhoArquivo()
    {
        ::setrlimit(RLIMIT_FSIZE, &fAnterior);
        std::signal(SIGXFSZ, fSinalAnterior);
    }
    // A test must ask this before it relies on the limit; if the limit were not in force, the
    // large write would simply succeed and the expected failure would not come.
    bool isPronto() const { return fPronto; }
    // A copy would restore the old limit at its own end, while the original still counted on the
    // low one.
    TLimiteTamanhoArquivo(const TLimiteTamanhoArquivo&) = delete;
    TLimiteTamanhoArquivo& operator=(const TLimiteTamanhoArquivo&) = delete;

private:
    rlimit fAnterior{};
    void (*fSinalAnterior)(int) = SIG_DFL;
    bool fPronto = false;
};

// Everything under a folder, hidden entries included: each path with the bytes of a file
// (or "<pasta>"), to show that a refused unpack left a folder exactly as it was.
QStringList conteudoDe(const QString& pasta)
{
    QStringList lista;
    // Hidden and System entries are included so that temporary files with a leading dot and broken
    // links show up as differences too. Links to folders are not followed.
    QDirIterator todos(pasta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (todos.hasNext()) {
        const QString nome = todos.next();
        const QFileInfo info(nome);
        lista.append(QDir(pasta).relativeFilePath(nome) + QStringLiteral(" = ")
                     + (info.isDir() ? QStringLiteral("<pasta>") : QString::fromUtf8(lerArquivo(nome))));
    }
    // The iterator promises no order, so the list is sorted to make two listings comparable. Whole
    // lines are compared: a folder such as "p = <pasta>" comes before "p/a.xml = a", because a
    // space sorts before a slash. Expected lists in the tests have to be written in that order.
    lista.sort();
    return lista;
}

// A name or a path longer than the file system takes refuses the archive before anything
// is written, with its own reason: the good entry before it is not written and no folder
// is made, also under a folder that already exists.
TEST_F(ZipTest, NameOrPathTooLongRefusesTheArchiveBeforeAnythingIsWritten)
{
    // Forty folders of 120 letters with their slashes make 4840 bytes, beyond the 4096 Linux
    // allows for a path, while each name stays under 255. Only the length of the whole path can be
    // the reason for refusal.
    QString profundo;
    for (int i = 0; i < 40; ++i) {
        profundo += QString(120, QLatin1Char('p')) + QLatin1Char('/');
    }
    struct Caso {
        const char* caso;
        QString entrada;
        QString trecho;
    };
    // Length is counted in bytes and not in characters: 150 letters ç take two bytes each in
    // UTF-8, which gives 300 and exceeds 255, although the text itself is well below it.
    const std::vector<Caso> casos{
        {"a name of 300 bytes", QString(300, QLatin1Char('n')) + QStringLiteral(".txt"),
         QStringLiteral(" bytes, acima do limite de 255.")},
        {"a name of 150 two-byte letters", QString(150, QChar(0xE7)),
         QStringLiteral("tem 300 bytes, acima do limite de 255.")},
        {"40 folders of 120 bytes", profundo + QStringLiteral("x.txt"),
         QStringLiteral("O caminho da entrada \"") + profundo + QStringLiteral("x.txt\" na pasta de destino tem ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString zipNome = arquivoCru(QStringLiteral("longo.zip"), {{QStringLiteral("primeiro.txt"), "1"},
                                                                         {c.entrada, "2"}});
        QString erro;
        EXPECT_FALSE(Arquivos::descompactar(zipNome, caminho(QStringLiteral("novo/alvo")), &erro));
        EXPECT_TRUE(erro.contains(c.trecho)) << erro.toStdString();
        // The message has to give the length as the reason. A path the system cannot resolve for
        // being too long must not be reported as one that leaves the target.
        EXPECT_FALSE(erro.contains(QStringLiteral("fora da pasta"))) << erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(caminho(QStringLiteral("novo")))) << "a folder was made";

        // The same archive is tried again on a folder that holds a file, where any change would
        // show as a difference between the two listings. The test relies on gravarArquivo to make
        // the folder.
        const QString existente = caminho(QStringLiteral("existente"));
        gravarArquivo(existente + QStringLiteral("/antes.txt"), "antes");
        const QStringList antes = conteudoDe(existente);
        EXPECT_FALSE(Arquivos::descompactar(zipNome, existente, &erro));
        EXPECT_TRUE(erro.contains(c.trecho)) << erro.toStdString();
        EXPECT_EQ(conteudoDe(existente), antes);
    }
    // just within the limits it unpacks
    const QString nome255 = QString(255, QLatin1Char('n'));
    QString erro;
    ASSERT_TRUE(Arquivos::descompactar(arquivoCru(QStringLiteral("limite.zip"), {{nome255, "ok"}}),
                                       caminho(QStringLiteral("limite")), &erro))
        << erro.toStdString();
    EXPECT_EQ(conteudoDe(caminho(QStringLiteral("limite"))), QStringList{nome255 + QStringLiteral(" = ok")});
}

// A failure met while the entries are written (a folder that takes no writing, a file
// larger than may be written, a folder that cannot be made) undoes every change: the
// files written and the folders made go, a replaced file comes back, and the reason is
// told.
TEST_F(ZipTest, FailureWhileWritingLeavesTheFolderAsItWas)
{
    // an existing target whose subfolder takes no writing: the entries before and after
    // the refused one, a new folder and a replaced file are all undone
    const QString alvo = caminho(QStringLiteral("alvo"));
    gravarArquivo(alvo + QStringLiteral("/a.txt"), "antigo");
    gravarArquivo(alvo + QStringLiteral("/sub/c.txt"), "fica");
    // The refused entry, sub/b.txt, stands fourth, behind a new file, a replaced file and a file
    // in a new folder. There is thus one change of each kind to undo, and a.txt must return to
    // "antigo" and not merely disappear.
    const QString zipNome = arquivoCru(QStringLiteral("somente-leitura.zip"),
                                       {{QStringLiteral("novo.txt"), "n"},
                                        {QStringLiteral("a.txt"), "novo"},
                                        {QStringLiteral("outra/d.txt"), "d"},
                                        {QStringLiteral("sub/b.txt"), "b"},
                                        {QStringLiteral("z.txt"), "z"}});
    const QStringList antes = conteudoDe(alvo);
    QString erro;
    {
        // The refusal of writes lasts only as long as this block. It has to end before the folder
        // is compared and the same archive is unpacked again, this time with success.
        TEscritaNegada negada(pasta.path(), alvo + QStringLiteral("/sub"));
        ASSERT_TRUE(negada.isPronto());
        EXPECT_FALSE(Arquivos::descompactar(zipNome, alvo, &erro));
    }
    // The message must name the file that failed, with its full path, and the system's reason.
    // Both sides are turned into std::string so that a failed comparison prints readable text.
    EXPECT_EQ(erro.toStdString(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                      .arg(alvo + QStringLiteral("/sub/b.txt"), QString::fromLocal8Bit(std::strerror(EACCES)))
                                      .toStdString());
    EXPECT_EQ(conteudoDe(alvo), antes);
    // and once it may be written, the same archive goes in whole
    ASSERT_TRUE(Arquivos::descompactar(zipNome, alvo, &erro)) << erro.toStdString();
    EXPECT_EQ(conteudoDe(alvo), QStringList({QStringLiteral("a.txt = novo"), QStringLiteral("novo.txt = n"),
                                             QStringLiteral("outra = <pasta>"), QStringLiteral("outra/d.txt = d"),
                                             QStringLiteral("sub = <pasta>"), QStringLiteral("sub/b.txt = b"),
                                             QStringLiteral("sub/c.txt = fica"), QStringLiteral("z.txt = z")}));

    // a target that cannot be made: its own reason, and nothing made
    const QString fechada = caminho(QStringLiteral("fechada"));
    ASSERT_TRUE(QDir().mkpath(fechada));
    {
        TEscritaNegada negada(pasta.path(), fechada);
        ASSERT_TRUE(negada.isPronto());
        // Two levels are missing under the closed folder, and the message is expected to name the
        // first one, "nova", since that is where creation stops and "alvo" is never tried.
        EXPECT_FALSE(Arquivos::descompactar(zipNome, fechada + QStringLiteral("/nova/alvo"), &erro));
    }
    EXPECT_EQ(erro.toStdString(), QStringLiteral("Não foi possível criar a pasta \"%1\": %2")
                                      .arg(fechada + QStringLiteral("/nova"), QString::fromLocal8Bit(std::strerror(EACCES)))
                                      .toStdString());
    EXPECT_TRUE(QDir(fechada).isEmpty());
    // a file where the target's folder goes
    gravarArquivo(caminho(QStringLiteral("arquivo")), "x");
    // Here the obstacle is a plain file in the place of a parent folder. The message names the
    // whole target this time, and the test leaves the system's reason open by comparing only the
    // beginning.
    EXPECT_FALSE(Arquivos::descompactar(zipNome, caminho(QStringLiteral("arquivo/alvo")), &erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível criar a pasta \"%1\": ")
                                    .arg(caminho(QStringLiteral("arquivo/alvo")))))
        << erro.toStdString();
    EXPECT_EQ(lerArquivo(caminho(QStringLiteral("arquivo"))), QByteArray("x"));

    // a file larger than the process may write (as a full disk or a quota refuse it): the
    // target and the folder above it, both made for this, go again
    QByteArray grande(1 << 20, Qt::Uninitialized);
    // The content differs on each run, which is harmless because it is compared only with itself.
    // Its length is what matters: 1 << 20 is 1048576 bytes, sixteen times the limit set below.
    for (qsizetype i = 0; i < grande.size(); ++i) {
        grande[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    // The archive has to be written before the limit is in force. Random bytes hardly compress, so
    // the archive itself would grow past 64 KiB and could not be made under it.
    const QString grandeZip = arquivoCru(QStringLiteral("grande.zip"),
                                         {{QStringLiteral("pequeno.txt"), "p"}, {QStringLiteral("p/grande.bin"), grande}});
    const QString semEspaco = caminho(QStringLiteral("sem-espaco/alvo"));
    {
        // With 65536 bytes allowed, the one-byte file goes in and the large one fails partway. At
        // that point the target, its parent, the folder p and a finished file may all exist and
        // have to be removed.
        TLimiteTamanhoArquivo limite(64 * 1024);
        ASSERT_TRUE(limite.isPronto());
        EXPECT_FALSE(Arquivos::descompactar(grandeZip, semEspaco, &erro));
    }
    EXPECT_EQ(erro.toStdString(),
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                  .arg(semEspaco + QStringLiteral("/p/grande.bin"), QString::fromLocal8Bit(std::strerror(EFBIG)))
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(caminho(QStringLiteral("sem-espaco"))));
    // Unpacking the same archive to the same place works once the limit is lifted, which shows
    // that the failure came from the limit and left nothing in the way.
    ASSERT_TRUE(Arquivos::descompactar(grandeZip, semEspaco, &erro)) << erro.toStdString();
    EXPECT_EQ(lerArquivo(semEspaco + QStringLiteral("/p/grande.bin")), grande);
    // Hidden files are listed as well, so an intermediate file left beside the unpacked ones would
    // be noticed.
    EXPECT_EQ(QDir(semEspaco).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("p"), QStringLiteral("pequeno.txt")}));
}

// The writer refuses every name its own reader would refuse, so that an archive written
// here always unpacks; nothing is written.
TEST_F(ZipTest, WriterRefusesTheNamesItsReaderRefuses)
{
    const QString zipNome = caminho(QStringLiteral("Zip/nota.zip"));
    Arquivos::compactar(zipNome, {{QStringLiteral("antes.xml"), "antes"}});
    const QByteArray anterior = lerArquivo(zipNome);
    // recusada is the entry the message names on its second line, and motivo is the full reason on
    // the third, worded from the reader's side. For the entry without a name, the second line is
    // empty.
    struct Caso {
        const char* caso;
        QList<QPair<QString, QByteArray>> entradas;
        QString recusada;
        QString motivo;
    };
    const std::vector<Caso> casos{
        {"file, then used as a folder", {{QStringLiteral("a"), "1"}, {QStringLiteral("a/b"), "2"}}, QStringLiteral("a/b"),
         QStringLiteral("O arquivo compactado contém o arquivo \"a\" usado como pasta por \"a/b\".")},
        {"used as a folder, then a file", {{QStringLiteral("a\\b\\c"), "1"}, {QStringLiteral("a/b"), "2"}},
         QStringLiteral("a/b"), QStringLiteral("O arquivo compactado contém o arquivo \"a/b\" usado como pasta por \"a\\b\\c\".")},
        {"folder holding bytes", {{QStringLiteral("d/"), "bytes"}}, QStringLiteral("d/"),
         QStringLiteral("O arquivo compactado contém uma pasta com conteúdo: \"d/\".")},
        {"..", {{QStringLiteral(".."), "1"}}, QStringLiteral(".."),
         QStringLiteral("O arquivo compactado contém um caminho fora da pasta de destino: \"..\".")},
        {"../ in the middle", {{QStringLiteral("p/../../x.xml"), "1"}}, QStringLiteral("p/../../x.xml"),
         QStringLiteral("O arquivo compactado contém um caminho fora da pasta de destino: \"p/../../x.xml\".")},
        {"absolute", {{QStringLiteral("/tmp/x.xml"), "1"}}, QStringLiteral("/tmp/x.xml"),
         QStringLiteral("O arquivo compactado contém um caminho absoluto: \"/tmp/x.xml\".")},
        {"drive", {{QStringLiteral("C:\\x"), "1"}}, QStringLiteral("C:\\x"),
         QStringLiteral("O arquivo compactado contém um caminho absoluto: \"C:\\x\".")},
        {"empty", {{QString(), "1"}}, QString(), QStringLiteral("O arquivo compactado contém uma entrada sem nome.")},
        {"dot", {{QStringLiteral("ok.xml"), "1"}, {QStringLiteral("."), "1"}}, QStringLiteral("."),
         QStringLiteral("O arquivo compactado contém uma entrada sem nome.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString esperada =
            QStringLiteral("Falha ao compactar o arquivo.\r\n") + c.recusada + QStringLiteral("\r\n") + c.motivo;
        // The refusal is checked on the in-memory writer first and then on the one that writes to
        // disk. ADD_FAILURE records the problem and goes on, so the remaining checks of the case
        // still run.
        try {
            TZip::criar(c.entradas);
            ADD_FAILURE() << "made in memory";
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), esperada);
        }
        QList<Arquivos::TEntradaZip> entradas;
        for (const auto& [nome, conteudo] : c.entradas) {
            entradas.append({nome, conteudo});
        }
        try {
            Arquivos::compactar(zipNome, entradas);
            ADD_FAILURE() << "written";
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), esperada);
        }
        // The refused archive must neither replace the earlier one nor leave a file beside it, so
        // both the bytes and the folder's listing are compared.
        EXPECT_EQ(lerArquivo(zipNome), anterior);
        EXPECT_EQ(QDir(caminho(QStringLiteral("Zip"))).entryList(QDir::Files), QStringList{QStringLiteral("nota.zip")});
    }
    // what the reader takes is written, and unpacks
    const QByteArray bom = TZip::criar({{QStringLiteral("p/"), {}},
                                        {QStringLiteral("p/a.xml"), "a"},
                                        {QStringLiteral("q\\b.xml"), "b"},
                                        {QStringLiteral("./c.xml"), "c"}});
    // Archives can also be unpacked from a stream, without a file behind them. There is no folder
    // of the archive's own to fall back on in that case, so the target is given.
    QBuffer fluxo;
    fluxo.setData(bom);
    QString erro;
    ASSERT_TRUE(Arquivos::descompactar(fluxo, caminho(QStringLiteral("bom")), &erro)) << erro.toStdString();
    // Names are normalized on the way out: "q\b.xml" becomes a file in a folder q, and "./c.xml"
    // lands directly in the target. The folder q has no entry of its own and is made for its file.
    EXPECT_EQ(conteudoDe(caminho(QStringLiteral("bom"))),
              QStringList({QStringLiteral("c.xml = c"), QStringLiteral("p = <pasta>"), QStringLiteral("p/a.xml = a"),
                           QStringLiteral("q = <pasta>"), QStringLiteral("q/b.xml = b")}));
}

// Plain text in place of an archive is an expected answer for descompactar, which returns false,
// but an error for getXmlsFromZip, which has no way to return failure beside its list and throws.
TEST_F(ZipTest, NotAnArchiveAnswersFalse)
{
    const QString texto = caminho(QStringLiteral("texto.zip"));
    gravarArquivo(texto, "isto nao e um zip");
    QString erro;
    EXPECT_FALSE(Arquivos::descompactar(texto, caminho(QStringLiteral("destino")), &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(QDir(caminho(QStringLiteral("destino"))).exists());
    QFile f(texto);
    // The array starts with old content so that the test can see it emptied. A caller that ignored
    // the return value would otherwise go on with data from an earlier read.
    QByteArray memoria("antigo");
    EXPECT_FALSE(Arquivos::descompactar(f, memoria));
    EXPECT_TRUE(memoria.isEmpty());
    EXPECT_THROW(Arquivos::getXmlsFromZip(texto), EErro);
}

TEST_F(ZipTest, XmlEntriesInArchiveOrder)
{
    const QString zipNome = caminho(QStringLiteral("x.zip"));
    // The names are chosen so that archive order and selection can be told apart: "A.XML" counts
    // despite its capitals, and "c.txt" between the two is skipped. The first content is stored in
    // Windows-1252, so its ç comes back right only if the bytes are decoded and not taken as
    // UTF-8.
    Arquivos::compactar(zipNome, {{QStringLiteral("A.XML"), Codificacao::paraWindows1252(QStringLiteral("<a>ç</a>"))},
                                  {QStringLiteral("c.txt"), "texto"},
                                  {QStringLiteral("b.xml"), "<b/>"}});
    EXPECT_EQ(Arquivos::getXmlsFromZip(zipNome), (QStringList{QStringLiteral("<a>ç</a>"), QStringLiteral("<b/>")}));
}

TEST(NomeArquivo, NeedsASeparatorFollowedByAName)
{
    // Both kinds of slash count as separators. A bare name has none and is refused, a path that
    // ends in a separator has no name behind it, and a name with a question mark is refused even
    // though Linux would allow it.
    const std::pair<const char*, bool> casos[] = {
        {"", false},           {"nota.xml", false},       {"C:\\pasta\\", false}, {"/pasta/", false},
        {"C:\\pasta\\a.xml", true}, {"/home/u/a.xml", true}, {"/pasta/a?b", false},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(Arquivos::isFileName(QString::fromUtf8(texto)), esperado) << texto;
    }
}

TEST(NomeArquivo, NomeSimplesNuncaSaiDaPasta)
{
    // Only "." and ".." are special among names made of dots, so "..." is accepted. Both slashes
    // are refused, and so are control characters, shown here by the line feed and 7F. Spaces,
    // hyphens and accented letters are allowed.
    const std::pair<const char*, bool> casos[] = {
        {"", false},   {".", false},         {"..", false},      {"a/b", false},        {"../fora", false},
        {"a\\b", false}, {"a\nb", false},      {"a\x7f", false},    {"900123456", true},   {"...", true},
        {"00000012 - Alfa - Beta Ltda", true}, {"Carta Correção", true},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(Arquivos::isNomeSimples(QString::fromUtf8(texto)), esperado) << texto;
    }
    // A zero character needs a string built from pieces: in the table above the text is a plain C
    // string and would end at the zero, leaving just "a", which is a valid name.
    EXPECT_FALSE(Arquivos::isNomeSimples(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

}  // namespace
