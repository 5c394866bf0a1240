#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// The project's task pool: background work (send cycle, manifest run, start-up
// provisioning) runs here, never on the main thread. At least 8 threads.
// A task is cancelled cooperatively: cancelar() sets its token and wakes its
// waits; the work checks isCancelada() (or waits with aguardarCancelamento)
// and returns. A failure inside the work is kept and re-raised by lancarErro().

class TTarefa {
public:
    enum class TEstado { Aguardando, Executando, Concluida, Cancelada, Falha };

    // Asks the task to stop. A task that has not started yet will not run.
    void cancelar();
    // Cancellation was asked: the token, or the close of the program (Encerramento).
    bool isCancelada() const;
    // Ended: completed, cancelled or faulted.
    bool isConcluida() const;
    // Ended by a failure of the work.
    bool isFalha() const;
    TEstado getEstado() const;

    // Waits up to `milissegundos` (negative: no limit) for the task to end; true when
    // it ended. On the main thread the application's events are processed meanwhile,
    // so a task handing work to the main thread is not deadlocked; on any other
    // thread no event is processed.
    bool aguardar(int milissegundos = -1);

    // For the work itself: sleeps up to `milissegundos` and answers true as soon as
    // the task is cancelled (false when the time ran out). A close of the program asked
    // from a signal handler is seen when the sleep ends or the close cancels the task.
    bool aguardarCancelamento(int milissegundos);

    // The failure of the work (null when none).
    std::exception_ptr getErro() const;
    // Re-raises the failure of the work, when there was one.
    void lancarErro() const;

    // The task running on the current thread, or null off the pool.
    static TTarefa* atual();

    // Internal: created by Tarefas::iniciar only.
    explicit TTarefa(std::function<void(TTarefa&)> trabalho);
    void executar();

private:
    // Frees what the work captured, then records the end and wakes the waits.
    void terminar(std::exception_ptr erro);

    std::function<void(TTarefa&)> fTrabalho;
    mutable std::mutex fTrava;
    std::condition_variable fSinal;
    std::atomic<bool> fCancelada{false};
    TEstado fEstado = TEstado::Aguardando;
    std::exception_ptr fErro;
};

// The state of a task as its callers ask it.
class TTaskHelper {
public:
    // Ended cancelled, not by a failure.
    static bool IsCanceled(const TTarefa& tarefa) { return tarefa.getEstado() == TTarefa::TEstado::Cancelada; }
    // Ended: completed, cancelled or faulted.
    static bool IsComplete(const TTarefa& tarefa) { return tarefa.isConcluida(); }
};

namespace Tarefas {

// Runs `trabalho` on the pool; the pointer is the caller's handle.
std::shared_ptr<TTarefa> iniciar(std::function<void(TTarefa&)> trabalho);

// Threads of the pool (at least 8).
int quantidadeThreads();

// Cancels every task not yet ended (program shutdown).
void cancelarTodas();
// Waits up to `milissegundos` (negative: no limit) for every task to end; true when
// all ended. Events are processed only on the main thread.
bool aguardarTodas(int milissegundos = -1);

// The program's end: no task that has not started by then runs any more (those queued
// end cancelled, as does every one asked for from now on), the running ones are
// cancelled; waits up to `milissegundos` for them to end and for the pool's threads to
// exit. True when all did: nothing of the pool runs any more. Never undone.
bool encerrar(int milissegundos);

}  // namespace Tarefas
