/*
 * Runs the test program against a private Xvfb server, or on Qt's offscreen platform when none can
 * be started. The server reports its display number through a pipe, and that number goes into the
 * environment before QApplication is built, because Qt reads the platform and display at that
 * moment.
 */
#include "XvfbTeste.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "UProcesso.h"

namespace {

bool exibicao = false;

// Starts Xvfb and answers its pid and display number, or -1.
pid_t iniciarXvfb(QString& numero)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (programa.isEmpty()) {
        return -1;
    }
    int tubo[2];
    if (pipe(tubo) != 0) {
        return -1;
    }
    // the write end is inherited (no O_CLOEXEC): Xvfb writes its display number there
    fcntl(tubo[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = Processo::iniciarDesanexado(
        {programa,
         {QStringLiteral("-displayfd"), QString::number(tubo[1]), QStringLiteral("-screen"), QStringLiteral("0"),
          QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
          // ends with its last client, also when a test crashes
          QStringLiteral("-terminate")},
         {}});
    // With the parent's copy of the write end closed, read reports end of file if Xvfb exits
    // without answering.
    close(tubo[1]);
    QByteArray lido;
    char bloco[32];
    pollfd p{tubo[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until the newline, with up to 10 seconds
    // for each wait; "99\n" is trimmed to "99" below.
    while (pid > 0 && !lido.contains('\n') && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(tubo[0], bloco, sizeof(bloco));
        if (n <= 0) {
            break;
        }
        lido.append(bloco, n);
    }
    close(tubo[0]);
    numero = QString::fromLatin1(lido.trimmed());
    if (pid > 0 && numero.isEmpty()) {
        kill(pid, SIGTERM);
        return -1;
    }
    return pid;
}

}  // namespace

bool xvfbDisponivel()
{
    return exibicao;
}

int executarTestesComXvfb(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QString numero;
    const pid_t servidor = iniciarXvfb(numero);
    if (servidor > 0) {
        setenv("DISPLAY", (QStringLiteral(":") + numero).toLocal8Bit().constData(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        exibicao = true;
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int resultado = 0;
    {
        // The inner block destroys the application, an X client, before its server is stopped.
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kestro Connect"));
        resultado = RUN_ALL_TESTS();
    }
    if (servidor > 0) {
        kill(servidor, SIGTERM);
    }
    return resultado;
}
