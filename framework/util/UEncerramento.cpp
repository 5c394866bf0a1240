/*
 * Ends the process's work in a fixed order: raise the flag, wait for the task pool, then wait
 * until the count of live TTransferencia objects is zero. The count changes only under gTrava, and
 * each destructor wakes the waiters to check it again.
 */
#include "UEncerramento.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QDeadlineTimer>

#include "UTarefas.h"

namespace {

// Written by a signal handler: only a lock-free atomic may be touched there.
std::atomic<bool> gSolicitado{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::mutex gTrava;
std::condition_variable gSemTransferencias;
int gEmAndamento = 0;   // under gTrava

}  // namespace

namespace Encerramento {

void solicitar() noexcept
{
    gSolicitado.store(true);
}

bool isSolicitado() noexcept
{
    return gSolicitado.load();
}

TTransferencia::TTransferencia() noexcept
{
    std::lock_guard trava(gTrava);
    ++gEmAndamento;
}

TTransferencia::~TTransferencia()
{
    {
        std::lock_guard trava(gTrava);
        --gEmAndamento;
    }
    // Notified after the lock is released, so a woken waiter need not block on gTrava straight
    // away.
    gSemTransferencias.notify_all();
}

int transferenciasEmAndamento() noexcept
{
    std::lock_guard trava(gTrava);
    return gEmAndamento;
}

bool aguardarTransferencias(int milissegundos)
{
    std::unique_lock trava(gTrava);
    const auto nenhuma = [] { return gEmAndamento == 0; };
    if (milissegundos < 0) {
        gSemTransferencias.wait(trava, nenhuma);
        return true;
    }
    return gSemTransferencias.wait_for(trava, std::chrono::milliseconds(milissegundos), nenhuma);
}

bool concluir(int milissegundos)
{
    solicitar();
    const QDeadlineTimer prazo(milissegundos < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(milissegundos));
    const auto restante = [&prazo] {
        return prazo.isForever() ? -1 : static_cast<int>(std::max<qint64>(0, prazo.remainingTime()));
    };
    // Both waits share one deadline: of 5000 ms, a pool that takes 3000 leaves about 2000. An
    // expired deadline gives 0, since a negative would mean no limit.
    return Tarefas::encerrar(restante()) && aguardarTransferencias(restante());
}

}  // namespace Encerramento
