/*
 * Controls other processes through Linux process descriptors and adds waits, dialog wrappers, a
 * minimum-requirements check and the master password check. A process is opened once as a
 * descriptor and polled for its end, so a wait wakes as soon as the process exits; on the main
 * thread the wait is cut into short steps with event processing in between. A restart and the
 * start of the next instance work as a pair: reiniciarAplicacao passes its own pid as an argument,
 * and aguardarProcessoAnterior in the new instance blocks on that pid. The message task is the one
 * piece of state kept between calls, guarded by its mutex.
 */
#include "USistema.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "UAplicacao.h"
#include "UArquivosIni.h"
#include "UDialogos.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"
#include "UHelpers.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UProcesso.h"
#include "UTarefas.h"

namespace Sistema {

namespace {

// A descriptor that follows one process (Linux 5.3 and later); -1 with errno set.
int abrirPidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Ended, reaped or not: the process's descriptor turns readable when it has exited
// (a process that no longer exists, or a number that is no process, has ended too).
bool isEncerrado(pid_t pid)
{
    const int fd = abrirPidfd(pid);
    if (fd < 0) {
        return true;
    }
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes this a question, not a wait: poll answers at once whether the exit has
    // already happened.
    const bool encerrado = poll(&p, 1, 0) > 0;
    close(fd);
    return encerrado;
}

// Guards tarefaMensagens; start and stop both take it, so two simultaneous starts cannot create
// two tasks.
std::mutex travaMensagens;
std::shared_ptr<TTarefa> tarefaMensagens;

}  // namespace

bool isThreadPrincipal()
{
    return TObjectHelper::isThreadPrincipal();
}

void aguardar(int tempoEspera)
{
    TObjectHelper::aguardar(tempoEspera);
}

pid_t iniciarProcesso(const QString& caminhoExecutavel, const QStringList& parametros)
{
    QString erro;
    const pid_t pid = Processo::iniciarDesanexado({caminhoExecutavel, parametros, {}}, &erro);
    if (pid <= 0) {
        throw EErro(erro);
    }
    return pid;
}

pid_t reiniciarAplicacao(const std::function<void()>& encerrar)
{
    QStringList argumentos = Aplicacao::argumentos();
    // takeFirst also removes the program's name from the list, leaving just the parameters to hand
    // on.
    const QString programa = argumentos.isEmpty() ? PastaPrograma::caminhoExecutavel() : argumentos.takeFirst();
    const QString prefixo = QStringLiteral("--") + QString::fromLatin1(PARAMETRO_WAIT_PID) + QLatin1Char('=');
    // a restart of a restarted instance waits for this one, not for the one before
    argumentos.removeIf([&](const QString& a) { return a.startsWith(prefixo); });
    argumentos.append(prefixo + QString::number(getpid()));
    // A relative name depends on the current folder or the search path, so the executable's own
    // path is used instead. If the start fails, the exception leaves before the ending below and
    // this instance keeps running.
    const pid_t pid = iniciarProcesso(QFileInfo(programa).isAbsolute() ? programa
                                                                        : PastaPrograma::caminhoExecutavel(),
                                      argumentos);
    if (encerrar) {
        encerrar();
    } else {
        TObjectHelper::enfileirar([] { QCoreApplication::quit(); });
    }
    return pid;
}

bool aguardarEncerramentoProcesso(pid_t pid, int timeoutMs)
{
    if (pid <= 0) {
        return true;
    }
    const int fd = abrirPidfd(pid);
    if (fd < 0) {
        // no such process: it has ended
        return true;
    }
    QElapsedTimer relogio;
    relogio.start();
    bool encerrado = false;
    // Events can be processed only when an application object exists, so a main thread without one
    // waits like a worker.
    const bool principal = isThreadPrincipal() && QCoreApplication::instance() != nullptr;
    while (true) {
        // Checked before the time limit, so a timeout of 0 still gives a true answer for a process
        // that has already ended.
        if (isEncerrado(pid)) {
            encerrado = true;
            break;
        }
        // The step sets how often the main thread gets to its events, not how late an end is
        // noticed, because poll returns as soon as the process exits. Other threads have nothing
        // to do in between and take long steps.
        int passo = principal ? 50 : 1000;
        if (timeoutMs >= 0) {
            const qint64 resta = timeoutMs - relogio.elapsed();
            if (resta <= 0) {
                break;
            }
            // The last step shrinks to what is left: on the main thread a timeout of 120 ms gives
            // steps of about 50, 50 and 20. A negative timeout skips this block and loops until
            // the process ends.
            passo = static_cast<int>(std::min<qint64>(passo, resta));
        }
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, passo);
        if (rc > 0) {
            encerrado = true;
            break;
        }
        if (principal) {
            QCoreApplication::processEvents();
        }
    }
    close(fd);
    return encerrado;
}

void aguardarProcessoAnterior(const QString& nomeParametroPid)
{
    const QStringList argumentos = Aplicacao::argumentos();
    if (argumentos.size() <= 1) {
        return;
    }
    QString nome = nomeParametroPid;
    // "waitPid", "--waitPid" and "--waitPid=" all become "--waitPid=". The closing "=" keeps a
    // longer name such as "--waitPidX=5" from matching.
    if (!nome.startsWith(QStringLiteral("--"))) {
        nome.prepend(QStringLiteral("--"));
    }
    if (!nome.endsWith(QLatin1Char('='))) {
        nome.append(QLatin1Char('='));
    }
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        if (!argumentos.at(i).startsWith(nome)) {
            continue;
        }
        bool ok = false;
        const QString valor = argumentos.at(i).mid(nome.size());
        const pid_t pid = static_cast<pid_t>(valor.toInt(&ok));
        if (!ok) {
            throw EErro(QStringLiteral("'%1' não é um valor inteiro válido").arg(valor));
        }
        // The first matching argument decides; later ones are not read. A pid of 0 or below
        // returns at once, and with no time limit the result can only be true, so it is not looked
        // at.
        aguardarEncerramentoProcesso(pid, -1);
        return;
    }
}

void matarProcesso(pid_t pid, int timeoutMs)
{
    // A pid of 0 or below takes the same path as a process that cannot be opened and raises the
    // same error.
    const int fd = pid > 0 ? abrirPidfd(pid) : -1;
    if (fd < 0) {
        throw EErro(QString::asprintf("Não foi possível abrir o processo PID %d", static_cast<int>(pid)));
    }
    // through the descriptor the signal never reaches a process that took over the number
    const auto sinalizar = [fd](int sinal) { return syscall(SYS_pidfd_send_signal, fd, sinal, nullptr, 0) == 0; };
    // A process that has ended but is not yet reaped can still be opened; it counts as ended here,
    // and no signal is sent.
    bool encerrado = isEncerrado(pid);
    // a process of another user opens but may not be signalled: it cannot be ended
    if (!encerrado && !sinalizar(0) && errno == EPERM) {
        close(fd);
        throw EErro(QString::asprintf("Não foi possível abrir o processo PID %d", static_cast<int>(pid)));
    }
    // With a timeout of 0 or less the loop below does not run, and SIGKILL follows SIGTERM
    // directly.
    if (!encerrado && sinalizar(SIGTERM)) {
        QElapsedTimer relogio;
        relogio.start();
        while (!encerrado && relogio.elapsed() < timeoutMs) {
            // A timeout of 250 ms gives steps of about 100, 100 and 50. The clock is read again
            // after the loop condition, so the rest may have dropped below zero; poll would take a
            // negative value as "no limit", hence the max with 0 below.
            const int passo = static_cast<int>(std::min<qint64>(100, timeoutMs - relogio.elapsed()));
            pollfd p{fd, POLLIN, 0};
            encerrado = poll(&p, 1, std::max(passo, 0)) > 0 || isEncerrado(pid);
        }
    }
    if (!encerrado) {
        sinalizar(SIGKILL);
        pollfd p{fd, POLLIN, 0};
        // The kill takes effect asynchronously, so up to one second is given for the process to be
        // gone before returning. The outcome is not reported.
        poll(&p, 1, 1000);
    }
    close(fd);
}

bool isProcessoAtivo(pid_t pid)
{
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and just tests the pid. EPERM means that the process exists but
    // belongs to another user, so it still counts; isEncerrado then rules out one that has exited
    // and awaits reaping.
    if (kill(pid, 0) != 0 && errno != EPERM) {
        return false;
    }
    return !isEncerrado(pid);
}

bool isProcessoAtivo(const QString& nomeProcesso)
{
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) {
        throw EErro(QStringLiteral("Falha ao verificar status do processo."));
    }
    const QStringList entradas = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entrada : entradas) {
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(entrada.toInt(&ok));
        // Entries of /proc whose names are not numbers describe the system, not processes.
        if (!ok || isEncerrado(pid)) {
            continue;
        }
        // the executable's file name; "comm" is cut at 15 characters, the link may be
        // unreadable for another user's process, and then argv[0] tells it
        QString nome = QFileInfo(QFile::symLinkTarget(proc.filePath(entrada + QStringLiteral("/exe")))).fileName();
        if (nome.isEmpty()) {
            QFile cmdline(proc.filePath(entrada + QStringLiteral("/cmdline")));
            if (cmdline.open(QIODevice::ReadOnly)) {
                const QByteArray dados = cmdline.readAll();
                // Arguments in cmdline are separated by NUL bytes, so "/usr/bin/app", NUL, "-x"
                // gives "app". A kernel thread has an empty cmdline and ends up with no name.
                nome = QFileInfo(QFile::decodeName(dados.left(dados.indexOf('\0')))).fileName();
            }
        }
        if (nome == nomeProcesso) {
            return true;
        }
    }
    return false;
}

void iniciarProcessamentoMensagens()
{
    std::lock_guard lock(travaMensagens);
    // A task that was cancelled or has finished does not block a new start; it is replaced.
    if (tarefaMensagens && !tarefaMensagens->isCancelada() && !tarefaMensagens->isConcluida()) {
        return;
    }
    tarefaMensagens = Tarefas::iniciar([](TTarefa& tarefa) {
        // Events are processed once before the first wait, and the wait doubles as the pause
        // between rounds, so a cancellation does not have to sit out the full 500 ms.
        do {
            QCoreApplication::processEvents();
        } while (!tarefa.aguardarCancelamento(500));
    });
}

void pararProcessamentoMensagens()
{
    std::lock_guard lock(travaMensagens);
    if (tarefaMensagens) {
        tarefaMensagens->cancelar();
        // Dropping the reference lets the next start create a new task.
        tarefaMensagens.reset();
    }
}

// ---- dialogs ----

bool selecionarArquivo(QString& caminho, const QString& diretorioInicial)
{
    // An exception from the settings or the dialog does not reach the caller; it comes back as
    // false.
    try {
        QString inicial = diretorioInicial;
        if (inicial.isEmpty() && Aplicacao::isRemoteApp()) {
            inicial = Aplicacao::DIRETORIO_INICIAL_REMOTE_APP();
        }
        return Dialogos::selecionarArquivo(caminho, inicial);
    } catch (...) {
        return false;
    }
}

bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial)
{
    try {
        QString inicial = diretorioInicial;
        if (inicial.isEmpty()) {
            inicial = Aplicacao::isRemoteApp() ? Aplicacao::DIRETORIO_INICIAL_REMOTE_APP() : PastaPrograma::caminho();
        }
        // The remote check comes first, so the INI is not consulted at all in a remote
        // application.
        const bool reduzida =
            !Aplicacao::isRemoteApp() &&
            ArquivosIni::getValorAplicacao<bool>(QStringLiteral("Caixas Dialogo"),
                                                 QStringLiteral("janelaReduzidaSelecaoDiretorio"));
        return Dialogos::selecionarDiretorio(diretorio, inicial, reduzida);
    } catch (...) {
        return false;
    }
}

QString getCaminhoArquivo(const QString& diretorioInicial)
{
    QString caminho;
    // The path is returned only on success, so whatever a failed selection left in the variable is
    // discarded.
    return selecionarArquivo(caminho, diretorioInicial) ? caminho : QString();
}

QString getCaminhoDiretorio(const QString& diretorioInicial)
{
    QString diretorio;
    return selecionarDiretorio(diretorio, diretorioInicial) ? diretorio : QString();
}

// ---- requirements ----

bool verificarRequisitosMinimos(double memoria, double cpu, double tolerancia, const TMedicaoRequisitos& medicao)
{
    // Each measure can be replaced on its own; an empty function falls back to the real one.
    const double memoriaAtual = medicao.memoriaGB ? medicao.memoriaGB() : getQuantidadeMemoria(tuGB);
    const double cpuAtual = medicao.cpuGHz ? medicao.cpuGHz() : getFrequenciaCpu();
    // a measure that failed says nothing about the machine
    const bool faltaMemoria = memoriaAtual > 0 && memoria > memoriaAtual + tolerancia;
    // The tolerance is added to the measured side: with 3.0 GHz required and 0.2 tolerated, 2.9
    // passes (3.0 is not above 3.1) and 2.7 fails (3.0 is above 2.9).
    const bool faltaCpu = cpuAtual > 0 && cpu > cpuAtual + tolerancia;
    if (!faltaMemoria && !faltaCpu) {
        return true;
    }
    const auto numero = [](double v) { return FormatosBR::numero(v, 2, false); };
    const QString texto =
        QStringLiteral("O computador não atende os requisitos mínimos para acessar o sistema.\r\r"
                       "%%% Memória %%%\rMínima ") +
        numero(memoria) + QStringLiteral(" GB  ----  atual(aproximada) ") + numero(memoriaAtual) +
        QStringLiteral(" GB\r\r%%% CPU %%%\rMínima ") + numero(cpu) + QStringLiteral(" Ghz  ----  atual(aproximada) ") +
        numero(cpuAtual) + QStringLiteral(" Ghz");
    Dialogos::aviso(texto);
    if (medicao.encerrar) {
        medicao.encerrar();
    } else {
        // The quit is queued, so this function still returns false and the caller goes on running
        // until the event loop gets to it.
        TObjectHelper::enfileirar([] { QCoreApplication::quit(); });
    }
    return false;
}

// ---- master user ----

namespace {

constexpr const char* PREFIXO_PBKDF2 = "pbkdf2-sha256";
// Also the size demanded of a stored hash: changing it makes every value generated before be
// rejected.
constexpr int TAMANHO_HASH = 32;

// Shared by generation and verification, so both turn the password into the same UTF-8 bytes. An
// empty result signals failure, and both callers test for it.
QByteArray derivar(const QString& senha, const QByteArray& sal, int iteracoes)
{
    const QByteArray texto = senha.toUtf8();
    QByteArray saida(TAMANHO_HASH, '\0');
    if (PKCS5_PBKDF2_HMAC(texto.constData(), static_cast<int>(texto.size()),
                          reinterpret_cast<const unsigned char*>(sal.constData()), static_cast<int>(sal.size()),
                          iteracoes, EVP_sha256(), TAMANHO_HASH, reinterpret_cast<unsigned char*>(saida.data())) != 1) {
        return {};
    }
    return saida;
}

}  // namespace

bool isUsuarioMaster(const QString& senha)
{
    // "$" is not in the base64 alphabet, so it cannot occur inside the salt or the hash, and a
    // well-formed value splits into exactly four parts.
    const QStringList partes = Instalacao::valor(Instalacao::SENHA_MESTRE_HASH).trimmed().split(QLatin1Char('$'));
    if (partes.size() != 4 || partes.at(0) != QLatin1String(PREFIXO_PBKDF2)) {
        return false;
    }
    bool ok = false;
    const int iteracoes = partes.at(1).toInt(&ok);
    const auto decodificar = [](const QString& t) {
        // Strict decoding: a stray character makes the part invalid, where lenient decoding would
        // skip it and yield other bytes.
        return QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto sal = decodificar(partes.at(2));
    const auto esperado = decodificar(partes.at(3));
    if (!ok || iteracoes < 1 || !sal || sal.decoded.isEmpty() || !esperado || esperado.decoded.size() != TAMANHO_HASH) {
        return false;
    }
    // The iteration count comes from the stored value, so hashes made with different counts keep
    // verifying.
    const QByteArray obtido = derivar(senha, sal.decoded, iteracoes);
    // The size is tested first because a failed derivation is empty and the comparison reads 32
    // bytes from both sides.
    return obtido.size() == TAMANHO_HASH && CRYPTO_memcmp(obtido.constData(), esperado.decoded.constData(), TAMANHO_HASH) == 0;
}

QString gerarHashSenhaMestre(const QString& senha, int iteracoes)
{
    // A fresh salt on each call makes two values for the same password differ, so they can be
    // checked only through isUsuarioMaster, not by comparing the strings.
    QByteArray sal(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), static_cast<int>(sal.size())) != 1) {
        throw EErro(QStringLiteral("Falha ao gerar o sal da senha."));
    }
    const QByteArray hash = derivar(senha, sal, iteracoes);
    if (hash.isEmpty()) {
        throw EErro(QStringLiteral("Falha ao calcular o hash da senha."));
    }
    // The order and separator must match what isUsuarioMaster splits. With the default count the
    // result is "pbkdf2-sha256", "210000", 24 characters of salt and 44 of hash, joined by "$".
    return QString::fromLatin1(PREFIXO_PBKDF2) + QLatin1Char('$') + QString::number(iteracoes) + QLatin1Char('$') +
           QString::fromLatin1(sal.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

}  // namespace Sistema
