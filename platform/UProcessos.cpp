/*
 * Spawns a child with its output and error joined in one pipe, then runs a single loop that reads
 * the pipe, reaps the child and applies the time limit. The loop needs both the end of the pipe
 * and the end of the child, because either may come first: a grandchild can hold the pipe open
 * after the child is gone. The shell variant only builds an argument list and takes the same path.
 */
#include "UProcessos.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "UDescritor.h"
#include "UProcesso.h"

extern char** environ;

namespace Processos {

namespace {

using Relogio = std::chrono::steady_clock;

// How long the child has to end after SIGTERM before SIGKILL, and how long its output
// is still read after it was killed.
constexpr auto PRAZO_TERMINO = std::chrono::milliseconds(2000);
// Longest wait of one round, so the child's exit, the events and the time limit are looked at
// about every 20 ms even while the child writes nothing.
constexpr int FATIA_MS = 20;

bool naThreadPrincipal()
{
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

TResultado executar(const QString& programa, const QStringList& argumentos, int limiteMs)
{
    TResultado r;
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) {
        r.erro = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    TDescritor leitura(canal[0]);
    TDescritor escrita(canal[1]);
    TDescritor nulo(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    const Processo::TVetorArgumentos argv(programa, argumentos);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // dup2 clears close-on-exec on the targets only: no other descriptor reaches the child
    posix_spawn_file_actions_adddup2(&acoes, nulo.get() >= 0 ? nulo.get() : escrita.get(), 0);
    posix_spawn_file_actions_adddup2(&acoes, escrita.get(), 1);
    posix_spawn_file_actions_adddup2(&acoes, escrita.get(), 2);
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    // its own process group, so that a time-out ends the whole tree it started
    posix_spawnattr_setpgroup(&atributos, 0);
    // Ignored signals and the blocked mask survive exec; the child gets SIGPIPE back at its
    // default action and an empty mask, whatever the parent uses.
    sigset_t padrao;
    sigemptyset(&padrao);
    sigaddset(&padrao, SIGPIPE);
    posix_spawnattr_setsigdefault(&atributos, &padrao);
    sigset_t vazia;
    sigemptyset(&vazia);
    posix_spawnattr_setsigmask(&atributos, &vazia);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int falha = ::posix_spawnp(&pid, argv.programa(), &acoes, &atributos, argv.dados(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    // The parent's copy of the write end must be closed before reading: while it is open, read
    // cannot return 0 and the loop would not see the end of the output.
    escrita.fechar();
    nulo.fechar();
    if (falha != 0) {
        r.erro = QString::fromLocal8Bit(std::strerror(falha));
        return r;
    }
    r.iniciado = true;
    r.pid = pid;

    const bool principal = naThreadPrincipal();
    const auto inicio = Relogio::now();
    auto prazoTermino = Relogio::time_point::max();
    bool fimSaida = false;
    bool terminou = false;
    int status = 0;
    char bloco[8192];
    while (!fimSaida || !terminou) {
        if (!fimSaida) {
            pollfd p{leitura.get(), POLLIN, 0};
            if (::poll(&p, 1, FATIA_MS) > 0) {
                const ssize_t lidos = ::read(leitura.get(), bloco, sizeof bloco);
                if (lidos > 0) {
                    r.saida.append(bloco, lidos);
                } else if (lidos == 0 || errno != EINTR) {
                    fimSaida = true;
                }
            }
        } else {
            ::usleep(FATIA_MS * 1000);
        }
        if (!terminou) {
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            // waitpid answers 0 while the child runs. An error other than EINTR also counts as
            // ended, since waiting for a child that cannot be reaped would keep the loop going.
            terminou = w == pid || (w < 0 && errno != EINTR);
        }
        if (principal) {
            QCoreApplication::processEvents();
        }
        const auto agora = Relogio::now();
        // With a limit of 1000 ms, the group gets SIGTERM at about 1000 ms and SIGKILL at about
        // 3000 ms; SIGKILL is repeated every 2000 ms while the loop goes on.
        if (!r.tempoEsgotado && limiteMs >= 0 && agora - inicio >= std::chrono::milliseconds(limiteMs)) {
            r.tempoEsgotado = true;
            ::kill(-pid, SIGTERM);
            prazoTermino = agora + PRAZO_TERMINO;
        } else if (r.tempoEsgotado && agora >= prazoTermino) {
            ::kill(-pid, SIGKILL);
            if (terminou) {
                break;  // something it left behind still holds the output open
            }
            prazoTermino = agora + PRAZO_TERMINO;
        }
    }
    if (!terminou) {
        ::waitpid(pid, &status, 0);
    }
    r.codigoSaida = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TResultado executarLinhaComando(const QString& linhaComando, int limiteMs)
{
    return executar(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), linhaComando}, limiteMs);
}

}  // namespace Processos
