#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

// Starting programs with an argument vector (posix_spawn), never through a shell.
namespace Processo {

struct TInicio {
    QString programa;        // path of the executable (a bare name is looked up in PATH)
    QStringList argumentos;  // without the program itself
    QString pastaTrabalho;   // empty: the caller's
};

// Starts the program detached from this one: in its own session, reaped in the
// background when it ends. Returns its pid, or -1 with the reason in `erro`.
pid_t iniciarDesanexado(const TInicio& inicio, QString* erro = nullptr);

}  // namespace Processo
