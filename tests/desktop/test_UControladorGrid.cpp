#include "UControladorGrid.h"

#include <gtest/gtest.h>

#include "UAnotacao.h"
#include "UControladorRelatorio.h"
#include "USessao.h"
#include "desktop/VisualizacoesGravadoras.h"

// A list entity of these tests.
class TPedidoCtr : public TObject {
    KESTRO_CLASSE(TPedidoCtr)
public:
    qint32 fId = 0;
    qint32 fSituacao = 0;
    qint32 fEmpresa = 0;
};

KESTRO_DESCREVER(TPedidoCtr, "UPedidoCtr.TPedidoCtr", TObject)
{
    c.anotar(NomeBanco("PEDIDO_CTR"));
    c.campo("fId", &TPedidoCtr::fId, ChavePrimaria());
    c.campo("fSituacao", &TPedidoCtr::fSituacao);
    c.campo("fEmpresa", &TPedidoCtr::fEmpresa);
}

// The list controller of TPedidoCtr, found by name.
class TControladorGridPedidoCtr : public TControladorGrid<TObject> {
    KESTRO_CLASSE(TControladorGridPedidoCtr)
public:
    TControladorGridPedidoCtr() { setModoDetalhe(false); }
};
KESTRO_DESCREVER(TControladorGridPedidoCtr, "UControladorGridPedidoCtr.TControladorGridPedidoCtr", TObject) {}

class TOutroCtr : public TObject {
    KESTRO_CLASSE(TOutroCtr)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TOutroCtr, "UOutroCtr.TOutroCtr", TObject)
{
    c.campo("fId", &TOutroCtr::fId, ChavePrimaria());
}

namespace {

TEST(ControladorGrid, NovaInstanciaPelaClasseDeTempoDeExecucao)
{
    TSessao sessao(QStringLiteral("instancia"));
    auto especifico = TControladorGrid<TObject>::newInstancia(&TPedidoCtr::classeEstatica(), &sessao);
    EXPECT_NE(dynamic_cast<TControladorGridPedidoCtr*>(especifico.get()), nullptr);
    EXPECT_EQ(especifico->getTipoParametrizadoObjeto(), &TPedidoCtr::classeEstatica());
    EXPECT_EQ(especifico->getSessao(), &sessao);
    // without an entity-specific class: the generic controller itself
    auto generico = TControladorGrid<TObject>::newInstancia(&TOutroCtr::classeEstatica());
    EXPECT_EQ(dynamic_cast<TControladorGridPedidoCtr*>(generico.get()), nullptr);
    EXPECT_EQ(generico->getTipoParametrizadoObjeto(), &TOutroCtr::classeEstatica());
    EXPECT_EQ(generico->getSessao(), TSessao::getInstanciaPrincipal());
    auto relatorio = TControladorRelatorio<TObject>::newInstancia(&TOutroCtr::classeEstatica());
    EXPECT_EQ(relatorio->getTipoParametrizadoObjeto(), &TOutroCtr::classeEstatica());
    TSessao::liberarInstancias();
}



TEST(ControladorGrid, CondicaoDaListagemComValoresComoParametros)
{
    TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
    // only the always-true term
    EXPECT_EQ(controlador.newCondicao()->getCondicao(false), QStringLiteral("'1' = '1'"));
    EXPECT_FALSE(controlador.newCondicao()->temParametros());

    controlador.adicionarAtributoPadrao(QStringLiteral("situacao"), TValorImplicito(QVariant(2)), true);
    controlador.adicionarAtributoPadrao(QStringLiteral("empresa"), TValorImplicito(QVariant(7)), false);
    TRef<ICondicao> condicao = controlador.newCondicao();
    // a default attribute without filtrar fills new objects only; the value is a parameter, never text
    EXPECT_EQ(condicao->getCondicao(false), QStringLiteral("'1' = '1' AND SITUACAO = :PADRAO1"));
    EXPECT_TRUE(condicao->temParametros());

    EXPECT_THROW(controlador.adicionarAtributoPadrao(QStringLiteral("inexistente"), TValorImplicito(QVariant(1)), true),
                 EExcecao);
    try {
        controlador.adicionarAtributoPadrao(QStringLiteral("inexistente"), TValorImplicito(QVariant(1)), true);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Atributo não localizado para o tipo parametrizado no controlador.");
    }
}

TEST(ControladorGrid, VisualizacaoCriadaPeloControladorEhLiberadaPorEle)
{
    std::vector<QString> registro;
    TControladorGrid<TObject>::setFabricaVisualizacao(
        [&registro](const TClasse* classe) -> IVisualizacaoGrid<TObject>* {
            // the window is asked for the run-time class
            EXPECT_EQ(classe, &TPedidoCtr::classeEstatica());
            return new TVisualizacaoGridGravadora(&registro);
        });
    {
        TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.visualizarExclusivo();
        controlador.visualizar();  // reused, not made again
        EXPECT_TRUE(controlador.isCriadoVisualizacao());
        EXPECT_EQ(static_cast<TVisualizacaoGridGravadora*>(controlador.getVisualizacao())->controlador, &controlador);
    }
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "setControlador", "abrir",
                                              "destruida"}));
    TControladorGrid<TObject>::setFabricaVisualizacao({});
}

TEST(ControladorGrid, VisualizacaoEmprestadaFicaComQuemACriou)
{
    std::vector<QString> registro;
    TVisualizacaoGridGravadora janela(&registro);
    {
        TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.setVisualizacao(&janela);
        controlador.visualizar();
        EXPECT_FALSE(controlador.isCriadoVisualizacao());
    }
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrir"}));
}

TEST(ControladorGrid, SemJanelaParaAClasseFalhaAoAbrir)
{
    TControladorRelatorio<TObject> controlador(&TPedidoCtr::classeEstatica());
    EXPECT_THROW(controlador.visualizar(), EObjetoNulo);
}

TEST(ControladorGrid, ObjetoEmprestadoNaoEhLiberado)
{
    auto* lista = new TList<TObject*>();
    auto* pedido = new TPedidoCtr();
    lista->adicionar(pedido);
    {
        TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.setObjeto(lista);
        EXPECT_FALSE(controlador.isCriadoObjeto());
    }
    ASSERT_EQ(lista->count(), 1);
    EXPECT_EQ((*lista)[0], pedido);
    delete pedido;
    delete lista;
}

class CadastroPelaLista : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela = new TVisualizacaoCadastroGravadora(&registro);
        controlador.getControladorCadastro()->setVisualizacao(janela);
        controlador.criarObjeto();
    }
    void TearDown() override
    {
        controlador.getControladorCadastro()->setVisualizacao(nullptr);
        delete janela;
    }
    std::vector<QString> registro;
    TVisualizacaoCadastroGravadora* janela = nullptr;
    TControladorGrid<TObject> controlador{&TPedidoCtr::classeEstatica()};
};

TEST_F(CadastroPelaLista, JanelaFechadaSemSalvarEhCancelamento)
{
    // closed without "Salvar" (however the window was closed): nothing is merged
    janela->usuario = [](TControladorCadastro<TObject>& c) {
        static_cast<TPedidoCtr*>(c.getObjeto())->fSituacao = 9;
    };
    EXPECT_EQ(controlador.visualizarCadastro(), nullptr);
    EXPECT_EQ(controlador.getObjeto()->count(), 0);

    TPedidoCtr meu;
    meu.fId = 5;
    EXPECT_EQ(controlador.visualizarCadastro(&meu), nullptr);
    EXPECT_EQ(controlador.getObjeto()->count(), 0);
    EXPECT_EQ(controlador.getControladorCadastro()->getObjeto(), nullptr);
}

TEST_F(CadastroPelaLista, NovoObjetoRecebeOsPadroesEFicaComALista)
{
    // a detail is saved by its master: no database here
    controlador.setModoDetalhe(true);
    controlador.getControladorCadastro()->setModoDetalhe(true);
    controlador.adicionarAtributoPadrao(QStringLiteral("situacao"), TValorImplicito(QVariant(4)), false);
    janela->usuario = [](TControladorCadastro<TObject>& c) { c.incluir(); };
    TObject* primeiro = controlador.visualizarCadastro();
    TObject* segundo = controlador.visualizarCadastro();
    ASSERT_NE(primeiro, nullptr);
    ASSERT_NE(segundo, nullptr);
    EXPECT_EQ(static_cast<TPedidoCtr*>(primeiro)->fSituacao, 4);
    // two new objects without a key are two objects of the list
    ASSERT_EQ(controlador.getObjeto()->count(), 2);
    EXPECT_EQ((*controlador.getObjeto())[0], primeiro);
    EXPECT_EQ((*controlador.getObjeto())[1], segundo);
}

TEST_F(CadastroPelaLista, EdicaoBloqueadaNaoSalva)
{
    controlador.setModoDetalhe(true);
    controlador.getControladorCadastro()->setModoDetalhe(true);
    janela->usuario = [](TControladorCadastro<TObject>& c) {
        EXPECT_TRUE(c.isBloquearEdicao());
        c.incluir();
    };
    TPedidoCtr meu;
    EXPECT_EQ(controlador.visualizarCadastro(&meu, true), nullptr);
}

TEST(ControladorGrid, SelecionarDevolveUmaCopia)
{
    TPedidoCtr escolhido;
    escolhido.fId = 11;
    escolhido.fSituacao = 2;
    std::vector<QString> registro;
    class TJanelaSelecao : public TVisualizacaoGridGravadora {
    public:
        using TVisualizacaoGridGravadora::TVisualizacaoGridGravadora;
        TObject* getObjetoSelecionado() const override { return escolhido; }
        bool isSelecionado() const override { return escolhido != nullptr; }
        TObject* escolhido = nullptr;
    };
    TControladorGrid<TObject>::setFabricaVisualizacao([&](const TClasse*) -> IVisualizacaoGrid<TObject>* {
        auto* j = new TJanelaSelecao(&registro);
        j->escolhido = &escolhido;
        return j;
    });
    std::unique_ptr<TObject> copia = TControladorGrid<TObject>::selecionar(&TPedidoCtr::classeEstatica());
    ASSERT_NE(copia, nullptr);
    EXPECT_NE(copia.get(), &escolhido);
    EXPECT_EQ(static_cast<TPedidoCtr*>(copia.get())->fSituacao, 2);
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "destruida"}));

    TControladorGrid<TObject>::setFabricaVisualizacao([&](const TClasse*) -> IVisualizacaoGrid<TObject>* {
        return new TJanelaSelecao(&registro);  // closed without choosing
    });
    EXPECT_EQ(TControladorGrid<TObject>::selecionar(&TPedidoCtr::classeEstatica()), nullptr);
    TControladorGrid<TObject>::setFabricaVisualizacao({});
}

TEST(ControladorRelatorio, JanelaDaClasseDeTempoDeExecucao)
{
    std::vector<QString> registro;
    const TClasse* pedida = nullptr;
    TControladorRelatorio<TObject>::setFabricaVisualizacao(
        [&](const TClasse* classe) -> IVisualizacaoRelatorio<TObject>* {
            pedida = classe;
            return new TVisualizacaoRelatorioGravadora(&registro);
        });
    {
        TControladorRelatorio<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.visualizarExclusivo();
    }
    EXPECT_EQ(pedida, &TPedidoCtr::classeEstatica());
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "destruida"}));
    TControladorRelatorio<TObject>::setFabricaVisualizacao({});
}

}  // namespace
