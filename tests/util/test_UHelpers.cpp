// Execution control and the task pool: hand-over to the main thread, retries,
// waits, debouncing, cancellation.
#include <atomic>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "UDialogos.h"
#include "UExcecoes.h"
#include "comum/DialogosTeste.h"
#include "UHelpers.h"
#include "UTarefas.h"
#include "comum/Espera.h"

namespace {

// Fixture for tests that run on the main thread and send work to the pool. The installed dialog
// service keeps the requests made to it, so a test can check which messages were asked for.
// TearDown removes it so that it does not carry over into the next test.
class ExecucaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogos = std::make_shared<TDialogosTeste>();
        Dialogos::instalar(dialogos);
    }
    void TearDown() override { Dialogos::instalar(nullptr); }

    // Runs `trabalho` on the pool and waits for it here (processing events, as the main thread does).
    std::shared_ptr<TTarefa> executarNoPool(std::function<void(TTarefa&)> trabalho)
    {
        // The wait has to process events: work that hands a step to the main thread blocks until
        // that step has run, so blocking here without events would leave the two waiting for each
        // other.
        auto tarefa = Tarefas::iniciar(std::move(trabalho));
        // An EXPECT because ASSERT cannot be used in a function that returns a value; after a
        // timeout the unfinished task is still returned.
        EXPECT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
        return tarefa;
    }

    // Shared with Dialogos, so the test can read or clear the requests while the service is
    // installed.
    std::shared_ptr<TDialogosTeste> dialogos;
};

TEST_F(ExecucaoTest, HandOverFromPoolRunsOnMainThreadAndRethrowsInCaller)
{
    QThread* principal = QThread::currentThread();
    QThread* ondeRodou = nullptr;
    QString mensagemRecebida;
    bool tipoMantido = false;
    auto tarefa = executarNoPool([&](TTarefa&) {
        TObjectHelper::executarMetodoSincronizado([&] { ondeRodou = QThread::currentThread(); });
        // The exception is thrown on the main thread and must arrive here, on the pool thread,
        // with its own type and not as a general error.
        try {
            TObjectHelper::executarMetodoSincronizado([] { throw ECondicao(QStringLiteral("Falha no passo entregue")); });
        } catch (const ECondicao& e) {
            tipoMantido = true;
            mensagemRecebida = e.mensagem();
        }
    });
    EXPECT_EQ(ondeRodou, principal);
    EXPECT_TRUE(tipoMantido);
    EXPECT_EQ(mensagemRecebida, QStringLiteral("Falha no passo entregue"));
    // The work caught the failure itself, so the task counts as concluded and not as failed.
    EXPECT_EQ(tarefa->getEstado(), TTarefa::TEstado::Concluida);
}

TEST_F(ExecucaoTest, HandOverOnMainThreadRunsAtOnce)
{
    bool rodou = false;
    TObjectHelper::executarMetodoSincronizado([&] { rodou = true; });
    EXPECT_TRUE(rodou);
    bool enfileirado = false;
    // From the main thread even the queued form runs before it returns; no events are processed
    // between this call and the check.
    TObjectHelper::enfileirar([&] { enfileirado = true; });
    EXPECT_TRUE(enfileirado);
}

TEST_F(ExecucaoTest, QueuedHandOverFromPoolRunsLaterOnMainThread)
{
    std::atomic<QThread*> ondeRodou{nullptr};
    executarNoPool([&](TTarefa&) { TObjectHelper::enfileirar([&] { ondeRodou = QThread::currentThread(); }); });
    // The wait above may have ended before the queued call was delivered, so one more pass over
    // the events makes sure it has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(ondeRodou.load(), QThread::currentThread());
}

TEST_F(ExecucaoTest, SubirExcecaoReachesTheCallingTaskWithTheSameMessage)
{
    auto tarefa = executarNoPool([](TTarefa&) {
        // The std exception is raised again as an EErro with the same text. Nothing in the work
        // catches it, so it becomes the task's failure, and lancarErro throws it on the thread
        // that asks.
        TThreadHelper::subirExcecao(std::runtime_error("Serviço indisponível"));
    });
    ASSERT_TRUE(tarefa->isFalha());
    try {
        tarefa->lancarErro();
        FAIL() << "no failure";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Serviço indisponível"));
    }
}

TEST_F(ExecucaoTest, WaitOnPoolThreadProcessesNoEvents)
{
    // The first two flags start true and the third false, the opposite of what is expected, so the
    // test cannot pass if the work did not run.
    bool depoisDaEspera = true;
    bool depoisDaEsperaDeTarefa = true;
    bool depoisDeProcessar = false;
    executarNoPool([&](TTarefa&) {
        QObject local;  // lives on this pool thread
        bool chegou = false;
        // Serves as a probe: a queued call to an object of this thread is delivered only when this
        // thread processes events, so chegou tells whether a wait did that.
        QMetaObject::invokeMethod(&local, [&] { chegou = true; }, Qt::QueuedConnection);
        // the waits under test, on a pool thread
        TObjectHelper::aguardar(30);
        depoisDaEspera = chegou;
        auto outra = Tarefas::iniciar([](TTarefa& t) { t.aguardarCancelamento(20); });
        outra->aguardar();
        depoisDaEsperaDeTarefa = chegou;
        // the queued call was there all along: processing events delivers it
        QCoreApplication::processEvents();
        depoisDeProcessar = chegou;
    });
    EXPECT_FALSE(depoisDaEspera);
    EXPECT_FALSE(depoisDaEsperaDeTarefa);
    EXPECT_TRUE(depoisDeProcessar);
}

TEST_F(ExecucaoTest, WaitOnMainThreadProcessesEvents)
{
    bool chegou = false;
    // Even with a delay of 0 the timer needs the event loop, and the wait below is the one place
    // here where events are processed.
    QTimer::singleShot(0, [&] { chegou = true; });
    TObjectHelper::aguardar(20);  // the wait under test
    EXPECT_TRUE(chegou);
}

TEST_F(ExecucaoTest, CancelledTaskEndsItsWaitWithThreadTerminated)
{
    // Makes sure the task is already running when it is cancelled. Cancelled while still queued,
    // it would not run at all and there would be no wait to interrupt.
    std::latch esperando(1);
    auto tarefa = Tarefas::iniciar([&](TTarefa&) {
        esperando.count_down();
        // The minute is not meant to pass: the cancellation ends the wait with EThreadTerminated,
        // which leaves the work uncaught and so becomes the task's failure.
        TObjectHelper::aguardarThread(60000);
    });
    esperando.wait();
    tarefa->cancelar();
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    EXPECT_TRUE(tarefa->isFalha());
    // asked to cancel, but ended by the failure of its wait
    EXPECT_FALSE(TTaskHelper::IsCanceled(*tarefa));
    EXPECT_TRUE(TTaskHelper::IsComplete(*tarefa));
    try {
        tarefa->lancarErro();
        FAIL() << "no failure";
    } catch (const TObjectHelper::EThreadTerminated& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Thread Finalizada..."));
    }
}

TEST_F(ExecucaoTest, TaskCancelledBeforeStartingNeverRuns)
{
    // fill the pool so the next task has to queue
    const int n = Tarefas::quantidadeThreads();
    // Holds a task on each thread of the pool until it is released, which keeps the next task in
    // the queue.
    std::latch liberar(1);
    std::vector<std::shared_ptr<TTarefa>> ocupadas;
    for (int i = 0; i < n; ++i) {
        ocupadas.push_back(Tarefas::iniciar([&](TTarefa&) { liberar.wait(); }));
    }
    std::atomic<bool> rodou{false};
    auto tarefa = Tarefas::iniciar([&](TTarefa&) { rodou = true; });
    // Must come before the release: a thread set free earlier could take the task and run it.
    tarefa->cancelar();
    liberar.count_down();
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    EXPECT_FALSE(rodou);
    EXPECT_EQ(tarefa->getEstado(), TTarefa::TEstado::Cancelada);
    EXPECT_TRUE(tarefa->isCancelada());
    EXPECT_TRUE(TTaskHelper::IsCanceled(*tarefa));
    EXPECT_TRUE(TTaskHelper::IsComplete(*tarefa));
    // The occupying tasks use liberar by reference, so they have to end before it goes out of
    // scope.
    EXPECT_TRUE(Tarefas::aguardarTodas(Espera::LIMITE_MS));
}

TEST_F(ExecucaoTest, PoolRunsAtLeastEightTasksAtOnce)
{
    EXPECT_GE(Tarefas::quantidadeThreads(), 8);
    // chegaram counts the tasks that have started, and juntas those that saw all eight started. In
    // a smaller pool the first tasks would hold their threads until the deadline and leave without
    // counting, so juntas would end below 8.
    std::atomic<int> chegaram{0};
    std::atomic<int> juntas{0};
    std::vector<std::shared_ptr<TTarefa>> tarefas;
    for (int i = 0; i < 8; ++i) {
        tarefas.push_back(Tarefas::iniciar([&](TTarefa& t) {
            ++chegaram;
            // counts only when all eight are running at the same time
            const QDeadlineTimer prazo(Espera::LIMITE_MS);
            while (chegaram.load() < 8 && !prazo.hasExpired()) {
                t.aguardarCancelamento(10);  // the pace of the polling
            }
            if (chegaram.load() == 8) {
                ++juntas;
            }
        }));
    }
    for (auto& t : tarefas) {
        ASSERT_TRUE(t->aguardar(Espera::LIMITE_MS));
    }
    EXPECT_EQ(juntas.load(), 8);
}

TEST_F(ExecucaoTest, RetryFailsTwiceThenSucceeds)
{
    std::vector<int> numeros;
    std::vector<QString> anteriores;
    TObjectHelper::tentarExecutar(
        [&](int& tentativa, const EErro* anterior) {
            // The work gets the number of the attempt, from 1, and the failure of the one before,
            // null at first. Attempts 1 and 2 throw and the third returns, so the mode for a final
            // failure is not applied. The std exception reaches the next attempt as an EErro.
            numeros.push_back(tentativa);
            anteriores.push_back(anterior ? anterior->mensagem() : QStringLiteral("<nenhum>"));
            if (tentativa < 3) {
                throw std::runtime_error(("falha " + std::to_string(tentativa)).c_str());
            }
        },
        3, 1, TProcedureErro{}, teSubirExcecao);
    EXPECT_EQ(numeros, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(anteriores, (std::vector<QString>{QStringLiteral("<nenhum>"), QStringLiteral("falha 1"),
                                                QStringLiteral("falha 2")}));
}

TEST_F(ExecucaoTest, LastFailureIsHandledByItsMode)
{
    struct Caso {
        TTipoTratamentoErro tipo;
        bool sobe;
        bool aborta;
        int mensagens;
    };
    // The mode settles what follows the last failed attempt: throw it, show a message and abort,
    // show a message and go on, or go on in silence.
    const Caso casos[] = {
        {teSubirExcecao, true, false, 0},
        {teMensagemCancelaExecucao, false, true, 1},
        {teMensagemContinuaExecucao, false, false, 1},
        {teContinuarExecucao, false, false, 0},
    };
    // The caller's text comes first, then two carriage returns and the original message after its
    // label; the exception and the dialog carry the same text.
    const QString esperado = QStringLiteral("Falha ao gravar.\r\rMsg:  disco cheio");
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        // The four cases share one dialog service, so requests left from the case before would
        // spoil the count.
        dialogos->limpar();
        int chamadas = 0;
        bool subiu = false;
        bool abortou = false;
        try {
            TObjectHelper::tentarExecutar(
                [&](int&, const EErro*) {
                    ++chamadas;
                    throw EErro(QStringLiteral("disco cheio"));
                },
                2, 1, QStringLiteral("Falha ao gravar."), c.tipo);
        } catch (const EErro& e) {
            subiu = true;
            EXPECT_EQ(e.mensagem(), esperado);
        } catch (const EAbort&) {
            abortou = true;
        }
        // Both attempts are made in every mode, and the mode acts once, after the second: two
        // failures give at most one message.
        EXPECT_EQ(chamadas, 2);
        EXPECT_EQ(subiu, c.sobe);
        EXPECT_EQ(abortou, c.aborta);
        const auto pedidos = dialogos->pedidos();
        ASSERT_EQ(static_cast<int>(pedidos.size()), c.mensagens);
        if (c.mensagens) {
            EXPECT_EQ(pedidos[0].texto, esperado);
            EXPECT_EQ(pedidos[0].tipo, Dialogos::TTipoMensagem::Erro);
        }
    }
}

TEST_F(ExecucaoTest, DefaultMessageAndForeignExceptionRewritten)
{
    try {
        // Without a text of its own the call uses the default one, and the std exception leaves as
        // an EErro.
        TObjectHelper::tentarExecutar([] { throw std::runtime_error("x"); }, teSubirExcecao);
        FAIL() << "no failure";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Ocorreu um erro ao realizar a tarefa solicitada.\r\rMsg:  x"));
    }
}

TEST_F(ExecucaoTest, SilentAbortPassesRetryButCountsAsFailureInExecutarAcao)
{
    int chamadas = 0;
    EXPECT_THROW(TObjectHelper::tentarExecutar(
                     [&](int&, const EErro*) {
                         ++chamadas;
                         abortarSilenciosamente();
                     },
                     3, 1, QString(), teContinuarExecucao),
                 EAbort);
    // An abort is not retried: it leaves after the first of three attempts, without a message,
    // even in the mode that goes on after failures.
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(dialogos->pedidos().empty());

    chamadas = 0;
    std::unique_ptr<EErro> erro;
    // Here an abort is one more failed attempt: 1 and 2 abort, 3 throws, and the last failure is
    // the one handed back in erro.
    const bool ok = TObjectHelper::executarAcao(3, 0,
                                                [&](int& tentativa, const EErro*) {
                                                    ++chamadas;
                                                    if (tentativa < 3) {
                                                        abortarSilenciosamente();
                                                    }
                                                    throw EErro(QStringLiteral("última"));
                                                },
                                                erro);
    EXPECT_FALSE(ok);
    EXPECT_EQ(chamadas, 3);
    ASSERT_TRUE(erro);
    EXPECT_EQ(erro->mensagem(), QStringLiteral("última"));

    // The first attempt fails and the second returns, so the action as a whole succeeds.
    EXPECT_TRUE(TObjectHelper::executarAcao(2, 0, [](int& t, const EErro*) {
        if (t == 1) throw EErro(QStringLiteral("primeira"));
    }));
}

TEST_F(ExecucaoTest, ZeroAttemptsRunNothing)
{
    int chamadas = 0;
    EXPECT_FALSE(TObjectHelper::executarAcao(0, 0, [&](int&, const EErro*) { ++chamadas; }));
    // Though the mode is to throw, no attempt was made and there is no failure to raise, so the
    // call just returns.
    TObjectHelper::tentarExecutar([&](int&, const EErro*) { ++chamadas; }, 0, 0, QString(), teSubirExcecao);
    EXPECT_EQ(chamadas, 0);
}

TEST_F(ExecucaoTest, DebounceRunsOnlyTheLastOfABurst)
{
    // The owner identifies the pending procedure: a new call for the same owner replaces the one
    // waiting, so of 1, 2 and 3 just the last one runs.
    QObject dono;
    std::vector<int> rodaram;
    // a burst: no event runs between the calls, so the delay cannot pass among them however
    // slow the machine
    TObjectHelper::debounce(&dono, [&] { rodaram.push_back(1); }, 80);
    TObjectHelper::debounce(&dono, [&] { rodaram.push_back(2); }, 80);
    TObjectHelper::debounce(&dono, [&] { rodaram.push_back(3); }, 80);
    EXPECT_TRUE(rodaram.empty());
    ASSERT_TRUE(Espera::aguardarTemporizadores(80));
    EXPECT_EQ(rodaram, std::vector<int>{3});

    // a delay of 0 runs at once
    TObjectHelper::debounce(&dono, [&] { rodaram.push_back(4); }, 0);
    // No events are processed after the call, so the 4 can only have been added inside it.
    EXPECT_EQ(rodaram, (std::vector<int>{3, 4}));
}

TEST_F(ExecucaoTest, CancelledOrDestroyedOwnerNeverFires)
{
    std::atomic<int> rodaram{0};
    QObject cancelado;
    TObjectHelper::debounce(&cancelado, [&] { ++rodaram; }, 30);
    TObjectHelper::cancelarDebounce(&cancelado);
    {
        // Destroyed at the end of this block, with its procedure still pending.
        auto destruido = std::make_unique<QObject>();
        TObjectHelper::debounce(destruido.get(), [&] { ++rodaram; }, 30);
    }
    // from a pool thread too: the timer is made on the main thread
    auto outroDono = std::make_unique<QObject>();
    QObject* ptr = outroDono.get();
    executarNoPool([&](TTarefa&) { TObjectHelper::debounce(ptr, [&] { ++rodaram; }, 30); });
    // The owner goes away after the request was made on the pool thread; the procedure must be
    // dropped although it was asked for elsewhere.
    outroDono.reset();
    ASSERT_TRUE(Espera::aguardarTemporizadores(30));
    EXPECT_EQ(rodaram.load(), 0);

    // The counterpart of the case above: the same request from the pool with a living owner does
    // run, so the count of 0 is not due to such requests being ignored.
    QObject vivo;
    executarNoPool([&](TTarefa&) { TObjectHelper::debounce(&vivo, [&] { ++rodaram; }, 30); });
    ASSERT_TRUE(Espera::aguardarTemporizadores(30));
    EXPECT_EQ(rodaram.load(), 1);
}

TEST_F(ExecucaoTest, FailureInsideDebouncedProcedureGoesToTheErrorHandler)
{
    QString recebida;
    // A debounced procedure runs from a timer, with no caller left to catch what it throws, so the
    // failure arrives here as an exception_ptr and is thrown again to read its message.
    TObjectHelper::setTratadorErro([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            recebida = mensagemDe(ex);
        }
    });
    QObject dono;
    TObjectHelper::debounce(&dono, [] { throw EErro(QStringLiteral("falhou no tique")); }, 10);
    EXPECT_TRUE(Espera::aguardarAte([&] { return !recebida.isEmpty(); }));
    // The handler refers to the local recebida, so it must be removed before this test ends.
    TObjectHelper::setTratadorErro(nullptr);
    EXPECT_EQ(recebida, QStringLiteral("falhou no tique"));
}

}  // namespace

// The tests need a main of their own because timers and queued calls depend on a Qt application
// object.
int main(int argc, char** argv)
{
    // Created before any test and kept until they have run; the thread that creates it is the main
    // thread on which the handed-over steps are expected.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
