#pragma once

#include <QApplication>
#include <QPoint>
#include <QPointF>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

// One notch of the mouse wheel over the middle of `sobre`, as the window system
// delivers it: to the innermost widget under the pointer, spontaneous, so that the
// application hands it on to the parents while none accepts it (a scroll area
// holding the field among them). delta: 120 a notch, negative toward the user.
// True when some widget took the turn.
inline bool girarRodaSobre(QWidget* sobre, int delta = -120)
{
    QWidget* janela = sobre->window();
    const QPoint naJanela = sobre->mapTo(janela, sobre->rect().center());
    QWidget* alvo = janela->childAt(naJanela);
    if (alvo == nullptr) {
        alvo = janela;
    }
    const QPointF local = alvo->mapFrom(janela, naJanela);
    QWheelEvent evento(local, alvo->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&evento);
    qApp->notify(alvo, &evento);
    return evento.isAccepted();
}
