#pragma once

#include <sys/types.h>

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starting programs with an argument vector (posix_spawn), never through a shell.
namespace Processo {

struct TInicio {
    QString programa;        // path of the executable (a bare name is looked up in PATH)
    QStringList argumentos;  // without the program itself
    QString pastaTrabalho;   // empty: the caller's
    QStringList ambiente{};  // "NOME=valor" added to the caller's environment (replacing a variable of that name)
};

// The NULL-ended argument vector of a start (the program first), owning its texts;
// for posix_spawn and the exec family.
class TVetorArgumentos {
public:
    TVetorArgumentos(const QString& programa, const QStringList& argumentos);
    TVetorArgumentos(const TVetorArgumentos&) = delete;
    TVetorArgumentos& operator=(const TVetorArgumentos&) = delete;
    char* const* dados() const { return fPonteiros.data(); }
    const char* programa() const { return fPonteiros.front(); }

private:
    std::vector<QByteArray> fTextos;
    std::vector<char*> fPonteiros;
};

// Starts the program detached from this one: in its own session, reaped in the
// background when it ends. Returns its pid, or -1 with the reason in `erro`.
pid_t iniciarDesanexado(const TInicio& inicio, QString* erro = nullptr);

}  // namespace Processo
