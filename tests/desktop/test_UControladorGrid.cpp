/*
 * Exercises TControladorGrid, with the registration and report controllers around it, through
 * recording windows that append the name of each call to a registro vector, which the tests then
 * compare in order. The entities are described at file scope so that a controller can find their
 * class, key and attributes at run time. A grid controller creates or borrows a list, passes an
 * object to its registration controller, and merges what was saved back into the list. Window
 * factories are static, so a test that installs one clears it before it ends.
 */
#include "UControladorGrid.h"

#include <gtest/gtest.h>

#include "EntidadesFormulario.h"
#include "UAnotacao.h"
#include "UControladorRelatorio.h"
#include "UCopiaEdicao.h"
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
    // The tests ask for this attribute as "situacao" and the condition writes it as SITUACAO; both
    // are the field name without its leading f, so renaming the field changes the expected texts
    // below.
    c.campo("fSituacao", &TPedidoCtr::fSituacao);
    c.campo("fEmpresa", &TPedidoCtr::fEmpresa);
}

// The list controller of TPedidoCtr, found by name.
class TControladorGridPedidoCtr : public TControladorGrid<TObject> {
    KESTRO_CLASSE(TControladorGridPedidoCtr)
public:
    TControladorGridPedidoCtr() { setModoDetalhe(false); }
};
// The registered names are what tie the controller to its entity: UPedidoCtr.TPedidoCtr pairs with
// UControladorGridPedidoCtr.TControladorGridPedidoCtr. If one side is renamed alone, newInstancia
// no longer finds this class.
KESTRO_DESCREVER(TControladorGridPedidoCtr, "UControladorGridPedidoCtr.TControladorGridPedidoCtr", TObject) {}

// An entity with no list controller of its own, which makes newInstancia fall back to the generic
// one. It also serves as a master class that differs from TPedidoCtr.
class TOutroCtr : public TObject {
    KESTRO_CLASSE(TOutroCtr)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TOutroCtr, "UOutroCtr.TOutroCtr", TObject)
{
    c.campo("fId", &TOutroCtr::fId, ChavePrimaria());
}

// A line of a list whose key (ID, from the catalogue) is informed only once stored.
class TLinhaCtr : public TObject {
    KESTRO_CLASSE(TLinhaCtr)
public:
    qint32 fId = 0;
    qint32 fValor = 0;
};
KESTRO_DESCREVER(TLinhaCtr, "ULinhaCtr.TLinhaCtr", TObject)
{
    // The name ends in _CTR, the suffix main gives to the catalogue supplier, which is where the
    // key column ID comes from.
    c.anotar(NomeBanco("LINHA_CTR"));
    c.campo("fId", &TLinhaCtr::fId, ChavePrimaria());
    c.campo("fValor", &TLinhaCtr::fValor);
}

namespace {

TEST(ControladorGrid, NovaInstanciaPelaClasseDeTempoDeExecucao)
{
    TSessao sessao(QStringLiteral("instancia"));
    // The template argument is just TObject, so the class passed at run time has to decide which
    // controller is made; the dynamic_cast proves the choice.
    auto especifico = TControladorGrid<TObject>::newInstancia(&TPedidoCtr::classeEstatica(), &sessao);
    EXPECT_NE(dynamic_cast<TControladorGridPedidoCtr*>(especifico.get()), nullptr);
    EXPECT_EQ(especifico->getTipoParametrizadoObjeto(), &TPedidoCtr::classeEstatica());
    EXPECT_EQ(especifico->getSessao(), &sessao);
    // without an entity-specific class: the generic controller itself
    auto generico = TControladorGrid<TObject>::newInstancia(&TOutroCtr::classeEstatica());
    EXPECT_EQ(dynamic_cast<TControladorGridPedidoCtr*>(generico.get()), nullptr);
    EXPECT_EQ(generico->getTipoParametrizadoObjeto(), &TOutroCtr::classeEstatica());
    // No session was passed for this controller, so it takes the main instance instead of holding
    // null.
    EXPECT_EQ(generico->getSessao(), TSessao::getInstanciaPrincipal());
    auto relatorio = TControladorRelatorio<TObject>::newInstancia(&TOutroCtr::classeEstatica());
    EXPECT_EQ(relatorio->getTipoParametrizadoObjeto(), &TOutroCtr::classeEstatica());
    // The main session asked for above is a shared instance, so it is released here rather than
    // left over for the next test.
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
    // Asked for only after both defaults are in, since newCondicao builds its text from the
    // attributes the controller has at the time of the call.
    TRef<ICondicao> condicao = controlador.newCondicao();
    // a default attribute without filtrar fills new objects only; the value is a parameter, never text
    EXPECT_EQ(condicao->getCondicao(false), QStringLiteral("'1' = '1' AND SITUACAO = :PADRAO1"));
    EXPECT_TRUE(condicao->temParametros());

    EXPECT_THROW(controlador.adicionarAtributoPadrao(QStringLiteral("inexistente"), TValorImplicito(QVariant(1)), true),
                 EExcecao);
    // EXPECT_THROW above checks only the type, so the call is repeated to read the message. That
    // something is thrown at all is covered by the first call.
    try {
        controlador.adicionarAtributoPadrao(QStringLiteral("inexistente"), TValorImplicito(QVariant(1)), true);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Atributo não localizado para o tipo parametrizado no controlador.");
    }
}

TEST(ControladorGrid, VisualizacaoCriadaPeloControladorEhLiberadaPorEle)
{
    std::vector<QString> registro;
    // The lambda holds a reference to registro, while the factory is static and outlives this
    // test's locals.
    TControladorGrid<TObject>::setFabricaVisualizacao(
        [&registro](const TClasse* classe) -> IVisualizacaoGrid<TObject>* {
            // the window is asked for the run-time class
            EXPECT_EQ(classe, &TPedidoCtr::classeEstatica());
            // Ownership passes to the controller that asked for the window, so the test never
            // deletes it.
            return new TVisualizacaoGridGravadora(&registro);
        });
    {
        // The inner scope destroys the controller before registro is compared; otherwise
        // "destruida" would not be in it yet.
        TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.visualizarExclusivo();
        controlador.visualizar();  // reused, not made again
        EXPECT_TRUE(controlador.isCriadoVisualizacao());
        EXPECT_EQ(static_cast<TVisualizacaoGridGravadora*>(controlador.getVisualizacao())->controlador, &controlador);
    }
    // setControlador is recorded twice because each opening hands the controller over again, while
    // the single "destruida" shows that one window served both openings.
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "setControlador", "abrir",
                                              "destruida"}));
    // Must happen while registro still exists, and keeps later tests from getting this recording
    // window.
    TControladorGrid<TObject>::setFabricaVisualizacao({});
}

TEST(ControladorGrid, VisualizacaoEmprestadaFicaComQuemACriou)
{
    std::vector<QString> registro;
    // Lives on the stack, so a controller that deleted a borrowed window would corrupt memory
    // here.
    TVisualizacaoGridGravadora janela(&registro);
    {
        TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.setVisualizacao(&janela);
        controlador.visualizar();
        EXPECT_FALSE(controlador.isCriadoVisualizacao());
    }
    // No "destruida" at this point: the window is still alive after its controller is gone, and
    // dies at the end of the test.
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrir"}));
}

TEST(ControladorGrid, SemJanelaParaAClasseFalhaAoAbrir)
{
    TControladorRelatorio<TObject> controlador(&TPedidoCtr::classeEstatica());
    // No factory for report windows is installed at this point, so there is nothing to open and
    // the failure comes as EObjetoNulo.
    EXPECT_THROW(controlador.visualizar(), EObjetoNulo);
}

TEST(ControladorGrid, ObjetoEmprestadoNaoEhLiberado)
{
    auto* lista = new TList<TObject*>();
    auto* pedido = new TPedidoCtr();
    lista->adicionar(pedido);
    {
        TControladorGrid<TObject> controlador(&TPedidoCtr::classeEstatica());
        // A list passed in is lent: isCriadoObjeto stays false, and the controller's destructor
        // has to leave both the list and its elements alone.
        controlador.setObjeto(lista);
        EXPECT_FALSE(controlador.isCriadoObjeto());
    }
    ASSERT_EQ(lista->count(), 1);
    EXPECT_EQ((*lista)[0], pedido);
    // The object and the list are freed one by one by the test, which kept ownership of both.
    delete pedido;
    delete lista;
}

// Runs visualizarCadastro against a recording registration window whose usuario callback plays the
// user: it gets the registration controller while the window is "open", and whatever it does
// there, such as changing the object or calling incluir, decides the outcome.
class CadastroPelaLista : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela = new TVisualizacaoCadastroGravadora(&registro);
        // Set before any visualizarCadastro call, so the controller borrows this window and does
        // not need a factory.
        controlador.getControladorCadastro()->setVisualizacao(janela);
        // Creates the list that the controller owns; without it getObjeto would have no list to
        // count or add to.
        controlador.criarObjeto();
    }
    void TearDown() override
    {
        // controlador is a member and outlives TearDown, so it has to let go of the window before
        // the delete or it would keep a dangling pointer.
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
    // The same rule for an object the caller supplies: null comes back, and meu, although it has
    // key 5, is not added to the list.
    EXPECT_EQ(controlador.visualizarCadastro(&meu), nullptr);
    EXPECT_EQ(controlador.getObjeto()->count(), 0);
    // meu is a local, so the registration controller must not go on pointing to it after the
    // window closes.
    EXPECT_EQ(controlador.getControladorCadastro()->getObjeto(), nullptr);
}

TEST_F(CadastroPelaLista, NovoObjetoRecebeOsPadroesEFicaComALista)
{
    // a detail is saved by its master: no database here
    controlador.setModoDetalhe(true);
    controlador.getControladorCadastro()->setModoDetalhe(true);
    // filtrar is false, so the value 4 stays out of the condition but still fills fSituacao of
    // each new object, as checked below.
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

TEST_F(CadastroPelaLista, NovoComAChaveDeUmListadoRespondeOListado)
{
    controlador.setModoDetalhe(true);
    controlador.getControladorCadastro()->setModoDetalhe(true);
    // Owned by the controller's list once added, so the test does not delete it.
    auto* listado = new TPedidoCtr();
    listado->fId = 7;
    controlador.getObjeto()->adicionar(listado);
    janela->usuario = [](TControladorCadastro<TObject>& c) {
        auto* novo = static_cast<TPedidoCtr*>(c.getObjeto());
        // The new object starts without a key; giving it 7, the key of listado, before incluir is
        // what makes the merge match the listed object instead of appending.
        novo->fId = 7;
        novo->fSituacao = 3;
        c.incluir();
    };
    // the new object's values went into the listed one, and the new object is gone: the listed one answers
    auto* resposta = static_cast<TPedidoCtr*>(controlador.visualizarCadastro());
    EXPECT_EQ(resposta, listado);
    EXPECT_EQ(resposta->fSituacao, 3);
    EXPECT_EQ(controlador.getObjeto()->count(), 1);
}

TEST_F(CadastroPelaLista, EdicaoBloqueadaNaoSalva)
{
    controlador.setModoDetalhe(true);
    controlador.getControladorCadastro()->setModoDetalhe(true);
    janela->usuario = [](TControladorCadastro<TObject>& c) {
        EXPECT_TRUE(c.isBloquearEdicao());
        // incluir is called on purpose while editing is blocked: nothing may be saved, so
        // visualizarCadastro answers null as it does for a cancelled edit.
        c.incluir();
    };
    TPedidoCtr meu;
    EXPECT_EQ(controlador.visualizarCadastro(&meu, true), nullptr);
}

// Where a saved object's values go: the list holds [0] and [1] never stored (no key) and [2] with key 7.
TEST(ControladorGrid, MesclarPoeOsValoresNoListadoDeOndeVeio)
{
    // Both markers are negative so they cannot clash with a list index; origem >= 0 is what
    // selects a listed object below.
    constexpr int FORA_DA_LISTA = -2;
    constexpr int NENHUM = -1;
    struct Caso {
        const char* nome;
        int origem;      // the listed object the merged one was copied from (NENHUM: a new object)
        qint32 chave;    // the merged object's key (0: none)
        bool adotar;
        int esperado;    // the listed object that holds the values (NENHUM: appended)
    };
    // The original wins over the key: a copy of [2] whose key changed from 7 to 8 still goes back
    // to [2]. Without a listed original, the key decides, so 7 finds [2]. Key 0 matches nothing,
    // not even [0] and [1], which also hold 0, so such an object is appended.
    const std::vector<Caso> casos = {
        {"cópia sem chave volta ao seu original", 1, 0, false, 1},
        {"cópia sem chave do primeiro", 0, 0, false, 0},
        {"cópia com a chave mudada volta ao seu original", 2, 8, false, 2},
        {"original que já saiu da lista: entra no fim", FORA_DA_LISTA, 0, false, NENHUM},
        {"sem original, pela chave", NENHUM, 7, false, 2},
        {"sem original nem chave: entra no fim", NENHUM, 0, false, NENHUM},
        {"novo adotado com a chave de um listado", NENHUM, 7, true, 2},
        {"novo adotado sem chave: entra no fim", NENHUM, 0, true, NENHUM},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new controller and list for each case, since mesclar changes the listed objects and
        // may add a fourth.
        TControladorGrid<TObject> controlador(&TLinhaCtr::classeEstatica());
        controlador.criarObjeto();
        std::vector<TLinhaCtr*> listados;
        for (qint32 chave : {0, 0, 7}) {
            auto* linha = new TLinhaCtr();
            linha->fId = chave;
            // Gives 10, 11 and 12 by position, so an object that wrongly received the merged value
            // 99 can be told from its neighbours.
            linha->fValor = 10 + int(listados.size());
            controlador.getObjeto()->adicionar(linha);
            listados.push_back(linha);
        }
        // Stands for an original that is no longer listed: a real object, but one that a search of
        // the list cannot find.
        TLinhaCtr fora;
        TLinhaCtr* original = caso.origem == FORA_DA_LISTA ? &fora : caso.origem >= 0 ? listados[size_t(caso.origem)] : nullptr;
        // Held by a unique_ptr because an object that is not adopted remains the test's to free,
        // even after its values have been merged.
        std::unique_ptr<TLinhaCtr> mesclado(original ? static_cast<TLinhaCtr*>(CopiasEdicao::criar(original))
                                                      : new TLinhaCtr());
        mesclado->fId = caso.chave;
        mesclado->fValor = 99;
        // Kept for comparing addresses only. When an adopted object's values go into a listed one,
        // the adopted object itself is gone, so passado must not be read after mesclar.
        TLinhaCtr* passado = mesclado.get();
        if (caso.adotar) {
            // Released before the call, because with adotar the list side takes over the object
            // whether it is appended or merged; keeping it here would free it twice.
            mesclado.release();  // the list's from now on
        }
        auto* resposta = static_cast<TLinhaCtr*>(controlador.mesclar(passado, caso.adotar, original));

        const auto& itens = controlador.getObjeto()->itens();
        // Three listed objects, plus one when the merged object had to be appended. It is an
        // assertion because the loop and itens.back() below depend on the size.
        ASSERT_EQ(itens.size(), caso.esperado == NENHUM ? 4u : 3u);
        for (size_t i = 0; i < listados.size(); ++i) {
            EXPECT_EQ(itens[i], listados[i]) << "the listed objects stay where they were";
            // With esperado at NENHUM (-1) no index matches, so all three must still hold 10, 11
            // and 12.
            EXPECT_EQ(listados[i]->fValor, int(i) == caso.esperado ? 99 : 10 + int(i)) << i;
        }
        if (caso.esperado == NENHUM) {
            EXPECT_EQ(resposta, itens.back());
            // The answer is the very object passed in exactly when it was adopted; otherwise the
            // appended item is a separate copy at another address.
            EXPECT_EQ(caso.adotar, resposta == passado) << "a copy goes in unless the list adopts the object";
        } else {
            EXPECT_EQ(resposta, listados[size_t(caso.esperado)]);
        }
        // the answer is alive and holds the values
        EXPECT_EQ(resposta->fValor, 99);
        // The key travels with the values: in the case with key 8, listed object [2] ends with key
        // 8 instead of 7.
        EXPECT_EQ(resposta->fId, caso.chave);
    }
}

TEST(ControladorGrid, MestreNovoEsvaziaAListaEAsExclusoesPendentes)
{
    TControladorCadastro<TObject> mestre(&TPedidoCtr::classeEstatica());
    TControladorGrid<TObject> detalhe(&TLinhaCtr::classeEstatica());
    detalhe.setModoDetalhe(true);
    // Gives only the class of a master, not a master itself, so temMestre stays false until
    // setMestre is called.
    detalhe.setClasseMestre(&TOutroCtr::classeEstatica());
    EXPECT_EQ(detalhe.getClasseMestre(), &TOutroCtr::classeEstatica());
    EXPECT_FALSE(detalhe.temMestre());
    detalhe.criarObjeto();
    auto* gravado = new TLinhaCtr();
    gravado->fId = 3;
    detalhe.getObjeto()->adicionar(gravado);
    detalhe.getObjeto()->adicionar(new TLinhaCtr());
    // gravado has a key, so in detail mode its removal is kept as a pending exclusion for the
    // master to carry out when saving.
    detalhe.excluir(gravado);
    ASSERT_EQ(detalhe.getListaExclusaoDetalhe().size(), 1u);

    // Rows and pending exclusions belong to the previous master's record, so changing the master
    // drops both. If the exclusions survived, they would be carried out under the wrong master.
    detalhe.setMestre(&mestre);
    EXPECT_EQ(detalhe.getMestre(), &mestre);
    EXPECT_TRUE(detalhe.temMestre());
    // the master's class is the master controller's
    EXPECT_EQ(detalhe.getClasseMestre(), &TPedidoCtr::classeEstatica());
    EXPECT_TRUE(detalhe.getListaExclusaoDetalhe().empty());
    // The list is gone, not merely empty: criarObjeto or setObjeto is needed before rows can be
    // added again.
    EXPECT_EQ(detalhe.getObjeto(), nullptr);
}

TEST(ControladorGrid, ControladorDeCadastroEDetalhesSaoLiberadosAPedido)
{
    std::vector<QString> registro;
    TControladorCadastro<TObject>::setFabricaVisualizacao(
        [&registro](const TClasse*) -> IVisualizacaoCadastro<TObject>* { return new TVisualizacaoCadastroGravadora(&registro); });
    TControladorGrid<TObject>::setFabricaVisualizacao(
        [&registro](const TClasse*) -> IVisualizacaoGrid<TObject>* { return new TVisualizacaoGridGravadora(&registro); });
    TControladorGrid<TObject> lista(&TPedidoCtr::classeEstatica());
    // The returned controller belongs to the list's detail map, so linhas is valid only until
    // destruirDetalhesCadastro.
    TControladorGrid<TObject>* linhas = lista.adicionarDetalhe(&TLinhaCtr::classeEstatica(), 0);
    TControladorCadastro<TObject>* cadastro = lista.getControladorCadastro();
    // the registration controller borrows the list's map and is the master of its details
    EXPECT_EQ(cadastro->getMapaDetalhe(), lista.getMapaDetalheCadastro());
    // False because the map is borrowed: the list frees it, and the registration controller must
    // not free it a second time.
    EXPECT_FALSE(cadastro->isCriadoMapaDetalhe());
    EXPECT_EQ(linhas->getMestre(), cadastro);
    linhas->visualizar();  // a view of its own, freed with it

    // Destroys linhas and the window it made, which accounts for the "destruida" below; linhas
    // must not be used after this.
    lista.destruirDetalhesCadastro();
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrir", "destruida"}));
    EXPECT_FALSE(lista.temDetalhes());
    EXPECT_EQ(lista.getMapaDetalheCadastro(), nullptr);
    // The registration controller shared the map, so it has to forget it too or it would be left
    // pointing at freed details.
    EXPECT_FALSE(cadastro->temDetalhes());

    // Cleared so the next comparison holds only the calls made to the registration window.
    registro.clear();
    cadastro->visualizar();
    // Frees the registration controller with its window, so cadastro is a dangling pointer from
    // here on.
    lista.destruirControladorCadastro();
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrir", "destruida"}));
    TControladorCadastro<TObject>::setFabricaVisualizacao({});
    TControladorGrid<TObject>::setFabricaVisualizacao({});
}

TEST(ControladorGrid, SelecionarDevolveUmaCopia)
{
    TPedidoCtr escolhido;
    escolhido.fId = 11;
    escolhido.fSituacao = 2;
    std::vector<QString> registro;
    // A recording window that also answers the selection queries. Its escolhido left null plays a
    // user who closes the window without choosing.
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
    // selecionar makes a controller for the occasion and frees it with its window before
    // returning, which is why "destruida" is already recorded when registro is compared.
    std::unique_ptr<TObject> copia = TControladorGrid<TObject>::selecionar(&TPedidoCtr::classeEstatica());
    ASSERT_NE(copia, nullptr);
    // The result is owned by a unique_ptr while escolhido is a local, so handing back the same
    // address would end in deleting a stack object.
    EXPECT_NE(copia.get(), &escolhido);
    EXPECT_EQ(static_cast<TPedidoCtr*>(copia.get())->fSituacao, 2);
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "destruida"}));

    TControladorGrid<TObject>::setFabricaVisualizacao([&](const TClasse*) -> IVisualizacaoGrid<TObject>* {
        return new TJanelaSelecao(&registro);  // closed without choosing
    });
    EXPECT_EQ(TControladorGrid<TObject>::selecionar(&TPedidoCtr::classeEstatica()), nullptr);

    // answering whether one was chosen; without a class, the list of the root class
    const TClasse* pedida = nullptr;
    TControladorGrid<TObject>::setFabricaVisualizacao([&](const TClasse* classe) -> IVisualizacaoGrid<TObject>* {
        pedida = classe;
        auto* j = new TJanelaSelecao(&registro);
        j->escolhido = &escolhido;
        return j;
    });
    std::unique_ptr<TObject> objeto;
    // This overload reports the choice as a bool and puts the copy in objeto, which the caller
    // owns.
    EXPECT_TRUE(TControladorGrid<TObject>::selecionar(&TPedidoCtr::classeEstatica(), objeto));
    ASSERT_NE(objeto, nullptr);
    EXPECT_EQ(static_cast<TPedidoCtr*>(objeto.get())->fId, 11);
    EXPECT_TRUE(TControladorGrid<TObject>::selecionar(objeto));
    EXPECT_EQ(pedida, &TObject::classeEstatica());
    TControladorGrid<TObject>::setFabricaVisualizacao([&](const TClasse*) -> IVisualizacaoGrid<TObject>* {
        return new TJanelaSelecao(&registro);
    });
    // objeto still holds the copy from the previous call, so the null check below proves that
    // closing without a choice clears it instead of leaving a stale selection.
    EXPECT_FALSE(TControladorGrid<TObject>::selecionar(objeto));
    EXPECT_EQ(objeto, nullptr);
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
        // Scoped so that the controller, and the window it owns, are destroyed before the calls
        // are compared.
        TControladorRelatorio<TObject> controlador(&TPedidoCtr::classeEstatica());
        controlador.visualizarExclusivo();
    }
    EXPECT_EQ(pedida, &TPedidoCtr::classeEstatica());
    EXPECT_EQ(registro, (std::vector<QString>{"setControlador", "abrirExclusivo", "destruida"}));
    TControladorRelatorio<TObject>::setFabricaVisualizacao({});
}

}  // namespace

// The catalogue supplier is installed once, before the first test runs, and no test replaces it,
// so the order of the tests does not matter to key lookup.
int main(int argc, char** argv)
{
    // the key of the *_CTR tables is their ID column
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo(QStringLiteral("_CTR")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
