/*
 * Turns log calls into text lines that a single background thread appends to files or prints on
 * standard output. Sistema::salvarLog resolves the file name, indents the line by that file's
 * current level and hands it to Arquivos::incluir, which adds the stamp, queues the line and
 * starts the thread if it is not running. The thread takes the whole queue as one batch, writes it
 * with the lock released and keeps the lines of a failing file in a backlog of its own. Queue,
 * counters and flags are shared under fTrava, while backlog and open file belong to the thread
 * alone.
 */
#include "ULog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <fcntl.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UArquivos.h"
#include "UCodificacao.h"
#include "UDialogos.h"
#include "UFormatosBR.h"
#include "UHelpers.h"
#include "UPastaPrograma.h"
#include "UProcesso.h"

namespace {

const QString CONSOLE = QStringLiteral("#CONSOLE");
// A caller that finds this many entries queued blocks in incluir until the writer takes the batch,
// which bounds the memory of the queue.
constexpr std::size_t CAPACIDADE_FILA = 1000;
constexpr int INTERVALO_RETENTATIVA_MS = 100;
// Lines kept for one file that cannot be written; older ones are dropped beyond it.
constexpr std::size_t LIMITE_PENDENTES_ARQUIVO = 1000;
// Shorter texts are filled with dashes up to this column so that the stamps line up; longer ones
// get the stamp right after the text.
constexpr int COLUNA_CARIMBO = 140;

using Relogio = std::chrono::steady_clock;

// alvo is either CONSOLE or a file path; the path is also the key under which failed lines are
// kept.
struct TEntrada {
    QString alvo;
    QString texto;
};

// Lines of a file that could not be written, retried every 100 ms while the other
// logs go on being written.
struct TPendencia {
    std::deque<QString> linhas;
    // Start of the time counted against the retry limit; a retry that writes only some of the
    // lines does not renew it.
    Relogio::time_point primeiraFalha;
    Relogio::time_point proximaTentativa;
    // Lines dropped for exceeding the limit. guardar has already taken them off fPendentes, so
    // they count only in the warning.
    std::size_t descartadas = 0;
};

// The one writer of the log files. Callers only queue; this thread is the only one
// that touches the files, so the lines of one file keep the order they were queued in.
class TEscritor {
public:
    // Destroying a std::thread that is still joinable ends the process, so the thread has to be
    // joined before the members go.
    ~TEscritor() { finalizar(); }

    void incluir(TEntrada entrada)
    {
        std::unique_lock lock(fTrava);
        fNaoCheia.wait(lock, [this] { return fFila.size() < CAPACIDADE_FILA; });
        fFila.push_back(std::move(entrada));
        // Counted under the same lock as the push, so aguardar cannot see zero while a line is in
        // the queue.
        ++fPendentes;
        fSinal.notify_all();
    }

    void iniciar()
    {
        std::lock_guard lock(fTrava);
        // Makes repeated calls harmless: a second thread would break the rule that one thread owns
        // the files. After finalizar the thread is no longer joinable, so logging can start again.
        if (fThread.joinable()) {
            return;
        }
        // Left true by an earlier finalizar, it would make the new thread end as soon as the queue
        // is empty.
        fEncerrar = false;
        fThread = std::thread([this] { executar(); });
    }

    // Waits until no line is queued or in a backlog, and returns false when the time runs out
    // first. Lines given up also leave the count, so true means finished, not that each line
    // reached its file.
    bool aguardar(int milissegundos)
    {
        std::unique_lock lock(fTrava);
        return fOcioso.wait_for(lock, std::chrono::milliseconds(milissegundos), [this] { return fPendentes == 0; });
    }

    void finalizar()
    {
        {
            // The lock is released before the join because the thread needs it to take the last
            // batch and to end.
            std::lock_guard lock(fTrava);
            if (!fThread.joinable()) {
                return;
            }
            fEncerrar = true;
            fSinal.notify_all();
        }
        fThread.join();
        std::lock_guard lock(fTrava);
        fThread = std::thread();
    }

    void setLimite(int milissegundos)
    {
        std::lock_guard lock(fTrava);
        // The writer copies the limit once per round, so a new value counts from the next round
        // on.
        fLimiteRetentativa = std::chrono::milliseconds(milissegundos);
    }

private:
    // One round takes the queue, writes it, closes the file and retries the backlog. Disk work is
    // done without fTrava, so callers are held up only while the batch is moved out.
    void executar()
    {
        for (;;) {
            std::vector<TEntrada> lote;
            bool encerrar = false;
            std::chrono::milliseconds limite;
            {
                std::unique_lock lock(fTrava);
                auto haTrabalho = [this] { return !fFila.empty() || fEncerrar; };
                // Without a backlog the thread sleeps until there is work. With one it also wakes
                // at the earliest retry time, and the batch may then be empty.
                if (fPendencias.empty()) {
                    fSinal.wait(lock, haTrabalho);
                } else {
                    fSinal.wait_until(lock, proximaRetentativa(), haTrabalho);
                }
                lote.assign(std::make_move_iterator(fFila.begin()), std::make_move_iterator(fFila.end()));
                fFila.clear();
                fNaoCheia.notify_all();
                encerrar = fEncerrar;
                limite = fLimiteRetentativa;
            }
            for (TEntrada& e : lote) {
                escrever(std::move(e));
            }
            // Closed before the retries, and so before the next sleep, so that the file is not
            // held open while the log is idle.
            fecharArquivo();
            retentar(limite, encerrar);
            std::lock_guard lock(fTrava);
            // Uses the value read at the start of the round: only then has retentar made its final
            // pass and emptied the backlog. Lines queued meanwhile cause another round, since
            // fEncerrar stays true and the wait returns at once.
            if (encerrar && fFila.empty()) {
                return;
            }
        }
    }

    Relogio::time_point proximaRetentativa() const
    {
        // Stays at the maximum only for an empty backlog, a case in which executar does not call
        // this.
        auto proxima = Relogio::time_point::max();
        for (const auto& [_, p] : fPendencias) {
            proxima = std::min(proxima, p.proximaTentativa);
        }
        return proxima;
    }

    // Takes fTrava itself and the mutex is not recursive, so it must be called without the lock
    // held. Each queued line has to be counted here exactly once, written or dropped, or aguardar
    // would never see zero.
    void concluir(std::size_t quantidade)
    {
        std::lock_guard lock(fTrava);
        fPendentes -= quantidade;
        if (fPendentes == 0) {
            fOcioso.notify_all();
        }
    }

    void escrever(TEntrada e)
    {
        if (e.alvo == CONSOLE) {
            std::fputs(e.texto.toLocal8Bit().append('\n').constData(), stdout);
            std::fflush(stdout);
            concluir(1);
            return;
        }
        auto pendencia = fPendencias.find(e.alvo);
        // A file with waiting lines gets the new one behind them; writing it directly would put it
        // ahead of older lines.
        if (pendencia != fPendencias.end()) {
            guardar(pendencia->second, std::move(e.texto));
            return;
        }
        if (abrir(e.alvo) && gravar(e.texto)) {
            concluir(1);
            return;
        }
        fecharArquivo();
        // First failure of this file: the line opens a backlog and the first retry is due 100 ms
        // later.
        TPendencia& nova = fPendencias[e.alvo];
        nova.primeiraFalha = Relogio::now();
        nova.proximaTentativa = nova.primeiraFalha + std::chrono::milliseconds(INTERVALO_RETENTATIVA_MS);
        guardar(nova, std::move(e.texto));
    }

    void guardar(TPendencia& p, QString texto)
    {
        p.linhas.push_back(std::move(texto));
        // The 1001st line pushes out the oldest: 1000 stay, descartadas grows by one, and the
        // dropped line counts as finished.
        if (p.linhas.size() > LIMITE_PENDENTES_ARQUIVO) {
            p.linhas.pop_front();
            ++p.descartadas;
            concluir(1);
        }
    }

    // Goes through the files whose retry time has come, or through all of them when closing, since
    // there will be no later round. After a closing pass the backlog is empty.
    void retentar(std::chrono::milliseconds limite, bool encerrando)
    {
        const auto agora = Relogio::now();
        for (auto it = fPendencias.begin(); it != fPendencias.end();) {
            TPendencia& p = it->second;
            if (p.proximaTentativa > agora && !encerrando) {
                ++it;
                continue;
            }
            std::size_t gravadas = 0;
            if (abrir(it->first)) {
                // A line leaves the backlog only after it was written, and the first failure stops
                // the loop, so the order holds and the rest waits for the next try.
                while (!p.linhas.empty() && gravar(p.linhas.front())) {
                    p.linhas.pop_front();
                    ++gravadas;
                }
            }
            fecharArquivo();
            concluir(gravadas);
            // Everything was written and nothing was lost, so the file returns to direct writing
            // without a warning.
            if (p.linhas.empty() && p.descartadas == 0) {
                it = fPendencias.erase(it);
                continue;
            }
            // Here an empty list means that all remaining lines were written but earlier ones had
            // been dropped, which still calls for the warning. Otherwise the lines are given up on
            // closing or once the limit has passed since the first failure.
            if (p.linhas.empty() || encerrando || agora - p.primeiraFalha >= limite) {
                qWarning("Log \"%s\": %zu linha(s) descartada(s), o arquivo não pôde ser gravado.",
                         qUtf8Printable(it->first), p.linhas.size() + p.descartadas);
                // Counts only the lines still held. With 3 held and 5 dropped earlier the warning
                // says 8, but 3 are taken off here because guardar already took off the 5.
                concluir(p.linhas.size());
                it = fPendencias.erase(it);
                continue;
            }
            p.proximaTentativa = agora + std::chrono::milliseconds(INTERVALO_RETENTATIVA_MS);
            ++it;
        }
    }

    bool abrir(const QString& alvo)
    {
        // Consecutive lines of a batch for the same file reuse the open handle.
        if (fArquivo.isOpen() && fArquivo.fileName() == alvo) {
            return true;
        }
        fecharArquivo();
        // The log folder changes with the month, so it may not exist yet. If it cannot be created,
        // the open below fails and the line goes to the backlog.
        QDir().mkpath(QFileInfo(alvo).absolutePath());
        fArquivo.setFileName(alvo);
        // unbuffered: each line reaches the file at once, as readers of the log expect
        return fArquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

    bool gravar(const QString& texto)
    {
        QByteArray linha = Codificacao::paraWindows1252(texto);
        linha.append("\r\n");
        // A short write counts as a failure; closing makes the next attempt open the file afresh.
        if (fArquivo.write(linha) != linha.size()) {
            fecharArquivo();
            return false;
        }
        return true;
    }

    // Closed whenever nothing more is pending, so that other programs can read the log.
    void fecharArquivo()
    {
        if (fArquivo.isOpen()) {
            fArquivo.flush();
            fArquivo.close();
        }
    }

    // Guards the members from here down to fThread; those after it are used by the writer thread
    // without a lock.
    std::mutex fTrava;
    // fSinal wakes the writer, fNaoCheia the callers held by a full queue, and fOcioso those
    // waiting in aguardar.
    std::condition_variable fSinal;
    std::condition_variable fNaoCheia;
    std::condition_variable fOcioso;
    std::deque<TEntrada> fFila;
    std::size_t fPendentes = 0;  // queued and not yet written or given up
    bool fEncerrar = false;
    std::chrono::milliseconds fLimiteRetentativa{30000};
    std::thread fThread;
    // owned by the writer thread
    std::map<QString, TPendencia> fPendencias;
    QFile fArquivo;
};

TEscritor& escritor()
{
    static TEscritor e;  // its end writes what is still queued
    return e;
}

std::shared_mutex travaDeslocamento;
// Indentation level per resolved file name; a missing entry means 0. A name without a folder
// resolves to the month's folder, so its level starts again at 0 in a new month.
std::map<QString, int> deslocamentos;
std::atomic<bool> modoDepuracao{false};

QString separadores(QString nome)
{
    return nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString carimbo()
{
    const QDateTime agora = QDateTime::currentDateTime();
    // Only a clock reading of exactly 00:00:00.000 gives the date alone.
    if (agora.time() == QTime(0, 0)) {
        return FormatosBR::data(agora.date());
    }
    return FormatosBR::dataHora(agora);
}

}  // namespace

namespace Arquivos {

// A relative name is placed under the program folder, not the working directory. Console lines go
// out as they are, whatever salvarDataHoraSistema says.
void incluir(const QString& nomeArquivo, const QString& conteudo, bool salvarDataHoraSistema)
{
    if (nomeArquivo == CONSOLE) {
        escritor().incluir({nomeArquivo, conteudo});
        iniciarEscrita();
        return;
    }
    QString alvo = separadores(nomeArquivo);
    if (QDir::isRelativePath(alvo)) {
        alvo = PastaPrograma::arquivo(alvo);
    }
    QString texto = conteudo;
    if (salvarDataHoraSistema) {
        texto += QStringLiteral(" -");
        // A text of 20 characters has 22 after the " -" and gets 118 dashes to reach 140, where
        // the stamp begins.
        if (texto.size() < COLUNA_CARIMBO) {
            texto = texto.leftJustified(COLUNA_CARIMBO, QLatin1Char('-'));
        }
        texto += QStringLiteral(" Data e Hora do computador: ") + carimbo();
    }
    escritor().incluir({alvo, texto});
    iniciarEscrita();
}

void iniciarEscrita()
{
    escritor().iniciar();
}

bool aguardarEscrita(int milissegundos)
{
    return escritor().aguardar(milissegundos);
}

void finalizarEscrita()
{
    escritor().finalizar();
}

void setLimiteRetentativaLog(int milissegundos)
{
    escritor().setLimite(milissegundos);
}

}  // namespace Arquivos

namespace Sistema {

QString nomeMes(int mes)
{
    static const char* const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    // A month outside 1 to 12 gives an empty text instead of reading past the table.
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(nomes[mes - 1]) : QString();
}

QString getDiretorioRaiz()
{
    return PastaPrograma::caminho() + QLatin1Char('/');
}

QString getNomeExecutavel(bool retornarExtensao)
{
    const QString nome = PastaPrograma::nomeExecutavel();
    // Cuts only the last extension: "a.b.c" gives "a.b".
    return retornarExtensao ? nome : QFileInfo(nome).completeBaseName();
}

QString getDiretorioLog()
{
    const QDate hoje = QDate::currentDate();
    return getDiretorioRaiz() + QStringLiteral("Logs/") + getNomeExecutavel(false) + QLatin1Char('/')
        + QString::number(hoje.year()) + QLatin1Char('/') + nomeMes(hoje.month()) + QLatin1Char('/');
}

// "erros" becomes "erros.txt" in the month's folder. "sub/erros" becomes "sub/erros.txt" and stays
// relative, for Arquivos::incluir to place. Whatever follows the last dot counts as an extension,
// so "v1.2" gets no ".txt".
QString resolverNomeLog(const QString& identificadorOuNomeArquivo)
{
    QString nome = separadores(identificadorOuNomeArquivo);
    if (QFileInfo(nome).suffix().isEmpty()) {
        nome += QStringLiteral(".txt");
    }
    if (!nome.contains(QLatin1Char('/'))) {
        nome = getDiretorioLog() + nome;
    }
    return nome;
}

// At level 0 "Carga início" is written unindented and raises the level to 1, the next line gets
// two spaces, and "Carga fim" lowers the level first and so lines up with its opening line.
void salvarLog(const QString& identificadorOuNomeArquivo, const QString& log, TTipoDeslocamento tipoDeslocamento,
               bool salvarDataHoraSistema)
{
    const QString arquivo = resolverNomeLog(identificadorOuNomeArquivo);
    int nivel = 0;
    {
        std::shared_lock leitura(travaDeslocamento);
        auto it = deslocamentos.find(arquivo);
        if (it != deslocamentos.end()) {
            nivel = it->second;
        }
    }
    const int inicial = nivel;
    const QString minusculo = log.toLower();
    if (tipoDeslocamento == tdEsquerda || (tipoDeslocamento == tdDetectar && minusculo.endsWith(QStringLiteral(" fim")))) {
        --nivel;
    }
    // Only the indentation is held at zero or more; the level itself may go below it.
    const QString linha = QString(std::max(0, nivel) * 2, QLatin1Char(' ')) + log;
    if (tipoDeslocamento == tdDireita
        || (tipoDeslocamento == tdDetectar
            && (minusculo.endsWith(QStringLiteral(" início")) || minusculo.endsWith(QStringLiteral(" inicio"))))) {
        ++nivel;
    }
    Arquivos::incluir(arquivo, linha, salvarDataHoraSistema);
    // Most lines leave the level as it was and so need only the shared lock.
    if (nivel != inicial) {
        std::unique_lock escrita(travaDeslocamento);
        deslocamentos[arquivo] = nivel;
    }
}

void salvarLog(const QString& log, TTipoDeslocamento tipoDeslocamento, bool salvarDataHoraSistema)
{
    salvarLog(getNomeExecutavel(true) + QStringLiteral(".txt"), log, tipoDeslocamento, salvarDataHoraSistema);
}

void salvarLogDepuracao(const QString& log)
{
    if (isModoDepuracao()) {
        salvarLog(log, tdDetectar, true);
    }
}

void salvarLogDepuracao(const QString& identificadorOuNomeArquivo, const QString& log)
{
    if (isModoDepuracao()) {
        salvarLog(identificadorOuNomeArquivo, log, tdDetectar, true);
    }
}

void salvarLogDebug(const QString& log, bool verificacaoAlternativa)
{
    if (isModoDebug(verificacaoAlternativa)) {
        salvarLog(log, tdDetectar, true);
    }
}

void salvarLogDebug(const QString& identificadorOuNomeArquivo, const QString& log, bool verificacaoAlternativa)
{
    if (isModoDebug(verificacaoAlternativa)) {
        salvarLog(identificadorOuNomeArquivo, log, tdDetectar, true);
    }
}

// Reads the process status on each call, so attaching or detaching a debugger takes effect with
// the next call.
bool isModoDebug(bool verificacaoAlternativa)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& linha : status.readAll().split('\n')) {
            if (linha.startsWith("TracerPid:")) {
                // Skips the 10 characters of "TracerPid:"; the number after it is the tracing
                // process, 0 when there is none.
                if (linha.mid(10).trimmed().toLongLong() != 0) {
                    return true;  // a debugger is attached
                }
                break;
            }
        }
    }
    return verificacaoAlternativa && QFileInfo::exists(PastaPrograma::arquivo(QStringLiteral("modoDebug")));
}

bool isModoDepuracao()
{
    return modoDepuracao.load();
}

void setModoDepuracao(bool valor)
{
    // Swapping and comparing in one atomic step means that only the call that really changed the
    // switch announces it.
    if (modoDepuracao.exchange(valor) == valor) {
        return;
    }
    const QString texto = valor ? QStringLiteral("Modo depuração ativado.") : QStringLiteral("Modo depuração desativado.");
    // The lambda captures texto by reference, so it must have run before this function returns.
    TObjectHelper::executarMetodoSincronizado([&] { Dialogos::informacao(texto); });
}

void abrirLog(const QString& identificadorOuNomeArquivo)
{
    const QString arquivo = resolverNomeLog(identificadorOuNomeArquivo);
    if (QFileInfo::exists(arquivo)) {
        Processo::iniciarDesanexado({QStringLiteral("xdg-open"), {arquivo}, {}});
    }
}

// Lines still queued for the file are written later and create it again; waiting with
// aguardarEscrita first avoids that.
void deleteLog(const QString& identificadorOuNomeArquivo)
{
    const QString arquivo = resolverNomeLog(identificadorOuNomeArquivo);
    if (QFileInfo::exists(arquivo)) {
        QFile::remove(arquivo);
    }
}

void mensagemConsole(const QString& mensagem)
{
    // The query fails when descriptor 1 is closed, and nothing is queued then.
    if (fcntl(1, F_GETFD) == -1) {
        return;  // no standard output
    }
    for (const QString& parte : mensagem.split(QLatin1Char('\r'))) {
        Arquivos::incluir(CONSOLE, parte, false);
    }
}

}  // namespace Sistema
