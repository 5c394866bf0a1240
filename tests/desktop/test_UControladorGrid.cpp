#include "UControladorGrid.h"

#include <gtest/gtest.h>

#include "UAnotacao.h"
#include "UControladorRelatorio.h"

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

namespace {

// Stands in for a window: records what the controller asks of it.
template <class C, class I>
class TVisualizacaoGravadora : public I {
public:
    explicit TVisualizacaoGravadora(std::vector<QString>* registro) : registro(registro) {}
    ~TVisualizacaoGravadora() override { registro->push_back(QStringLiteral("destruida")); }
    bool isAbrirExclusivo() const override { return exclusivo; }
    void abrir() override { registro->push_back(QStringLiteral("abrir")); }
    void abrirExclusivo() override
    {
        exclusivo = true;
        registro->push_back(QStringLiteral("abrirExclusivo"));
    }
    void fechar() override { registro->push_back(QStringLiteral("fechar")); }
    C* getControlador() const override { return controlador; }
    void setControlador(C* c) override
    {
        controlador = c;
        registro->push_back(QStringLiteral("setControlador"));
    }

    std::vector<QString>* registro;
    C* controlador = nullptr;
    bool exclusivo = false;
};

class TVisualizacaoGridGravadora
    : public TVisualizacaoGravadora<TControladorGrid<TObject>, IVisualizacaoGrid<TObject>> {
public:
    using TVisualizacaoGravadora::TVisualizacaoGravadora;
    void setModoSelecao(bool m) override { modoSelecao = m; }
    bool isModoSelecao() const override { return modoSelecao; }
    TObject* getObjetoSelecionado() const override { return nullptr; }
    bool isSelecionado() const override { return false; }
    bool modoSelecao = false;
};

using TVisualizacaoRelatorioGravadora =
    TVisualizacaoGravadora<TControladorRelatorio<TObject>, IVisualizacaoRelatorio<TObject>>;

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
