/*
 * Exercises the registry that maps window names to creators, together with the grid, registration
 * and report controllers that get their windows from it. A test registers creators, builds a
 * controller for an entity class and calls criarVisualizacao(), which looks the name up and
 * creates the window. A name ending in the entity's own name wins over the family's generic one,
 * which ends in Objeto. Registrations outlive the test that made them, so the fixture takes the
 * names out again after each one. The last test registers nothing by hand and gets the generic
 * windows from the start-up of the units.
 */
#include "URegistroVisualizacoes.h"

#include <gtest/gtest.h>

#include <memory>

#include <QTableView>

#include "AplicacaoOffscreen.h"
#include "UColecoes.h"
#include "UConfiguracaoVisualizacao.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UControladorRelatorio.h"
#include "UImageList.h"
#include "URegistroDesktop.h"
#include "UUnidades.h"
#include "UVisualizacao.h"
#include "UVisualizacaoCadastroObjeto.h"

// An order with windows of its own and a customer with none.
class TPedidoJan : public TObject {
    KESTRO_CLASSE(TPedidoJan)
public:
    qint32 fId = 0;
};
// The name links this class to its windows: PedidoJan joined to the family word VisualizacaoGrid
// gives UVisualizacaoGridPedidoJan.TVisualizacaoGridPedidoJan, the value of GRID_PEDIDO.
KESTRO_DESCREVER(TPedidoJan, "UPedidoJan.TPedidoJan", TObject)
{
    c.campo("fId", &TPedidoJan::fId, ChavePrimaria());
}
class TClienteJan : public TObject {
    KESTRO_CLASSE(TClienteJan)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TClienteJan, "UClienteJan.TClienteJan", TObject)
{
    c.campo("fId", &TClienteJan::fId, ChavePrimaria());
}

// The order's registration configuration, found by name.
class TConfiguracaoCadastroPedidoJan : public TConfiguracaoCadastro {
    KESTRO_CLASSE(TConfiguracaoCadastroPedidoJan)
};
// No test hands this class to a controller; it is matched through its name, ConfiguracaoCadastro
// followed by PedidoJan. The body is empty because it adds no fields.
KESTRO_DESCREVER(TConfiguracaoCadastroPedidoJan, "UConfiguracaoCadastroPedidoJan.TConfiguracaoCadastroPedidoJan",
                 TConfiguracaoCadastro) {}

namespace {

class TJanelaGrid : public TVisualizacaoGrid<TObject> {
public:
    // The table is created here so that it already exists when the controller finishes the window
    // and styles its grids. The window is its Qt parent and frees it.
    explicit TJanelaGrid(QWidget* owner) : TVisualizacaoGrid<TObject>(owner) { grade = new QTableView(this); }
    TObject* getObjetoSelecionado() const override { return nullptr; }
    QTableView* grade = nullptr;
};
// Adds no behaviour. Being a separate type lets a dynamic_cast tell the order's window from the
// generic one.
class TJanelaGridPedido : public TJanelaGrid {
public:
    using TJanelaGrid::TJanelaGrid;
};

class TJanelaCadastro : public TVisualizacaoCadastro<TObject> {
public:
    using TVisualizacaoCadastro<TObject>::TVisualizacaoCadastro;
};

class TJanelaRelatorio : public TVisualizacaoRelatorio<TObject> {
public:
    using TVisualizacaoRelatorio<TObject>::TVisualizacaoRelatorio;
};

// Each name is unit.class, with the same word after the U and the T.
const QString GRID_OBJETO = QStringLiteral("UVisualizacaoGridObjeto.TVisualizacaoGridObjeto");
const QString GRID_PEDIDO = QStringLiteral("UVisualizacaoGridPedidoJan.TVisualizacaoGridPedidoJan");
const QString CADASTRO_OBJETO = QStringLiteral("UVisualizacaoCadastroObjeto.TVisualizacaoCadastroObjeto");
const QString CADASTRO_PEDIDO = QStringLiteral("UVisualizacaoCadastroPedidoJan.TVisualizacaoCadastroPedidoJan");
const QString RELATORIO_OBJETO = QStringLiteral("UVisualizacaoRelatorioObjeto.TVisualizacaoRelatorioObjeto");

class RegistroVisualizacoesTeste : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Goes through all five names although a test registers only some, so remover() is also
        // called for names that are not there. A leftover GRID_PEDIDO would change which window a
        // later test opens.
        for (const QString& nome : {GRID_OBJETO, GRID_PEDIDO, CADASTRO_OBJETO, CADASTRO_PEDIDO, RELATORIO_OBJETO}) {
            RegistroVisualizacoes::remover(nome);
        }
    }
};

TEST_F(RegistroVisualizacoesTeste, JanelaDaEntidadeSenaoADaFamilia)
{
    RegistroVisualizacoes::registrar<TJanelaGrid>(GRID_OBJETO);
    RegistroVisualizacoes::registrar<TJanelaGridPedido>(GRID_PEDIDO);
    // Both grid names are registered, but only the order has one of its own; the customer falls
    // back to GRID_OBJETO.
    const struct {
        const TClasse* classe;
        QString nome;
        bool daEntidade;
    } casos[] = {
        {&TPedidoJan::classeEstatica(), GRID_PEDIDO, true},
        {&TClienteJan::classeEstatica(), GRID_OBJETO, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome.toStdString());
        // The family word is passed without the leading U or T; the result is the full registered
        // name.
        EXPECT_EQ(RegistroVisualizacoes::getNomeInstancia(QStringLiteral("VisualizacaoGrid"), caso.classe), caso.nome);
        // the controller of the run-time class opens that window
        TControladorGrid<TObject> controlador(caso.classe);
        controlador.criarVisualizacao();
        ASSERT_NE(controlador.getVisualizacao(), nullptr);
        EXPECT_TRUE(controlador.isCriadoVisualizacao());
        EXPECT_EQ(dynamic_cast<TJanelaGridPedido*>(controlador.getVisualizacao()) != nullptr, caso.daEntidade);
        // finished as a list window: its grids take the colour scheme
        auto* janela = dynamic_cast<TJanelaGrid*>(controlador.getVisualizacao());
        ASSERT_NE(janela, nullptr);
        EXPECT_FALSE(janela->grade->styleSheet().isEmpty());
    }
    // a window of one family is never a candidate of another
    EXPECT_EQ(RegistroVisualizacoes::criar(QStringLiteral("VisualizacaoRelatorio"), &TPedidoJan::classeEstatica()), nullptr);
}

// CADASTRO_PEDIDO is not registered here, so both classes open the same window type and only the
// configuration differs. The order gets its own configuration class, the customer one of another
// type, and each reports the entity class it was made for.
TEST_F(RegistroVisualizacoesTeste, CadastroRecebeAConfiguracaoDaSuaClasse)
{
    RegistroVisualizacoes::registrar<TJanelaCadastro>(CADASTRO_OBJETO);
    for (const TClasse* classe : {&TPedidoJan::classeEstatica(), &TClienteJan::classeEstatica()}) {
        TControladorCadastro<TObject> controlador(classe);
        controlador.criarVisualizacao();
        auto* janela = dynamic_cast<TJanelaCadastro*>(controlador.getVisualizacao());
        ASSERT_NE(janela, nullptr);
        ASSERT_NE(janela->getConfiguracao(), nullptr);
        EXPECT_EQ(janela->getConfiguracao()->getTipoParametrizadoObjeto(), classe);
        EXPECT_EQ(dynamic_cast<TConfiguracaoCadastroPedidoJan*>(janela->getConfiguracao()) != nullptr,
                  classe == &TPedidoJan::classeEstatica());
    }
}

// The order's designed registration window, derived from the generic one without a meta-object of
// its own (no Q_OBJECT): Qt names it after the generic window, the lookup by the name it was
// registered under.
class TJanelaCadastroPedidoProjetada : public TVisualizacaoCadastroObjeto {
public:
    using TVisualizacaoCadastroObjeto::TVisualizacaoCadastroObjeto;
};

TEST_F(RegistroVisualizacoesTeste, JanelaProjetadaSemMetaObjetoProprioFicaComOQueTem)
{
    RegistroVisualizacoes::registrar<TVisualizacaoCadastroObjeto>(CADASTRO_OBJETO);
    RegistroVisualizacoes::registrar<TJanelaCadastroPedidoProjetada>(CADASTRO_PEDIDO);
    // The designed window must not have its fields generated, while the generic one must. The flag
    // is read after visualizar().
    const struct {
        const TClasse* classe;
        const char* nomeClasse;
        bool camposGerados;
    } casos[] = {
        {&TPedidoJan::classeEstatica(), "TVisualizacaoCadastroPedidoJan", false},
        {&TClienteJan::classeEstatica(), "TVisualizacaoCadastroObjeto", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nomeClasse);
        TControladorCadastro<TObject> controlador(caso.classe);
        // Declared after the controller, so it is destroyed first. That is why the loop closes the
        // window and calls setObjeto(nullptr) before the iteration ends.
        std::unique_ptr<TObject> objeto(Objetos::criar(caso.classe));
        controlador.setObjeto(objeto.get());
        controlador.criarVisualizacao();
        auto* janela = dynamic_cast<TVisualizacaoCadastroObjeto*>(controlador.getVisualizacao());
        ASSERT_NE(janela, nullptr);
        EXPECT_STREQ(janela->metaObject()->className(), "TVisualizacaoCadastroObjeto");
        EXPECT_EQ(janela->getNomeClasse(), QString::fromLatin1(caso.nomeClasse));
        controlador.visualizar();
        EXPECT_EQ(janela->isCriadoCampos(), caso.camposGerados);
        janela->close();
        controlador.setObjeto(nullptr);
    }
}

TEST_F(RegistroVisualizacoesTeste, SemJanelaRegistradaOControladorNaoAbre)
{
    TControladorRelatorio<TObject> relatorio(&TPedidoJan::classeEstatica());
    // A try block rather than EXPECT_THROW, because the message is compared too. FAIL() leaves the
    // test at once if nothing was thrown.
    try {
        relatorio.visualizar();
        FAIL() << "opened without a window";
    } catch (const EObjetoNulo& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Visualização não informada no controlador."));
    }
    RegistroVisualizacoes::registrar<TJanelaRelatorio>(RELATORIO_OBJETO);
    // The same controller now finds a window: the lookup happens when the window is created, not
    // when the controller is built.
    relatorio.criarVisualizacao();
    EXPECT_NE(dynamic_cast<TJanelaRelatorio*>(relatorio.getVisualizacao()), nullptr);
    // registered again: the new creator; removed: gone
    RegistroVisualizacoes::registrar(RELATORIO_OBJETO, [](QWidget*) -> IVisualizacao* { return nullptr; });
    // The replaced creator would have returned a window, so null shows that the second
    // registration took its place.
    EXPECT_EQ(RegistroVisualizacoes::criar(QStringLiteral("VisualizacaoRelatorio"), &TPedidoJan::classeEstatica()), nullptr);
    RegistroVisualizacoes::remover(RELATORIO_OBJETO);
    EXPECT_FALSE(RegistroVisualizacoes::isRegistrada(RELATORIO_OBJETO));
}

TEST_F(RegistroVisualizacoesTeste, JanelaDeOutraFamiliaEhRecusadaELiberada)
{
    bool liberada = false;
    // The creator captures a local by reference and must not run once the test is over; TearDown()
    // removes it. It returns a report window under a grid name to provoke the mismatch.
    RegistroVisualizacoes::registrar(GRID_OBJETO, [&liberada](QWidget* owner) -> IVisualizacao* {
        auto* janela = new TJanelaRelatorio(owner);
        // The destroyed signal comes from the QObject destructor, so the flag proves that the
        // rejected window was really deleted and not just dropped.
        QObject::connect(janela, &QObject::destroyed, [&liberada] { liberada = true; });
        return janela;
    });
    TControladorGrid<TObject> controlador(&TClienteJan::classeEstatica());
    EXPECT_THROW(controlador.criarVisualizacao(), EObjetoIncompativel);
    EXPECT_TRUE(liberada);
    // After the exception the controller must hold no window, or it would keep a pointer to the
    // freed one.
    EXPECT_FALSE(controlador.temVisualizacao());
}

TEST_F(RegistroVisualizacoesTeste, AsTresJanelasPadraoVemComAUnidadeEVaoNoFim)
{
    // Empties the list of units first, so that only the desktop unit and what it brings take part.
    Unidades::limpar();
    registrarUnidadeDesktop();
    // Registering the unit alone makes no window available; that waits for inicializar().
    for (const QString& nome : {GRID_OBJETO, CADASTRO_OBJETO, RELATORIO_OBJETO}) {
        EXPECT_FALSE(RegistroVisualizacoes::isRegistrada(nome)) << nome.toStdString();
    }
    Unidades::inicializar();
    // last of the start-up, after every other layer's state
    EXPECT_EQ(Unidades::etapasExecutadas().last(), QStringLiteral("Visualizacoes"));
    // a program opens the generic windows without registering any itself
    const struct {
        const char* palavra;
        const char* janela;
    } familias[] = {
        {"VisualizacaoGrid", "TVisualizacaoGridObjeto"},
        {"VisualizacaoCadastro", "TVisualizacaoCadastroObjeto"},
        {"VisualizacaoRelatorio", "TVisualizacaoRelatorioObjeto"},
    };
    for (const auto& f : familias) {
        SCOPED_TRACE(f.palavra);
        // The caller owns what criar() returns, hence the unique_ptr.
        std::unique_ptr<IVisualizacao> janela(
            RegistroVisualizacoes::criar(QString::fromLatin1(f.palavra), &TClienteJan::classeEstatica()));
        // A cast across from the interface to QWidget, needed to reach the meta-object that gives
        // the class name.
        auto* form = dynamic_cast<QWidget*>(janela.get());
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->metaObject()->className(), f.janela);
    }
    // with the program's own icons
    ASSERT_NE(ImageList::getImageList16(), nullptr);
    EXPECT_FALSE(ImageList::getImageList16()->getImagem(ImageList::icFechar).isNull());
    // Shutting down must take out the windows that the start-up registered.
    Unidades::finalizar();
    for (const QString& nome : {GRID_OBJETO, CADASTRO_OBJETO, RELATORIO_OBJETO}) {
        EXPECT_FALSE(RegistroVisualizacoes::isRegistrada(nome)) << nome.toStdString();
    }
    Unidades::limpar();
}

}  // namespace

int main(int argc, char** argv)
{
    // Widgets cannot be created without a QApplication, so the run goes through this helper
    // instead of calling RUN_ALL_TESTS() directly.
    return executarTestesOffscreen(argc, argv);
}
