#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "CatalogoTeste.h"
#include "EntidadesTeste.h"
#include "UAnalisadorObjeto.h"

// The analysers are reached from background tasks: these tests ask for them from
// several threads at once (run them under ThreadSanitizer as well).

namespace {

class Concorrencia : public ::testing::Test {
protected:
    void SetUp() override
    {
        fornecedor = std::make_shared<TFornecedorTeste>();
        Catalogos::definirFornecedor(fornecedor);
    }
    void TearDown() override
    {
        Catalogos::definirFornecedor(nullptr);
        TAnalisador::setIntervaloNovaTentativa(std::chrono::seconds(10));
    }
    std::shared_ptr<TFornecedorTeste> fornecedor;
};

// The analyser cache lives as long as the process: each run of a test uses
// configuration names of its own, so a repeated run starts from nothing again.
QString nomeUnico(const char* base)
{
    static std::atomic<int> contador{0};
    return QString::fromUtf8(base) + QLatin1Char('_') + QString::number(++contador);
}

// A gate a test opens once: threads wait at it until then (a test that never
// opens it fails after the limit instead of hanging).
class TPortao {
public:
    bool aguardar(std::chrono::seconds limite = std::chrono::seconds(30))
    {
        std::unique_lock l(fTrava);
        return fAberto.wait_for(l, limite, [this] { return fLiberado; });
    }
    void abrir()
    {
        {
            std::lock_guard l(fTrava);
            fLiberado = true;
        }
        fAberto.notify_all();
    }

private:
    std::mutex fTrava;
    std::condition_variable fAberto;
    bool fLiberado = false;
};

}  // namespace

TEST_F(Concorrencia, OitoThreadsRecebemOMesmoAnalisadorPorPar)
{
    const TClasse* classes[] = {&TClienteTeste::classeEstatica(), &TPessoaTeste::classeEstatica(),
                                &TEmpresaTeste::classeEstatica(), &TClienteEspecialTeste::classeEstatica()};
    const QString configuracoes[] = {nomeUnico("C8_A"), nomeUnico("C8_B")};
    constexpr int threads = 8;
    constexpr int rodadas = 25;
    const TAnalisador* vistos[threads][4][2] = {};
    std::latch largada(threads);
    std::vector<std::thread> grupo;
    for (int t = 0; t < threads; ++t) {
        grupo.emplace_back([&, t] {
            largada.arrive_and_wait();
            for (int r = 0; r < rodadas; ++r) {
                for (int c = 0; c < 4; ++c) {
                    const int i = (c + t) % 4;  // each thread walks the classes in its own order
                    for (int k = 0; k < 2; ++k) {
                        const TAnalisador* a = TAnalisador::getInstancia(classes[i], configuracoes[k]);
                        if (vistos[t][i][k] && vistos[t][i][k] != a) {
                            ADD_FAILURE() << "a second analyser for one pair";
                        }
                        vistos[t][i][k] = a;
                        // read what every reader reads
                        EXPECT_FALSE(a->listarAtributos().empty());
                        EXPECT_TRUE(a->temAtributoChavePrimaria());
                        EXPECT_FALSE(a->getTitulo().isEmpty());
                        for (const TAtributo* at : a->listarAtributos()) {
                            EXPECT_FALSE(at->getNomeBanco().isEmpty());
                        }
                    }
                }
            }
        });
    }
    for (auto& g : grupo) {
        g.join();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(vistos[0][i][0], vistos[0][i][1]);
        for (int k = 0; k < 2; ++k) {
            for (int t = 1; t < threads; ++t) {
                EXPECT_EQ(vistos[t][i][k], vistos[0][i][k]);
            }
            EXPECT_EQ(vistos[0][i][k]->getClasse(), classes[i]);
            EXPECT_EQ(vistos[0][i][k]->getConfiguracao(), configuracoes[k]);
        }
    }
}

TEST_F(Concorrencia, CatalogoLentoNaoSeguraOsOutrosAnalisadores)
{
    const QString lenta = nomeUnico("LENTA");
    const QString rapida = nomeUnico("RAPIDA");
    TPortao dentroDoCatalogo;
    TPortao liberarCatalogo;
    fornecedor->catalogo(lenta)->aoConectar = [&] {
        dentroDoCatalogo.abrir();
        liberarCatalogo.aguardar();
    };
    const TAnalisador* lento = nullptr;
    std::thread construtor([&] { lento = TAnalisador::getInstancia<TClienteTeste>(lenta); });
    const bool entrou = dentroDoCatalogo.aguardar();
    EXPECT_TRUE(entrou);
    if (entrou) {
        // while that build waits on its catalogue, other pairs are built and handed out
        const TAnalisador* outro = TAnalisador::getInstancia<TEmpresaTeste>(rapida);
        EXPECT_TRUE(outro->temAtributoChavePrimaria());
        EXPECT_NE(TAnalisador::getInstancia<TClienteTeste>(rapida), nullptr);
    }
    liberarCatalogo.abrir();
    construtor.join();
    ASSERT_NE(lento, nullptr);
    EXPECT_TRUE(lento->isConfiguracaoConexaoValida());
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>(lenta), lento);
    EXPECT_EQ(fornecedor->catalogo(lenta)->conexoes.load(), 1);
}

TEST_F(Concorrencia, AnalisadorSemCatalogoEhRefeitoQuandoOCatalogoResponde)
{
    const QString instavel = nomeUnico("INSTAVEL");
    auto catalogo = fornecedor->catalogo(instavel);
    catalogo->disponivel = false;
    const TAnalisador* semChaves = TAnalisador::getInstancia<TClienteTeste>(instavel);
    EXPECT_FALSE(semChaves->isConfiguracaoConexaoValida());
    EXPECT_FALSE(semChaves->temAtributoChavePrimaria());

    // within the retry interval the catalogue is not asked again
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>(instavel), semChaves);
    EXPECT_EQ(catalogo->conexoes.load(), 1);

    TAnalisador::setIntervaloNovaTentativa(std::chrono::milliseconds(0));
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>(instavel), semChaves);  // still down
    EXPECT_EQ(catalogo->conexoes.load(), 2);

    catalogo->disponivel = true;
    const TAnalisador* comChaves = TAnalisador::getInstancia<TClienteTeste>(instavel);
    EXPECT_NE(comChaves, semChaves);
    EXPECT_TRUE(comChaves->temAtributoChavePrimaria());
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>(instavel), comChaves);
    EXPECT_EQ(catalogo->conexoes.load(), 3);
    // the one handed out before is still whole for whoever holds it
    EXPECT_EQ(semChaves->getAtributo("nome")->getNomeBanco(), QStringLiteral("NOME"));
}

TEST_F(Concorrencia, FalhaAoLerOCatalogoDaUmAnalisadorSemConexao)
{
    const QString queda = nomeUnico("QUEDA");
    auto catalogo = fornecedor->catalogo(queda);
    catalogo->falharLeitura = true;
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>(queda);
    EXPECT_FALSE(a->isConfiguracaoConexaoValida());
    EXPECT_FALSE(a->temAtributoChavePrimaria());
    EXPECT_EQ(a->getAtributo("nome")->getInfoCampo().nomeCampo, QString());

    catalogo->falharLeitura = false;
    TAnalisador::setIntervaloNovaTentativa(std::chrono::milliseconds(0));
    EXPECT_TRUE(TAnalisador::getInstancia<TClienteTeste>(queda)->temAtributoChavePrimaria());
}
