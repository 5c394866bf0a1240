#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QString>

#include "UExcecoes.h"

class QObject;

// What a failure on the last attempt of tentarExecutar does.
enum TTipoTratamentoErro {
    teSubirExcecao,              // the failure reaches the caller
    teMensagemCancelaExecucao,   // error message, then a silent abort
    teMensagemContinuaExecucao,  // error message, then the call returns
    teContinuarExecucao          // the call returns, no message
};

// One attempt: the attempt number (1-based; the procedure may change it) and the
// failure of the previous attempt (null on the first).
using TProcedureTentativa = std::function<void(int& tentativa, const EErro* erroAnterior)>;
// Receives the failure of the last attempt and may rewrite its message.
using TProcedureErro = std::function<void(EMensagem& erro)>;

// Execution control: retries, waits, hand-over to the main thread, debouncing.
class TObjectHelper {
public:
    // Raised by a wait when the task it runs on was cancelled.
    class EThreadTerminated : public EErro {
    public:
        EThreadTerminated();   // "Thread Finalizada..."
    };

    // The retry core. A silent abort (EAbort) and anything that is not a
    // std::exception pass at once; other failures are retried after
    // `intervaloTentativas` ms (aguardar); the last one is handled by `tipoTratamento`.
    static void tentarExecutar(const TProcedureTentativa& procedimento, int tentativas, int intervaloTentativas,
                               const TProcedureErro& procedureErro, TTipoTratamentoErro tipoTratamento);
    // The same with the message-prefixing error procedure (`mensagemErro`, empty: the standard text).
    static void tentarExecutar(const TProcedureTentativa& procedimento, int tentativas, int intervaloTentativas,
                               const QString& mensagemErro, TTipoTratamentoErro tipoTratamento);
    // One attempt, no pause.
    static void tentarExecutar(const std::function<void()>& procedimento, const QString& mensagemErro,
                               TTipoTratamentoErro tipoTratamento);
    static void tentarExecutar(const std::function<void()>& procedimento, TTipoTratamentoErro tipoTratamento);
    static void tentarExecutar(const std::function<void()>& procedimento, const TProcedureErro& procedureErro,
                               TTipoTratamentoErro tipoTratamento);

    // Up to `tentativas` attempts; every std::exception (silent abort included) is
    // absorbed and kept as the last error; pauses `intervaloSegundos` s between
    // attempts without processing events. True when an attempt succeeded.
    static bool executarAcao(int tentativas, int intervaloSegundos, const TProcedureTentativa& procedimento);
    static bool executarAcao(int tentativas, int intervaloSegundos, const TProcedureTentativa& procedimento,
                             std::unique_ptr<EErro>& erro);

    // Waits |tempoEspera| ms. On the main thread the application's events are
    // processed meanwhile; on a pool task the wait ends early with EThreadTerminated
    // when the task is cancelled; elsewhere it just sleeps.
    static void aguardar(int tempoEspera);
    // The same wait on behalf of the current thread (the form used by tasks).
    static void aguardarThread(int tempoEspera);

    // Runs `procedimento` on the main thread and waits for it to end; on the main
    // thread it runs at once. A failure inside is re-raised in the caller.
    static void executarMetodoSincronizado(const std::function<void()>& procedimento);
    // Hands `procedimento` to the main thread without waiting; on the main thread
    // it runs at once. A failure inside goes to the application error handler.
    static void enfileirar(const std::function<void()>& procedimento);

    // Collapses a burst of calls for `dono` into one: only the last procedure runs,
    // once, on the main thread, `atrasoMilissegundos` after the last call. A delay
    // of 0 runs it at once. Nothing runs once `dono` is destroyed. Must not be called
    // from a thread the main thread is waiting on.
    static void debounce(QObject* dono, const std::function<void()>& procedimento, int atrasoMilissegundos);
    // Drops the pending procedure of `dono` without running it.
    static void cancelarDebounce(QObject* dono);

    // Where failures that cannot reach a caller end (queued steps, debounced
    // procedures, event handlers): the application's one error handler.
    static void setTratadorErro(std::function<void(std::exception_ptr)> tratador);
    static void tratarErro(std::exception_ptr erro);

    // True on the main (user-interface) thread, or when there is no application object.
    static bool isThreadPrincipal();
};

class TThreadHelper {
public:
    // Raises, through the main thread, a new plain failure (EErro) carrying
    // `excecao`'s message; it reaches the calling thread as the hand-over's failure.
    [[noreturn]] static void subirExcecao(const std::exception& excecao);
};
