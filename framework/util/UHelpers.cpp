/*
 * Runs procedures with retries, waits, hand-over to the main thread and debouncing, and decides
 * where their failures go. The tentarExecutar overloads all end in one retry loop, which pauses
 * through aguardar and leaves the last failure to tratarUltimaFalha. Work for the main thread goes
 * through Qt's event queue, with exceptions caught inside the queued step and either carried back
 * to the waiting caller or given to tratarErro. Debounce entries live in one map without a lock,
 * so each access has to happen on the main thread; the error handler has its own mutex.
 */
#include "UHelpers.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "UDialogos.h"
#include "UTarefas.h"

namespace {

const QString MENSAGEM_PADRAO = QStringLiteral("Ocorreu um erro ao realizar a tarefa solicitada.");

// Guards tratadorErro, which may be set on one thread while another reports a failure.
std::mutex travaTratador;
std::function<void(std::exception_ptr)> tratadorErro;

// Debounce state of each owner. Touched only on the main thread.
struct TDebounce {
    QTimer* timer = nullptr;
    QPointer<QObject> dono;
    // Tells a call made without an owner from one whose owner has died, since `dono` is null in
    // both cases.
    bool semDono = false;
    std::function<void()> procedimento;
};
std::map<const QObject*, TDebounce>& debounces()
{
    static std::map<const QObject*, TDebounce> mapa;
    return mapa;
}

// Forgets the owner's entry and retires its timer. Finding no entry is normal: the owner may be
// destroyed after its procedure has run, or a cancel may come with nothing pending.
void descartarDebounce(const QObject* dono)
{
    auto& mapa = debounces();
    auto it = mapa.find(dono);
    if (it == mapa.end()) {
        return;
    }
    // Copied out first, because erasing the entry ends the only other reference to the timer.
    QTimer* timer = it->second.timer;
    mapa.erase(it);
    timer->stop();
    timer->disconnect();
    timer->deleteLater();  // may be inside its own tick
}

void tickDebounce(const QObject* chave)
{
    auto& mapa = debounces();
    auto it = mapa.find(chave);
    if (it == mapa.end()) {
        return;
    }
    // An owner that died before the tick leaves the QPointer null, and its procedure is dropped.
    const bool donoVivo = it->second.semDono || !it->second.dono.isNull();
    std::function<void()> procedimento = std::move(it->second.procedimento);
    // The entry goes before the procedure runs, so a procedure that calls debounce for the same
    // owner starts a new entry instead of having it erased afterwards. This also makes the
    // repeating timer fire only once.
    descartarDebounce(chave);
    if (!donoVivo || !procedimento) {
        return;
    }
    try {
        procedimento();
    } catch (...) {
        // a timer tick has no caller to raise to
        TObjectHelper::tratarErro(std::current_exception());
    }
}

void mostrarErro(const QString& mensagem)
{
    TObjectHelper::executarMetodoSincronizado([&] { Dialogos::erro(mensagem); });
}

// Handles a failure of the last attempt by `tipoTratamento`; must run inside the catch.
void tratarUltimaFalha(const TProcedureErro& procedureErro, TTipoTratamentoErro tipoTratamento)
{
    QString mensagem;
    try {
        // Raises the failure being handled again to sort it by type; with no exception active this
        // would end the process.
        throw;
    } catch (EMensagem& e) {
        if (procedureErro) {
            procedureErro(e);
        }
        if (tipoTratamento == teSubirExcecao) {
            // `e` refers to the exception in flight, so a message rewritten by procedureErro
            // travels with it and its type is kept.
            throw;
        }
        mensagem = e.mensagem();
    } catch (std::exception& e) {
        // A foreign exception has no message that can be rewritten, so the procedure works on an
        // EErro copy.
        EErro copia(mensagemDe(e));
        if (procedureErro) {
            procedureErro(copia);
        }
        if (tipoTratamento == teSubirExcecao) {
            // With the message untouched the original goes on, keeping its type for the caller's
            // catch; a rewritten one can only travel in the copy.
            if (copia.mensagem() == mensagemDe(e)) {
                throw;
            }
            throw copia;
        }
        mensagem = copia.mensagem();
    }
    switch (tipoTratamento) {
    case teMensagemCancelaExecucao:
        mostrarErro(mensagem);
        // The case has no break and relies on this call not returning; otherwise the message would
        // be shown a second time.
        abortarSilenciosamente();
    case teMensagemContinuaExecucao:
        mostrarErro(mensagem);
        return;
    default:
        return;
    }
}

// The error procedure of the overloads with a message: prefixes the failure with the
// captured text, which keeps growing within one call.
TProcedureErro procedimentoPrefixador(const QString& mensagemErro)
{
    // Shared, so copies of the returned function append to the same text. "Falha ao gravar" and a
    // failure "sem conexão" give "Falha ao gravar\r\rMsg:  sem conexão".
    auto capturada = std::make_shared<QString>(mensagemErro);
    return [capturada](EMensagem& erro) {
        if (capturada->isEmpty()) {
            *capturada = MENSAGEM_PADRAO;
        }
        *capturada = *capturada + QStringLiteral("\r\rMsg:  ") + erro.mensagem();
        erro.setMensagem(*capturada);
    };
}

// Adapts a plain procedure to the attempt signature, dropping the attempt number and the previous
// failure.
TProcedureTentativa umaVez(const std::function<void()>& procedimento)
{
    return [procedimento](int&, const EErro*) { procedimento(); };
}

}  // namespace

TObjectHelper::EThreadTerminated::EThreadTerminated()
    : EErro(QStringLiteral("Thread Finalizada..."))
{
}

void TObjectHelper::tentarExecutar(const TProcedureTentativa& procedimento, int tentativas, int intervaloTentativas,
                                   const TProcedureErro& procedureErro, TTipoTratamentoErro tipoTratamento)
{
    int tentativa = 1;
    std::unique_ptr<EErro> erroAnterior;
    // With 3 attempts, failures 1 and 2 are kept and followed by a pause, and failure 3 is
    // handled. The procedure receives the counter by reference: setting it to `tentativas` makes
    // the current attempt the last, lowering it allows more. With `tentativas` below 1 nothing
    // runs and the call returns normally.
    while (tentativa <= tentativas) {
        try {
            procedimento(tentativa, erroAnterior.get());
            return;
        } catch (const EAbort&) {
            // Has to stand before the general catch, which would otherwise retry an abort.
            throw;
        } catch (const std::exception& e) {
            if (tentativa >= tentativas) {
                tratarUltimaFalha(procedureErro, tipoTratamento);
                return;
            }
            // The exception ends with this catch, so only its message is kept for the next
            // attempt.
            erroAnterior = std::make_unique<EErro>(mensagemDe(e));
        }
        ++tentativa;
        // Outside the try, so the EThreadTerminated of a cancelled task leaves the loop instead of
        // counting as another failure.
        aguardar(intervaloTentativas);
    }
}

void TObjectHelper::tentarExecutar(const TProcedureTentativa& procedimento, int tentativas, int intervaloTentativas,
                                   const QString& mensagemErro, TTipoTratamentoErro tipoTratamento)
{
    tentarExecutar(procedimento, tentativas, intervaloTentativas, procedimentoPrefixador(mensagemErro), tipoTratamento);
}

void TObjectHelper::tentarExecutar(const std::function<void()>& procedimento, const QString& mensagemErro,
                                   TTipoTratamentoErro tipoTratamento)
{
    tentarExecutar(umaVez(procedimento), 1, 0, procedimentoPrefixador(mensagemErro), tipoTratamento);
}

void TObjectHelper::tentarExecutar(const std::function<void()>& procedimento, TTipoTratamentoErro tipoTratamento)
{
    tentarExecutar(procedimento, QString(), tipoTratamento);
}

void TObjectHelper::tentarExecutar(const std::function<void()>& procedimento, const TProcedureErro& procedureErro,
                                   TTipoTratamentoErro tipoTratamento)
{
    tentarExecutar(umaVez(procedimento), 1, 0, procedureErro, tipoTratamento);
}

bool TObjectHelper::executarAcao(int tentativas, int intervaloSegundos, const TProcedureTentativa& procedimento)
{
    std::unique_ptr<EErro> erro;
    return executarAcao(tentativas, intervaloSegundos, procedimento, erro);
}

bool TObjectHelper::executarAcao(int tentativas, int intervaloSegundos, const TProcedureTentativa& procedimento,
                                 std::unique_ptr<EErro>& erro)
{
    // Gives the first attempt a null previous failure whatever the caller passed in. A later
    // success does not clear `erro`: failing once and then succeeding returns true with the first
    // failure still there, so the result is what tells the outcome.
    erro.reset();
    int tentativa = 1;
    while (tentativa <= tentativas) {
        try {
            procedimento(tentativa, erro.get());
            return true;
        } catch (const std::exception& e) {
            // the silent abort counts as a failed attempt here
            erro = std::make_unique<EErro>(mensagemDe(e));
        }
        ++tentativa;
        if (intervaloSegundos > 0) {
            std::this_thread::sleep_for(std::chrono::seconds(intervaloSegundos));
        }
    }
    return false;
}

void TObjectHelper::aguardar(int tempoEspera)
{
    const int espera = std::abs(tempoEspera);
    // The task is asked first, as only this branch can end early. Cancellation is tested before
    // waiting, so even a wait of 0 raises in a cancelled task.
    if (TTarefa* tarefa = TTarefa::atual()) {
        if (tarefa->isCancelada() || tarefa->aguardarCancelamento(espera)) {
            throw EThreadTerminated();
        }
        return;
    }
    // isThreadPrincipal is also true without an application object, where an event loop can't run;
    // that case goes on to the plain sleep.
    if (QCoreApplication::instance() != nullptr && isThreadPrincipal()) {
        // the user interface keeps answering while the main thread waits
        QEventLoop laco;
        QTimer::singleShot(espera, &laco, &QEventLoop::quit);
        // Other handlers, queued steps and debounce ticks can run inside this loop, so state held
        // by the caller may have changed when it returns.
        laco.exec();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(espera));
}

void TObjectHelper::aguardarThread(int tempoEspera)
{
    aguardar(tempoEspera);
}

bool TObjectHelper::isThreadPrincipal()
{
    auto* app = QCoreApplication::instance();
    // Answering true without an application makes the hand-over methods run the step in place, as
    // there is no object to queue it on.
    return app == nullptr || QThread::currentThread() == app->thread();
}

void TObjectHelper::executarMetodoSincronizado(const std::function<void()>& procedimento)
{
    // Needed for more than speed: a blocking queued call to the thread's own queue would wait for
    // itself forever.
    if (isThreadPrincipal()) {
        procedimento();
        return;
    }
    std::exception_ptr erro;
    // Qt's wait already puts the step before our return; the flag says so in the C++
    // memory model as well, so the step's writes (and `erro`) are published to this
    // thread whatever Qt does inside, and the thread checker can follow it.
    std::atomic<bool> entregue{false};
    // and the other way: what this thread wrote before the hand-over (the step itself, on
    // its stack) reaches the main thread through `pedido` as well as through Qt's queue
    std::atomic<bool> pedido{false};
    pedido.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            (void)pedido.load(std::memory_order_acquire);
            try {
                procedimento();
            } catch (...) {
                erro = std::current_exception();  // never across the event loop
            }
            entregue.store(true, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    if (entregue.load(std::memory_order_acquire) && erro) {
        std::rethrow_exception(erro);
    }
}

void TObjectHelper::enfileirar(const std::function<void()>& procedimento)
{
    if (isThreadPrincipal()) {
        procedimento();
        return;
    }
    // The step is captured by value because the caller may have returned, and its variables gone,
    // by the time it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [procedimento] {
            try {
                procedimento();
            } catch (...) {
                tratarErro(std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

void TObjectHelper::debounce(QObject* dono, const std::function<void()>& procedimento, int atrasoMilissegundos)
{
    if (atrasoMilissegundos == 0) {
        if (procedimento) {
            procedimento();
        }
        return;
    }
    // The timer lives on the main thread; the caller waits until it is set.
    executarMetodoSincronizado([&] {
        auto& mapa = debounces();
        // Creates the entry on the first call of a burst and finds it on the next ones. Calls with
        // a null owner share a single entry, so they replace each other.
        TDebounce& estado = mapa[dono];
        if (estado.timer == nullptr) {
            // Created inside the synchronized step, so the timer belongs to the main thread and
            // ticks there.
            estado.timer = new QTimer;
            estado.timer->setSingleShot(false);
            estado.dono = dono;
            estado.semDono = dono == nullptr;
            const QObject* chave = dono;
            QObject::connect(estado.timer, &QTimer::timeout, estado.timer, [chave] { tickDebounce(chave); });
            if (dono != nullptr) {
                // the owner's end drops the pending call; never fires into a destroyed object
                QObject::connect(dono, &QObject::destroyed, estado.timer, [chave] { descartarDebounce(chave); });
            }
        }
        // Restarting moves the deadline: calls at 0, 100 and 250 ms with a delay of 300 run once,
        // at about 550 ms, with the third procedure. A negative delay counts by its absolute
        // value.
        estado.timer->stop();
        estado.timer->setInterval(std::abs(atrasoMilissegundos));
        estado.timer->start();
        // Setting it after the start is early enough, as the tick needs the event loop, which
        // can't run before this step ends.
        estado.procedimento = procedimento;
    });
}

void TObjectHelper::cancelarDebounce(QObject* dono)
{
    // Goes through the main thread like every use of the map, so the caller waits for it; a null
    // owner drops the shared ownerless entry.
    executarMetodoSincronizado([dono] { descartarDebounce(dono); });
}

void TObjectHelper::setTratadorErro(std::function<void(std::exception_ptr)> tratador)
{
    std::lock_guard lock(travaTratador);
    // An empty function brings back the logging in tratarErro.
    tratadorErro = std::move(tratador);
}

void TObjectHelper::tratarErro(std::exception_ptr erro)
{
    std::function<void(std::exception_ptr)> tratador;
    {
        std::lock_guard lock(travaTratador);
        // Copied so that the handler runs with the mutex released; a handler that calls
        // setTratadorErro would otherwise lock it twice.
        tratador = tratadorErro;
    }
    if (tratador) {
        tratador(erro);
        return;
    }
    try {
        // Raising it again is the way to learn its type; `erro` must hold an exception.
        std::rethrow_exception(erro);
    } catch (const EAbort&) {
        // the user has been told already
    } catch (const std::exception& e) {
        qWarning("%s", qUtf8Printable(mensagemDe(e)));
    } catch (...) {
        qWarning("falha desconhecida");
    }
}

void TThreadHelper::subirExcecao(const std::exception& excecao)
{
    // Only the message crosses over, so callers catch an EErro whatever type `excecao` had.
    const QString mensagem = mensagemDe(excecao);
    TObjectHelper::executarMetodoSincronizado([&] { throw EErro(mensagem); });
    throw EErro(mensagem);  // not reached: the step above always raises
}
