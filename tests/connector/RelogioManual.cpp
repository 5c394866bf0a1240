/*
 * Runs registered timers on a simulated clock; they are held by plain pointer, so they must
 * outlive every later avancar.
 */
#include "RelogioManual.h"

TFabricaTemporizador TRelogioManual::fabrica()
{
    return [this](int intervaloMs) {
        auto temporizador = std::make_unique<TTemporizador>(intervaloMs);
        fEntradas.push_back({temporizador.get(), temporizador->getGeracao(), fAgora + intervaloMs});
        return temporizador;
    };
}

void TRelogioManual::sincronizar()
{
    for (TEntrada& e : fEntradas) {
        // A changed generation means the timer was switched since the last look: its interval
        // counts again from now.
        if (e.geracao != e.temporizador->getGeracao()) {
            e.geracao = e.temporizador->getGeracao();
            e.proximo = fAgora + e.temporizador->getIntervalo();
        }
    }
}

void TRelogioManual::avancar(qint64 ms)
{
    const qint64 fim = fAgora + ms;
    for (;;) {
        sincronizar();
        TEntrada* proxima = nullptr;
        for (TEntrada& e : fEntradas) {
            if (e.temporizador->isAtivo() && e.proximo <= fim && (proxima == nullptr || e.proximo < proxima->proximo)) {
                proxima = &e;
            }
        }
        if (proxima == nullptr) {
            fAgora = fim;
            return;
        }
        fAgora = proxima->proximo;
        // Rescheduled before firing, because the handler may change timers. With an interval of
        // 100, avancar(250) fires at 100 and 200. The minimum of 1 keeps a zero interval from
        // looping forever.
        proxima->proximo += qMax(1, proxima->temporizador->getIntervalo());
        proxima->temporizador->disparar();
    }
}
