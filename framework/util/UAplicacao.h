#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

// The running program: its version (written by the build into the executable as
// an ELF note "Kestro", type 1, four 32-bit numbers), the switches of its command
// line, starting companion programs and ending processes.
namespace Aplicacao {

inline constexpr const char* PARAMETRO_REMOTE_APP = "-rdp";
inline constexpr const char* PARAMETRO_REMOTE_CALL = "-rpc";
inline constexpr const char* PARAMETRO_HIDE = "-hide";

// Where file dialogs start in a remote application: the client's drives, which
// the remote-desktop server mounts under the user's home ("thinclient_drives").
QString DIRETORIO_INICIAL_REMOTE_APP();

// Major.minor.release.build of a file, 0 until loaded.
class TVersaoFragmentada {
public:
    // Zeroed and loaded from the running program's file.
    TVersaoFragmentada();
    // Zeroed and loaded from any file; one without the note stays 0.0.0.0.
    explicit TVersaoFragmentada(const QString& caminhoArquivo);

    int getMajor() const { return fMajor; }
    int getMinor() const { return fMinor; }
    int getRelease() const { return fRelease; }
    int getBuild() const { return fBuild; }
    void setMajor(int v) { fMajor = v; }
    void setMinor(int v) { fMinor = v; }
    void setRelease(int v) { fRelease = v; }
    void setBuild(int v) { fBuild = v; }
    // True when the file held the note.
    bool carregada() const { return fCarregada; }

    // "1.0.0.1"
    QString ToString() const;

private:
    void inicializar();
    void carregar(const QString& caminhoArquivo);

    int fMajor = 0;
    int fMinor = 0;
    int fRelease = 0;
    int fBuild = 0;
    bool fCarregada = false;
};

// The version note of a file: the four numbers, or none for a file that is not
// ELF or holds no note.
std::optional<std::array<quint32, 4>> lerNotaVersao(const QString& caminhoArquivo);

// The running program's version text ("1.0.0.1"), computed once.
QString getVersao();
// The running program's version parts, loaded on first use.
const TVersaoFragmentada& getVersaoFragmentada();

// Resets the remembered switches and version (program start; tests).
void inicializacao();
// Frees the version parts (program end).
void finalizacao();

// The command line used for the switches: QCoreApplication::arguments(), or the
// list given to definirArgumentos (tests). The first item is the program.
QStringList argumentos();
void definirArgumentos(const QStringList& argumentos);
void restaurarArgumentos();

// A parameter equal to `nome`, case ignored.
bool temParametro(const QString& nome);
// The parameter that follows `nome` (case ignored), or empty.
QString valorParametro(const QString& nome);

// A start with "-rdp" / "-rpc"; tested once, then remembered.
bool isRemoteApp();
bool isRemoteCall();

// Starts each program of the program's folder with "-rpc" (and "-hide" for a
// hidden start), as an argument vector; a name that cannot be started is passed over.
// Returns the names that were started.
QStringList remoteCall(const QStringList& fileNames, bool hidden);

// Ends every running process whose executable name equals one of the names
// (case ignored; never this process), then delayedHalt(0).
void terminateExe(const QStringList& dependentFileNames);
// The first step of terminateExe alone: asks each such process to end (SIGTERM);
// failures are ignored. Returns how many were asked.
int encerrarProcessos(const QStringList& nomes);

// A background task waits `espera` and ends the process with `exitCode`.
// `encerrar` replaces the ending itself (tests).
void delayedHalt(int exitCode, std::chrono::milliseconds espera = std::chrono::milliseconds(5000),
                 std::function<void(int)> encerrar = {});

}  // namespace Aplicacao
