#include "UControladorCadastro.h"

#include <gtest/gtest.h>

#include <functional>

#include "UControladorGrid.h"
#include "UServico.h"
#include "USessao.h"
#include "desktop/VisualizacoesGravadoras.h"

// An entity whose service refuses one value.
class TContaCad : public TObject {
    KESTRO_CLASSE(TContaCad)
public:
    qint32 fId = 0;
    qint32 fSaldo = 0;
};
KESTRO_DESCREVER(TContaCad, "UContaCad.TContaCad", TObject)
{
    c.campo("fId", &TContaCad::fId);
    c.campo("fSaldo", &TContaCad::fSaldo);
}

namespace {
std::vector<QString>& valores()
{
    static std::vector<QString> v;
    return v;
}
}  // namespace

class TServicoContaCad : public TServico<TObject> {
    KESTRO_CLASSE(TServicoContaCad)
public:
    void onBeforeValueChanged(const TAtributo* atributo, const TValorImplicito& novo) override
    {
        if (novo.getValorVariant().toInt() < 0) {
            throw EExcecao(QStringLiteral("Saldo negativo."));
        }
        valores().push_back("antes " + atributo->getNome() + " " + novo.getValorVariant().toString());
    }
    void onAfterValueChanged(const TAtributo* atributo, const TValorImplicito& anterior) override
    {
        valores().push_back("depois " + atributo->getNome() + " " + anterior.getValorVariant().toString());
    }
};
KESTRO_DESCREVER(TServicoContaCad, "UServicoContaCad.TServicoContaCad", TObject) {}

// An entity whose service is written for the entity type itself, not for TObject.
class TCartaoCad : public TObject {
    KESTRO_CLASSE(TCartaoCad)
public:
    qint32 fId = 0;
    qint32 fLimite = 0;
};
KESTRO_DESCREVER(TCartaoCad, "UCartaoCad.TCartaoCad", TObject)
{
    c.campo("fId", &TCartaoCad::fId);
    c.campo("fLimite", &TCartaoCad::fLimite);
}

class TServicoCartaoCad : public TServico<TCartaoCad> {
    KESTRO_CLASSE(TServicoCartaoCad)
public:
    void onBeforeValueChanged(const TAtributo*, const TValorImplicito& novo) override
    {
        if (novo.getValorVariant().toInt() > 1000) {
            throw EExcecao(QStringLiteral("Limite acima do permitido."));
        }
        // the edited object, through the controller the service works for
        const auto* editado = getControlador() ? dynamic_cast<const TCartaoCad*>(getControlador()->getObjeto()) : nullptr;
        valores().push_back("cartao antes " + novo.getValorVariant().toString() + " de "
                            + (editado ? QString::number(editado->fLimite) : QStringLiteral("nenhum")));
    }
};
KESTRO_DESCREVER(TServicoCartaoCad, "UServicoCartaoCad.TServicoCartaoCad", TObject) {}

// Two detail classes of an order and the order's own list and registration controllers,
// found by name: the list controller says how each detail shows on the order's form.
class TPedidoDet : public TObject {
    KESTRO_CLASSE(TPedidoDet)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TPedidoDet, "UPedidoDet.TPedidoDet", TObject)
{
    c.campo("fId", &TPedidoDet::fId, ChavePrimaria());
}
class TItemDet : public TObject {
    KESTRO_CLASSE(TItemDet)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TItemDet, "UItemDet.TItemDet", TObject)
{
    c.campo("fId", &TItemDet::fId, ChavePrimaria());
}
class TObservacaoDet : public TObject {
    KESTRO_CLASSE(TObservacaoDet)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TObservacaoDet, "UObservacaoDet.TObservacaoDet", TObject)
{
    c.campo("fId", &TObservacaoDet::fId, ChavePrimaria());
}

class TControladorGridPedidoDet : public TControladorGrid<TObject> {
    KESTRO_CLASSE(TControladorGridPedidoDet)
public:
    TControladorGridPedidoDet()
    {
        adicionarDetalhe(&TItemDet::classeEstatica(), 1)->setListaFixa(true);
        adicionarDetalhe(&TObservacaoDet::classeEstatica(), 0)->setModoLinha(true);
    }
};
KESTRO_DESCREVER(TControladorGridPedidoDet, "UControladorGridPedidoDet.TControladorGridPedidoDet", TObject) {}

class TControladorCadastroPedidoDet : public TControladorCadastro<TObject> {
    KESTRO_CLASSE(TControladorCadastroPedidoDet)
};
KESTRO_DESCREVER(TControladorCadastroPedidoDet, "UControladorCadastroPedidoDet.TControladorCadastroPedidoDet",
                 TObject) {}

namespace {

TEST(ControladorCadastro, AlterarValorComGanchos)
{
    valores().clear();
    TContaCad conta;
    conta.fSaldo = 10;
    TControladorCadastro<TObject> cadastro(&TContaCad::classeEstatica());
    cadastro.setObjeto(&conta);

    EXPECT_TRUE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(15))));
    EXPECT_EQ(conta.fSaldo, 15);
    // the same value: no hook, no write
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(15))));
    // refused by the service: the object keeps its value, nothing raised
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(-1))));
    EXPECT_EQ(conta.fSaldo, 15);
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("inexistente"), TValorImplicito(QVariant(1))));
    cadastro.setBloquearEdicao(true);
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(20))));
    EXPECT_EQ(conta.fSaldo, 15);
    EXPECT_EQ(valores(), (std::vector<QString>{"antes Saldo 15", "depois Saldo 10"}));
}

// The generic controller names TObject: the hook written for the entity type runs all the same,
// and reaches the edited object through the controller it works for.
TEST(ControladorCadastro, ServicoEscritoParaAEntidadeRodaNoControladorDeTObject)
{
    valores().clear();
    TCartaoCad cartao;
    TControladorCadastro<TObject> cadastro(&TCartaoCad::classeEstatica());
    cadastro.setObjeto(&cartao);
    EXPECT_TRUE(cadastro.alterarValor(QStringLiteral("limite"), TValorImplicito(QVariant(500))));
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("limite"), TValorImplicito(QVariant(5000))));
    EXPECT_EQ(cartao.fLimite, 500);
    EXPECT_EQ(valores(), (std::vector<QString>{"cartao antes 500 de 0"}));
}

TEST(ControladorCadastro, DetalhesNaOrdemDoIndice)
{
    // the borrowed map and its controllers outlive the controller that borrows them
    TControladorCadastro<TObject>::TMapaDetalhe mapa;
    std::vector<std::unique_ptr<TControladorGrid<TObject>>> donos;
    TControladorCadastro<TObject> cadastro(&TContaCad::classeEstatica());
    // the map's own order is by class address; the index decides
    for (int indice : {3, 1, 2}) {
        donos.push_back(std::make_unique<TControladorGrid<TObject>>(&TContaCad::classeEstatica()));
        mapa[reinterpret_cast<const TClasse*>(quintptr(100 - indice))] = {indice, donos.back().get()};
    }
    cadastro.setMapaDetalhe(&mapa);
    EXPECT_EQ(cadastro.getDetalhes(), (std::vector<TControladorGrid<TObject>*>{donos[1].get(), donos[2].get(),
                                                                                donos[0].get()}));
}

// The order of the details is kept between saves and made again whenever the map changes: a detail
// added later, to the list's map or to the controller's own, takes its place by its index.
TEST(ControladorCadastro, OrdemDosDetalhesSegueOMapaQueMuda)
{
    struct Caso {
        const char* nome;
        // adds a detail of the class at the index, answering its controller
        std::function<TControladorGrid<TObject>*(const TClasse*, int)> adicionar;
        std::function<TControladorCadastro<TObject>*()> cadastro;
    };
    TControladorGrid<TObject> lista(&TPedidoDet::classeEstatica());
    TControladorGrid<TObject> listaSemDetalhes(&TPedidoDet::classeEstatica());
    TControladorCadastro<TObject> proprio(&TPedidoDet::classeEstatica());
    const std::vector<Caso> casos = {
        {"mapa da lista", [&](const TClasse* c, int i) { return lista.adicionarDetalhe(c, i); },
         [&] { return lista.getControladorCadastro(); }},
        // its registration controller was made before the list had any detail
        {"lista que ganha detalhes depois", [&](const TClasse* c, int i) { return listaSemDetalhes.adicionarDetalhe(c, i); },
         [&] { return listaSemDetalhes.getControladorCadastro(); }},
        {"mapa do próprio cadastro", [&](const TClasse* c, int i) { return proprio.adicionarDetalhe(c, i); },
         [&] { return &proprio; }},
    };
    listaSemDetalhes.getControladorCadastro();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TControladorGrid<TObject>* itens = caso.adicionar(&TItemDet::classeEstatica(), 2);
        TControladorCadastro<TObject>* cadastro = caso.cadastro();
        EXPECT_EQ(cadastro->getDetalhes(), std::vector<TControladorGrid<TObject>*>{itens});
        TControladorGrid<TObject>* observacoes = caso.adicionar(&TObservacaoDet::classeEstatica(), 1);
        EXPECT_EQ(cadastro->getDetalhes(), (std::vector<TControladorGrid<TObject>*>{observacoes, itens}));
        EXPECT_EQ(observacoes->getMestre(), cadastro);
        EXPECT_EQ(itens->getMestre(), cadastro);
        // dropped, the order is made again from the same map
        cadastro->destruirDetalhes();
        EXPECT_EQ(cadastro->getDetalhes(), (std::vector<TControladorGrid<TObject>*>{observacoes, itens}));
    }
    // another map: the order is the new map's
    TControladorCadastro<TObject>::TMapaDetalhe vazio;
    proprio.setMapaDetalhe(&vazio);
    EXPECT_TRUE(proprio.getDetalhes().empty());
    proprio.setMapaDetalhe(nullptr);
}

TEST(ControladorCadastro, MapaFeitoAquiEhLiberadoAquiComSeusDetalhes)
{
    std::vector<QString> registro;
    TControladorGrid<TObject>::setFabricaVisualizacao(
        [&registro](const TClasse*) -> IVisualizacaoGrid<TObject>* { return new TVisualizacaoGridGravadora(&registro); });
    TControladorGrid<TObject> emprestados(&TPedidoDet::classeEstatica());
    {
        TControladorCadastro<TObject> cadastro(&TPedidoDet::classeEstatica());
        TControladorGrid<TObject>* itens = cadastro.adicionarDetalhe(&TItemDet::classeEstatica(), 0);
        EXPECT_TRUE(cadastro.isCriadoMapaDetalhe());
        EXPECT_TRUE(cadastro.temDetalhes());
        EXPECT_EQ(itens->getMestre(), &cadastro);
        EXPECT_TRUE(itens->isModoDetalhe());
        EXPECT_EQ(itens->getClasseMestre(), &TPedidoDet::classeEstatica());
        itens->visualizar();

        // a map handed over replaces the one made here, which goes with its controllers
        TControladorGrid<TObject>* observacoes = emprestados.adicionarDetalhe(&TObservacaoDet::classeEstatica(), 0);
        cadastro.setMapaDetalhe(emprestados.getMapaDetalheCadastro());
        EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrir", "destruida"}));
        EXPECT_FALSE(cadastro.isCriadoMapaDetalhe());
        EXPECT_EQ(observacoes->getMestre(), &cadastro);
        EXPECT_THROW(cadastro.adicionarDetalhe(&TItemDet::classeEstatica(), 1), EExcecao);
    }
    // the borrowed map's controllers outlive the controller and no longer name it their master
    EXPECT_EQ(emprestados.getMapaDetalheCadastro()->at(&TObservacaoDet::classeEstatica()).controlador->getMestre(),
              nullptr);
    TControladorGrid<TObject>::setFabricaVisualizacao({});
}

TEST(ControladorCadastro, DetalhesComoOFormularioDoMestreOsLe)
{
    auto grid = TControladorGrid<TObject>::newInstancia(&TPedidoDet::classeEstatica());
    ASSERT_NE(dynamic_cast<TControladorGridPedidoDet*>(grid.get()), nullptr);
    TControladorCadastro<TObject>* cadastro = grid->getControladorCadastro();
    // the order's own registration controller, in the list's context
    EXPECT_NE(dynamic_cast<TControladorCadastroPedidoDet*>(cadastro), nullptr);
    EXPECT_EQ(cadastro->getSessao(), grid->getSessao());
    ASSERT_TRUE(cadastro->temDetalhes());
    const auto* itens = cadastro->getDetalhe(&TItemDet::classeEstatica());
    const auto* observacoes = cadastro->getDetalhe(&TObservacaoDet::classeEstatica());
    ASSERT_NE(itens, nullptr);
    ASSERT_NE(observacoes, nullptr);
    EXPECT_EQ(cadastro->getDetalhe(&TPedidoDet::classeEstatica()), nullptr);
    EXPECT_EQ(itens->indice, 1);
    EXPECT_TRUE(itens->controlador->isListaFixa());
    EXPECT_FALSE(itens->controlador->isModoLinha());
    EXPECT_TRUE(observacoes->controlador->isModoLinha());
    EXPECT_FALSE(observacoes->controlador->isListaFixa());
    EXPECT_EQ(cadastro->getDetalhes(),
              (std::vector<TControladorGrid<TObject>*>{observacoes->controlador, itens->controlador}));
    // added before the controller was given its class: their master is still the order
    for (const auto* detalhe : {itens, observacoes}) {
        EXPECT_TRUE(detalhe->controlador->isModoDetalhe());
        EXPECT_EQ(detalhe->controlador->getClasseMestre(), &TPedidoDet::classeEstatica());
    }
    EXPECT_EQ(grid->getMapaDetalheCadastro(), cadastro->getMapaDetalhe());
}

TEST(ControladorCadastro, SoControladoresDeCadastroSeDizemDeCadastro)
{
    EXPECT_FALSE(TControladorGrid<TObject>(&TPedidoDet::classeEstatica()).isControladorCadastro());
    EXPECT_FALSE(TControladorRelatorio<TObject>(&TPedidoDet::classeEstatica()).isControladorCadastro());
    EXPECT_TRUE(TControladorCadastro<TObject>(&TContaCad::classeEstatica()).isControladorCadastro());
    auto especifico = TControladorCadastro<TObject>::newInstancia(&TPedidoDet::classeEstatica());
    ASSERT_NE(dynamic_cast<TControladorCadastroPedidoDet*>(especifico.get()), nullptr);
    EXPECT_TRUE(especifico->isControladorCadastro());
}

// A list window in selection mode that records who drives it and chooses one object.
class TJanelaEscolha : public TVisualizacaoGridGravadora {
public:
    using TVisualizacaoGridGravadora::TVisualizacaoGridGravadora;
    void abrirExclusivo() override
    {
        TVisualizacaoGridGravadora::abrirExclusivo();
        classe = controlador->getTipoParametrizadoObjeto();
        sessao = controlador->getSessao();
        especifico = dynamic_cast<TControladorGridPedidoDet*>(controlador) != nullptr;
    }
    TObject* getObjetoSelecionado() const override { return escolhido; }
    bool isSelecionado() const override { return escolhido != nullptr; }
    TObject* escolhido = nullptr;
    inline static const TClasse* classe = nullptr;
    inline static TSessao* sessao = nullptr;
    inline static bool especifico = false;
};

TEST(ControladorCadastro, SelecaoDeUmReferenciadoNoContextoDoControlador)
{
    TSessao contexto(QStringLiteral("selecao"));
    TControladorCadastro<TObject> cadastro(&TContaCad::classeEstatica());
    cadastro.setSessao(&contexto);
    TPedidoDet pedido;
    pedido.fId = 42;
    std::vector<QString> registro;
    bool escolher = true;
    TControladorGrid<TObject>::setFabricaVisualizacao([&](const TClasse*) -> IVisualizacaoGrid<TObject>* {
        auto* janela = new TJanelaEscolha(&registro);
        janela->escolhido = escolher ? &pedido : nullptr;
        return janela;
    });

    // the referenced class's own list controller, in the registration's context
    std::unique_ptr<TObject> copia = cadastro.visualizarSelecao(&TPedidoDet::classeEstatica());
    ASSERT_NE(copia, nullptr);
    EXPECT_NE(copia.get(), &pedido);
    EXPECT_EQ(static_cast<TPedidoDet*>(copia.get())->fId, 42);
    EXPECT_EQ(TJanelaEscolha::classe, &TPedidoDet::classeEstatica());
    EXPECT_EQ(TJanelaEscolha::sessao, &contexto);
    EXPECT_TRUE(TJanelaEscolha::especifico);
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "destruida"}));

    // without a class: the edited one; closed without a choice: none
    escolher = false;
    EXPECT_EQ(cadastro.visualizarSelecao(), nullptr);
    EXPECT_EQ(TJanelaEscolha::classe, &TContaCad::classeEstatica());
    EXPECT_FALSE(TJanelaEscolha::especifico);
    TControladorGrid<TObject>::setFabricaVisualizacao({});
}

}  // namespace
