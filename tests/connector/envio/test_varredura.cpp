/*
 * Checks how Varredura::listarArquivos walks a folder tree and appends the documents it finds to
 * the caller's list. One part runs over a fixed fixture tree, where names and order are known; the
 * rest builds temporary folders with links, a FIFO and a socket, to fix what counts as a file and
 * where the walk stops. Results are compared as paths relative to the root, since the temporary
 * root differs on each run.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ImpressaoQt.h"
#include "envio/UVarredura.h"
#include "comum/Ambiente.h"

namespace {

// Cuts the root and the slash after it: with the root /t, /t/a/b.xml loses 3 characters and
// becomes a/b.xml. The root must come without a final slash and be the start of each path,
// otherwise the cut falls in the wrong place.
QStringList relativos(const QString& raiz, const QStringList& arquivos)
{
    QStringList lista;
    for (const QString& a : arquivos) {
        lista.append(a.mid(raiz.size() + 1));
    }
    return lista;
}

TEST(Varredura, RecursivaEmOrdemDeNomeComXmlEmQualquerParteDoNome)
{
    const QString raiz = Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/varredura"));
    QStringList arquivos;
    Varredura::listarArquivos(raiz, arquivos);
    // The upper-case .XML and the name ending in .bak both count, since xml may stand anywhere in
    // the name. Folders and files are sorted together: 2024/03 comes before 2024/A-cfe.xml.
    EXPECT_EQ(relativos(raiz, arquivos),
              (QStringList{QStringLiteral("Empresa/2024/03/NFe-000123.XML"), QStringLiteral("Empresa/2024/A-cfe.xml"),
                           QStringLiteral("Empresa/cte.xml"), QStringLiteral("x.xml.bak")}));
    // appended, never replaced
    Varredura::listarArquivos(raiz + QStringLiteral("/Empresa/2024/03"), arquivos);
    // Four from the first scan plus the one file of 2024/03, which is now listed twice: repeated
    // paths are not merged.
    EXPECT_EQ(arquivos.size(), 5);
}

TEST(Varredura, BarraFinalDaPastaConfigurada)
{
    EXPECT_EQ(Varredura::semBarraFinal(QStringLiteral("/dados/Notas/")), QStringLiteral("/dados/Notas"));
    EXPECT_EQ(Varredura::semBarraFinal(QStringLiteral("/dados/Notas")), QStringLiteral("/dados/Notas"));
    // The root folder keeps its slash, as removing it would leave an empty path.
    EXPECT_EQ(Varredura::semBarraFinal(QStringLiteral("/")), QStringLiteral("/"));

    const QString raiz = Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/varredura/Empresa"));
    QStringList comBarra;
    QStringList semBarra;
    // The slash is added and taken off again, so both scans must start from the same text and give
    // identical paths.
    Varredura::listarArquivos(Varredura::semBarraFinal(raiz + QLatin1Char('/')), comBarra);
    Varredura::listarArquivos(raiz, semBarra);
    EXPECT_EQ(comBarra, semBarra);
    EXPECT_FALSE(comBarra.first().contains(QStringLiteral("//")));
}

TEST(Varredura, LacoDeLinksNaoPrendeAVarredura)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("a/b")));
    QFile nota(pasta.filePath(QStringLiteral("a/b/nota.xml")));
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.write("<chNFe>1</chNFe>");
    nota.close();
    // b/volta -> a: following it would never end
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("a")), pasta.filePath(QStringLiteral("a/b/volta"))));
    // A link to a file, unlike one to a folder, is listed under its own name, even though its
    // target is in the list too.
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("a/b/nota.xml")), pasta.filePath(QStringLiteral("a/link.xml"))));
    QStringList arquivos;
    Varredura::listarArquivos(pasta.path(), arquivos);
    // Had volta been followed, a/b/volta/b/nota.xml would appear here as well.
    EXPECT_EQ(relativos(pasta.path(), arquivos),
              (QStringList{QStringLiteral("a/b/nota.xml"), QStringLiteral("a/link.xml")}));
}

TEST(Varredura, SoArquivosRegularesMesmoPorLink)
{
    QTemporaryDir pasta;
    const QByteArray fila = QFile::encodeName(pasta.filePath(QStringLiteral("fila.xml")));
    // Opening a FIFO for reading waits for a writer, so one taken for a document could hold up
    // whoever reads the list.
    ASSERT_EQ(::mkfifo(fila.constData(), 0600), 0);
    // a socket named like a document
    const int soquete = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(soquete, 0);
    // Zeroed at the start, so the path copied in below without its terminator still ends in a zero
    // byte.
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const QByteArray nomeSoquete = QFile::encodeName(pasta.filePath(QStringLiteral("soquete.xml")));
    // Strictly less, to leave room for that zero. With a very long temporary folder the test stops
    // here instead of writing past the array.
    ASSERT_LT(nomeSoquete.size(), static_cast<qsizetype>(sizeof(endereco.sun_path)));
    std::memcpy(endereco.sun_path, nomeSoquete.constData(), static_cast<size_t>(nomeSoquete.size()));
    // It is bind that creates the socket's entry in the folder.
    ASSERT_EQ(::bind(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)), 0);
    QFile nota(pasta.filePath(QStringLiteral("nota.xml")));
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.write("<chNFe>1</chNFe>");
    nota.close();
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("fila.xml")), pasta.filePath(QStringLiteral("link-fila.xml"))));
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("nota.xml")), pasta.filePath(QStringLiteral("link-nota.xml"))));
    // The target does not exist; the link can be created all the same and is left dangling.
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("sumiu.xml")), pasta.filePath(QStringLiteral("quebrado.xml"))));

    QStringList arquivos;
    Varredura::listarArquivos(pasta.path(), arquivos);
    ::close(soquete);
    // A link is judged by what it points to: the one to the FIFO and the dangling one drop out,
    // the one to the note stays.
    EXPECT_EQ(relativos(pasta.path(), arquivos), (QStringList{QStringLiteral("link-nota.xml"), QStringLiteral("nota.xml")}));
}

TEST(Varredura, PastaInexistenteNaoAcrescentaNada)
{
    // The list starts with an entry, so the check shows that a failed scan neither adds to it nor
    // empties it.
    QStringList arquivos{QStringLiteral("/ja/estava.xml")};
    Varredura::listarArquivos(QStringLiteral("/caminho/que/nao/existe"), arquivos);
    EXPECT_EQ(arquivos.size(), 1);
}

}  // namespace
