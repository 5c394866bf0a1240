#include "UBloqueioEntrada.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

// The widget a window of the window system shows (input reaches the window first).
QWidget* widgetDaJanela(const QWindow* janela)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == janela) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

TBloqueioEntrada::TBloqueioEntrada(QWidget* liberada) : QObject(liberada), fLiberada(liberada)
{
    qApp->installEventFilter(this);
    iniciarEspera();
}

TBloqueioEntrada::~TBloqueioEntrada()
{
    qApp->removeEventFilter(this);
}

int TBloqueioEntrada::profundidade() const
{
    // a modal window's loop, or the wait's own event processing, runs whatever it meets deeper
    return QThread::currentThread()->loopLevel() + fProcessando;
}

void TBloqueioEntrada::descartarNiveisTerminados()
{
    // a wait deeper than where the work now runs has ended, whether its end was told or not
    const int agora = profundidade();
    while (!fNiveis.empty() && fNiveis.back().profundidade > agora) {
        fNiveis.pop_back();
    }
}

quint64 TBloqueioEntrada::iniciarEspera()
{
    // numbered across every block, so that a wait of a window since closed is never taken for one now up
    static quint64 ultimoNumero = 0;
    descartarNiveisTerminados();
    const int agora = profundidade();
    if (fNiveis.empty() || fNiveis.back().profundidade < agora) {
        fNiveis.push_back({++ultimoNumero, agora, {}});
        return ultimoNumero;
    }
    return 0;
}

quint64 TBloqueioEntrada::getNivelAtual() const
{
    return fNiveis.empty() ? 0 : fNiveis.back().numero;
}

bool TBloqueioEntrada::encerrarEspera()
{
    descartarNiveisTerminados();
    if (!fNiveis.empty()) {
        fNiveis.pop_back();
    }
    return !fNiveis.empty();
}

bool TBloqueioEntrada::encerrarEspera(quint64 nivel)
{
    descartarNiveisTerminados();
    const auto it = std::find_if(fNiveis.begin(), fNiveis.end(), [nivel](const TNivel& n) { return n.numero == nivel; });
    if (nivel != 0 && it != fNiveis.end()) {
        fNiveis.erase(it, fNiveis.end());
    }
    return !fNiveis.empty();
}

void TBloqueioEntrada::processarEventos()
{
    const QPointer<TBloqueioEntrada> guarda(this);
    ++fProcessando;
    QApplication::processEvents();
    if (guarda) {
        --fProcessando;
    }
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

void TBloqueioEntrada::registrarAberta(QWidget* janela)
{
    for (TNivel& nivel : fNiveis) {
        nivel.abertas.removeIf([janela](const QPointer<QWidget>& w) { return w.isNull() || w == janela; });
        nivel.abertas.append(janela);
    }
}

bool TBloqueioEntrada::isLiberada(QObject* objeto) const
{
    QWidget* widget = qobject_cast<QWidget*>(objeto);
    if (!widget) {
        if (auto* janela = qobject_cast<QWindow*>(objeto)) {
            widget = widgetDaJanela(janela);
        }
    }
    const QList<QPointer<QWidget>> nenhuma;
    const QList<QPointer<QWidget>>& abertas = fNiveis.empty() ? nenhuma : fNiveis.back().abertas;
    // up through the windows that hold it: a combo's list belongs to the dialog of the combo
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == fLiberada) {
            return true;
        }
        if (w->isWindow() && w->isModal() &&
            std::any_of(abertas.cbegin(), abertas.cend(), [w](const QPointer<QWidget>& a) { return a == w; })) {
            return true;
        }
    }
    return false;
}

bool TBloqueioEntrada::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Show) {
        // shown by the program: the window system showing one again (restored from the task bar) opens nothing
        auto* widget = qobject_cast<QWidget*>(objeto);
        if (widget && widget->isWindow() && !evento->spontaneous()) {
            registrarAberta(widget);
        }
        return false;
    }
    if (!isEntradaDoUsuario(evento) || isLiberada(objeto)) {
        return false;
    }
    evento->ignore();
    return true;
}
