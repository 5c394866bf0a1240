#include "Espera.h"

#include <QTimer>

namespace Espera {

bool aguardarTemporizadores(int atrasoMs, int limiteMs)
{
    // A coarse timer (Qt's default) may fall due up to 5% after its interval; the probe
    // is precise and due later than that.
    QTimer sonda;
    sonda.setSingleShot(true);
    sonda.setTimerType(Qt::PreciseTimer);
    bool depois = false;
    QObject::connect(&sonda, &QTimer::timeout, &sonda, [&sonda, &depois] {
        // what the timers before it posted (a queued call, a deferred close) is ahead of this
        QMetaObject::invokeMethod(&sonda, [&depois] { depois = true; }, Qt::QueuedConnection);
    });
    sonda.start(atrasoMs + atrasoMs / 10 + 2);
    return aguardarAte([&depois] { return depois; }, limiteMs);
}

}  // namespace Espera
