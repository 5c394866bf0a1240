/*
 * Starts other programs through posix_spawn, without a shell. iniciarDesanexado builds the
 * argument and environment vectors, spawns the program in a session of its own and leaves a
 * detached thread waiting for its end. Both vectors own the texts their pointers refer to, so they
 * must live until the spawn call has returned.
 */
#include "UProcesso.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <QFile>

extern char** environ;

namespace Processo {

TVetorArgumentos::TVetorArgumentos(const QString& programa, const QStringList& argumentos)
{
    fTextos.reserve(static_cast<size_t>(argumentos.size()) + 1);
    fTextos.push_back(QFile::encodeName(programa));
    for (const QString& a : argumentos) {
        fTextos.push_back(a.toUtf8());
    }
    // The pointers are taken once the list is complete; data() gives each text its own writable
    // buffer, which holds as long as the text is not changed.
    for (QByteArray& t : fTextos) {
        fPonteiros.push_back(t.data());
    }
    fPonteiros.push_back(nullptr);
}

namespace {

// The environment of a start: this program's, with the start's own entries replacing
// variables of the same name; NULL-ended, owning its texts.
class TVetorAmbiente {
public:
    explicit TVetorAmbiente(const QStringList& extras)
    {
        std::vector<QByteArray> proprios;
        proprios.reserve(static_cast<size_t>(extras.size()));
        for (const QString& e : extras) {
            proprios.push_back(QFile::encodeName(e));
        }
        // The part before "=", or the whole entry when there is none.
        const auto nome = [](const QByteArray& entrada) {
            const qsizetype igual = entrada.indexOf('=');
            return igual < 0 ? entrada : entrada.left(igual);
        };
        for (char** v = environ; v && *v; ++v) {
            const QByteArray entrada(*v);
            const QByteArray nomeEntrada = nome(entrada);
            // With "LANG=C" among the extras, an inherited "LANG=pt_BR" is left out, so the new
            // program sees a single LANG.
            const bool substituida = std::any_of(proprios.begin(), proprios.end(),
                                                 [&](const QByteArray& p) { return nome(p) == nomeEntrada; });
            if (!substituida) {
                fTextos.push_back(entrada);
            }
        }
        fTextos.insert(fTextos.end(), proprios.begin(), proprios.end());
        for (QByteArray& t : fTextos) {
            fPonteiros.push_back(t.data());
        }
        fPonteiros.push_back(nullptr);
    }
    char* const* dados() const { return fPonteiros.data(); }

private:
    std::vector<QByteArray> fTextos;
    std::vector<char*> fPonteiros;
};

}  // namespace

pid_t iniciarDesanexado(const TInicio& inicio, QString* erro)
{
    // Gives the failure result in one place; erro may be null when the caller does not want the
    // reason.
    const auto falha = [erro](const QString& motivo) {
        if (erro) {
            *erro = motivo;
        }
        return pid_t(-1);
    };
    if (inicio.programa.isEmpty()) {
        return falha(QStringLiteral("Programa não informado."));
    }

    const TVetorArgumentos argv(inicio.programa, inicio.argumentos);
    const TVetorAmbiente ambiente(inicio.ambiente);

    posix_spawn_file_actions_t acoes;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
    // Its own session: a signal to this program's terminal does not reach it.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);
    const std::string pasta = QFile::encodeName(inicio.pastaTrabalho).toStdString();
    if (!pasta.empty()) {
        // Changes the folder in the new process only; this program's working directory stays as it
        // is.
        posix_spawn_file_actions_addchdir_np(&acoes, pasta.c_str());
    }

    pid_t pid = -1;
    // A name with a slash is used as a path, and a bare name is searched for in PATH.
    const bool caminho = inicio.programa.contains(QLatin1Char('/'));
    const int rc = caminho ? posix_spawn(&pid, argv.programa(), &acoes, &atributos, argv.dados(), ambiente.dados())
                           : posix_spawnp(&pid, argv.programa(), &acoes, &atributos, argv.dados(), ambiente.dados());
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (rc != 0) {
        // posix_spawn returns the error number instead of setting errno, so the text comes from
        // rc.
        return falha(QString::fromLocal8Bit(std::strerror(rc)));
    }
    // Reaped in the background so that no zombie is left behind.
    std::thread([pid] {
        int estado = 0;
        // A signal can interrupt the wait; without the repeat the ended process would stay a
        // zombie.
        while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // The program may already have ended and been reaped by the time the caller uses this number.
    return pid;
}

}  // namespace Processo
