#pragma once

#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// While a window's own work lets events through (the wait window's event processing during a
// page load or a filter), what the user does is dropped everywhere but in the wait window:
// handled there, input meant for the working window or for the windows behind it would run
// their handlers inside that work (a registration window opened over a page being loaded, a
// window saved or closed under its own search, a field changed that the work then overwrites).
//
// A modal window opened while the wait is up (a field's message told from a queued call, an
// error, a question from a hook or a task, a window opened by a timer) waits for the user's
// answer with the work stopped under it: it gets the user's input, and so do the windows it
// holds (a combo's list, a dialog it opens). A wait begun from inside another one's events
// (by such a window, a timer, a queued call) is a level of its own: until it ends only what
// opens during it gets input, and its end leaves the outer wait up.
//
// It watches the application's events from its creation to its destruction. Main thread only.
class TBloqueioEntrada : public QObject {
public:
    // `liberada`: the wait window, which still takes its keys (Esc sets its Cancelou); also the
    // owner of the block, which goes with it. The first wait begins here.
    explicit TBloqueioEntrada(QWidget* liberada);
    ~TBloqueioEntrada() override;
    TBloqueioEntrada(const TBloqueioEntrada&) = delete;
    TBloqueioEntrada& operator=(const TBloqueioEntrada&) = delete;

    // The wait asked for again: from deeper than the innermost wait's own event processing it is
    // a work run inside that wait and begins a level, whose number it answers; otherwise that wait
    // goes on (0).
    quint64 iniciarEspera();
    // The number of the innermost wait (0: none), the first one right after construction.
    quint64 getNivelAtual() const;
    // Ends the innermost wait (with any inner one whose end never came): true when an outer wait
    // is still up.
    bool encerrarEspera();
    // Ends the wait of that number, with any inner one whose end never came; a wait no longer up
    // ends nothing, so no other wait is ever ended in its place. True when a wait is still up.
    bool encerrarEspera(quint64 nivel);
    // The wait's own event processing (QApplication::processEvents), counted so that work run
    // from inside it is told apart from the wait that runs it.
    void processarEventos();

    // A key, a mouse button, the wheel, a touch or a context menu, or the close box of a window.
    static bool isEntradaDoUsuario(const QEvent* evento);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct TNivel {
        quint64 numero = 0;
        int profundidade = 0;
        // the windows shown since this wait began
        QList<QPointer<QWidget>> abertas;
    };

    int profundidade() const;
    void descartarNiveisTerminados();
    void registrarAberta(QWidget* janela);
    bool isLiberada(QObject* objeto) const;

    QPointer<QWidget> fLiberada;
    std::vector<TNivel> fNiveis;
    int fProcessando = 0;
};
