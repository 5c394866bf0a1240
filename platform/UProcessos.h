#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Child processes: argument vector (no shell), output captured through pipes
// (O_CLOEXEC), a time limit past which the child is killed.
namespace Processos {

struct TResultado {
    bool iniciado = false;       // the child was started
    bool tempoEsgotado = false;  // killed past the time limit
    int codigoSaida = -1;        // exit status; -1 when killed by a signal or not started
    pid_t pid = 0;
    QByteArray saida;            // standard output and error, interleaved as written
    QString erro;                // why it could not start
};

// Runs `programa` (a path, or a name looked up in PATH) with `argumentos`, standard
// input empty, standard output and error captured. Waits up to `limiteMs` (negative:
// no limit), then kills the child (SIGTERM, then SIGKILL). On the main thread the
// application's events are processed while waiting; elsewhere no event is processed.
TResultado executar(const QString& programa, const QStringList& argumentos, int limiteMs);

// Runs a command line through /bin/sh -c (only where running a command line is the job).
TResultado executarLinhaComando(const QString& linhaComando, int limiteMs);

}  // namespace Processos
