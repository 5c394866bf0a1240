// The task pool: what a task's work captured is freed with no lock of the pool held, so
// that a destructor there may start and cancel tasks, this one included; and a mapping of
// files whose task never runs ends all the same.
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "USistema.h"
#include "UTarefas.h"
#include "comum/Espera.h"

namespace {

// Runs its procedure when the last copy of what holds it goes.
class TAoLiberar {
public:
    explicit TAoLiberar(std::function<void()> procedimento) : fProcedimento(std::move(procedimento)) {}
    ~TAoLiberar() { fProcedimento(); }
    TAoLiberar(const TAoLiberar&) = delete;
    TAoLiberar& operator=(const TAoLiberar&) = delete;

private:
    std::function<void()> fProcedimento;
};

// Every thread of the pool kept busy until `liberar` counts down.
std::vector<std::shared_ptr<TTarefa>> ocuparPool(std::latch& liberar)
{
    std::vector<std::shared_ptr<TTarefa>> ocupadas;
    std::atomic<int> chegaram{0};
    for (int i = 0; i < Tarefas::quantidadeThreads(); ++i) {
        ocupadas.push_back(Tarefas::iniciar([&liberar, &chegaram](TTarefa&) {
            ++chegaram;
            liberar.wait();
        }));
    }
    EXPECT_TRUE(Espera::aguardarAte([&] { return chegaram.load() == Tarefas::quantidadeThreads(); }));
    return ocupadas;
}

// A destructor of the work's capture starts a task (the pool then looks at every task it
// holds, this one included), cancels another and cancels its own task: the task that ran
// and the one cancelled before it started both free it and end, and so do the others.
TEST(Tarefas, CapturaLiberadaSemTravaPodeIniciarECancelarTarefas)
{
    for (const bool canceladaAntes : {false, true}) {
        SCOPED_TRACE(canceladaAntes ? "cancelled before it started" : "ran");
        std::latch liberar(1);
        std::vector<std::shared_ptr<TTarefa>> ocupadas;
        if (canceladaAntes) {
            ocupadas = ocuparPool(liberar);
        } else {
            liberar.count_down();
        }
        auto outra = Tarefas::iniciar([](TTarefa& t) { t.aguardarCancelamento(Espera::LIMITE_MS); });
        auto propria = std::make_shared<std::weak_ptr<TTarefa>>();
        std::shared_ptr<TTarefa> iniciada;
        std::atomic<bool> liberada{false};
        std::latch pronta(1);
        auto captura = std::make_shared<TAoLiberar>([&, propria] {
            iniciada = Tarefas::iniciar([](TTarefa&) {});
            outra->cancelar();
            if (auto tarefa = propria->lock()) {
                tarefa->cancelar();
            }
            liberada = true;
        });
        std::atomic<bool> rodou{false};
        auto tarefa = Tarefas::iniciar([captura, &pronta, &rodou](TTarefa&) {
            rodou = true;
            pronta.wait();  // its handle is known before it ends
        });
        *propria = tarefa;
        captura.reset();
        if (canceladaAntes) {
            tarefa->cancelar();
            liberar.count_down();
        }
        pronta.count_down();
        // waited for without the task's own lock, which a hang would hold
        ASSERT_TRUE(Espera::aguardarAte([&] { return liberada.load(); }));
        ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
        EXPECT_EQ(rodou.load(), !canceladaAntes);
        // cancelled by its own capture as it went, after its work when it ran
        EXPECT_EQ(tarefa->getEstado(), TTarefa::TEstado::Cancelada);
        ASSERT_TRUE(outra->aguardar(Espera::LIMITE_MS));
        EXPECT_TRUE(TTaskHelper::IsCanceled(*outra));
        ASSERT_TRUE(iniciada);
        EXPECT_TRUE(iniciada->aguardar(Espera::LIMITE_MS));
        EXPECT_TRUE(Tarefas::aguardarTodas(Espera::LIMITE_MS));
    }
}

// A mapping of files whose task is cancelled before it starts never comes: the readers do
// not wait for it, and the next mapping runs.
TEST(Tarefas, MapeamentoCujaTarefaNaoRodaTerminaAssimMesmo)
{
    QTemporaryDir pasta;
    std::latch liberar(1);
    const auto ocupadas = ocuparPool(liberar);
    const auto mapeamento = Sistema::mapearArquivos(pasta.path(), QStringLiteral("xml"));
    EXPECT_TRUE(Sistema::isMapeandoArquivos());
    mapeamento->cancelar();
    liberar.count_down();
    ASSERT_TRUE(mapeamento->aguardar(Espera::LIMITE_MS));
    EXPECT_TRUE(TTaskHelper::IsCanceled(*mapeamento));
    ASSERT_FALSE(Sistema::isMapeandoArquivos());  // a reader would wait for ever
    EXPECT_TRUE(Sistema::getNomeQualificado(QStringLiteral("nada.xml")).isEmpty());
    // one that runs maps as always
    QFile arquivo(pasta.filePath(QStringLiteral("a.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    ASSERT_TRUE(Sistema::mapearArquivos(pasta.path(), QStringLiteral("xml"))->aguardar(Espera::LIMITE_MS));
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("a.xml")), QFileInfo(arquivo).absoluteFilePath());
    Sistema::limparMapaArquivos();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
