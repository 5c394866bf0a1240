#include "UProcesso.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QFile>

extern char** environ;

namespace Processo {

pid_t iniciarDesanexado(const TInicio& inicio, QString* erro)
{
    const auto falha = [erro](const QString& motivo) {
        if (erro) {
            *erro = motivo;
        }
        return pid_t(-1);
    };
    if (inicio.programa.isEmpty()) {
        return falha(QStringLiteral("Programa não informado."));
    }

    std::vector<std::string> textos;
    textos.reserve(static_cast<size_t>(inicio.argumentos.size()) + 1);
    textos.push_back(QFile::encodeName(inicio.programa).toStdString());
    for (const QString& a : inicio.argumentos) {
        textos.push_back(a.toStdString());
    }
    std::vector<char*> argv;
    for (auto& t : textos) {
        argv.push_back(t.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
    // Its own session: a signal to this program's terminal does not reach it.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);
    const std::string pasta = QFile::encodeName(inicio.pastaTrabalho).toStdString();
    if (!pasta.empty()) {
        posix_spawn_file_actions_addchdir_np(&acoes, pasta.c_str());
    }

    pid_t pid = -1;
    const bool caminho = inicio.programa.contains(QLatin1Char('/'));
    const int rc = caminho ? posix_spawn(&pid, argv[0], &acoes, &atributos, argv.data(), environ)
                           : posix_spawnp(&pid, argv[0], &acoes, &atributos, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (rc != 0) {
        return falha(QString::fromLocal8Bit(std::strerror(rc)));
    }
    // Reaped in the background so that no zombie is left behind.
    std::thread([pid] {
        int estado = 0;
        while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

}  // namespace Processo
