// Stopwatches: formatting, stopped readings, the registry, the timed log.
#include <thread>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "UCodificacao.h"
#include "UCronometro.h"
#include "UPastaPrograma.h"

namespace {

TEST(Cronometro, FormatsAndSplitsMicroseconds)
{
    // 3723 seconds are 1 h (3600), 2 min (120) and 3 s; the remaining 4005 microseconds split into
    // 4 ms and 5. Hours are not padded, the other fields are.
    EXPECT_EQ(TCronometro::formatarMicrosegundos(3723004005LL), QStringLiteral("1:02:03:004:005"));
    EXPECT_EQ(TCronometro::formatarMicrosegundos(0), QStringLiteral("0:00:00:000:000"));
    // Ten hours plus one microsecond less than a minute, which fills the lower fields to their
    // maximum without a carry.
    EXPECT_EQ(TCronometro::formatarMicrosegundos(36000000000LL + 59999999LL), QStringLiteral("10:00:59:999:999"));
    const auto v = TCronometro::dividir(3723004005LL);
    EXPECT_EQ(v.horas, 1);
    EXPECT_EQ(v.minutos, 2);
    EXPECT_EQ(v.segundos, 3);
    EXPECT_EQ(v.milisegundos, 4);
    EXPECT_EQ(v.microsegundos, 5);
}

TEST(Cronometro, StoppedReadingStaysUntilRestarted)
{
    // Counting begins at construction; no start call comes before the sleep.
    TCronometro c;
    EXPECT_EQ(c.getIdentificador(), QStringLiteral("Cronometro"));
    // the time the stopwatch measures: it reads at least this much (a busy machine only adds)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    c.parar();
    const int64_t micro = c.getTempoMicrosegundos();
    EXPECT_GE(micro, 2000);
    // time that passes after the stop, which a stopped stopwatch does not read
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(c.getTempoMicrosegundos(), micro);
    // Whole milliseconds come from integer division, so the remainder is dropped.
    EXPECT_EQ(c.getTempoMilisegundos(), micro / 1000);
    // The two raw readings are in nanoseconds, hence the 1e9; their difference keeps the fraction
    // of a second.
    EXPECT_DOUBLE_EQ(c.getTempoSegundos(), static_cast<double>(c.getTempoDecorrido() - c.getTempoInicial()) / 1e9);
    // restarted, it reads no more than the time since the restart (the earlier 4 ms are gone)
    const auto antesDeReiniciar = std::chrono::steady_clock::now();
    // The outer clock is read before the restart and again after the reading, so its interval
    // encloses the stopwatch's and the upper bound holds on a slow machine too.
    c.reiniciar();
    const int64_t reiniciado = c.getTempoMicrosegundos();
    const auto desde = std::chrono::steady_clock::now() - antesDeReiniciar;
    EXPECT_LE(reiniciado, std::chrono::duration_cast<std::chrono::microseconds>(desde).count());
}

TEST(Cronometro, RegistryGivesOneStopwatchPerNameAcrossThreads)
{
    TCronometro::zerarTodos();
    TCronometro* vistos[8] = {};
    std::vector<std::thread> threads;
    for (auto*& v : vistos) {
        // The reference names an array element, so each thread writes its own slot and no lock is
        // needed here.
        threads.emplace_back([&v] { v = TCronometro::getInstancia(QStringLiteral("carga")); });
    }
    // Joining makes the pointers written by the threads visible before they are compared.
    for (auto& t : threads) {
        t.join();
    }
    for (auto* v : vistos) {
        EXPECT_EQ(v, vistos[0]);
    }
    EXPECT_NE(TCronometro::getInstancia(QStringLiteral("outro")), vistos[0]);
    TCronometro::zerarTodos();
}

TEST(Cronometro, TimedLogLines)
{
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path());
    // The name given here becomes the log's file name, etapas.txt in the program folder.
    TCronometro c(QStringLiteral("etapas"));
    c.salvarLogTitulo(QStringLiteral("Envio"));
    c.pularLinha();
    c.salvarLog(QStringLiteral("Leitura"));
    c.salvarLog();
    // Restored before the ASSERT lines, which leave the test at once on failure and would skip a
    // later restore.
    PastaPrograma::restaurar();
    QFile f(pasta.filePath(QStringLiteral("etapas.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = Codificacao::deWindows1252(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 5);  // title, empty line, two timed lines, final break
    const QString marca = QStringLiteral("        Data e Hora do computador: ");
    // The text and its space are filled with dots to 120 characters, so "Envio " gets 114. A title
    // goes straight to the clock mark, with no elapsed time.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Envio ").leftJustified(120, QLatin1Char('.')) + QStringLiteral(" ") + marca));
    EXPECT_TRUE(linhas[1].isEmpty());
    // Just hours and minutes are compared, since the smaller fields vary from run to run.
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("Leitura ").leftJustified(120, QLatin1Char('.')) + QStringLiteral(" 0:00:")));
    EXPECT_TRUE(linhas[2].contains(marca));
    // Without a text, salvarLog uses "Tempo: " as the label.
    EXPECT_TRUE(linhas[3].startsWith(QStringLiteral("Tempo: ").leftJustified(120, QLatin1Char('.')) + QStringLiteral(" 0:00:")));
    EXPECT_TRUE(linhas[4].isEmpty());
}

}  // namespace
