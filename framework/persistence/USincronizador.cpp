/*
 * A reader/writer lock that its holder may take again. A per-thread map counts nested reads and
 * fProfundidadeEscrita the writer's holds, its own reads included, so fTrava is locked on the
 * first entry and unlocked on the last exit.
 */
#include "USincronizador.h"

#include <map>

#include "UExcecoes.h"

namespace {

// How many times the current thread holds each lock as a reader.
std::map<const TSincronizadorLeituraEscrita*, int>& leiturasDaThread()
{
    thread_local std::map<const TSincronizadorLeituraEscrita*, int> leituras;
    return leituras;
}

}  // namespace

void TSincronizadorLeituraEscrita::bloquearLeitura()
{
    if (fEscritor.load() == std::this_thread::get_id()) {
        ++fProfundidadeEscrita;  // the writer reads under its own lock
        return;
    }
    int& leituras = leiturasDaThread()[this];
    if (leituras++ == 0) {
        fTrava.lock_shared();
    }
}

void TSincronizadorLeituraEscrita::liberarLeitura()
{
    if (fEscritor.load() == std::this_thread::get_id()) {
        liberarEscrita();
        return;
    }
    auto& mapa = leiturasDaThread();
    const auto it = mapa.find(this);
    if (it == mapa.end()) {
        return;
    }
    if (--it->second == 0) {
        // Erased at zero because bloquearEscrita tests for presence, not for the count.
        mapa.erase(it);
        fTrava.unlock_shared();
    }
}

void TSincronizadorLeituraEscrita::bloquearEscrita()
{
    if (fEscritor.load() == std::this_thread::get_id()) {
        ++fProfundidadeEscrita;
        return;
    }
    // Locking here would wait for this thread's own read to end, which could not happen.
    if (leiturasDaThread().count(this) != 0) {
        throw EErro(QStringLiteral("Bloqueio de escrita pedido por quem já lê."));
    }
    fTrava.lock();
    fEscritor.store(std::this_thread::get_id());
    fProfundidadeEscrita = 1;
}

void TSincronizadorLeituraEscrita::liberarEscrita()
{
    if (fEscritor.load() != std::this_thread::get_id()) {
        return;
    }
    if (--fProfundidadeEscrita == 0) {
        // Cleared while fTrava is still held; afterwards it could overwrite the next writer's id.
        fEscritor.store(std::thread::id());
        fTrava.unlock();
    }
}
