#pragma once

#include <vector>

#include <QtGlobal>

#include "janela/UTemporizador.h"

// A clock for the main window's timers in tests: time moves only when the test
// says so, and every active timer fires each time its interval elapses, in time
// order, as QTimer would have done - without waiting.
class TRelogioManual {
public:
    // The factory to give the window; it registers every timer made.
    TFabricaTemporizador fabrica();

    // Moves time forward by `ms`, firing the due timers (a handler may switch
    // timers on and off; a timer switched on counts a full interval from then).
    void avancar(qint64 ms);
    qint64 agora() const { return fAgora; }

private:
    struct TEntrada {
        TTemporizador* temporizador;
        quint64 geracao;
        qint64 proximo;
    };
    void sincronizar();

    std::vector<TEntrada> fEntradas;
    qint64 fAgora = 0;
};
