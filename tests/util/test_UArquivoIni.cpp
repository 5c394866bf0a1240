/*
 * Puts INI files with exact bytes into temporary folders and checks what the reader returns and
 * what a save leaves on disk. Most round trips write with one object, save, and read with a second
 * one opened afterwards, so the values compared come from the file and not from memory. Covered
 * are lookup by section and key, text kept on rewriting, file modes, refused writes, mixed
 * encodings and scrambled passwords. The test of the installation settings replaces the program
 * folder and restores it at its end.
 */
#include <sys/stat.h>

#include <iterator>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "UArquivoIni.h"
#include "UCodificacao.h"
#include "UEmbaralhamento.h"
#include "UExcecoes.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/LeituraNegada.h"

namespace {
// Opened without text mode, so CRLF and Windows-1252 bytes reach the disk as given. The file is
// closed on return and can be opened by path right after.
void escrever(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}
}  // namespace

TEST(ArquivoIni, SemanticaWindows)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("a.ini"));
    // Holds the same key twice in different case, the same section under two headers, blanks after
    // a value, quotes, a number with a letter behind it and accents as Windows-1252 bytes.
    escrever(caminho,
             "; comentario\r\n[Config]\r\nChave = um \t\r\nchave=dois\r\nAspas=\"  x \"\r\nNum=12a\r\n"
             "[config]\r\nOutra=3\r\n[Vazia]\r\nAcento=a\xE7\xE3o\r\n");
    const TArquivoIni ini(caminho);
    // Three rules at once: names match in any case, the first of two equal keys wins over "dois",
    // and the blank and tab after the value are dropped.
    EXPECT_EQ(ini.lerTexto(QStringLiteral("CONFIG"), QStringLiteral("chave")), QStringLiteral("um"));
    // quotes are part of the value
    EXPECT_EQ(ini.lerTexto(QStringLiteral("config"), QStringLiteral("aspas")), QStringLiteral("\"  x \""));
    // This key stands under the second header, `[config]`; both headers are read as one section.
    EXPECT_EQ(ini.lerTexto(QStringLiteral("config"), QStringLiteral("outra")), QStringLiteral("3"));
    // "12a" is not read as 12: text that is not wholly a number gives the default.
    EXPECT_EQ(ini.lerInteiro(QStringLiteral("config"), QStringLiteral("num"), 7), 7);
    EXPECT_FALSE(ini.lerBooleano(QStringLiteral("config"), QStringLiteral("num")));
    // The bytes E7 E3 are no valid UTF-8, so the line is read as Windows-1252.
    EXPECT_EQ(ini.lerTexto(QStringLiteral("vazia"), QStringLiteral("acento")), QStringLiteral("ação"));
    EXPECT_EQ(ini.lerTexto(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("p")), QStringLiteral("p"));
    // `[Config]` and `[config]` count once, `[Vazia]` is the other.
    EXPECT_EQ(ini.listarSecoes().size(), 2);
}

TEST(ArquivoIni, GravaPreservandoOResto)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("b.ini"));
    escrever(caminho, "[A]\r\n; nota\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    TArquivoIni ini(caminho);
    // Finds the existing `x` under `[A]`; only the value changes, and the file keeps its own
    // spelling of both names.
    ini.escreverTexto(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10"));
    // A new key goes right after the section's last one, before the blank line that separates it
    // from `[B]`.
    ini.escreverTexto(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
    // The section does not exist yet, so it is added at the end of the file; true is stored as 1.
    ini.escreverBooleano(QStringLiteral("C"), QStringLiteral("ativo"), true);
    ini.salvar();
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a lost comment, a moved blank line or another line ending fails
    // too.
    EXPECT_EQ(f.readAll(), QByteArray("[A]\r\n; nota\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nativo=1\r\n"));
}

TEST(Instalacao, ArquivoPrivadoEChaveAusente)
{
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path());
    // The folder is new and empty: a missing file means no value, not an error.
    EXPECT_FALSE(Instalacao::temValor(Instalacao::SERVIDOR_SERVICO));
    EXPECT_EQ(Instalacao::valor(Instalacao::ARMAZENAMENTO_PROTOCOLO, QStringLiteral("https")), QStringLiteral("https"));
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:8443"));
    EXPECT_EQ(Instalacao::valor(Instalacao::SERVIDOR_SERVICO), QStringLiteral("127.0.0.1:8443"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Instalacao::caminhoArquivo()).constData(), &st), 0);
    // The mask leaves only the permission bits, without the file type. The settings file must be
    // readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PastaPrograma::restaurar();
}

// A file that is there but cannot be read reads as empty; written back later (the
// failure passed), it would keep only what was written since: it is refused, and read
// again it is whole.
TEST(ArquivoIni, ArquivoQueNaoPodeSerLidoNaoEGravadoPorCima)
{
    // Two ways for a read to fail: a folder stands where the file should be, or the file exists
    // but is unreadable while it is being opened.
    for (const bool pastaNoCaminho : {true, false}) {
        SCOPED_TRACE(pastaNoCaminho ? "pasta no caminho" : "arquivo ilegível ao ser aberto");
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("a.ini"));
        const QByteArray conteudo = "[Config]\r\nChave=um\r\nSegredo=dois\r\n";
        // Optional, so that the object can be created inside the branch below and outlive
        // `negada`: the file is opened while unreadable and saved once it can be read again.
        std::optional<TArquivoIni> ini;
        if (pastaNoCaminho) {
            ASSERT_TRUE(QDir().mkpath(caminho));
            ini.emplace(caminho);
        } else {
            escrever(caminho, conteudo);
            TLeituraNegada negada(caminho);
            // If the reading could not be denied, the rest would test an ordinary file, so the
            // test stops here.
            ASSERT_TRUE(negada.isPronto());
            ini.emplace(caminho);
        }
        EXPECT_TRUE(ini->lerTexto(QStringLiteral("Config"), QStringLiteral("Chave")).isEmpty());
        ini->escreverTexto(QStringLiteral("Config"), QStringLiteral("Nova"), QStringLiteral("tres"));
        try {
            ini->salvar();
            // Reached only when the save raised no error.
            ADD_FAILURE() << "written";
        } catch (const EErro& e) {
            // Compares just the start, up to the cause; the text after it is left open.
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + caminho +
                                                QStringLiteral(": o arquivo existente não pôde ser lido. ")))
                << e.mensagem().toStdString();
        }
        if (pastaNoCaminho) {
            EXPECT_TRUE(QFileInfo(caminho).isDir());
            // A folder has no content to compare; the remaining checks are for the file.
            continue;
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), conteudo);
        // A new object reads the whole file, and its save is accepted: the refusal belongs to the
        // object whose read failed, not to the path.
        TArquivoIni lido(caminho);
        EXPECT_EQ(lido.lerTexto(QStringLiteral("Config"), QStringLiteral("Segredo")), QStringLiteral("dois"));
        lido.escreverTexto(QStringLiteral("Config"), QStringLiteral("Nova"), QStringLiteral("tres"));
        lido.salvar();
        // The key that was never touched is still there after the accepted save.
        EXPECT_EQ(TArquivoIni(caminho).lerTexto(QStringLiteral("Config"), QStringLiteral("Chave")), QStringLiteral("um"));
    }
}

TEST(ArquivoIni, RegravarMantemOModoDoArquivo)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("c.ini"));
    const QByteArray nome = QFile::encodeName(caminho);
    struct Caso { bool privadoAntes; mode_t esperado; };
    for (const Caso c : {Caso{true, 0600}, Caso{false, 0644}}) {
        // Without this the second case would start from the 0600 file of the first and keep that
        // mode.
        QFile::remove(caminho);
        TArquivoIni primeiro(caminho);
        primeiro.escreverTexto(QStringLiteral("config"), QStringLiteral("a"), QStringLiteral("1"));
        primeiro.salvar(c.privadoAntes);
        TArquivoIni depois(caminho);
        depois.escreverTexto(QStringLiteral("config"), QStringLiteral("b"), QStringLiteral("2"));
        // Saves without asking for a private file; the mode must come from the existing file, so a
        // 0600 file stays 0600.
        depois.salvar();
        struct stat st {};
        ASSERT_EQ(::stat(nome.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.esperado);
        // Saving the second key must not lose the first.
        EXPECT_EQ(TArquivoIni(caminho).lerTexto(QStringLiteral("config"), QStringLiteral("a")), QStringLiteral("1"));
    }
}

TEST(ArquivoIni, SoBrancosETabulacoesSaoAparados)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("d.ini"));
    // a no-break space and U+0085 around a value, in UTF-8
    escrever(caminho, "[S]\r\n \tNbsp\t = \xC2\xA0v\xC2\x85 \t\r\nCodificadoFalso==?B?n\xC3\xA3o?=\r\n");
    const TArquivoIni ini(caminho);
    // Only the plain blanks and tabs around the name and the value go. U+00A0 and U+0085 count as
    // space in Unicode, and a general Unicode trim would remove them from the value.
    EXPECT_EQ(ini.lerTexto(QStringLiteral("s"), QStringLiteral("nbsp")), QString::fromUtf8("\u00A0v\u0085"));
    // a value that only looks like the encoded form is read as written
    EXPECT_EQ(ini.lerTexto(QStringLiteral("s"), QStringLiteral("codificadofalso")), QString::fromUtf8("=?B?não?="));
}

// Values that a plain `key=value` line could lose or change, such as outer blanks, line breaks, a
// NUL or text that already looks encoded, beside plain ones. All must come back exactly.
TEST(ArquivoIni, ValoresVoltamComoForamEscritos)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("e.ini"));
    const QString valores[] = {
        QStringLiteral("simples"),
        QStringLiteral("  blanco antes"),
        QStringLiteral("tab depois\t"),
        QStringLiteral(" "),
        QString(),
        QStringLiteral("linha 1\r\nlinha 2"),
        QStringLiteral("so LF\n"),
        QStringLiteral("\r"),
        QStringLiteral("\"entre aspas\""),
        QStringLiteral("'simples'"),
        QStringLiteral("=?B?YWJj?="),
        QStringLiteral("; nao e comentario"),
        QStringLiteral("[nao e secao]"),
        QStringLiteral("a=b=c"),
        QString::fromUtf8("\u00A0acentuação\u0085"),
        QString(QChar(0)) + QStringLiteral("nul"),
        // U+FEFF first: a character of the value, not a byte-order mark, in either form
        QString(QChar(0xFEFF)) + QStringLiteral("marca e branco "),
        QString(QChar(0xFEFF)) + QStringLiteral("marca"),
    };
    {
        TArquivoIni ini(caminho);
        // The key carries the value's index, so v13 below is "a=b=c", and a failure prints the
        // index.
        for (int i = 0; i < int(std::size(valores)); ++i) {
            ini.escreverTexto(QStringLiteral("Valores"), QStringLiteral("v%1").arg(i), valores[i]);
        }
        // A section after the values: a line break that slipped into the file unencoded could
        // damage what follows it.
        ini.escreverTexto(QStringLiteral("Depois"), QStringLiteral("marca"), QStringLiteral("fim"));
        ini.salvar();
    }
    const TArquivoIni lido(caminho);
    for (int i = 0; i < int(std::size(valores)); ++i) {
        // For Qt a null string equals an empty one, so the `QString()` entry only has to come back
        // empty.
        EXPECT_EQ(lido.lerTexto(QStringLiteral("Valores"), QStringLiteral("v%1").arg(i)), valores[i]) << i;
    }
    // no value broke the file's lines: every key and the section after them are there
    EXPECT_EQ(lido.listarChaves(QStringLiteral("Valores")).size(), qsizetype(std::size(valores)));
    EXPECT_EQ(lido.lerTexto(QStringLiteral("Depois"), QStringLiteral("marca")), QStringLiteral("fim"));
    // plain values stay plain in the file
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    // The line breaks on both sides prove that this is the entire line, with no quotes or encoding
    // added.
    EXPECT_TRUE(conteudo.contains("\r\nv0=simples\r\n"));
    // The first `=` ends the key, so further ones in the value need no encoding.
    EXPECT_TRUE(conteudo.contains("\r\nv13=a=b=c\r\n"));
    // A value with line breaks must be stored encoded; its text in the file would mean that it was
    // split over two lines.
    EXPECT_FALSE(conteudo.contains("linha 1"));
}

// Each line in its own encoding: a file edited by hand elsewhere may hold a UTF-8 line beside a
// Windows-1252 one; files in one encoding read as they always did.
TEST(ArquivoIni, CadaLinhaLidaNaSuaCodificacao)
{
    // One file and the texts expected for its two keys; `caso` names the failing case.
    struct TCaso {
        const char* caso;
        QByteArray conteudo;
        QString nome;
        QString obs;
    };
    // The byte-order mark in the second case does not make the whole file UTF-8: its `nome` line
    // holds a lone E9 and is read as Windows-1252. That file also uses bare LF and has no line
    // break at its end. The euro sign appears as E2 82 AC in UTF-8 and as 80 in Windows-1252.
    const std::vector<TCaso> casos{
        {"UTF-8 e Windows-1252", "[S]\r\nnome=Jos\xC3\xA9\r\nobs=a\xE7\xE3o\r\n", QStringLiteral("José"),
         QStringLiteral("ação")},
        {"Windows-1252 e UTF-8, marca no início", "\xEF\xBB\xBF[S]\nnome=Jos\xE9\nobs=a\xC3\xA7\xC3\xA3o",
         QStringLiteral("José"), QStringLiteral("ação")},
        {"comentário em Windows-1252", "; coment\xE1rio\r\n[S]\r\nnome=Jos\xC3\xA9\r\nobs=\xE2\x82\xAC 5\r\n",
         QStringLiteral("José"), QStringLiteral("€ 5")},
        {"só UTF-8", "\xEF\xBB\xBF[S]\r\nnome=Jos\xC3\xA9\r\nobs=a\xC3\xA7\xC3\xA3o\r\n", QStringLiteral("José"),
         QStringLiteral("ação")},
        {"só Windows-1252", "[S]\r\nnome=Jos\xE9\r\nobs=\x80 a\xE7\xE3o\r\n", QStringLiteral("José"),
         QStringLiteral("€ ação")},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.caso);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("misto.ini"));
        escrever(caminho, c.conteudo);
        {
            TArquivoIni ini(caminho);
            EXPECT_EQ(ini.lerTexto(QStringLiteral("S"), QStringLiteral("nome")), c.nome);
            EXPECT_EQ(ini.lerTexto(QStringLiteral("S"), QStringLiteral("obs")), c.obs);
            // saving after another key changed keeps both texts
            ini.escreverTexto(QStringLiteral("S"), QStringLiteral("outra"), QStringLiteral("1"));
            // Writes the lines that were only read as well as the new one, which is where a
            // wrongly guessed encoding would become permanent.
            ini.salvar();
        }
        const TArquivoIni relido(caminho);
        EXPECT_EQ(relido.lerTexto(QStringLiteral("S"), QStringLiteral("nome")), c.nome);
        EXPECT_EQ(relido.lerTexto(QStringLiteral("S"), QStringLiteral("obs")), c.obs);
        EXPECT_EQ(relido.lerTexto(QStringLiteral("S"), QStringLiteral("outra")), QStringLiteral("1"));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray gravado = f.readAll();
        // Whatever the line was before, it is now UTF-8 with CRLF, even in the case whose file
        // used bare LF.
        EXPECT_TRUE(gravado.contains(QByteArray("nome=") + c.nome.toUtf8() + "\r\n")) << gravado.toStdString();
        // Covers the lines no key reads: the Windows-1252 comment of the third case must have been
        // converted too.
        EXPECT_TRUE(Codificacao::isUtf8Valido(gravado));
    }
}

TEST(ArquivoIni, NomesQueOArquivoNaoDevolveSaoRecusados)
{
    QTemporaryDir pasta;
    TArquivoIni ini(pasta.filePath(QStringLiteral("f.ini")));
    // Each name would come back differently or not at all: empty, trimmed at the front, cut at the
    // `=`, taken for a comment or a section header, or split over two lines.
    const QStringList chaves = {QString(), QStringLiteral(" chave"), QStringLiteral("a=b"), QStringLiteral(";x"),
                                QStringLiteral("[x"), QStringLiteral("a\nb")};
    for (const QString& chave : chaves) {
        EXPECT_THROW(ini.escreverTexto(QStringLiteral("S"), chave, QStringLiteral("v")), EErro) << qPrintable(chave);
    }
    // A `]` would close the header too early, a CR would break its line, and an empty name is
    // refused as well.
    for (const QString& secao : {QStringLiteral("a]b"), QStringLiteral("a\r"), QString()}) {
        EXPECT_THROW(ini.escreverTexto(secao, QStringLiteral("k"), QStringLiteral("v")), EErro);
    }
    // Every write to this section was refused for its key, and none may leave the empty section
    // behind.
    EXPECT_FALSE(ini.temSecao(QStringLiteral("S")));
}

TEST(ArquivoIni, SenhaEmbaralhadaComQualquerCaractereNasPontas)
{
    // every printable character of Windows-1252 as the first and the last one of
    // a password, scrambled with the default key, through a file and back
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("BancoDados.ini"));
    QList<QByteArray> senhas;
    // Gives 223 passwords: the 224 values from 32 to 255 without 127, a control character.
    for (int b = 32; b <= 255; ++b) {
        if (b == 127) {
            continue;
        }
        const QByteArray c(1, char(b));
        // The byte goes at both ends because trimming, quotes and comment marks act there; for 32
        // the password starts and ends with a blank.
        senhas << c + "Senh@" + c;
    }
    {
        TArquivoIni ini(caminho);
        for (int i = 0; i < senhas.size(); ++i) {
            const QString senha = Codificacao::deWindows1252(senhas[i]);
            ini.escreverTexto(QStringLiteral("BancoDados"), QStringLiteral("Senha%1").arg(i),
                              Embaralhamento::embaralhar(senha, Embaralhamento::CHAVE_PADRAO));
        }
        ini.salvar(true);
    }
    const TArquivoIni lido(caminho);
    for (int i = 0; i < senhas.size(); ++i) {
        const QString senha = Codificacao::deWindows1252(senhas[i]);
        const QString armazenado = lido.lerTexto(QStringLiteral("BancoDados"), QStringLiteral("Senha%1").arg(i));
        // The stored text is compared before it is unscrambled, which tells a loss in the file
        // from a fault in the scrambling. A failure prints the byte concerned.
        EXPECT_EQ(armazenado, Embaralhamento::embaralhar(senha, Embaralhamento::CHAVE_PADRAO)) << int(uchar(senhas[i][0]));
        EXPECT_EQ(Embaralhamento::desembaralhar(armazenado, Embaralhamento::CHAVE_PADRAO), senha)
            << int(uchar(senhas[i][0]));
    }
}

TEST(ArquivoIni, SenhaEmbaralhadaDeArquivoWindows1252)
{
    // a file that holds the scrambled bytes themselves in Windows-1252 (not UTF-8):
    // bytes 0x80 to 0x9F read back as their Windows-1252 characters
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("antigo.ini"));
    const QString senha = QString::fromUtf8("ação€t");
    // Scrambles the Windows-1252 bytes themselves, so the result can be put into the file as it
    // is, without the encoding a save would apply.
    const QByteArray bruto = Strings::enDecrypt(Codificacao::paraWindows1252(senha), Embaralhamento::CHAVE_PADRAO);
    // Checks the test's own premise: without a byte from 0x80 to 0x9F, a reader that took the file
    // for Latin-1 would pass unnoticed.
    ASSERT_TRUE(bruto.contains(char(0x9C)));  // "t" scrambles to the byte of "œ" (U+0153)
    escrever(caminho, "[BancoDados]\r\nSenha=" + bruto + "\r\n");
    const TArquivoIni ini(caminho);
    // The byte 9C is read as U+0153, and unscrambling has to turn that character back into the
    // same byte before it can recover the "t".
    EXPECT_EQ(Embaralhamento::desembaralhar(ini.lerTexto(QStringLiteral("BancoDados"), QStringLiteral("Senha")),
                                            Embaralhamento::CHAVE_PADRAO),
              senha);
}
