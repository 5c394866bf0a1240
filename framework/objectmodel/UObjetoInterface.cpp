/*
 * Counts references to shared objects and tears them down when the last one goes. A release that
 * reaches zero marks the count first, then deletes. TObjetoInterface adds two locks for subclasses
 * and refuses a manual free while references remain.
 */
#include "UObjetoInterface.h"

#include "UExcecoes.h"

namespace detalhe {

std::int32_t TBaseContada::_AddRef()
{
    return fRefCount.fetch_add(1) + 1;
}

std::int32_t TBaseContada::_Release()
{
    const std::int32_t resultado = fRefCount.fetch_sub(1) - 1;
    if (resultado == 0) {
        __MarkDestroying();
        delete this;
    }
    return resultado;
}

void TBaseContada::__MarkDestroying()
{
    // References taken and dropped by finalizar can no longer bring the count to 0.
    std::int32_t atual = fRefCount.load();
    while (!fRefCount.compare_exchange_weak(atual, atual | MARCA_DESTRUICAO)) {
    }
}

void TBaseContada::liberar()
{
    delete this;
}

void TBaseContada::executarFinalizar()
{
    // exchange returns the previous flag, so a second call finds true and skips the tear-down.
    if (!fFinalizado.exchange(true)) {
        finalizar();
    }
}

}  // namespace detalhe

void TObjetoInterface::liberar()
{
    if (contagemReferencias() != 0) {
        throw EErro(QStringLiteral("Operação de ponteiro inválida: o objeto ainda tem referências."));
    }
    detalhe::TBaseContada::liberar();
}

void TObjetoInterface::inicializar()
{
    sincronizadorConcorrente = std::make_unique<QReadWriteLock>(QReadWriteLock::Recursive);
    sincronizador = std::make_unique<QRecursiveMutex>();
}

void TObjetoInterface::finalizar()
{
    sincronizador.reset();
    sincronizadorConcorrente.reset();
}
