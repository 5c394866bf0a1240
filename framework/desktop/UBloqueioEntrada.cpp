#include "UBloqueioEntrada.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TBloqueioEntrada::TBloqueioEntrada(QWidget* liberada) : QObject(liberada), fLiberada(liberada)
{
    qApp->installEventFilter(this);
}

TBloqueioEntrada::~TBloqueioEntrada()
{
    qApp->removeEventFilter(this);
}

bool TBloqueioEntrada::isEntradaDoUsuario(const QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    case QEvent::Close:
        // the window system's close box; a close asked for by code is the window's own business
        return evento->spontaneous();
    default:
        return false;
    }
}

bool TBloqueioEntrada::isLiberada(QObject* objeto) const
{
    if (!fLiberada) {
        return false;
    }
    if (auto* janela = qobject_cast<QWindow*>(objeto)) {
        return janela == fLiberada->windowHandle();
    }
    auto* widget = qobject_cast<QWidget*>(objeto);
    return widget && (widget == fLiberada || fLiberada->isAncestorOf(widget));
}

bool TBloqueioEntrada::eventFilter(QObject* objeto, QEvent* evento)
{
    if (!isEntradaDoUsuario(evento) || isLiberada(objeto)) {
        return false;
    }
    evento->ignore();
    return true;
}
