#pragma once

#include <exception>
#include <functional>

#include <QApplication>
#include <QString>

// The application's one error handler. Every slot and event handler of the
// program runs its work through ErroAplicacao::executar (or is reached through
// TAplicacaoKestro::notify), so no exception ever crosses the Qt event loop: a
// failure is written to the program's log and shown in an error box, a silent
// abort (the user was told already) ends the handler quietly, and the program
// keeps running.
namespace ErroAplicacao {

// Routes TObjectHelper's failures (queued steps, debounced procedures) here.
void instalar();

// Handles one failure: log, then the error box on the main thread (a failure
// coming from another thread is handed over). Once the close of the program was
// asked (Encerramento) the failure is only logged, as work the close interrupted.
// Never raises.
void tratar(std::exception_ptr erro);

// Runs `acao`; a failure goes to tratar. True when `acao` ended without one.
bool executar(const std::function<void()>& acao);

// The text a failure is shown with (empty for a silent abort).
QString mensagem(std::exception_ptr erro);

// One line in the program's own log, for what is told without an error box.
// Never raises: when the log cannot be written the line goes to the standard error.
void registrar(const QString& texto);

}  // namespace ErroAplicacao

// The application object: every event delivered through it that raises is
// handled by ErroAplicacao instead of ending the program.
class TAplicacaoKestro : public QApplication {
    Q_OBJECT
public:
    TAplicacaoKestro(int& argc, char** argv);
    bool notify(QObject* destino, QEvent* evento) override;
};
