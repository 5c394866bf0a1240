// Downloads against a loopback HTTP(S) server started here.
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "ArquivosTeste.h"
#include "ServidorHttpTeste.h"
#include "UArquivos.h"
#include "UExcecoes.h"
#include "UInstalacao.h"
#include "UInternet.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

// Fixture that serves one temporary folder from an HTTPS and a plain HTTP server, started once for
// the whole suite because key material and content are costly to set up again. Each test runs in a
// fresh fixture object, so its program folder and its output folder start out empty.
class InternetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        servida = new QTemporaryDir;
        https = new TServidorHttpTeste;
        http = new TServidorHttpTeste;
        conteudo = new QByteArray;
        // Random values from 0 to 255 include NUL and line-break bytes, so a download treated as
        // text, or cut short, would not compare equal.
        for (int i = 0; i < 300000; ++i) {
            conteudo->append(static_cast<char>(QRandomGenerator::global()->bounded(256)));
        }
        gravarArquivo(servida->filePath(QStringLiteral("instalador.bin")), *conteudo);
        // Mixes a CRLF, a bare LF and an unterminated last line, which the page-text test expects
        // to come back in one uniform form.
        gravarArquivo(servida->filePath(QStringLiteral("versoes.txt")), "1.0.0.2\r\nKestro\nação");
        // An upper-case extension, an entry in a subfolder and one that is not XML exercise the
        // choice of entries as well as the unpacking.
        Arquivos::compactar(servida->filePath(QStringLiteral("Schemas.zip")),
                            {{QStringLiteral("A.XML"), "<a/>"}, {QStringLiteral("sub/b.xml"), "<b/>"},
                             {QStringLiteral("c.txt"), "texto"}});
        // a name that leads out of the folder, as a hostile server sends it: the writer refuses
        // such a name, so it goes into the archive's bytes afterwards
        Arquivos::compactar(servida->filePath(QStringLiteral("mau.zip")), {{QStringLiteral("xx/fora.xml"), "<x/>"}});
        QByteArray mau = Arquivos::lerBytes(servida->filePath(QStringLiteral("mau.zip")));
        // Both names are 11 bytes long, so the lengths and offsets recorded in the archive still
        // hold. The replacement covers every occurrence, since a ZIP stores the name both beside
        // the entry and in the central directory.
        mau.replace("xx/fora.xml", "../fora.xml");
        gravarArquivo(servida->filePath(QStringLiteral("mau.zip")), mau);
        iniciado = https->iniciar(servida->path(), true) && http->iniciar(servida->path(), false);
        if (!iniciado) {
            motivo = https->erro() + QLatin1Char(' ') + http->erro();
        }
    }
    static void TearDownTestSuite()
    {
        // The servers go before the folder they serve.
        delete https;
        delete http;
        delete servida;
        delete conteudo;
    }

    // The authority file is recorded anew for each test because one test replaces it with an empty
    // path. The limits belong to the process, not to the fixture, so they are reset here and again
    // in TearDown.
    void SetUp() override
    {
        EXIGIR_PEER(iniciado, motivo.toStdString());
        PastaPrograma::definir(programa.path());
        Instalacao::gravar(Instalacao::ARQUIVO_CA, https->arquivoCA());
        Internet::setLimites({});
    }
    void TearDown() override
    {
        Internet::setLimites({});
        PastaPrograma::restaurar();
    }

    // Only builds a path inside the test's output folder; nothing is created there.
    QString destino(const QString& nome) const { return saida.filePath(nome); }

    static inline QTemporaryDir* servida = nullptr;
    static inline TServidorHttpTeste* https = nullptr;
    static inline TServidorHttpTeste* http = nullptr;
    static inline QByteArray* conteudo = nullptr;
    static inline bool iniciado = false;
    static inline QString motivo;

    QTemporaryDir programa;
    QTemporaryDir saida;
};

// The two missing folder levels must be created by the download itself.
TEST_F(InternetTest, CompletedDownloadIsByteIdenticalAndCreatesTheFolder)
{
    const QString arquivo = destino(QStringLiteral("Instalacoes/nova/instalador.bin"));
    ASSERT_TRUE(Internet::baixarArquivo(https->url(QStringLiteral("/instalador.bin")), arquivo));
    EXPECT_EQ(lerArquivo(arquivo), *conteudo);
    // only the file: the temporary name was renamed
    EXPECT_EQ(QDir(QFileInfo(arquivo).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("instalador.bin")});

    // The QByteArray argument selects the in-memory overload, here over plain HTTP.
    QByteArray memoria;
    ASSERT_TRUE(Internet::baixarArquivo(http->url(QStringLiteral("/instalador.bin")), memoria));
    EXPECT_EQ(memoria, *conteudo);
}

// Each failing path is tried over both servers and against three kinds of target: a new file must
// not appear, an existing file must keep its old content, and a memory buffer must be emptied
// rather than keep its old bytes.
TEST_F(InternetTest, HttpErrorIsAFailureAndLeavesNoFile)
{
    const QString existente = destino(QStringLiteral("existente.bin"));
    gravarArquivo(existente, "versao anterior");
    for (const TServidorHttpTeste* s : {https, http}) {
        for (const QString& caminho : {QStringLiteral("/nao-existe.bin"), QStringLiteral("/status/500"),
                                       QStringLiteral("/status/403")}) {
            SCOPED_TRACE(s->url(caminho).toStdString());
            const QString arquivo = destino(QStringLiteral("falha/arquivo.bin"));
            EXPECT_FALSE(Internet::baixarArquivo(s->url(caminho), arquivo));
            EXPECT_FALSE(QFile::exists(arquivo));
            EXPECT_FALSE(Internet::baixarArquivo(s->url(caminho), existente));
            EXPECT_EQ(lerArquivo(existente), QByteArray("versao anterior"));
            QByteArray memoria("lixo");
            EXPECT_FALSE(Internet::baixarArquivo(s->url(caminho), memoria));
            EXPECT_TRUE(memoria.isEmpty());
        }
    }
    EXPECT_THROW(Internet::get(https->url(QStringLiteral("/status/404"))), EErro);
    // EXPECT_THROW does not hand over the exception, so the request is repeated to read its
    // message.
    try {
        Internet::get(https->url(QStringLiteral("/status/404")));
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao obter o html."));
    }
}

TEST_F(InternetTest, StalledServerEndsInTheLowSpeedTimeOut)
{
    // Tightened limits for this test only; the transfer must end by itself well before the
    // ten-second bound below.
    Internet::setLimites({2000, 1, 0});
    const QString arquivo = destino(QStringLiteral("parado.bin"));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(Internet::baixarArquivo(https->url(QStringLiteral("/parado")), arquivo));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    EXPECT_FALSE(QFile::exists(arquivo));
}

TEST_F(InternetTest, UntrustedServerAndClosedPortFail)
{
    // The same address succeeds in the first test, so the failure here comes from the missing
    // authority, not from the server.
    Instalacao::gravar(Instalacao::ARQUIVO_CA, QString());
    const QString arquivo = destino(QStringLiteral("x.bin"));
    EXPECT_FALSE(Internet::baixarArquivo(https->url(QStringLiteral("/instalador.bin")), arquivo));
    EXPECT_FALSE(QFile::exists(arquivo));

    // a port that was free a moment ago: nobody listens there
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname then reports which. Closing
    // the socket leaves that port without a listener.
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);
    close(s);
    const int porta = ntohs(endereco.sin_port);
    EXPECT_FALSE(Internet::baixarArquivo(QStringLiteral("http://127.0.0.1:%1/x.bin").arg(porta), arquivo));
    EXPECT_FALSE(QFile::exists(arquivo));
}

TEST_F(InternetTest, ArchiveIsUnpackedIntoTheFolder)
{
    const QString pasta = destino(QStringLiteral("Schemas"));
    // The last argument says whether the downloaded archive stays in the folder as arquivo.zip:
    // false removes it, true keeps it, as the second download shows.
    ASSERT_TRUE(Internet::baixarArquivoZip(https->url(QStringLiteral("/Schemas.zip")), pasta, false));
    EXPECT_EQ(lerArquivo(pasta + QStringLiteral("/A.XML")), QByteArray("<a/>"));
    EXPECT_EQ(lerArquivo(pasta + QStringLiteral("/sub/b.xml")), QByteArray("<b/>"));
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/arquivo.zip")));

    const QString mantido = destino(QStringLiteral("Mantido"));
    ASSERT_TRUE(Internet::baixarArquivoZip(https->url(QStringLiteral("/Schemas.zip")), mantido, true));
    EXPECT_EQ(lerArquivo(mantido + QStringLiteral("/arquivo.zip")), lerArquivo(servida->filePath(QStringLiteral("Schemas.zip"))));

    // an archive reaching out of the folder is refused
    const QString mau = destino(QStringLiteral("mau/dentro"));
    // From mau/dentro, the entry ../fora.xml would land in mau/fora.xml, which is the path checked
    // next. The archive is not kept either, although true was passed.
    EXPECT_FALSE(Internet::baixarArquivoZip(https->url(QStringLiteral("/mau.zip")), mau, true));
    EXPECT_FALSE(QFile::exists(destino(QStringLiteral("mau/fora.xml"))));
    EXPECT_FALSE(QFile::exists(mau + QStringLiteral("/arquivo.zip")));
}

TEST_F(InternetTest, XmlsOfARemoteArchiveAndPageText)
{
    EXPECT_EQ(Internet::getXmlsFromZip(https->url(QStringLiteral("/Schemas.zip"))),
              (QStringList{QStringLiteral("<a/>"), QStringLiteral("<b/>")}));
    // A missing address and a body that is not an archive both give an empty list, not an
    // exception.
    EXPECT_TRUE(Internet::getXmlsFromZip(https->url(QStringLiteral("/nada.zip"))).isEmpty());
    EXPECT_TRUE(Internet::getXmlsFromZip(https->url(QStringLiteral("/versoes.txt"))).isEmpty());
    // The bare LF becomes CRLF and the last line gains one.
    EXPECT_EQ(Internet::get(https->url(QStringLiteral("/versoes.txt"))),
              QStringLiteral("1.0.0.2\r\nKestro\r\nação\r\n"));
}

}  // namespace
