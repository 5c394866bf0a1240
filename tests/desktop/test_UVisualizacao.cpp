/*
 * Opens, closes and deletes real Qt windows to check how the view base classes and their
 * controllers keep track of each other. Most tests pair a window with a small hand-written
 * controller; the later ones use the real list controller, or a configuration object that calls
 * back into its window. The fixture collects errors that reach the shared handler of
 * TObjectHelper, so a test can compare the messages. Whatever a window leaves to the event loop,
 * such as the missing-controller check or its own deletion, is awaited with a time limit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "AplicacaoOffscreen.h"
#include "UExcecoes.h"
#include "UHelpers.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UControladorRelatorio.h"
#include "UVisualizacao.h"
#include "comum/Espera.h"
#include "mcBarraStatus.h"

namespace {

class TVisualizacaoTeste;

// A controller as the view sees one: it may own its view and be told when the view went.
class TControladorTeste {
public:
    // Deletes the window only while criado is set. A window that frees itself has to clear the
    // flag first, or this would delete it a second time.
    ~TControladorTeste()
    {
        if (criado) {
            delete reinterpret_cast<QWidget*>(visualizacaoWidget);
        }
    }
    IVisualizacao* getVisualizacao() const { return visualizacao; }
    void setVisualizacao(IVisualizacao* v)
    {
        visualizacao = v;
        ++trocas;
    }
    void setCriadoVisualizacao(bool valor) { criado = valor; }
    IVisualizacao* visualizacao = nullptr;
    // setVisualizacao leaves this pointer alone, so criado alone decides whether the destructor
    // uses it.
    void* visualizacaoWidget = nullptr;
    bool criado = false;
    int trocas = 0;
};

// Binds the view template to the test controller, so what the base tells its controller lands in
// the fields above.
class TVisualizacaoTeste : public TVisualizacaoBase<TObject, TControladorTeste> {
public:
    using TVisualizacaoBase::TVisualizacaoBase;
};

class VisualizacaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler is shared by the whole program and captures this fixture, so TearDown has to
        // remove it before the fixture dies.
        TObjectHelper::setTratadorErro([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const EMensagem& m) {
                erros << m.mensagem();
            } catch (...) {
                // An exception of another type still leaves an entry, so a comparison with the
                // expected messages fails instead of passing unnoticed.
                erros << QStringLiteral("?");
            }
        });
    }
    void TearDown() override
    {
        TObjectHelper::setTratadorErro(nullptr);
        // The main window is a local of the test body and is already destroyed here; the global
        // pointer must not carry over to the next test.
        FormPrincipal::definir(nullptr);
    }
    QStringList erros;
};

TEST_F(VisualizacaoTest, SemControladorAvisaEFecha)
{
    TVisualizacaoTeste form;
    bool mostrou = false;
    form.setOnShow([&] { mostrou = true; });
    form.abrir();
    // The window is still visible when abrir returns; the missing controller is noticed only once
    // events run, which the next wait allows.
    ASSERT_TRUE(form.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, Espera::LIMITE_MS));
    // Comparing the whole list also rules out a second warning.
    EXPECT_EQ(erros, QStringList{QStringLiteral("Controlador não informado em Visualização")});
    EXPECT_FALSE(mostrou);  // the form's own show handler needs a controller
}

TEST_F(VisualizacaoTest, ComControladorFicaAbertaERodaOManipulador)
{
    TControladorTeste controlador;
    TVisualizacaoTeste form;
    form.setControlador(&controlador);
    bool mostrou = false;
    form.setOnShow([&] { mostrou = true; });
    form.abrir();
    // the check for a controller after the show has run
    ASSERT_TRUE(Espera::aguardarTemporizadores(0));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(mostrou);
    EXPECT_TRUE(erros.isEmpty());
    EXPECT_FALSE(form.isAbrirExclusivo());
    form.fechar();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(VisualizacaoTest, FilhaMdiLiberadaMesmoQueOManipuladorEscondaEControladorSabe)
{
    QWidget principal;
    principal.resize(800, 600);
    auto* area = new QMdiArea(&principal);
    area->setGeometry(0, 0, 800, 600);
    FormPrincipal::definir(&principal);
    principal.show();
    // The main window must be on screen before the form opens: with a hidden one the form becomes
    // a normal window, as a later test shows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal, Espera::LIMITE_MS));

    TControladorTeste controlador;
    // The QPointer turns null when the window is destroyed, which is how the test sees a deletion
    // it does not perform itself.
    QPointer<TVisualizacaoTeste> form = new TVisualizacaoTeste();
    form->setControlador(&controlador);
    // These three assignments put the controller in the state of one that created its own window.
    controlador.visualizacao = form.data();
    controlador.visualizacaoWidget = form.data();
    controlador.criado = true;
    // The handler asks for hiding only; an MDI child is expected to be freed all the same.
    form->setOnClose([](TAcaoFechar& acao) { acao = TAcaoFechar::caHide; });
    form->abrir();
    ASSERT_TRUE(form->isFilhaMdi());
    EXPECT_EQ(area->subWindowList().size(), 1);
    form->fechar();
    // The deletion may come after fechar returns, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, Espera::LIMITE_MS));
    // the controller no longer holds (nor frees) the window
    EXPECT_EQ(controlador.visualizacao, nullptr);
    // Were the flag still set, the controller's destructor at the end of this test would delete
    // the window again.
    EXPECT_FALSE(controlador.criado);
}

TEST_F(VisualizacaoTest, PrincipalInvisivelDaJanelaNormal)
{
    QWidget principal;
    new QMdiArea(&principal);
    FormPrincipal::definir(&principal);  // exists, not shown
    TControladorTeste controlador;
    // Declared after the controller, so the form is destroyed first and its controller is still
    // alive then.
    TVisualizacaoTeste form;
    form.setControlador(&controlador);
    form.abrir();
    EXPECT_FALSE(form.isFilhaMdi());
    EXPECT_TRUE(form.isWindow());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(VisualizacaoTest, ModalEscondidaMesmoQueOManipuladorLibere)
{
    TControladorTeste controlador;
    QPointer<TVisualizacaoTeste> form = new TVisualizacaoTeste();
    form->setControlador(&controlador);
    // The handler asks for freeing, but whoever called abrirExclusivo still reads the window
    // afterwards, so it must only be hidden.
    form->setOnClose([](TAcaoFechar& acao) { acao = TAcaoFechar::caFree; });
    bool exclusivo = false;
    // Scheduled before abrirExclusivo because that call returns only when the window closes; the
    // callback runs inside its event loop.
    QTimer::singleShot(30, [&] {
        exclusivo = form->isAbrirExclusivo();
        form->fechar();
    });
    form->abrirExclusivo();
    // Work posted while closing gets a chance to run before the pointer is checked.
    QApplication::processEvents();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(exclusivo);
    EXPECT_FALSE(form->isVisible());
    // Neither the window nor the controller, whose criado is false, frees it, so the test does.
    delete form.data();
}

// A timer or debounce the form started does not run once the form has closed.
TEST_F(VisualizacaoTest, TemporizadoresParamAoFechar)
{
    TControladorTeste controlador;
    TVisualizacaoTeste form;
    form.setControlador(&controlador);
    form.abrir();
    int disparos = 0;
    int atrasados = 0;
    form.novoTimer(5, false, [&] { ++disparos; });
    // Shows that the timer really runs while the form is open; without this the later comparison
    // would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return disparos > 0; }, Espera::LIMITE_MS));
    // set right before closing, with no event handled in between: it can only fire after
    TObjectHelper::debounce(&form, [&] { ++atrasados; }, 30);
    form.fechar();
    // The timer may have fired several times by now, so the test compares with the count at
    // closing and not with a fixed number.
    const int aoFechar = disparos;
    ASSERT_TRUE(Espera::aguardarTemporizadores(30));
    EXPECT_EQ(disparos, aoFechar);
    EXPECT_EQ(atrasados, 0);
}

// The list window of the real list controller: selection flags, and the controller
// that created it no longer frees a window that freed itself.
class TListaTeste : public TVisualizacaoGrid<TObject> {
public:
    using TVisualizacaoGrid::TVisualizacaoGrid;
    TObject* getObjetoSelecionado() const override { return nullptr; }
    QList<bool> modos;

protected:
    // Keeps each notification with its value, so a missing or repeated one shows in the list.
    void onModoSelecao(bool modoSelecao) override { modos << modoSelecao; }
};

TEST_F(VisualizacaoTest, JanelaDeListaComOControladorDeLista)
{
    TListaTeste lista;
    lista.setModoSelecao(true);
    EXPECT_TRUE(lista.isModoSelecao());
    EXPECT_FALSE(lista.isSelecionado());
    lista.setSelecionado(true);
    EXPECT_TRUE(lista.isSelecionado());
    // One entry: setSelecionado did not announce a selection mode of its own.
    EXPECT_EQ(lista.modos, QList<bool>{true});

    TControladorGrid<TObject> controlador;
    auto* janela = new TListaTeste();
    controlador.setVisualizacao(janela);
    // Makes the controller the owner of the window, the case in which a flag left set after the
    // delete would matter.
    controlador.setCriadoVisualizacao(true);
    janela->setControlador(&controlador);
    delete janela;  // as an MDI child closing would
    EXPECT_FALSE(controlador.temVisualizacao());
    EXPECT_FALSE(controlador.isCriadoVisualizacao());

    TVisualizacaoRelatorio<TObject> relatorio;
    EXPECT_FALSE(relatorio.temControlador());
}

// A registration window whose field operations record what the configuration asked.
class TCadastroTeste : public TVisualizacaoCadastro<TObject> {
public:
    using TVisualizacaoCadastro::TVisualizacaoCadastro;
    QWidget* getComponente(const QString&, const TClasse*) override { return nullptr; }
    // Records operation, attribute and value as one text: hiding Nome gives "visible Nomefalse".
    void setVisible(const QString& a, const QVariant& v, const TClasse*) override { pedidos << "visible " + a + v.toString(); }
    void setEnabled(const QString& a, const QVariant& v, const TClasse*) override { pedidos << "enabled " + a + v.toString(); }
    void setReadOnly(const QString& a, const QVariant& v, const TClasse*) override { pedidos << "readonly " + a + v.toString(); }
    void setLabel(const QString& a, const QVariant& v, const TClasse*) override { pedidos << "label " + a + v.toString(); }
    // Answers with the question itself, so the caller can tell that both arguments arrived: Nome
    // and Text give "Nome.Text".
    QVariant getValor(const QString& a, const QString& p, const TClasse*) override { return a + QLatin1Char('.') + p; }
    QStringList pedidos;
};

// A configuration that drives the window through what it was handed.
class TConfiguracaoAcionadora : public TConfiguracaoCadastro {
public:
    // Calls only operations inherited from the configuration base; they reach a window only if
    // setConfiguracao connected them.
    void acionar()
    {
        setVisible(QStringLiteral("Nome"), false, nullptr);
        setLabel(QStringLiteral("Nome"), QStringLiteral("Razão"), nullptr);
        lido = getValor(QStringLiteral("Nome"), QStringLiteral("Text"), nullptr).toString();
    }
    QString lido;
};

TEST_F(VisualizacaoTest, CadastroEntregaSuasOperacoesAConfiguracao)
{
    TCadastroTeste cadastro;
    auto configuracao = std::make_unique<TConfiguracaoAcionadora>();
    // Taken before the move, since the window owns the configuration afterwards; the pointer is
    // good for as long as cadastro lives.
    TConfiguracaoAcionadora* cfg = configuracao.get();
    cadastro.setConfiguracao(std::move(configuracao));
    EXPECT_EQ(cadastro.getConfiguracao(), cfg);
    cfg->acionar();
    EXPECT_EQ(cadastro.pedidos, (QStringList{"visible Nomefalse", "label NomeRazão"}));
    EXPECT_EQ(cfg->lido, QStringLiteral("Nome.Text"));
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
