#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// While a window's own work lets events through (the wait window's event processing during a
// page load or a filter), what the user does is dropped everywhere but in the wait window:
// handled there, input meant for the working window or for the windows behind it would run
// their handlers inside that work (a registration window opened over a page being loaded, a
// window saved or closed under its own search, a field changed that the work then overwrites).
// It watches the application's events from its creation to its destruction. Main thread only.
class TBloqueioEntrada : public QObject {
public:
    // `liberada`: the wait window, which still takes its keys (Esc sets its Cancelou); also the
    // owner of the block, which goes with it.
    explicit TBloqueioEntrada(QWidget* liberada);
    ~TBloqueioEntrada() override;
    TBloqueioEntrada(const TBloqueioEntrada&) = delete;
    TBloqueioEntrada& operator=(const TBloqueioEntrada&) = delete;

    // A key, a mouse button, the wheel, a touch or a context menu, or the close box of a window.
    static bool isEntradaDoUsuario(const QEvent* evento);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool isLiberada(QObject* objeto) const;

    QPointer<QWidget> fLiberada;
};
