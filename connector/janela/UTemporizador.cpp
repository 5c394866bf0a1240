/*
 * Backs the timer interface with a QTimer: each timeout calls disparar(), and both setters update
 * the base state before the QTimer.
 */
#include "janela/UTemporizador.h"

#include <QTimer>

TTemporizadorQt::TTemporizadorQt(int intervaloMs) : TTemporizador(intervaloMs), fTimer(std::make_unique<QTimer>())
{
    fTimer->setInterval(intervaloMs);
    QObject::connect(fTimer.get(), &QTimer::timeout, [this] { disparar(); });
}

// Defined here because unique_ptr needs the complete QTimer to delete it.
TTemporizadorQt::~TTemporizadorQt() = default;

void TTemporizadorQt::setAtivo(bool ativo)
{
    TTemporizador::setAtivo(ativo);
    if (!ativo) {
        // start() on a running QTimer would begin its interval again, hence the check below.
        fTimer->stop();
    } else if (!fTimer->isActive()) {
        fTimer->start();
    }
}

void TTemporizadorQt::setIntervalo(int ms)
{
    TTemporizador::setIntervalo(ms);
    fTimer->setInterval(ms);
}

TFabricaTemporizador TTemporizadorQt::fabrica()
{
    return [](int intervaloMs) { return std::make_unique<TTemporizadorQt>(intervaloMs); };
}
