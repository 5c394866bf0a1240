#pragma once

#include <QApplication>
#include <QPoint>
#include <QPointF>
#include <QWheelEvent>
#include <QWidget>

// A turn of the mouse wheel over the widget (its point (5, 5)), no button or key held:
// delta in eighths of a degree, 120 a notch, y up and x sideways.
inline void girarRoda(QWidget* alvo, QPoint delta)
{
    QWheelEvent evento(QPointF(5, 5), QPointF(5, 5), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(alvo, &evento);
}
