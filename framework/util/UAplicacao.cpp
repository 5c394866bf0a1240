/*
 * Answers questions about the running program (its version, its command line, how it was started)
 * and starts or ends related processes. The version comes from a note inside an ELF file, decoded
 * by hand and cached with the parameter tests in one mutex-guarded state object. That mutex is not
 * recursive, so functions here release it before calling another one that locks it. Replacing the
 * argument list discards the remembered parameter tests, which are then run again on the next
 * question.
 */
#include "UAplicacao.h"

#include <elf.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UPastaPrograma.h"
#include "UProcesso.h"
#include "UTarefas.h"

namespace {

// Process-wide state, reset by inicializacao.
struct Estado {
    // Guards the other fields; a thread that already holds it must not call argumentos() or
    // getVersaoFragmentada(), which lock it too.
    std::mutex trava;
    // Each checked flag says whether the value after it may be believed; clearing the flag is
    // enough to force a new test.
    bool checkedRemoteApp = false;
    bool fRemoteApp = false;
    bool checkedRemoteCall = false;
    bool fRemoteCall = false;
    QString fVersao;
    std::unique_ptr<Aplicacao::TVersaoFragmentada> fVersaoFragmentada;
    // Kept apart from the list so that an empty list can also be set as an override.
    bool argumentosDefinidos = false;
    QStringList argumentos;
};

Estado& estado()
{
    // Built on first use, which C++ makes thread-safe, so it does not depend on the initialization
    // order of other static objects.
    static Estado e;
    return e;
}

// The running program's own file.
QString arquivoPrograma()
{
    // The link is resolved to the real path of the executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// --- ELF note reader ---

constexpr char kNomeNota[] = "Kestro";
constexpr quint32 kTipoNota = 1;
constexpr qint64 kMaiorRegiao = 1 << 20;  // notes are small; anything larger is not ours

// Finds the version note in an ELF file of either class and either byte order. Fields are picked
// out by offset instead of through the system structs, so a file built for another architecture
// reads the same way. The QFile is only borrowed: it must be open and outlive the reader.
class LeitorElf {
public:
    explicit LeitorElf(QFile& arquivo) : fArquivo(arquivo) {}

    std::optional<std::array<quint32, 4>> ler()
    {
        // The identification bytes come first because class and byte order decide how everything
        // after them is read.
        const QByteArray id = lerEm(0, EI_NIDENT);
        if (id.size() != EI_NIDENT || !id.startsWith(QByteArray(ELFMAG, SELFMAG))) {
            return std::nullopt;
        }
        f64 = id[EI_CLASS] == ELFCLASS64;
        if (!f64 && id[EI_CLASS] != ELFCLASS32) {
            return std::nullopt;
        }
        fBig = id[EI_DATA] == ELFDATA2MSB;
        if (!fBig && id[EI_DATA] != ELFDATA2LSB) {
            return std::nullopt;
        }
        const QByteArray eh = lerEm(0, f64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr));
        if (eh.size() != static_cast<qsizetype>(f64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr))) {
            return std::nullopt;
        }
        // The pairs of numbers are field offsets in the 64-bit and 32-bit headers; e_shoff, for
        // instance, sits at byte 40 or 32.
        const quint64 shoff = f64 ? u64(eh, 40) : u32(eh, 32);
        const quint32 shentsize = u16(eh, f64 ? 58 : 46);
        const quint32 shnum = u16(eh, f64 ? 60 : 48);
        const quint64 phoff = f64 ? u64(eh, 32) : u32(eh, 28);
        const quint32 phentsize = u16(eh, f64 ? 54 : 42);
        const quint32 phnum = u16(eh, f64 ? 56 : 44);

        // Sections first (they survive in every linked file); the program headers
        // serve files whose section table was stripped away.
        const Tabela secoes{shoff, shentsize, shnum, f64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr), SHT_NOTE, 4u,
                            f64 ? 24u : 16u, f64 ? 32u : 20u, f64 ? 48u : 32u};
        // The size taken is the one the segment has in the file, not in memory, since the region
        // is read from the file.
        const Tabela programas{phoff, phentsize, phnum, f64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr), PT_NOTE, 0u,
                               f64 ? 8u : 4u, f64 ? 32u : 16u, f64 ? 48u : 28u};
        for (const Tabela& t : {secoes, programas}) {
            if (auto v = lerTabela(t)) {
                return v;
            }
        }
        return std::nullopt;
    }

private:
    // A table of section or program headers and where its entries keep type, offset, size and alignment.
    struct Tabela {
        quint64 posicao;
        quint32 tamanhoEntrada;
        quint32 quantidade;
        // Size of the standard entry; a table with smaller entries is refused, which keeps the
        // field offsets below inside the bytes read.
        size_t tamanhoMinimo;
        quint32 tipoNota;
        quint32 campoTipo;
        quint32 campoPosicao;
        quint32 campoTamanho;
        quint32 campoAlinhamento;
    };

    std::optional<std::array<quint32, 4>> lerTabela(const Tabela& t)
    {
        // Position 0 is how ELF says the table is absent.
        if (t.posicao == 0 || t.tamanhoEntrada < t.tamanhoMinimo) {
            return std::nullopt;
        }
        for (quint32 i = 0; i < t.quantidade; ++i) {
            // Steps by the entry size the file declares, which may exceed the standard one. The
            // index is widened first so the product cannot wrap at 32 bits.
            const QByteArray e = lerEm(t.posicao + quint64(i) * t.tamanhoEntrada, t.tamanhoEntrada);
            if (e.size() != static_cast<qsizetype>(t.tamanhoEntrada)) {
                // A truncated table ends the search here, yet ler() can still try the other table.
                break;
            }
            if (u32(e, t.campoTipo) != t.tipoNota) {
                continue;
            }
            const auto campo = [&](quint32 pos) { return f64 ? u64(e, pos) : quint64(u32(e, pos)); };
            if (auto v = lerNotas(campo(t.campoPosicao), campo(t.campoTamanho), campo(t.campoAlinhamento))) {
                return v;
            }
        }
        return std::nullopt;
    }

    QByteArray lerEm(quint64 posicao, quint64 tamanho)
    {
        // Subtracting from the file size, instead of adding position and length, avoids overflow
        // with huge values from the header. Out-of-range requests give an empty array, and callers
        // compare the size they got with the size they asked for.
        if (posicao > quint64(fArquivo.size()) || tamanho > quint64(fArquivo.size()) - posicao ||
            !fArquivo.seek(static_cast<qint64>(posicao))) {
            return {};
        }
        return fArquivo.read(static_cast<qint64>(tamanho));
    }

    // Joins n bytes, most significant first, taking them from the end when the file is
    // little-endian: 34 12 (hex) yields 0x1234. There is no bounds check, so callers must have
    // verified the buffer's size.
    quint64 bytes(const QByteArray& b, qsizetype pos, int n) const
    {
        quint64 v = 0;
        for (int i = 0; i < n; ++i) {
            const auto byte = static_cast<quint8>(b[pos + (fBig ? i : n - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }
    quint32 u16(const QByteArray& b, qsizetype pos) const { return static_cast<quint32>(bytes(b, pos, 2)); }
    quint32 u32(const QByteArray& b, qsizetype pos) const { return static_cast<quint32>(bytes(b, pos, 4)); }
    quint64 u64(const QByteArray& b, qsizetype pos) const { return bytes(b, pos, 8); }

    // Walks the notes of one region: namesz, descsz, type, then the padded name and description.
    std::optional<std::array<quint32, 4>> lerNotas(quint64 posicao, quint64 tamanho, quint64 alinhamento)
    {
        // The cap also bounds the memory a damaged header could make lerEm request.
        if (tamanho == 0 || tamanho > quint64(kMaiorRegiao)) {
            return std::nullopt;
        }
        const QByteArray r = lerEm(posicao, tamanho);
        if (r.size() != static_cast<qsizetype>(tamanho)) {
            return std::nullopt;
        }
        const quint64 a = alinhamento == 8 ? 8 : 4;
        // Rounds up to a multiple of a, which must be a power of two: with a = 4, 19 becomes 20
        // and 20 stays 20.
        const auto alinhar = [a](quint64 v) { return (v + a - 1) & ~(a - 1); };
        quint64 p = 0;
        // A note needs its 12 header bytes; p grows by at least that much each round, so the loop
        // ends.
        while (p + 12 <= tamanho) {
            const quint64 nomeTam = u32(r, qsizetype(p));
            const quint64 descTam = u32(r, qsizetype(p + 4));
            const quint32 tipo = u32(r, qsizetype(p + 8));
            const quint64 nome = p + 12;
            // Lengths are checked against what is left of the region before use; a bad one ends
            // the walk, as the next note could not be located.
            if (nomeTam > tamanho - nome) {
                break;
            }
            const quint64 desc = alinhar(nome + nomeTam);
            if (desc > tamanho || descTam > tamanho - desc) {
                break;
            }
            // The name's size counts its terminating NUL, 7 bytes here, and memcmp compares that
            // NUL too. The description must hold at least four 32-bit numbers; extra bytes are
            // ignored.
            if (tipo == kTipoNota && nomeTam == sizeof(kNomeNota) && descTam >= 16 &&
                std::memcmp(r.constData() + nome, kNomeNota, sizeof(kNomeNota)) == 0) {
                std::array<quint32, 4> v{};
                for (int i = 0; i < 4; ++i) {
                    v[size_t(i)] = u32(r, qsizetype(desc + quint64(i) * 4));
                }
                return v;
            }
            // With 4-byte alignment, a note at 0 with a 7-byte name and 16-byte description has
            // its description at 20 and the next note at 36.
            p = alinhar(desc + descTam);
        }
        return std::nullopt;
    }

    QFile& fArquivo;
    bool f64 = false;
    bool fBig = false;
};

// A parameter equal to `nome`, case ignored, tested once and remembered.
bool testarUmaVez(bool& checado, bool& valor, const char* nome)
{
    {
        // The lock is dropped before temParametro, which takes it again through argumentos();
        // holding it across the call would deadlock. Two threads may therefore both run the test.
        std::lock_guard lock(estado().trava);
        if (checado) {
            return valor;
        }
    }
    const bool resultado = Aplicacao::temParametro(QString::fromLatin1(nome));
    std::lock_guard lock(estado().trava);
    checado = true;
    valor = resultado;
    return valor;
}

// The executable name of a running process, from /proc.
QString nomeProcesso(const QString& pid)
{
    // The exe link may be unreadable, as for another user's process, so comm serves as fallback.
    // If both fail the name is empty, and encerrarProcessos skips the process.
    const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty()) {
        return QFileInfo(exe).fileName();
    }
    QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    return {};
}

}  // namespace

namespace Aplicacao {

QString DIRETORIO_INICIAL_REMOTE_APP()
{
    return QDir::homePath() + QStringLiteral("/thinclient_drives");
}

TVersaoFragmentada::TVersaoFragmentada()
{
    inicializar();
    carregar(arquivoPrograma());
}

TVersaoFragmentada::TVersaoFragmentada(const QString& caminhoArquivo)
{
    inicializar();
    carregar(caminhoArquivo);
}

void TVersaoFragmentada::inicializar()
{
    fMajor = fMinor = fRelease = fBuild = 0;
    fCarregada = false;
}

void TVersaoFragmentada::carregar(const QString& caminhoArquivo)
{
    const auto nota = lerNotaVersao(caminhoArquivo);
    if (!nota) {
        return;
    }
    fMajor = static_cast<int>((*nota)[0]);
    fMinor = static_cast<int>((*nota)[1]);
    fRelease = static_cast<int>((*nota)[2]);
    fBuild = static_cast<int>((*nota)[3]);
    fCarregada = true;
}

QString TVersaoFragmentada::ToString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(fMajor).arg(fMinor).arg(fRelease).arg(fBuild);
}

std::optional<std::array<quint32, 4>> lerNotaVersao(const QString& caminhoArquivo)
{
    QFile arquivo(caminhoArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return LeitorElf(arquivo).ler();
}

// The file is read on the first call, with the lock held, so just one object is built. The
// reference belongs to the shared state and stops being valid at finalizacao().
const TVersaoFragmentada& getVersaoFragmentada()
{
    auto& e = estado();
    std::lock_guard lock(e.trava);
    if (!e.fVersaoFragmentada) {
        e.fVersaoFragmentada = std::make_unique<TVersaoFragmentada>();
    }
    return *e.fVersaoFragmentada;
}

QString getVersao()
{
    auto& e = estado();
    {
        std::lock_guard lock(e.trava);
        if (!e.fVersao.isEmpty()) {
            return e.fVersao;
        }
    }
    // Called without the lock, because getVersaoFragmentada() takes it.
    const QString versao = getVersaoFragmentada().ToString();
    std::lock_guard lock(e.trava);
    e.fVersao = versao;
    return e.fVersao;
}

// Forgets the remembered tests and the version text, but keeps an argument list set by
// definirArgumentos and the version numbers already read.
void inicializacao()
{
    auto& e = estado();
    std::lock_guard lock(e.trava);
    e.checkedRemoteApp = e.fRemoteApp = false;
    e.checkedRemoteCall = e.fRemoteCall = false;
    e.fVersao.clear();
}

void finalizacao()
{
    auto& e = estado();
    std::lock_guard lock(e.trava);
    e.fVersaoFragmentada.reset();
    e.fVersao.clear();
}

// Sources in order of precedence: the list set by definirArgumentos, Qt's list, then /proc. The
// program name is expected at index 0.
QStringList argumentos()
{
    {
        auto& e = estado();
        std::lock_guard lock(e.trava);
        if (e.argumentosDefinidos) {
            return e.argumentos;
        }
    }
    if (QCoreApplication::instance()) {
        return QCoreApplication::arguments();
    }
    // Before the application object exists: the kernel's copy of the command line.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QStringList lista;
    if (cmdline.open(QIODevice::ReadOnly)) {
        for (const QByteArray& a : cmdline.readAll().split('\0')) {
            lista.append(QString::fromLocal8Bit(a));
        }
        // Each argument ends in a NUL, so splitting "app\0-x\0" leaves an empty piece after "-x",
        // which is dropped.
        if (!lista.isEmpty() && lista.last().isEmpty()) {
            lista.removeLast();
        }
    }
    return lista;
}

void definirArgumentos(const QStringList& lista)
{
    auto& e = estado();
    std::lock_guard lock(e.trava);
    e.argumentosDefinidos = true;
    e.argumentos = lista;
    // Remembered answers belong to the previous list and must be tested again.
    e.checkedRemoteApp = e.checkedRemoteCall = false;
}

void restaurarArgumentos()
{
    auto& e = estado();
    std::lock_guard lock(e.trava);
    e.argumentosDefinidos = false;
    e.argumentos.clear();
    e.checkedRemoteApp = e.checkedRemoteCall = false;
}

bool temParametro(const QString& nome)
{
    const QStringList lista = argumentos();
    // Starts at 1 so that the program's own name is not taken for a parameter.
    for (qsizetype i = 1; i < lista.size(); ++i) {
        if (lista[i].compare(nome, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QString valorParametro(const QString& nome)
{
    const QStringList lista = argumentos();
    // Stops one short of the end, so a name in last place has no value and gives a null string.
    // The first match wins, and whatever follows it is returned, even another parameter.
    for (qsizetype i = 1; i + 1 < lista.size(); ++i) {
        if (lista[i].compare(nome, Qt::CaseInsensitive) == 0) {
            return lista[i + 1];
        }
    }
    return {};
}

bool isRemoteApp()
{
    auto& e = estado();
    return testarUmaVez(e.checkedRemoteApp, e.fRemoteApp, PARAMETRO_REMOTE_APP);
}

bool isRemoteCall()
{
    auto& e = estado();
    return testarUmaVez(e.checkedRemoteCall, e.fRemoteCall, PARAMETRO_REMOTE_CALL);
}

// Starts each file from the program's folder with the remote-call parameter, and returns the
// names, as given, of those that started. A failure does not stop the rest.
QStringList remoteCall(const QStringList& fileNames, bool hidden)
{
    QStringList iniciados;
    for (const QString& nome : fileNames) {
        Processo::TInicio inicio;
        inicio.programa = PastaPrograma::arquivo(nome);
        inicio.argumentos << QString::fromLatin1(PARAMETRO_REMOTE_CALL);
        if (hidden) {
            inicio.argumentos << QString::fromLatin1(PARAMETRO_HIDE);
        }
        if (Processo::iniciarDesanexado(inicio) > 0) {
            iniciados.append(nome);
        }
    }
    return iniciados;
}

// Returns without waiting: the signals are sent first, and this process ends later from a
// background task.
void terminateExe(const QStringList& dependentFileNames)
{
    encerrarProcessos(dependentFileNames);
    delayedHalt(0);
}

// Returns how many processes accepted the SIGTERM. It does not wait for them to exit, and they may
// handle the signal in their own way.
int encerrarProcessos(const QStringList& nomes)
{
    int pedidos = 0;
    const QString proprio = QString::number(getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numero = false;
        const pid_t valor = static_cast<pid_t>(pid.toInt(&numero));
        // /proc also holds directories that are not processes, and this process must not signal
        // itself.
        if (!numero || pid == proprio) {
            continue;
        }
        const QString nome = nomeProcesso(pid);
        for (const QString& alvo : nomes) {
            if (!nome.isEmpty() && nome.compare(alvo, Qt::CaseInsensitive) == 0) {
                if (::kill(valor, SIGTERM) == 0) {  // failures (gone, not ours) are ignored
                    ++pedidos;
                }
                // One signal per process, even if nomes repeats a name.
                break;
            }
        }
    }
    return pedidos;
}

void delayedHalt(int exitCode, std::chrono::milliseconds espera, std::function<void(int)> encerrar)
{
    if (!encerrar) {
        encerrar = [](int codigo) {
            // _Exit skips atexit handlers and static destructors, so the C streams are flushed by
            // hand first.
            std::fflush(nullptr);
            std::_Exit(codigo);
        };
    }
    // Captured by value, since this function can return long before the task uses them.
    Tarefas::iniciar([exitCode, espera, encerrar](TTarefa& tarefa) {
        // A shutdown that cancels the pool's tasks makes the halt moot.
        if (!tarefa.aguardarCancelamento(static_cast<int>(espera.count()))) {
            encerrar(exitCode);
        }
    });
}

}  // namespace Aplicacao
