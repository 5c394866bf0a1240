// The log service: name resolution, indentation, stamp, file format, the writer
// under load, files that cannot be written, lines queued at program end.
#include <chrono>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ArquivosTeste.h"
#include "UArquivos.h"
#include "UCodificacao.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "comum/Espera.h"

namespace {

// Fixture that makes a temporary folder the program folder, under the name KestroConnect, so every
// log lands there. Writing happens in the background: tests queue lines with salvarLog and must
// call aguardarEscrita, or poll, before they read a file.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    }
    // The queue is drained first, while the temporary folder still exists and is still the program
    // folder. The retry limit is shared by the process, so the value a test changed is put back
    // for the next one.
    void TearDown() override
    {
        Arquivos::aguardarEscrita();
        Arquivos::setLimiteRetentativaLog(30000);
        PastaPrograma::restaurar();
    }

    // Builds the expected folder independently of getDiretorioLog: in March 2024 it would end in
    // /Logs/KestroConnect/2024/Março/.
    QString pastaMes() const
    {
        const QDate hoje = QDate::currentDate();
        return pasta.path() + QStringLiteral("/Logs/KestroConnect/") + QString::number(hoje.year()) + QLatin1Char('/')
            + Sistema::nomeMes(hoje.month()) + QLatin1Char('/');
    }

    // Lines of a log file (CRLF separated), decoded from Windows-1252.
    static QStringList linhas(const QString& nome)
    {
        // A file ending in CRLF splits into one extra empty element, which is dropped; an empty
        // last line without that ending would be dropped as well.
        QStringList lista = Codificacao::deWindows1252(lerArquivo(nome)).split(QStringLiteral("\r\n"));
        if (!lista.isEmpty() && lista.last().isEmpty()) {
            lista.removeLast();
        }
        return lista;
    }

    QTemporaryDir pasta;
};

TEST_F(LogTest, NamesResolveToTheMonthFolderOrStayWhereGiven)
{
    EXPECT_EQ(Sistema::nomeMes(3), QStringLiteral("Março"));
    EXPECT_EQ(Sistema::getDiretorioLog(), pastaMes());
    const QString absoluto = pasta.path() + QStringLiteral("/outra/registro");
    struct Caso {
        QString nome;
        QString arquivo;
    };
    // A bare name goes to the month folder, with .txt added. An absolute path stays where it is
    // and also gains .txt. A relative path with a folder is taken from the program folder, its
    // backslash becomes a separator, and its own extension is kept.
    const Caso casos[] = {
        {QStringLiteral("scripts"), pastaMes() + QStringLiteral("scripts.txt")},
        {QStringLiteral("Json Converter"), pastaMes() + QStringLiteral("Json Converter.txt")},
        {absoluto, absoluto + QStringLiteral(".txt")},
        {QStringLiteral("sub\\proprio.log"), pasta.path() + QStringLiteral("/sub/proprio.log")},
    };
    for (const Caso& c : casos) {
        // The last argument turns the date stamp off, so a line can be compared whole.
        Sistema::salvarLog(c.nome, QStringLiteral("linha de ") + c.nome, Sistema::tdDetectar, false);
    }
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    for (const Caso& c : casos) {
        EXPECT_EQ(linhas(c.arquivo), QStringList{QStringLiteral("linha de ") + c.nome}) << c.arquivo.toStdString();
    }
    // the program's own log carries the program's file name with its extension
    Sistema::salvarLog(QStringLiteral("do programa"), Sistema::tdDetectar, false);
    // The program's name changes while the earlier line may still be queued. That line must
    // nevertheless reach KestroConnect.txt, so its file is settled when it is queued, not when it
    // is written.
    PastaPrograma::definir(pasta.path(), QStringLiteral("Programa.exe"));
    Sistema::salvarLog(QStringLiteral("com extensão"), Sistema::tdDetectar, false);
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    EXPECT_EQ(linhas(pastaMes() + QStringLiteral("KestroConnect.txt")), QStringList{QStringLiteral("do programa")});
    const QString outra = pasta.path() + QStringLiteral("/Logs/Programa/") + QString::number(QDate::currentDate().year())
        + QLatin1Char('/') + Sistema::nomeMes(QDate::currentDate().month()) + QStringLiteral("/Programa.exe.txt");
    EXPECT_EQ(linhas(outra), QStringList{QStringLiteral("com extensão")});
}

TEST_F(LogTest, IndentationFollowsTheMarkersAndInstructions)
{
    // One call to salvarLog: the instruction, the text passed and the line expected in the file.
    struct Passo {
        Sistema::TTipoDeslocamento tipo;
        const char* texto;
        const char* escrito;
    };
    struct Caso {
        const char* nome;
        std::vector<Passo> passos;
    };
    using namespace Sistema;
    // A line with início is written and then moves the following lines two spaces right; a line
    // with fim moves back before it is written. Capitals and a missing accent make no difference.
    // In "fim primeiro" the unmatched fim is remembered: the later início only cancels it, so "c"
    // stays at the margin. In the last case tdEsquerda outweighs the word inicio in its text, so
    // "depois" is not indented.
    const Caso casos[] = {
        {"detectar", {{tdDetectar, "Carga início", "Carga início"}, {tdDetectar, "passo", "  passo"},
                      {tdDetectar, "Carga fim", "Carga fim"}}},
        {"maiusculas", {{tdDetectar, "CARGA INÍCIO", "CARGA INÍCIO"}, {tdDetectar, "passo", "  passo"},
                        {tdDetectar, "x inicio", "  x inicio"}, {tdDetectar, "y", "    y"}}},
        {"fim primeiro", {{tdDetectar, "a fim", "a fim"}, {tdDetectar, "b início", "b início"},
                          {tdDetectar, "c", "c"}}},
        {"chaves", {{tdDireita, "{", "{"}, {tdDetectar, "dentro", "  dentro"}, {tdEsquerda, "}", "}"},
                    {tdDetectar, "fora", "fora"}}},
        {"esquerda com inicio", {{tdDireita, "{", "{"}, {tdEsquerda, "z inicio", "z inicio"},
                                 {tdDetectar, "depois", "depois"}}},
    };
    for (const Caso& c : casos) {
        for (const Passo& p : c.passos) {
            // Each case has its own log name, because the indentation belongs to the log.
            // "maiusculas" ends two levels deep, yet the next case starts at the margin.
            salvarLog(QString::fromLatin1(c.nome), QString::fromUtf8(p.texto), p.tipo, false);
        }
    }
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    for (const Caso& c : casos) {
        QStringList esperadas;
        for (const Passo& p : c.passos) {
            esperadas << QString::fromUtf8(p.escrito);
        }
        EXPECT_EQ(linhas(pastaMes() + QString::fromLatin1(c.nome) + QStringLiteral(".txt")), esperadas) << c.nome;
    }
}

// A stamped line is filled with dashes up to column 140 so that the dates line up. "Ação -" has 6
// characters and gets 134 dashes, whereas 150 letters plus " -" already make 152, so there the
// stamp follows at once and nothing is cut.
TEST_F(LogTest, StampPadsTo140ColumnsAndFileIsWindows1252WithCrLf)
{
    const QString longo(150, QLatin1Char('L'));
    Sistema::salvarLog(QStringLiteral("carimbo"), QStringLiteral("Ação"), Sistema::tdDetectar, true);
    Sistema::salvarLog(QStringLiteral("carimbo"), longo, Sistema::tdDetectar, true);
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    const QByteArray bruto = lerArquivo(pastaMes() + QStringLiteral("carimbo.txt"));
    // In Windows-1252 ç and ã take one byte each, E7 and E3; UTF-8 would take two.
    EXPECT_TRUE(bruto.startsWith(QByteArray("A\xE7\xE3o -")));
    EXPECT_EQ(bruto.count("\r\n"), 2);
    // Equal counts of CRLF and LF show that no line feed stands alone.
    EXPECT_EQ(bruto.count('\n'), 2);
    const QStringList l = linhas(pastaMes() + QStringLiteral("carimbo.txt"));
    ASSERT_EQ(l.size(), 2);
    // The time is optional in the pattern, so a stamp with the date only is accepted too.
    const QRegularExpression data(QStringLiteral("^ Data e Hora do computador: \\d{2}/\\d{2}/\\d{4}( \\d{2}:\\d{2}:\\d{2})?$"));
    EXPECT_EQ(l[0].left(140), QStringLiteral("Ação -").leftJustified(140, QLatin1Char('-')));
    EXPECT_TRUE(data.match(l[0].mid(140)).hasMatch()) << l[0].toStdString();
    EXPECT_EQ(l[1].left(152), longo + QStringLiteral(" -"));
    EXPECT_TRUE(data.match(l[1].mid(152)).hasMatch()) << l[1].toStdString();
}

TEST_F(LogTest, DebuggingSwitchAndConsole)
{
    // The rest of the test relies on debugging being off, so that salvarLogDepuracao must leave no
    // file.
    ASSERT_FALSE(Sistema::isModoDepuracao());
    Sistema::salvarLogDepuracao(QStringLiteral("depuracao"), QStringLiteral("não deve aparecer"));
    ::testing::internal::CaptureStdout();
    // The carriage return comes out as a line break and another one ends the message. Console text
    // passes through the same queue, so the capture is read only after waiting.
    Sistema::mensagemConsole(QStringLiteral("primeira\rsegunda"));
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "primeira\nsegunda\n");
    EXPECT_FALSE(QFile::exists(pastaMes() + QStringLiteral("depuracao.txt")));
    EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("#CONSOLE"))));
    // the alternative check of debug mode: a "modoDebug" file beside the program
    EXPECT_FALSE(Sistema::isModoDebug(true));
    // The file stays empty: its existence is what counts, and only when true is passed.
    QFile marca(pasta.filePath(QStringLiteral("modoDebug")));
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.close();
    EXPECT_TRUE(Sistema::isModoDebug(true));
    EXPECT_FALSE(Sistema::isModoDebug(false));
    Sistema::salvarLogDebug(QStringLiteral("debug"), QStringLiteral("aparece"), true);
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    EXPECT_EQ(linhas(pastaMes() + QStringLiteral("debug.txt")).size(), 1);
}

// Eight threads write to one log at once. Lines of different threads may interleave, but each must
// be whole and each thread's own lines must keep their order.
TEST_F(LogTest, EightThreadsOfTenThousandLinesLoseNothingAndKeepLinesWhole)
{
    constexpr int THREADS = 8;
    constexpr int LINHAS = 10000;
    const QString preenchimento(60, QLatin1Char('x'));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &preenchimento] {
            for (int i = 0; i < LINHAS; ++i) {
                // The fixed ending and the 60 filler characters let the pattern below recognise a
                // line that was cut or mixed with another.
                Sistema::salvarLog(QStringLiteral("carga"), QStringLiteral("T%1 L%2 %3 fimdalinha").arg(t).arg(i).arg(preenchimento),
                                   Sistema::tdDetectar, false);
            }
        });
    }
    // All producers must have finished before the wait, or the queue could run empty while lines
    // were still to come.
    for (auto& th : threads) {
        th.join();
    }
    ASSERT_TRUE(Arquivos::aguardarEscrita(60000));
    const QStringList l = linhas(pastaMes() + QStringLiteral("carga.txt"));
    ASSERT_EQ(l.size(), THREADS * LINHAS);
    const QRegularExpression inteira(QStringLiteral("^T(\\d) L(\\d+) x{60} fimdalinha$"));
    // The next line number expected from each thread.
    std::vector<int> proxima(THREADS, 0);
    int foraDeOrdem = 0;
    int quebradas = 0;
    for (const QString& linha : l) {
        const auto m = inteira.match(linha);
        if (!m.hasMatch()) {
            ++quebradas;
            continue;
        }
        const int t = m.captured(1).toInt();
        // The counter advances even on a mismatch, so it also counts the thread's lines. After a
        // lost line the later ones are out of step too: with 0, 1, 3, 4 both 3 and 4 are counted.
        if (m.captured(2).toInt() != proxima[t]++) {
            ++foraDeOrdem;
        }
    }
    EXPECT_EQ(quebradas, 0);
    EXPECT_EQ(foraDeOrdem, 0);  // each thread's lines in the order it queued them
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(proxima[t], LINHAS);
    }
}

// A log that cannot be created must neither hold up its callers nor delay lines for another file,
// and it is given up once the retry limit is reached.
TEST_F(LogTest, UnwritableFileDoesNotBlockOtherLogs)
{
    // far longer than the callers take to queue, however busy the machine
    Arquivos::setLimiteRetentativaLog(30000);
    // a plain file where the folder should be: the log cannot be created
    QFile bloqueio(pasta.filePath(QStringLiteral("bloqueio")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // A path below a plain file cannot be opened by any user, root included, which file
    // permissions would not guarantee.
    const QString ruim = pasta.filePath(QStringLiteral("bloqueio/ruim.txt"));
    const QString bom = pasta.filePath(QStringLiteral("bom.txt"));

    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {  // more than the queue holds
        Sistema::salvarLog(ruim, QStringLiteral("ruim %1").arg(i), Sistema::tdDetectar, false);
    }
    for (int i = 0; i < 10; ++i) {
        Sistema::salvarLog(bom, QStringLiteral("bom %1").arg(i), Sistema::tdDetectar, false);
    }
    // the callers did not wait for the failing file's retries
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    // Polls the good file alone, since aguardarEscrita would also wait for the failing one. The
    // exact count that follows shows that no line was written twice.
    EXPECT_TRUE(Espera::aguardarAte([&] { return linhas(bom).size() >= 10; }));
    EXPECT_EQ(linhas(bom).size(), 10);
    // given up after the retry limit: nothing stays pending
    Arquivos::setLimiteRetentativaLog(0);
    // True means that nothing is pending, not that everything was written: the lines for the bad
    // file were dropped.
    EXPECT_TRUE(Arquivos::aguardarEscrita(Espera::LIMITE_MS));
    EXPECT_FALSE(QFile::exists(ruim));
}

// Lines held during failed retries must be written once the obstacle is gone, complete and in
// their original order.
TEST_F(LogTest, FileThatBecomesWritableGetsItsLinesInOrder)
{
    QFile bloqueio(pasta.filePath(QStringLiteral("bloqueio")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const QString alvo = pasta.filePath(QStringLiteral("bloqueio/atrasado.txt"));
    for (int i = 0; i < 50; ++i) {
        Sistema::salvarLog(alvo, QStringLiteral("linha %1").arg(i), Sistema::tdDetectar, false);
    }
    // still retrying once a retry (every 100 ms) has failed: the 30 seconds of the limit are far off
    EXPECT_FALSE(Arquivos::aguardarEscrita(150));
    // With the plain file gone, the writer can create a folder of that name on its next retry.
    ASSERT_TRUE(QFile::remove(pasta.filePath(QStringLiteral("bloqueio"))));
    ASSERT_TRUE(Arquivos::aguardarEscrita(Espera::LIMITE_MS));
    const QStringList l = linhas(alvo);
    ASSERT_EQ(l.size(), 50);
    EXPECT_EQ(l.first(), QStringLiteral("linha 0"));
    EXPECT_EQ(l.last(), QStringLiteral("linha 49"));
}

// Checks the queue's bound from outside: with the writer stuck, callers are let through up to at
// least a thousand entries and then have to wait.
TEST_F(LogTest, QueueHoldsAThousandEntriesWhileTheWriterIsStalled)
{
    // a named pipe without a reader stalls the writer on opening it
    const QString fifo = pasta.filePath(QStringLiteral("parado.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    constexpr int TOTAL = 2500;
    // Raised after each call returns, so it counts the entries accepted; atomic because this
    // thread reads it while the producer runs.
    std::atomic<int> devolvidas{0};
    std::thread produtor([&] {
        for (int i = 0; i < TOTAL; ++i) {
            Sistema::salvarLog(fifo, QStringLiteral("entrada %1").arg(i), Sistema::tdDetectar, false);
            ++devolvidas;
        }
    });
    // the producer gets as far as the queue lets it
    ASSERT_TRUE(Espera::aguardarAte([&] { return devolvidas.load() >= 1000; }));
    // and no further: nothing ends the writer's stall but a reader, so there is no condition to
    // wait for; this pause is the producer's chance to go past the bound, which only a queue
    // without one would take
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stopping below 2500 proves that the producer is blocked inside salvarLog.
    const int presas = devolvidas.load();
    EXPECT_GE(presas, 1000);
    EXPECT_LT(presas, TOTAL);

    // a reader lets the writer go on; every entry arrives, in order
    QByteArray lido;
    // A read returns 0 once the writer closes its end, which may happen before every entry has
    // been sent. The pipe is therefore opened again until 2500 line feeds have arrived; each open
    // waits for the writer.
    while (lido.count('\n') < TOTAL) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char bloco[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, bloco, sizeof bloco)) > 0) {
            lido.append(bloco, n);
        }
        ::close(fd);
    }
    // Joining is possible only now, because the producer could not finish until the pipe was read.
    produtor.join();
    EXPECT_EQ(devolvidas.load(), TOTAL);
    const QList<QByteArray> linhas = lido.split('\n');
    ASSERT_GE(linhas.size(), TOTAL);
    // Splitting at the line feed leaves the carriage return of each CRLF on the line.
    EXPECT_EQ(linhas[0], QByteArray("entrada 0\r"));
    EXPECT_EQ(linhas[TOTAL - 1], QByteArray("entrada 2499\r"));
}

TEST_F(LogTest, LinesQueuedAtProgramEndAreWritten)
{
    // In this style the child starts the test program afresh instead of only forking, which would
    // not copy the writer thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // the child re-runs this test from the start: it takes the parent's file name from the environment
    static const char* VARIAVEL = "KESTRO_TESTE_LOG_FIM";
    // The parent finds the variable empty and sets it; the child inherits it and keeps the value.
    // Without this the child would write into its own temporary folder, where the parent could not
    // find the lines.
    if (qEnvironmentVariableIsEmpty(VARIAVEL)) {
        qputenv(VARIAVEL, pasta.filePath(QStringLiteral("saida.txt")).toUtf8());
    }
    const QString alvo = qEnvironmentVariable(VARIAVEL);
    // The child leaves through std::exit without waiting for the writer. That call still runs the
    // exit handlers and static destructors, and by the time the process ends all 5000 lines must
    // be in the file.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 5000; ++i) {
                Sistema::salvarLog(alvo, QStringLiteral("antes do fim %1").arg(i), Sistema::tdDetectar, false);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const QStringList l = linhas(alvo);
    ASSERT_EQ(l.size(), 5000);
    EXPECT_EQ(l.last(), QStringLiteral("antes do fim 4999"));

    // and on an explicit stop
    for (int i = 0; i < 2000; ++i) {
        Sistema::salvarLog(alvo, QStringLiteral("parada %1").arg(i), Sistema::tdDetectar, false);
    }
    // The file is read straight afterwards, so the stop must return only when the queue has been
    // written: 5000 lines from the child plus 2000 from here.
    Arquivos::finalizarEscrita();
    EXPECT_EQ(linhas(alvo).size(), 7000);
    // Otherwise a repeated run in the same process would reuse the path of a folder that is
    // already deleted.
    qunsetenv(VARIAVEL);
}

}  // namespace
