#include "UTarefas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include "UEncerramento.h"

namespace {

constexpr int MINIMO_THREADS = 8;

thread_local TTarefa* tarefaAtual = nullptr;

QThreadPool& pool()
{
    static QThreadPool* p = [] {
        auto* novo = new QThreadPool;  // lives until the end: tasks may still run at exit
        novo->setMaxThreadCount(std::max(MINIMO_THREADS, QThread::idealThreadCount()));
        novo->setExpiryTimeout(30000);
        return novo;
    }();
    return *p;
}

// Every task is published here before it goes to the pool, and its thread reads this
// before touching it: the pool hands tasks over under its own lock, and this states the
// same order in the C++ memory model (Qt's library is not built with the thread checker).
std::atomic<unsigned> publicadas{0};

// Tasks not yet ended, for the shutdown.
std::mutex travaRegistro;
std::list<std::weak_ptr<TTarefa>> registro;
bool encerrado = false;   // under travaRegistro: the pool takes no more work

// Set as the close begins: a task that has not started by then never runs, also one
// queued before the close that a thread freed by the close takes up.
std::atomic<bool> poolEncerrado{false};

bool naThreadPrincipal()
{
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Waits for `terminou` until `prazo`: on the main thread in short slices that process
// the application's events (a task may be handing work over to it), elsewhere blocked.
template <typename Verificar, typename Bloquear>
bool esperar(int milissegundos, Verificar terminou, Bloquear bloquear)
{
    QDeadlineTimer prazo(milissegundos < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(milissegundos));
    if (!naThreadPrincipal()) {
        return bloquear(prazo);
    }
    while (!terminou()) {
        if (prazo.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 resta = prazo.isForever() ? 5 : std::min<qint64>(5, prazo.remainingTime());
        QDeadlineTimer fatia(std::max<qint64>(0, resta));
        bloquear(fatia);
    }
    return true;
}

}  // namespace

TTarefa::TTarefa(std::function<void(TTarefa&)> trabalho)
    : fTrabalho(std::move(trabalho))
{
}

void TTarefa::executar()
{
    {
        std::unique_lock lock(fTrava);
        // the pool's close stops every task that has not started, whatever its own mark
        if (fCancelada || poolEncerrado.load()) {
            fCancelada = true;
            lock.unlock();
            terminar(nullptr);
            return;
        }
        fEstado = TEstado::Executando;
    }
    TTarefa* anterior = tarefaAtual;
    tarefaAtual = this;
    std::exception_ptr erro;
    try {
        fTrabalho(*this);
    } catch (...) {
        erro = std::current_exception();
    }
    tarefaAtual = anterior;
    terminar(erro);
}

void TTarefa::terminar(std::exception_ptr erro)
{
    // What the work captured is freed before the end is told, so that whoever waits for
    // the task finds it freed; and with no lock held, so that a destructor may start or
    // cancel tasks (this one included).
    fTrabalho = nullptr;
    std::lock_guard lock(fTrava);
    fErro = std::move(erro);
    fEstado = fErro ? TEstado::Falha : (fCancelada ? TEstado::Cancelada : TEstado::Concluida);
    fSinal.notify_all();
}

void TTarefa::cancelar()
{
    std::lock_guard lock(fTrava);
    fCancelada = true;
    fSinal.notify_all();
}

bool TTarefa::isCancelada() const
{
    return fCancelada.load() || Encerramento::isSolicitado();
}

bool TTarefa::isConcluida() const
{
    std::lock_guard lock(fTrava);
    return fEstado == TEstado::Concluida || fEstado == TEstado::Cancelada || fEstado == TEstado::Falha;
}

bool TTarefa::isFalha() const
{
    std::lock_guard lock(fTrava);
    return fEstado == TEstado::Falha;
}

TTarefa::TEstado TTarefa::getEstado() const
{
    std::lock_guard lock(fTrava);
    return fEstado;
}

bool TTarefa::aguardar(int milissegundos)
{
    return esperar(
        milissegundos, [this] { return isConcluida(); },
        [this](const QDeadlineTimer& prazo) {
            std::unique_lock lock(fTrava);
            auto fim = [this] {
                return fEstado == TEstado::Concluida || fEstado == TEstado::Cancelada || fEstado == TEstado::Falha;
            };
            if (prazo.isForever()) {
                fSinal.wait(lock, fim);
                return true;
            }
            return fSinal.wait_until(lock, prazo.deadline<std::chrono::steady_clock>(), fim);
        });
}

bool TTarefa::aguardarCancelamento(int milissegundos)
{
    std::unique_lock lock(fTrava);
    return fSinal.wait_for(lock, std::chrono::milliseconds(std::max(0, milissegundos)),
                           [this] { return isCancelada(); });
}

std::exception_ptr TTarefa::getErro() const
{
    std::lock_guard lock(fTrava);
    return fErro;
}

void TTarefa::lancarErro() const
{
    if (auto erro = getErro()) {
        std::rethrow_exception(erro);
    }
}

TTarefa* TTarefa::atual()
{
    return tarefaAtual;
}

namespace Tarefas {

std::shared_ptr<TTarefa> iniciar(std::function<void(TTarefa&)> trabalho)
{
    auto tarefa = std::make_shared<TTarefa>(std::move(trabalho));
    bool recusada = false;
    {
        std::lock_guard lock(travaRegistro);
        recusada = encerrado;
        if (!recusada) {
            registro.remove_if([](const std::weak_ptr<TTarefa>& t) {
                auto viva = t.lock();
                return !viva || viva->isConcluida();
            });
            registro.push_back(tarefa);
        }
    }
    if (recusada) {
        // the program is ending: the task ends cancelled without running (out of the
        // registry's lock: what the work captured is freed here)
        tarefa->cancelar();
        tarefa->executar();
        return tarefa;
    }
    // The pool keeps the task alive until it has run, also when the caller drops its handle.
    std::function<void()> execucao = [tarefa] {
        publicadas.load(std::memory_order_acquire);
        tarefa->executar();
    };
    publicadas.fetch_add(1, std::memory_order_release);
    pool().start(std::move(execucao));
    return tarefa;
}

int quantidadeThreads()
{
    return pool().maxThreadCount();
}

namespace {
std::vector<std::shared_ptr<TTarefa>> vivas()
{
    std::vector<std::shared_ptr<TTarefa>> lista;
    std::lock_guard lock(travaRegistro);
    for (const auto& t : registro) {
        if (auto viva = t.lock()) {
            lista.push_back(viva);
        }
    }
    return lista;
}
}  // namespace

void cancelarTodas()
{
    for (const auto& t : vivas()) {
        t->cancelar();
    }
}

namespace {
int restante(const QDeadlineTimer& prazo)
{
    return prazo.isForever() ? -1 : static_cast<int>(std::max<qint64>(0, prazo.remainingTime()));
}
}  // namespace

bool aguardarTodas(int milissegundos)
{
    QDeadlineTimer prazo(milissegundos < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(milissegundos));
    for (const auto& t : vivas()) {
        if (!t->aguardar(restante(prazo))) {
            return false;
        }
    }
    return true;
}

bool encerrar(int milissegundos)
{
    QDeadlineTimer prazo(milissegundos < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(milissegundos));
    poolEncerrado = true;
    {
        std::lock_guard lock(travaRegistro);
        encerrado = true;
    }
    // from here on the registry only loses tasks: every one that may still run is in it,
    // and none of them starts any more; those running are asked to stop
    cancelarTodas();
    if (!aguardarTodas(restante(prazo))) {
        return false;
    }
    // an idle thread of the pool would still wake at its expiry while the process
    // tears down: each one exits and is joined here
    return pool().waitForDone(restante(prazo));
}

}  // namespace Tarefas
