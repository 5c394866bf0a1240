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
    bool disparou = false;
    QObject::connect(&sonda, &QTimer::timeout, [&disparou] { disparou = true; });
    sonda.start(atrasoMs + atrasoMs / 10 + 2);
    return aguardarAte([&disparou] { return disparou; }, limiteMs);
}

}  // namespace Espera
