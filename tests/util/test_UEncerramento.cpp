// The close of the process against a loopback HTTPS server whose "/parado" page sends
// its headers and then nothing: transfers in progress on threads of the pool are cut
// short and waited for, none starts afterwards, and the pool takes no more work; and the
// close of the pool with work queued. The close is never undone, so each sequence is one
// test, each run in a process of its own (CTest runs every test alone).
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include "ServidorHttpTeste.h"
#include "UEncerramento.h"
#include "UHttp.h"
#include "UTarefas.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace {

// A request that stalls after its headers; `respondida` turns true once they came.
THttpRequisicao parada(const TServidorHttpTeste& https, std::atomic_bool& respondida)
{
    THttpRequisicao r;
    r.url = https.url(QStringLiteral("/parado"));
    r.arquivoCA = https.arquivoCA();
    r.progresso = [&respondida](qint64, qint64 total) {
        if (total > 0) {
            respondida = true;
        }
        return true;
    };
    return r;
}

TEST(Encerramento, CortaAsTransferenciasAguardaCadaUmaENaoComecaOutras)
{
    QTemporaryDir servida;
    {
        QFile arquivo(servida.filePath(QStringLiteral("lista.xml")));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("<lista/>");
    }
    TServidorHttpTeste https;
    EXIGIR_PEER(https.iniciar(servida.path(), true), https.erro().toStdString());
    THttpRequisicao servidaRequisicao;
    servidaRequisicao.url = https.url(QStringLiteral("/lista.xml"));
    servidaRequisicao.arquivoCA = https.arquivoCA();
    // before the close a request goes as always
    ASSERT_EQ(THttp::executar(servidaRequisicao).status, 200);
    EXPECT_EQ(Encerramento::transferenciasEmAndamento(), 0);

    // one request on a handle of its own, one on a session, each on a task of the pool
    std::atomic_bool avulsaRespondida{false};
    std::atomic_bool sessaoRespondida{false};
    const THttpRequisicao avulsa = parada(https, avulsaRespondida);
    const THttpRequisicao pelaSessao = parada(https, sessaoRespondida);
    auto sessao = std::make_shared<THttpSessao>();
    THttpResposta respostaAvulsa;
    THttpResposta respostaSessao;
    const auto tarefaAvulsa = Tarefas::iniciar([&](TTarefa&) { respostaAvulsa = THttp::executar(avulsa); });
    const auto tarefaSessao = Tarefas::iniciar([&](TTarefa&) { respostaSessao = sessao->executar(pelaSessao); });
    // a task that only waits for its cancellation
    std::atomic_bool cancelada{false};
    const auto esperando = Tarefas::iniciar([&](TTarefa& t) { cancelada = t.aguardarCancelamento(Espera::LIMITE_MS); });
    ASSERT_TRUE(Espera::aguardarAte([&] { return avulsaRespondida && sessaoRespondida; }));
    EXPECT_EQ(Encerramento::transferenciasEmAndamento(), 2);
    EXPECT_FALSE(Encerramento::aguardarTransferencias(0));
    EXPECT_FALSE(tarefaAvulsa->isCancelada());

    // a transfer held by this thread: the close waits for it, up to its limit only
    auto segurada = std::make_unique<Encerramento::TTransferencia>();

    Encerramento::solicitar();
    EXPECT_TRUE(Encerramento::isSolicitado());
    EXPECT_TRUE(tarefaAvulsa->isCancelada());
    ASSERT_TRUE(Tarefas::encerrar(Espera::LIMITE_MS));
    EXPECT_TRUE(cancelada);
    EXPECT_EQ(respostaAvulsa.codigoCurl, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(respostaSessao.codigoCurl, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(Encerramento::transferenciasEmAndamento(), 1);
    // the pool is empty: only the held transfer keeps the end from being complete
    EXPECT_FALSE(Encerramento::concluir(0));
    segurada.reset();
    EXPECT_TRUE(Encerramento::concluir(Espera::LIMITE_MS));

    // once closed: a request never reaches its peer (not even a connection), a task never runs
    QTcpServer ouvinte;
    ASSERT_TRUE(ouvinte.listen(QHostAddress::LocalHost));
    THttpRequisicao aoOuvinte;
    aoOuvinte.url = QStringLiteral("http://127.0.0.1:%1/").arg(ouvinte.serverPort());
    for (const THttpRequisicao& r : {servidaRequisicao, aoOuvinte}) {
        for (const bool naSessao : {false, true}) {
            const THttpResposta resposta = naSessao ? sessao->executar(r) : THttp::executar(r);
            EXPECT_EQ(resposta.codigoCurl, CURLE_ABORTED_BY_CALLBACK) << naSessao;
            EXPECT_EQ(resposta.status, 0) << naSessao;
            EXPECT_TRUE(resposta.corpo.isEmpty()) << naSessao;
        }
    }
    // a connection made would be waiting in the listener's queue by now
    EXPECT_FALSE(ouvinte.waitForNewConnection(0));
    std::atomic_bool executou{false};
    const auto depois = Tarefas::iniciar([&](TTarefa&) { executou = true; });
    EXPECT_TRUE(depois->isConcluida());
    EXPECT_TRUE(depois->isCancelada());
    EXPECT_FALSE(executou);
    EXPECT_EQ(Encerramento::transferenciasEmAndamento(), 0);
}

// Every thread of the pool busy and 24 tasks queued behind them: the close frees the
// threads as it cancels their tasks, one after the other, yet none of the 24 runs its
// work: a task that has not started when the close begins never does. The pool's threads
// share this thread's processor and the close runs at the lowest priority there is, so
// that a thread freed by the close takes the queue at once, before the close goes on (as
// a busy machine may have it), every time.
TEST(EncerramentoDoPool, TarefasNaFilaNaoExecutamDepoisDeComecadoOEncerramento)
{
    // before the pool's first thread exists: its threads take this processor too
    cpu_set_t processador;
    CPU_ZERO(&processador);
    CPU_SET(std::max(0, ::sched_getcpu()), &processador);
    ::sched_setaffinity(0, sizeof processador, &processador);  // without it the race is only less likely

    const int threads = Tarefas::quantidadeThreads();
    std::atomic<int> ocupadas{0};
    std::vector<std::shared_ptr<TTarefa>> ocupantes;
    for (int i = 0; i < threads; ++i) {
        ocupantes.push_back(Tarefas::iniciar([&ocupadas](TTarefa& t) {
            ++ocupadas;
            t.aguardarCancelamento(Espera::LIMITE_MS);
        }));
    }
    ASSERT_TRUE(Espera::aguardarAte([&] { return ocupadas.load() == threads; }));
    std::atomic<int> executadas{0};
    std::vector<std::shared_ptr<TTarefa>> fila;
    for (int i = 0; i < 24; ++i) {
        fila.push_back(Tarefas::iniciar([&executadas](TTarefa&) { ++executadas; }));
    }
    for (const auto& t : fila) {
        EXPECT_EQ(t->getEstado(), TTarefa::TEstado::Aguardando);
    }

    const sched_param prioridade{};
    ::sched_setscheduler(0, SCHED_IDLE, &prioridade);
    ASSERT_TRUE(Tarefas::encerrar(Espera::LIMITE_MS));
    EXPECT_EQ(executadas.load(), 0);
    for (const auto& t : fila) {
        EXPECT_TRUE(TTaskHelper::IsCanceled(*t));
    }
    for (const auto& t : ocupantes) {
        EXPECT_TRUE(TTaskHelper::IsCanceled(*t));
    }

    // A task asked for after the close ends cancelled on the caller's thread, and what its
    // work captured is freed there out of the pool's locks: a destructor that asks for
    // another task gets one (cancelled too). Asked on a thread of its own, so that a hang
    // fails the test instead of holding it.
    struct TAoLiberar {
        std::function<void()> procedimento;
        ~TAoLiberar() { procedimento(); }
    };
    std::atomic<bool> liberada{false};
    std::shared_ptr<TTarefa> pedidaNoDestrutor;
    std::shared_ptr<TTarefa> depois;
    std::thread pedido([&] {
        auto captura = std::make_shared<TAoLiberar>();
        captura->procedimento = [&] {
            pedidaNoDestrutor = Tarefas::iniciar([&executadas](TTarefa&) { ++executadas; });
            liberada = true;
        };
        // the work holds the only copy
        depois = Tarefas::iniciar([captura = std::move(captura), &executadas](TTarefa&) { ++executadas; });
    });
    const bool terminou = Espera::aguardarAte([&] { return liberada.load(); });
    if (!terminou) {
        pedido.detach();
        FAIL() << "a task asked for after the close hangs as its capture is freed";
    }
    pedido.join();
    EXPECT_TRUE(TTaskHelper::IsCanceled(*depois));
    ASSERT_TRUE(pedidaNoDestrutor);
    EXPECT_TRUE(TTaskHelper::IsCanceled(*pedidaNoDestrutor));
    EXPECT_EQ(executadas.load(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
