#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

// What the window system does to the program's windows (the user's minimise and restore, the
// desktop's "minimise all" or "show desktop"), delivered as the platform delivers it: the new state
// is asked of the window's platform window, which reports the change back through the window
// system interface, so the widget learns it from the event loop with the spontaneous hide and show
// a real minimise and restore bring (not QWidget::showMinimized, which sets the widget's state
// first and tells it at once). For tests with a QApplication.
namespace JanelasSistema {

// Asks for the change; the widget takes it when the events next run.
inline void minimizar(QWidget* janela)
{
    if (QWindow* w = janela ? janela->windowHandle() : nullptr) {
        w->setWindowStates(w->windowStates() | Qt::WindowMinimized);
    }
}

inline void restaurar(QWidget* janela)
{
    if (QWindow* w = janela ? janela->windowHandle() : nullptr) {
        w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    }
}

// Every top-level window on the screen not minimised yet (dialogs and the wait window too; no
// popup or tooltip), minimised: the answer holds them, to be restored together. A window whose
// first showing is still running (its show handler inside a wait) is not on the screen yet: the
// window system has nothing of it to minimise.
inline QList<QPointer<QWidget>> minimizarTodas()
{
    QList<QPointer<QWidget>> minimizadas;
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        const Qt::WindowType tipo = janela->windowType();
        if (!janela->isVisible() || janela->isMinimized() || !janela->windowHandle() ||
            !janela->windowHandle()->isVisible() || (tipo != Qt::Window && tipo != Qt::Dialog)) {
            continue;
        }
        minimizar(janela);
        minimizadas.append(janela);
    }
    return minimizadas;
}

inline void restaurarTodas(const QList<QPointer<QWidget>>& janelas)
{
    for (const QPointer<QWidget>& janela : janelas) {
        restaurar(janela);
    }
}

// Whether each window still alive is minimised (or not: `minimizadas` false) as far as its widget knows.
inline bool todasMinimizadas(const QList<QPointer<QWidget>>& janelas, bool minimizadas = true)
{
    for (const QPointer<QWidget>& janela : janelas) {
        if (janela && janela->isMinimized() != minimizadas) {
            return false;
        }
    }
    return true;
}

}  // namespace JanelasSistema
