#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class QObject;
class TTarefa;

// Static operations on the running process and the machine: waits that keep the
// user interface alive, processes, the file and folder dialogs, the process-wide
// map of file names, machine information and the minimum requirements.
// (The log operations of the same namespace are in ULog.h.)
namespace Sistema {

// ---- processes and waiting ----

// Whether the caller runs on the main (user-interface) thread.
bool isThreadPrincipal();
// Waits |tempoEspera| ms; on the main thread the application's events are
// processed meanwhile; on a cancelled pool task the wait ends early (EThreadTerminated).
void aguardar(int tempoEspera);

// Starts a program with an argument vector (each parameter reaches it as written:
// blanks and quotes intact), in its own session, inheriting no descriptor.
// Returns its process id; a failure raises EErro with the system's reason.
pid_t iniciarProcesso(const QString& caminhoExecutavel, const QStringList& parametros = {});

// The parameter that tells a new instance whose end to wait for: "--waitPid=<pid>".
inline constexpr const char* PARAMETRO_WAIT_PID = "waitPid";

// Starts a new instance of the program (same arguments plus "--waitPid=" and this
// process's id) and tells the application to end. `encerrar` replaces the ending
// (tests); by default the application's event loop is quit. Returns the new pid.
pid_t reiniciarAplicacao(const std::function<void()>& encerrar = {});

// True when the process ended within `timeoutMs` (negative: no limit), when there is
// no such process, or for pid 0; false when the time ran out.
bool aguardarEncerramentoProcesso(pid_t pid, int timeoutMs);
// Waits without limit for the process whose id the argument "--<nome>=<pid>" carries
// (case-sensitive; "--" and "=" are added to the name when missing). Without such an
// argument it returns at once; a value that is not a number raises EErro.
void aguardarProcessoAnterior(const QString& nomeParametroPid = QString::fromLatin1(PARAMETRO_WAIT_PID));

// Asks the process to end (SIGTERM, the close request of a Linux program) and waits up
// to `timeoutMs` in steps of 100 ms; a process still running then is killed (SIGKILL,
// so its exit status is "killed by signal 9"). A process that cannot be reached, or that
// this one may not signal (another user's), raises "Não foi possível abrir o processo PID %d".
void matarProcesso(pid_t pid, int timeoutMs);

// Whether a process runs (an ended process waiting to be reaped does not count).
bool isProcessoAtivo(pid_t pid);
// Whether a process whose executable's file name equals `nomeProcesso` (case-sensitive) runs.
// "/proc" that cannot be read raises "Falha ao verificar status do processo.".
bool isProcessoAtivo(const QString& nomeProcesso);

// A pool task that processes the events of its own thread every 500 ms until stopped
// (started once; a second start while it runs does nothing).
void iniciarProcessamentoMensagens();
void pararProcessamentoMensagens();

// ---- dialogs (through the dialog service, on the main thread from any thread) ----

// Where a dialog starts when no folder is given: the remote application's folder
// under "-rdp", else empty (the dialog's choice).
bool selecionarArquivo(QString& caminho, const QString& diretorioInicial = {});
// The compact folder picker is used only when the program's INI turns it on
// ([Caixas Dialogo] janelaReduzidaSelecaoDiretorio=1, any value but 0) and the program
// does not run as a remote application; otherwise, the key missing included, the
// system's folder dialog.
// Without a starting folder: the remote folder under "-rdp", else the program's folder.
bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial = {});
QString getCaminhoArquivo(const QString& diretorioInicial = {});
QString getCaminhoDiretorio(const QString& diretorioInicial = {});

// ---- file map ----

// Adds the file under its name (without folder) and the identifier (lower-cased);
// the first mapping of a name wins. A missing file raises "Arquivo não localizado no computador.".
void mapearArquivo(const QString& nomeQualificado, const QString& identificador = {});
// Maps every file of `diretorio` and its subfolders whose extension is one of
// `extensoes` (";"-separated) on a pool task. The mapping counts as running from the
// moment of the call (readers wait for it); a call while another mapping runs waits
// for that one first. Returns the task.
std::shared_ptr<TTarefa> mapearArquivos(const QString& diretorio, const QString& extensoes,
                                              const QString& identificador = {});
// The full name mapped under the file name and identifier, or empty. Waits while a mapping runs.
QString getNomeQualificado(const QString& nomeArquivo, const QString& identificador = {});
// Every full name mapped under the identifier (all for an empty one), in mapping order.
QStringList listarNomesQualificados(const QString& identificador = {});
bool isMapeandoArquivos();
void setMapeandoArquivos(bool valor);
// Empties the map (tests, program end).
void limparMapaArquivos();

// The files under `diretorioInicial` whose lower-cased extension is one of `extensoes`
// (";"-separated, with or without the dot, any case); subfolders when `lerSubpastas`.
// In the top folder the first `indiceInicial` matches are skipped; subfolders are
// always listed from their first match.
QStringList listarArquivos(const QString& diretorioInicial, const QString& extensoes, bool lerSubpastas,
                           int indiceInicial = 0);
int getQuantidadeArquivos(const QString& diretorioInicial, const QString& extensoes, bool lerSubpastas,
                          int indiceInicial = 0);

// ---- machine ----

enum TTipoUnidade { tuByte, tuKB, tuMB, tuGB };

struct TConsumoMemoria {
    double memoriaEmUso = 0;  // bytes
    // In the unit, truncated to two decimals (0 for an unknown unit).
    double getMemoriaEmUso(TTipoUnidade tipoUnidade) const;
};

// The computer's name; empty on failure.
QString getNomeTerminal();
// Total physical memory (sysinfo) in the unit, rounded to two decimals.
double getQuantidadeMemoria(TTipoUnidade tipoUnidade);
// For this process: the bytes the memory allocator has handed out; for another
// process: its resident set (unchanged, 0, when it cannot be read).
TConsumoMemoria getConsumoMemoria();
TConsumoMemoria getConsumoMemoria(pid_t pid);
// Processor speed in GHz (two decimals) by the time-stamp counter over `intervaloMs`,
// with the priority raised when the system allows it; 0 only when no counter exists.
double getFrequenciaCpu(int intervaloMs = 500);

// A disk's identity, read from sysfs and the udev database.
struct THddInfo {
    QString Caption, Description, DeviceID, FirmwareRevision, InterfaceType, Manufacturer, Model, Name,
        PNPDeviceID, SerialNumber;
    qint64 Size = 0;  // bytes
    QString MediaType, Status;
    // "Model: ...\r\nDeviceID: ...\r\nPNPDeviceID: ...\r\nSerialNumber: ...\r\nSize: ...\r\nInterfaceType: ..."
    QString ToString() const;
};

// Where the disk information is read (tests point them at a fixture tree).
struct TFontesDisco {
    QString sysBlock = QStringLiteral("/sys/block");
    QString sysDevBlock = QStringLiteral("/sys/dev/block");
    QString udevDados = QStringLiteral("/run/udev/data");
};

// Empty: the first disk; a number: the disk at that position (disks in name order,
// without loop, ram, zram and device-mapper devices); anything else: the path of a
// file or folder, whose disk is taken. No disk found: every field empty.
THddInfo getHddInfo(const QString& driveLetterOrDeviceIndex = {}, const TFontesDisco& fontes = {});
// MD5 (lower-case hex) of Model + DeviceID + PNPDeviceID + SerialNumber + FirmwareRevision + Size.
QString getHddHash(const QString& driveLetterOrDeviceIndex = {}, const TFontesDisco& fontes = {});

// What verificarRequisitosMinimos measures and how it ends the program (tests replace them).
struct TMedicaoRequisitos {
    std::function<double()> memoriaGB;   // default: getQuantidadeMemoria(tuGB)
    std::function<double()> cpuGHz;      // default: getFrequenciaCpu()
    std::function<void()> encerrar;      // default: quits the application's event loop
};

// Measures memory (GB) and processor (GHz). When one requirement exceeds its measure
// plus `tolerancia`, warns (the dialog service, on the main thread) and ends the
// application; a measure that failed (0) fails nothing. True when the machine passes.
bool verificarRequisitosMinimos(double memoria, double cpu, double tolerancia,
                                const TMedicaoRequisitos& medicao = {});

// ---- master user ----

// Whether `senha` is the master password: compared, in constant time, with the
// installation setting SenhaMestreHash, "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"
// (PBKDF2-HMAC-SHA256, 32-byte hash). Without the setting (or a malformed one) nobody is master.
bool isUsuarioMaster(const QString& senha);
// The value of SenhaMestreHash for a password, with a random 16-byte salt (set-up tools).
QString gerarHashSenhaMestre(const QString& senha, int iteracoes = 210000);

}  // namespace Sistema

// Binds a callback to a control's click or change notification.
struct TEventDispatcher {
    std::function<void(QObject* sender)> eventoClick;
    std::function<void(QObject* sender)> eventoChange;
    void onClick(QObject* sender) const
    {
        if (eventoClick) {
            eventoClick(sender);
        }
    }
    void onChange(QObject* sender) const
    {
        if (eventoChange) {
            eventoChange(sender);
        }
    }
};
