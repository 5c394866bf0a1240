/*
 * Runs a Python HTTP or HTTPS server as a child process and gives tests its address. For TLS,
 * iniciar first has a script create the certificates and waits for it to end. It then starts the
 * server with its output on a pipe and reads from there the port it listens on, so url is
 * meaningful only after iniciar has returned true. The destructor ends the process.
 */
#include "ServidorHttpTeste.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "UProcesso.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

extern char** environ;

namespace {

// The programs are started with posix_spawn, not QProcess: ThreadSanitizer no longer sees
// the locks taken by a thread that has started a QProcess, and the close's test, which
// starts this server, runs under it.
pid_t iniciarProcesso(const QString& programa, const QStringList& argumentos, int saida, int erros,
                      QString& erro)
{
    const Processo::TVetorArgumentos vetor(programa, argumentos);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // A negative descriptor adds no redirection, and the child keeps the test's own stream.
    if (saida >= 0) {
        posix_spawn_file_actions_adddup2(&acoes, saida, STDOUT_FILENO);
    }
    if (erros >= 0) {
        posix_spawn_file_actions_adddup2(&acoes, erros, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int falha = ::posix_spawnp(&pid, vetor.programa(), &acoes, nullptr, vetor.dados(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (falha != 0) {
        erro = programa + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(falha));
        return -1;
    }
    return pid;
}

// Waits up to `limiteMs` for the process to end: its exit code, or -1 when it did not end
// normally or in time (then it is killed).
int aguardarFim(pid_t pid, int limiteMs)
{
    const QDeadlineTimer prazo(limiteMs);
    int status = 0;
    // With WNOHANG, 0 means still running. On timeout the process is killed and waited for again,
    // so that no zombie remains.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (prazo.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::msleep(5);  // the pace of the polling, not a wait for anything
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TServidorHttpTeste::~TServidorHttpTeste()
{
    // Also covers an iniciar that failed after the process had started, since fPid remains set.
    if (fPid > 0) {
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, nullptr, 0);
    }
    if (fSaida >= 0) {
        ::close(fSaida);
    }
}

bool TServidorHttpTeste::gerarCertificados()
{
    // the project's test PKI: CA and a server certificate for 127.0.0.1
    const QString erros = fPki.filePath(QStringLiteral("gerar_pki.erros"));
    // If this file cannot be opened the script still runs, with its errors going to the test's own
    // output.
    const int arquivoErros = ::open(QFile::encodeName(erros).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = iniciarProcesso(QStringLiteral("bash"),
                                      {Ambiente::arquivoTeste(QStringLiteral("peers/pki/gerar_pki.sh")), fPki.path()},
                                      -1, arquivoErros, fErro);
    if (arquivoErros >= 0) {
        ::close(arquivoErros);
    }
    if (pid < 0) {
        return false;
    }
    // The errors are read only after the script has ended, when they are complete.
    if (aguardarFim(pid, Espera::LIMITE_MS) != 0) {
        QFile leitura(erros);
        fErro = QStringLiteral("gerar_pki.sh falhou: ")
                + (leitura.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(leitura.readAll()) : QString());
        return false;
    }
    fArquivoCA = fPki.filePath(QStringLiteral("ca.pem"));
    fCertificado = fPki.filePath(QStringLiteral("servidor.pem"));
    fChave = fPki.filePath(QStringLiteral("servidor.key"));
    return true;
}

bool TServidorHttpTeste::iniciar(const QString& pasta, bool tls)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        fErro = QStringLiteral("python3 não encontrado");
        return false;
    }
    fTls = tls;
    QStringList argumentos{Ambiente::arquivoTeste(QStringLiteral("peers/http/servidor_http.py")),
                           QStringLiteral("--pasta"), pasta};
    if (tls) {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            fErro = QStringLiteral("openssl não encontrado");
            return false;
        }
        if (!gerarCertificados()) {
            return false;
        }
        argumentos << QStringLiteral("--certificado") << fCertificado << QStringLiteral("--chave") << fChave;
    }
    // its standard output tells the port; its errors go to the test's own
    int canal[2];
    // Close-on-exec keeps both pipe ends out of the server, except for the copy that dup2 makes as
    // its standard output.
    if (::pipe2(canal, O_CLOEXEC) != 0) {
        fErro = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    fPid = iniciarProcesso(python, argumentos, canal[1], -1, fErro);
    ::close(canal[1]);
    // The parent's writing end is already closed. If the server dies, the read below sees the end
    // of the pipe at once instead of waiting for the deadline.
    fSaida = canal[0];
    if (fPid < 0) {
        return false;
    }
    QByteArray linha;
    const QDeadlineTimer prazo(Espera::LIMITE_MS);
    // The line may arrive in pieces, so blocks are joined until a line feed appears. One deadline
    // covers all of them.
    while (!linha.contains('\n')) {
        pollfd espera{fSaida, POLLIN, 0};
        const int pronto = ::poll(&espera, 1, static_cast<int>(qMax<qint64>(0, prazo.remainingTime())));
        char bloco[256];
        // Read only when poll reports something, as it would otherwise block beyond the deadline.
        // A timeout counts as 0 bytes and ends in the error below.
        const ssize_t lidos = pronto > 0 ? ::read(fSaida, bloco, sizeof bloco) : 0;
        if (lidos < 0 && errno == EINTR) {
            continue;
        }
        if (lidos <= 0) {
            fErro = QStringLiteral("o servidor não informou a porta");
            return false;
        }
        linha.append(bloco, lidos);
    }
    linha = linha.left(linha.indexOf('\n')).trimmed();
    if (!linha.startsWith("PORTA ")) {
        fErro = QString::fromLocal8Bit(linha);
        return false;
    }
    // "PORTA 8080" gives 8080. Text that is not a number gives 0, which is reported as failure.
    fPorta = linha.mid(6).toInt();
    return fPorta > 0;
}

QString TServidorHttpTeste::url(const QString& caminho) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(fTls ? QStringLiteral("https") : QStringLiteral("http")).arg(fPorta).arg(caminho);
}
