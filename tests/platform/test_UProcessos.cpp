// Child processes: argument vector, captured output, time limit, events on the main thread.
#include <chrono>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include "UProcessos.h"
#include "comum/Espera.h"

namespace {

// Processes of the group that are still alive (zombies waiting for their reaper do not count).
int vivosNoGrupo(pid_t grupo)
{
    int vivos = 0;
    for (const QString& nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        nome.toInt(&numero);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(nome));
        if (!numero || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray linha = stat.readAll();
        // after "(comm)": state, ppid, pgrp
        const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 2 && campos[2].toInt() == grupo && campos[0] != "Z") {
            ++vivos;
        }
    }
    return vivos;
}

TEST(Processos, ArgumentsArePassedAsTheyAreAndOutputIsCaptured)
{
    // shell characters in an argument are not interpreted
    const auto r = Processos::executar(QStringLiteral("printf"), {QStringLiteral("%s|%s\\n"), QStringLiteral("a b; echo x"),
                                                                   QStringLiteral("$(id)")},
                                       10000);
    ASSERT_TRUE(r.iniciado) << r.erro.toStdString();
    EXPECT_FALSE(r.tempoEsgotado);
    EXPECT_EQ(r.codigoSaida, 0);
    EXPECT_EQ(r.saida, QByteArray("a b; echo x|$(id)\n"));
    EXPECT_GT(r.pid, 0);
}

TEST(Processos, ErrorOutputAndExitStatus)
{
    const auto r = Processos::executarLinhaComando(QStringLiteral("echo saida; echo erro 1>&2; exit 3"), 10000);
    ASSERT_TRUE(r.iniciado);
    EXPECT_EQ(r.codigoSaida, 3);
    EXPECT_EQ(r.saida, QByteArray("saida\nerro\n"));

    const auto vazio = Processos::executarLinhaComando(QStringLiteral("true"), 10000);
    EXPECT_TRUE(vazio.saida.isEmpty());
    EXPECT_EQ(vazio.codigoSaida, 0);

    // standard input is empty: a reader ends at once
    const auto entrada = Processos::executar(QStringLiteral("cat"), {}, 10000);
    EXPECT_FALSE(entrada.tempoEsgotado);
    EXPECT_TRUE(entrada.saida.isEmpty());
}

TEST(Processos, ProgramThatCannotStart)
{
    const auto r = Processos::executar(QStringLiteral("/nao/existe/programa"), {}, 10000);
    EXPECT_FALSE(r.iniciado);
    EXPECT_FALSE(r.erro.isEmpty());
}

TEST(Processos, ChildPastTheTimeLimitIsKilledWithWhatItStarted)
{
    const auto inicio = std::chrono::steady_clock::now();
    // the shell starts a child of its own that keeps the output open
    const auto r = Processos::executarLinhaComando(QStringLiteral("echo comecou; sleep 30 & sleep 30; echo nunca"), 300);
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    ASSERT_TRUE(r.iniciado);
    EXPECT_TRUE(r.tempoEsgotado);
    EXPECT_EQ(r.codigoSaida, -1);
    EXPECT_EQ(r.saida, QByteArray("comecou\n"));
    EXPECT_LT(duracao, std::chrono::seconds(15));  // not the 30 s of its children
    int vivos = 0;
    Espera::aguardarAte([&] {
        vivos = vivosNoGrupo(r.pid);
        return vivos == 0;
    });
    EXPECT_EQ(vivos, 0);  // nothing it started is left running
}

TEST(Processos, MainThreadKeepsProcessingEventsWhileWaiting)
{
    bool chegou = false;
    QTimer::singleShot(0, [&] { chegou = true; });
    const auto r = Processos::executar(QStringLiteral("sleep"), {QStringLiteral("0.1")}, 10000);
    EXPECT_TRUE(r.iniciado);
    EXPECT_TRUE(chegou);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
