/*
 * Installs, starts, stops and queries services in one of two ways: through systemctl and a user
 * unit file, or by starting a detached process from a saved definition. The public functions ask
 * modoEfetivo which way applies and then either return systemctl's text or go to the supervised
 * helpers. Those helpers share two files per service, the definition and the pid file, and check a
 * pid against the definition's program before they trust or signal it. The chosen mode is the only
 * state kept in memory.
 */
#include "UServicos.h"

#include <atomic>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include "UArquivoIni.h"
#include "UExcecoes.h"
#include "UProcessos.h"
#include "UProcesso.h"

namespace Servicos {

namespace {

constexpr int LIMITE_SYSTEMCTL_MS = 30000;
constexpr int ESPERA_PARADA_MS = 5000;

std::atomic<TModo> gModo{TModo::Automatico};

// An unset variable and an empty one are treated alike: both give the folder under the user's
// home.
QString pastaXdg(const char* variavel, const QString& padraoSobHome)
{
    const QString valor = qEnvironmentVariable(variavel);
    return valor.isEmpty() ? QDir::homePath() + QLatin1Char('/') + padraoSobHome : valor;
}

QString pastaUnidades()
{
    return pastaXdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/systemd/user");
}

// With XDG_STATE_HOME unset and the home folder /home/u, this gives
// /home/u/.local/state/kestro/servicos.
QString pastaEstado()
{
    return pastaXdg("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/kestro/servicos");
}

QString arquivoUnidade(const QString& nome)
{
    return pastaUnidades() + QLatin1Char('/') + nome + QStringLiteral(".service");
}

QString arquivoDefinicao(const QString& nome)
{
    return pastaEstado() + QLatin1Char('/') + nome + QStringLiteral(".servico");
}

QString arquivoPid(const QString& nome)
{
    return pastaEstado() + QLatin1Char('/') + nome + QStringLiteral(".pid");
}

// A failure is not raised: the caller gets systemctl's own text, or the reason it could not start.
// `codigo` tells them apart, with -1 when it did not start or was ended by a signal.
QString systemctl(const QStringList& argumentos, int* codigo = nullptr)
{
    const Processos::TResultado r =
        Processos::executar(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + argumentos,
                            LIMITE_SYSTEMCTL_MS);
    if (codigo) {
        *codigo = r.iniciado ? r.codigoSaida : -1;
    }
    return r.iniciado ? QString::fromUtf8(r.saida) : r.erro;
}

// A missing systemctl and a user manager that does not answer both give a code other than 0, so
// both lead to the supervised process.
bool systemdDisponivel()
{
    int codigo = -1;
    systemctl({QStringLiteral("show-environment")}, &codigo);
    return codigo == 0;
}

// A value of a unit file: quoted, with the characters systemd treats specially escaped.
QString citarSystemd(const QString& valor)
{
    QString r = valor;
    // The backslash has to be doubled first; done after the quotes, it would double the
    // backslashes their escapes add. So a\" becomes a\\\" here.
    r.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    r.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    r.replace(QLatin1Char('%'), QStringLiteral("%%"));
    r.replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// QSaveFile writes to a temporary file that commit puts in place, so a failed write leaves the
// earlier file whole. The folder is created first because it may not exist on a first
// installation.
void gravarTexto(const QString& arquivo, const QByteArray& conteudo)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(conteudo) != conteudo.size() || !saida.commit()) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
    }
}

// 0 stands for no usable pid: a missing file, an unreadable one or text that is not a number.
// processoDoServico refuses 0, so callers need no check of their own.
pid_t lerPid(const QString& nome)
{
    QFile arquivo(arquivoPid(nome));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    const pid_t pid = static_cast<pid_t>(arquivo.readAll().trimmed().toLongLong(&ok));
    return ok ? pid : 0;
}

// Whether the pid still runs the service's program (a reused pid does not count).
bool processoDoServico(pid_t pid, const QString& programa)
{
    // Signal 0 sends nothing and only tests that the process can be signalled. Pids of 0 or below
    // are refused first, because kill would take them as process groups.
    if (pid <= 0 || ::kill(pid, 0) != 0) {
        return false;
    }
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The kernel separates the arguments with NUL. The program may match any whole argument, not
    // just the first, so a script that runs as "interpreter, script path" is still recognised.
    const QList<QByteArray> partes = cmdline.readAll().split('\0');
    if (partes.isEmpty() || partes.first().isEmpty()) {
        return false;  // ended, not yet reaped
    }
    return partes.contains(programa.toUtf8());
}

// Reads the definition back from disk, so it works the same right after instalar and in a later
// run. A service already running is reported and not started twice; the pid file is written only
// after a successful start.
QString iniciarSupervisionado(const QString& nome)
{
    const TArquivoIni definicao(arquivoDefinicao(nome));
    const QString secao = QStringLiteral("Servico");
    const QString programa = definicao.lerTexto(secao, QStringLiteral("Programa"));
    if (programa.isEmpty()) {
        throw EErro(QStringLiteral("Serviço \"%1\" não instalado.").arg(nome));
    }
    if (processoDoServico(lerPid(nome), programa)) {
        return QStringLiteral("Serviço \"%1\" já em execução.").arg(nome);
    }
    Processo::TInicio inicio;
    inicio.programa = programa;
    // Arguments are numbered from Argumento0 and reading stops at the first missing number, so the
    // keys must have no gaps. An argument that is present but empty is kept, because the test is
    // on the key.
    for (int i = 0; definicao.temChave(secao, QStringLiteral("Argumento%1").arg(i)); ++i) {
        inicio.argumentos << definicao.lerTexto(secao, QStringLiteral("Argumento%1").arg(i));
    }
    inicio.pastaTrabalho = definicao.lerTexto(secao, QStringLiteral("Pasta"));
    for (const QString& chave : definicao.listarChaves(QStringLiteral("Ambiente"))) {
        inicio.ambiente << chave + QLatin1Char('=') + definicao.lerTexto(QStringLiteral("Ambiente"), chave);
    }
    QString erro;
    const pid_t pid = Processo::iniciarDesanexado(inicio, &erro);
    if (pid <= 0) {
        throw EErro(QStringLiteral("Não foi possível iniciar o serviço \"%1\": %2").arg(nome, erro));
    }
    gravarTexto(arquivoPid(nome), QByteArray::number(pid) + '\n');
    return QStringLiteral("Serviço \"%1\" iniciado (processo %2).").arg(nome).arg(pid);
}

// The program's name comes from the definition, so that file must still exist here. The pid is
// read before its file is removed, and the file goes even when the process has already ended.
QString pararSupervisionado(const QString& nome)
{
    const TArquivoIni definicao(arquivoDefinicao(nome));
    const QString programa = definicao.lerTexto(QStringLiteral("Servico"), QStringLiteral("Programa"));
    const pid_t pid = lerPid(nome);
    QFile::remove(arquivoPid(nome));
    if (!processoDoServico(pid, programa)) {
        return QStringLiteral("Serviço \"%1\" não estava em execução.").arg(nome);
    }
    ::kill(pid, SIGTERM);
    // Looks every 50 ms, at most 100 times, which makes the 5000 ms allowed before SIGKILL.
    // Checking the program each time, and once more before the kill, keeps a pid reused meanwhile
    // from being signalled.
    for (int esperado = 0; esperado < ESPERA_PARADA_MS && processoDoServico(pid, programa); esperado += 50) {
        QThread::msleep(50);
    }
    if (processoDoServico(pid, programa)) {
        ::kill(pid, SIGKILL);
    }
    return QStringLiteral("Serviço \"%1\" parado.").arg(nome);
}

}  // namespace

void definirModo(TModo modo)
{
    gModo = modo;
}

// Automatico is resolved on each call and the answer is not stored, so every such call runs
// systemctl once. A mode set with definirModo skips that.
TModo modoEfetivo()
{
    const TModo modo = gModo.load();
    if (modo != TModo::Automatico) {
        return modo;
    }
    return systemdDisponivel() ? TModo::Systemd : TModo::ProcessoSupervisionado;
}

// The name becomes part of file paths and of systemctl arguments. A first character that is a
// letter or digit rules out "..", and names like "-x" that would read as options; a slash is not
// accepted anywhere.
bool isNomeValido(const QString& nome)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]*$"));
    return valido.match(nome).hasMatch();
}

QString instalar(const TDefinicao& definicao)
{
    if (!isNomeValido(definicao.nome) || !QFileInfo(definicao.programa).isAbsolute()) {
        throw EErro(QStringLiteral("Definição de serviço inválida: \"%1\".").arg(definicao.nome));
    }
    if (modoEfetivo() == TModo::Systemd) {
        QString unidade = QStringLiteral("[Unit]\nDescription=%1\n\n[Service]\nType=simple\n").arg(definicao.nome);
        if (!definicao.pastaTrabalho.isEmpty()) {
            unidade += QStringLiteral("WorkingDirectory=%1\n").arg(citarSystemd(definicao.pastaTrabalho));
        }
        for (const auto& [chave, valor] : definicao.ambiente) {
            unidade += QStringLiteral("Environment=%1\n").arg(citarSystemd(chave + QLatin1Char('=') + valor));
        }
        QString execucao = citarSystemd(definicao.programa);
        for (const QString& argumento : definicao.argumentos) {
            execucao += QLatin1Char(' ') + citarSystemd(argumento);
        }
        unidade += QStringLiteral("ExecStart=%1\nRestart=on-failure\n\n[Install]\nWantedBy=default.target\n")
                       .arg(execucao);
        gravarTexto(arquivoUnidade(definicao.nome), unidade.toUtf8());
        // systemd has to reload its units after the file is written and before enable, otherwise
        // it would work with what it knew earlier. --now also starts the service.
        QString saida = systemctl({QStringLiteral("daemon-reload")});
        saida += systemctl({QStringLiteral("enable"), QStringLiteral("--now"), definicao.nome + QStringLiteral(".service")});
        return saida;
    }
    const QString arquivo = arquivoDefinicao(definicao.nome);
    // Starting from no file keeps old keys out: if the earlier definition had four arguments and
    // this one has two, Argumento2 and Argumento3 would otherwise still be passed.
    QFile::remove(arquivo);
    QDir().mkpath(pastaEstado());
    TArquivoIni ini(arquivo);
    ini.escreverTexto(QStringLiteral("Servico"), QStringLiteral("Programa"), definicao.programa);
    ini.escreverTexto(QStringLiteral("Servico"), QStringLiteral("Pasta"), definicao.pastaTrabalho);
    for (qsizetype i = 0; i < definicao.argumentos.size(); ++i) {
        ini.escreverTexto(QStringLiteral("Servico"), QStringLiteral("Argumento%1").arg(i), definicao.argumentos[i]);
    }
    for (const auto& [chave, valor] : definicao.ambiente) {
        ini.escreverTexto(QStringLiteral("Ambiente"), chave, valor);
    }
    // Must be saved before the start, since iniciarSupervisionado reads the definition from the
    // file and not from this object.
    ini.salvar(true);
    return iniciarSupervisionado(definicao.nome);
}

QString iniciar(const QString& nome)
{
    if (modoEfetivo() == TModo::Systemd) {
        return systemctl({QStringLiteral("start"), nome + QStringLiteral(".service")});
    }
    return iniciarSupervisionado(nome);
}

QString parar(const QString& nome)
{
    if (modoEfetivo() == TModo::Systemd) {
        return systemctl({QStringLiteral("stop"), nome + QStringLiteral(".service")});
    }
    return pararSupervisionado(nome);
}

QString desinstalar(const QString& nome)
{
    if (modoEfetivo() == TModo::Systemd) {
        // Disabling comes before the file is removed, while systemd can still read the unit's
        // install section; the reload afterwards makes it forget the unit.
        QString saida = systemctl({QStringLiteral("disable"), QStringLiteral("--now"), nome + QStringLiteral(".service")});
        QFile::remove(arquivoUnidade(nome));
        saida += systemctl({QStringLiteral("daemon-reload")});
        return saida;
    }
    // Stopping needs the program's path from the definition, so the definition is removed last.
    const QString saida = pararSupervisionado(nome);
    QFile::remove(arquivoDefinicao(nome));
    return saida;
}

// Looks just at the file of the mode in force: a service installed under the other mode is
// reported as not installed.
bool isInstalado(const QString& nome)
{
    if (!isNomeValido(nome)) {
        return false;
    }
    if (modoEfetivo() == TModo::Systemd) {
        return QFile::exists(arquivoUnidade(nome));
    }
    return QFile::exists(arquivoDefinicao(nome));
}

bool isAtivo(const QString& nome)
{
    if (!isNomeValido(nome)) {
        return false;
    }
    if (modoEfetivo() == TModo::Systemd) {
        // The whole word must match once the line end is trimmed, so "activating", "inactive" and
        // "failed" all count as not active.
        return systemctl({QStringLiteral("is-active"), nome + QStringLiteral(".service")}).trimmed() ==
               QLatin1String("active");
    }
    const TArquivoIni definicao(arquivoDefinicao(nome));
    return processoDoServico(lerPid(nome), definicao.lerTexto(QStringLiteral("Servico"), QStringLiteral("Programa")));
}

}  // namespace Servicos
