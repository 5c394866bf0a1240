/*
 * Drives the generated registration windows as a user would, by ticking, typing, clicking and
 * pressing keys, and then checks the objects behind them. One fixture shows the window directly
 * over a client the test owns; another edits a listed client through F3, where the window works on
 * a copy; a third opens invoices through their list controller. Windows opened from a list block
 * the caller until they close, so a polling timer started beforehand does the user's part and
 * closes them. The shared counter TMeioContatoForm::vivos, compared with its value at the start,
 * reveals contacts that leaked or were freed too often.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "AplicacaoOffscreen.h"
#include "EntidadesFormulario.h"
#include "RodaMouseTeste.h"
#include "UAnotacao.h"
#include "UConfiguracaoVisualizacao.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UExcecoes.h"
#include "UGrids.h"
#include "UHelpers.h"
#include "URegistroDesktop.h"
#include "UScrollBox.h"
#include "USessao.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "UVisualizacaoGridObjeto.h"
#include "mcCheckListBox.h"
#include "mcEdicao.h"
#include "mcRadioGroup.h"

// An invoice of the selected company: the company is its default attribute, and so may be
// its series.
class TNotaForm : public TEntidadeForm {
    KESTRO_CLASSE(TNotaForm)
public:
    qint32 fEmpresa = 0;
    qint32 fSerie = 0;
    QString fNumero;
};
KESTRO_DESCREVER(TNotaForm, "UNotaForm.TNotaForm", TEntidadeForm)
{
    // The filter names the attribute without the field's leading f: "empresa" stands for fEmpresa,
    // just as "serie" stands for fSerie in the default set by the invoice fixture.
    c.anotar(NomeBanco("NOTA_FORM", true), Titulo("Nota"), FiltrarEmpresaSelecionada("empresa", true));
    // The tests find a field's control by class and field name without their prefixes: TNotaForm
    // and fEmpresa give "NotaFormEmpresa". Renaming either one breaks those lookups.
    c.campo("fEmpresa", &TNotaForm::fEmpresa, Titulo("Empresa"));
    c.campo("fSerie", &TNotaForm::fSerie, Titulo("Série"));
    c.campo("fNumero", &TNotaForm::fNumero, Tamanho(9), Titulo("Número"));
}

// The invoice's registration configuration, found by name: the hooks the window ran, in order.
class TConfiguracaoCadastroNotaForm : public TConfiguracaoCadastro {
    KESTRO_CLASSE(TConfiguracaoCadastroNotaForm)
public:
    void onAfterInsert() override { ganchos().append(QStringLiteral("onAfterInsert")); }
    void onAfterEdit() override { ganchos().append(QStringLiteral("onAfterEdit")); }
    // The window creates the configuration itself and the tests never hold that object, so the
    // hooks write to a static list. It outlives each window and has to be cleared before a new
    // check.
    static QStringList& ganchos()
    {
        static QStringList lista;
        return lista;
    }
};
// The registered name follows the entity's: TNotaForm leads to TConfiguracaoCadastroNotaForm in
// the unit UConfiguracaoCadastroNotaForm. Rename them together.
KESTRO_DESCREVER(TConfiguracaoCadastroNotaForm, "UConfiguracaoCadastroNotaForm.TConfiguracaoCadastroNotaForm",
                 TConfiguracaoCadastro) {}

namespace {

// The generic registration window of a client, shown over a client object the test owns.
class JanelaCadastro : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is shared by all tests, so the checks use the difference from this value and
        // never the absolute count.
        vivosAntes = TMeioContatoForm::vivos;
        cliente = std::make_unique<TClienteForm>();
        cliente->fId = 4;
        controlador = std::make_unique<TControladorCadastro<TObject>>(&TClienteForm::classeEstatica());
        janela = std::make_unique<TVisualizacaoCadastroObjeto>();
        // Window and controller are linked in both directions before the object arrives, so the
        // object is set on a complete pair.
        controlador->setVisualizacao(janela.get());
        janela->setControlador(controlador.get());
        controlador->setObjeto(cliente.get());
    }
    void TearDown() override
    {
        // The controller outlives this method while the client and the window do not, so both
        // links are cut first. The window then goes before the client it edits.
        controlador->setObjeto(nullptr);
        controlador->setVisualizacao(nullptr);
        janela.reset();
        cliente.reset();
        // every contact the window made belonged to the client and went with it
        EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes);
    }

    // Kept out of SetUp because the fields are created on showing: a test can first fill the
    // client or lock editing and see the window start from that state.
    void mostrar()
    {
        janela->show();
        ASSERT_TRUE(janela->isCriadoCampos());
        meios = janela->findChild<TmcCheckListBox*>(QStringLiteral("ckLstMeiosCondicional"));
        paginas = janela->findChild<QTabWidget*>(QStringLiteral("pgcMeiosCondicional"));
        ASSERT_TRUE(meios && paginas);
    }
    // The user ticks or unticks an item of the contacts' check list.
    void clicar(int indice, bool marcado) const
    {
        meios->item(indice)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    }
    // A client without a list counts as zero, so the tests accept either a null list or an empty
    // one once everything is unticked.
    int quantidadeMeios() const { return cliente->fMeios ? cliente->fMeios->count() : 0; }
    TEdicaoMc* campo(const char* nome) const
    {
        return Mc::edicao(janela->findChild<QWidget*>(QString::fromUtf8(nome)));
    }

    int vivosAntes = 0;
    std::unique_ptr<TClienteForm> cliente;
    std::unique_ptr<TControladorCadastro<TObject>> controlador;
    std::unique_ptr<TVisualizacaoCadastroObjeto> janela;
    TmcCheckListBox* meios = nullptr;
    QTabWidget* paginas = nullptr;
};

// The same index is the row in the check list and the page in the tab widget, so both must keep
// the same order of classes.
constexpr int TELEFONE = 0;
constexpr int EMAIL = 1;

TEST_F(JanelaCadastro, MarcarCriaOObjetoDaClasseEDesmarcarOLibera)
{
    mostrar();
    // Showing the window creates nothing in the client; the list appears with the first tick.
    EXPECT_EQ(cliente->fMeios, nullptr);

    clicar(EMAIL, true);
    ASSERT_NE(cliente->fMeios, nullptr);
    ASSERT_EQ(quantidadeMeios(), 1);
    EXPECT_NE(dynamic_cast<TEmailForm*>((*cliente->fMeios)[0]), nullptr);
    // Exactly one more contact lives, so ticking did not also create objects for the classes left
    // unticked.
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
    EXPECT_TRUE(meios->isMarcado(EMAIL));
    EXPECT_TRUE(paginas->isTabVisible(EMAIL));
    EXPECT_FALSE(paginas->isTabVisible(TELEFONE));

    // a value typed into the page goes into that class's object
    campo("EmailFormEndereco")->setEditValue(QStringLiteral("a@b.c"));
    EXPECT_EQ(dynamic_cast<TEmailForm*>((*cliente->fMeios)[0])->fEndereco, QStringLiteral("a@b.c"));

    clicar(TELEFONE, true);
    ASSERT_EQ(quantidadeMeios(), 2);
    // The list follows the order of ticking and not the order of the rows: the phone is row 0 but
    // was ticked second, so it sits at index 1.
    EXPECT_NE(dynamic_cast<TTelefoneForm*>((*cliente->fMeios)[1]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 2);
    EXPECT_EQ(dynamic_cast<TEmailForm*>((*cliente->fMeios)[0])->fEndereco, QStringLiteral("a@b.c"));

    // unticking frees that class's object once and empties its fields
    clicar(EMAIL, false);
    ASSERT_EQ(quantidadeMeios(), 1);
    // With the e-mail removed, the phone moved from index 1 to index 0.
    EXPECT_NE(dynamic_cast<TTelefoneForm*>((*cliente->fMeios)[0]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
    EXPECT_TRUE(campo("EmailFormEndereco")->isNulo());
    EXPECT_FALSE(paginas->isTabVisible(EMAIL));

    // the freed class does not come back when another class is ticked again
    clicar(TELEFONE, false);
    EXPECT_EQ(quantidadeMeios(), 0);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes);
    // Ticking after everything was removed must give one new phone and nothing else; a leftover
    // entry for the e-mail would make the count 2.
    clicar(TELEFONE, true);
    ASSERT_EQ(quantidadeMeios(), 1);
    EXPECT_NE(dynamic_cast<TTelefoneForm*>((*cliente->fMeios)[0]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
}

TEST_F(JanelaCadastro, ComEdicaoBloqueadaMarcarEDesmarcarNadaMudam)
{
    // The contact and its list are handed to the client and go with it; TearDown counts them.
    auto* email = new TEmailForm();
    cliente->fMeios = new TList<TMeioContatoForm*>();
    cliente->fMeios->adicionar(email);
    // Locked before showing, so the window is built in the locked state.
    controlador->setBloquearEdicao(true);
    mostrar();
    EXPECT_TRUE(meios->isMarcado(EMAIL));

    clicar(TELEFONE, true);
    clicar(EMAIL, false);
    ASSERT_EQ(quantidadeMeios(), 1);
    // Compares the pointer, so a contact that was freed and created again would not pass.
    EXPECT_EQ((*cliente->fMeios)[0], email);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
    // the ticks show the object as it stayed
    EXPECT_FALSE(meios->isMarcado(TELEFONE));
    EXPECT_TRUE(meios->isMarcado(EMAIL));
    EXPECT_TRUE(paginas->isTabVisible(EMAIL));
}

TEST_F(JanelaCadastro, EscNumaListaAbertaFechaAListaENaoAJanela)
{
    mostrar();
    auto* situacao = janela->findChild<QComboBox*>(QStringLiteral("ClienteFormSituacao"));
    ASSERT_NE(situacao, nullptr);
    situacao->showPopup();
    ASSERT_TRUE(situacao->view()->isVisible());

    // The key goes to the popup's own view, which is what the user has in front while the list is
    // open; the second Esc goes to the combo box itself.
    QTest::keyClick(situacao->view(), Qt::Key_Escape);
    EXPECT_FALSE(situacao->view()->isVisible());
    EXPECT_TRUE(janela->isVisible());

    // with the list closed, Esc is the form's again
    QTest::keyClick(situacao, Qt::Key_Escape);
    EXPECT_FALSE(janela->isVisible());
}

TEST_F(JanelaCadastro, RodaDoMouseMoveAsCaixasDeRolagemPorPassosFixos)
{
    mostrar();
    // no drop-down list or calendar menu opens with the window (one would take every wheel turn)
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const QList<TScrollBox*> caixas = janela->findChildren<TScrollBox*>();
    ASSERT_FALSE(caixas.isEmpty());
    for (TScrollBox* caixa : caixas) {
        // as over content far taller than the box (a box on a hidden page has no range of its own)
        QScrollBar* barra = caixa->verticalScrollBar();
        barra->setRange(0, 2000);
        EXPECT_TRUE(caixa->onMouseWheel()) << caixa->objectName().toStdString();
        barra->setValue(10);
        // The turns add up from 10, and each moves the bar by 3 whatever its size: 120 gives 7,
        // 360 gives 4 and not a triple step, -120 returns to 7, and -15, an eighth of a usual
        // notch, still moves a whole step to 10.
        struct {
            int delta;
            int esperado;
        } const voltas[] = {{120, 7}, {360, 4}, {-120, 7}, {-15, 10}};
        for (const auto& volta : voltas) {
            girarRoda(caixa->viewport(), QPoint(0, volta.delta));
            EXPECT_EQ(barra->value(), volta.esperado) << volta.delta;
        }
    }
}

// A client listed in memory (a detail list lists nothing from the database) and changed with
// F3 in the generic registration window, which the test drives once it shows.
class AlterarDaLista : public ::testing::Test {
protected:
    void SetUp() override
    {
        vivosAntes = TMeioContatoForm::vivos;
        // The factory is static, shared by every TControladorCadastro<TObject>, so TearDown
        // empties it again.
        TControladorCadastro<TObject>::setFabricaVisualizacao(
            [](const TClasse*) -> IVisualizacaoCadastro<TObject>* { return new TVisualizacaoCadastroObjeto(); });
        lista = std::make_unique<TControladorGrid<TObject>>(&TClienteForm::classeEstatica());
        lista->setModoDetalhe(true);
        // Creates the list that the client is added to below.
        lista->criarObjeto();
        // The fixture keeps raw pointers to the client and its parts to check identity after an
        // edit. They belong to the list, so no test deletes them.
        listado = new TClienteForm();
        listado->fId = 4;
        listado->fNome = QStringLiteral("Ana");
        fisica = new TPessoaFisicaForm();
        fisica->fCpf = QStringLiteral("123");
        listado->fPessoa = fisica;
        listado->fMeios = new TList<TMeioContatoForm*>();
        email = new TEmailForm();
        email->fEndereco = QStringLiteral("a@b.c");
        listado->fMeios->adicionar(email);
        lista->getObjeto()->adicionar(listado);
        janela = std::make_unique<TVisualizacaoGridObjeto>();
        lista->setVisualizacao(janela.get());
        lista->visualizar();
        ASSERT_EQ(janela->getModelo()->getRecordCount(), 1);
        // F3 acts on the current row, so the only record is made current.
        janela->gridVisualizacao->setCurrentIndex(janela->getModelo()->index(0, 0));
        vigia.setInterval(10);
    }
    void TearDown() override
    {
        vigia.stop();
        janela->hide();
        // Unlinks the window before it is destroyed, since the list controller lives a little
        // longer. Resetting the list afterwards also frees the listed client.
        lista->setVisualizacao(nullptr);
        janela.reset();
        lista.reset();
        TControladorCadastro<TObject>::setFabricaVisualizacao({});
        // the copies the windows edited went with everything they held
        EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes);
    }
    // F3 on the list; `usuario` acts in the registration window once it shows, and closes it.
    void alterar(std::function<void(QWidget*)> usuario)
    {
        bool agiu = false;
        // The connection from an earlier call captured a local agiu that no longer exists, so it
        // has to go before the timer starts again.
        vigia.disconnect();
        QObject::connect(&vigia, &QTimer::timeout, [this, usuario, &agiu] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<TVisualizacaoCadastroObjeto*>(w) && w->isVisible()) {
                    // Stopped before the user's part runs: that part may process events, and
                    // another tick would then start it a second time.
                    vigia.stop();
                    agiu = true;
                    usuario(w);
                    if (w->isVisible()) {
                        // A window left open would keep the key press below from returning, so the
                        // failure is noted and the window is closed by force.
                        ADD_FAILURE() << "the registration window stayed open";
                        w->close();
                    }
                    return;
                }
            }
        });
        vigia.start();
        // Returns only once the registration window has closed; until then its event loop keeps
        // the timer above ticking.
        QTest::keyClick(janela->gridVisualizacao, Qt::Key_F3);
        vigia.stop();
        // Catches the case in which F3 opened nothing, where the checks inside usuario would have
        // been skipped silently.
        EXPECT_TRUE(agiu) << "no registration window";
    }
    static void preencher(QWidget* formulario, const char* nome, const QVariant& valor)
    {
        auto* campo = formulario->findChild<QWidget*>(QString::fromUtf8(nome));
        ASSERT_NE(campo, nullptr) << nome;
        campo->clearFocus();
        Mc::edicao(campo)->setEditValue(valor);
    }
    static void clicar(QWidget* formulario, const char* nome)
    {
        auto* botao = formulario->findChild<QWidget*>(QString::fromUtf8(nome));
        ASSERT_NE(botao, nullptr) << nome;
        QTest::mouseClick(botao, Qt::LeftButton);
    }
    // The user picks the legal-person page and types a CNPJ (the form makes that class's object).
    static void escolherJuridica(QWidget* formulario)
    {
        auto* escolha = formulario->findChild<TmcRadioGroup*>(QStringLiteral("rdgPessoaCondicional"));
        ASSERT_NE(escolha, nullptr);
        // Uses click() as a user would, so the form reacts to the choice and builds the page's
        // object; button 0 would be the natural person.
        escolha->botao(1)->click();
        preencher(formulario, "PessoaJuridicaFormCnpj", QStringLiteral("99"));
    }
    static void marcarTelefone(QWidget* formulario)
    {
        auto* meios = formulario->findChild<TmcCheckListBox*>(QStringLiteral("ckLstMeiosCondicional"));
        ASSERT_NE(meios, nullptr);
        meios->item(0)->setCheckState(Qt::Checked);
    }

    int vivosAntes = 0;
    std::unique_ptr<TControladorGrid<TObject>> lista;
    std::unique_ptr<TVisualizacaoGridObjeto> janela;
    TClienteForm* listado = nullptr;
    TPessoaFisicaForm* fisica = nullptr;
    TEmailForm* email = nullptr;
    QTimer vigia;
};

TEST_F(AlterarDaLista, CancelarNaoMudaNemLiberaNadaDoListado)
{
    // Each case is one kind of edit that must stay in the copy: replacing an owned object,
    // changing a field of one, changing a list item, and adding a list item.
    struct Caso {
        const char* nome;
        std::function<void(QWidget*)> editar;
    };
    const std::vector<Caso> casos = {
        {"outra classe da escolha única", [](QWidget* j) { escolherJuridica(j); }},
        {"campo da classe que ele tem", [](QWidget* j) { preencher(j, "PessoaFisicaFormCpf", QStringLiteral("999")); }},
        {"campo de um meio de contato", [](QWidget* j) { preencher(j, "EmailFormEndereco", QStringLiteral("x@y.z")); }},
        {"marca outra classe da escolha múltipla", [](QWidget* j) { marcarTelefone(j); }},
    };
    // All cases run on the same listed client, so a change that leaked out of one would also
    // disturb those after it.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Makes the edit and then cancels, so the window closes with a copy that differs from the
        // listed client.
        alterar([&](QWidget* j) {
            caso.editar(j);
            clicar(j, "btnCancelar");
        });
        // F3 again copies the listed object as it was: nothing of it was freed or changed
        alterar([](QWidget* j) {
            EXPECT_EQ(Mc::edicao(j->findChild<QWidget*>(QStringLiteral("PessoaFisicaFormCpf")))->editValue().toString(),
                      QStringLiteral("123"));
            clicar(j, "btnCancelar");
        });
        // Pointers are compared as well as values: an equal object put in place of the original
        // would still be wrong, as others may hold the old address.
        EXPECT_EQ(listado->fPessoa, fisica);
        EXPECT_EQ(fisica->fCpf, QStringLiteral("123"));
        ASSERT_NE(listado->fMeios, nullptr);
        ASSERT_EQ(listado->fMeios->count(), 1);
        EXPECT_EQ((*listado->fMeios)[0], email);
        EXPECT_EQ(email->fEndereco, QStringLiteral("a@b.c"));
        // Only the listed e-mail remains, so both copies made in this round went with their
        // contacts.
        EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
    }
}

TEST_F(AlterarDaLista, SalvarPassaAoListadoOQueACopiaTinha)
{
    alterar([](QWidget* j) {
        escolherJuridica(j);
        marcarTelefone(j);
        preencher(j, "TelefoneFormNumero", QStringLiteral("5555"));
        clicar(j, "btnGravar");
    });
    // Saving updates the record in the list and adds no second one.
    EXPECT_EQ(lista->getObjeto()->count(), 1);
    // The listed client now holds an object of another class. From here on the fixture's fisica
    // may be gone, so the checks go through listado.
    auto* juridica = dynamic_cast<TPessoaJuridicaForm*>(listado->fPessoa);
    ASSERT_NE(juridica, nullptr);
    EXPECT_EQ(juridica->fCnpj, QStringLiteral("99"));
    ASSERT_EQ(listado->fMeios->count(), 2);
    // The e-mail the client already had stays at index 0 and the newly ticked phone follows at
    // index 1.
    EXPECT_EQ(dynamic_cast<TTelefoneForm*>((*listado->fMeios)[1])->fNumero, QStringLiteral("5555"));
    // the copy is gone; only the listed object's contacts live
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 2);
    // Opening it again reads the listed client anew, which shows that the saved values, not just
    // the old window, have the new class.
    alterar([](QWidget* j) {
        EXPECT_EQ(Mc::edicao(j->findChild<QWidget*>(QStringLiteral("PessoaJuridicaFormCnpj")))->editValue().toString(),
                  QStringLiteral("99"));
        clicar(j, "btnCancelar");
    });
}

TEST(JanelaCadastroSemControle, ConstrucaoQueParaNoMeioNaoDeixaCamposPelaMetade)
{
    QStringList erros;
    // The handler writes to a local list, and no fixture cleans up here, so it is removed at the
    // end of the test while the list still exists.
    TObjectHelper::setTratadorErro([&erros](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const EMensagem& m) {
            erros << m.mensagem();
        } catch (const std::exception& x) {
            erros << QString::fromUtf8(x.what());
        }
    });
    // A local object that the controller only points to; the link is cut below before any of the
    // locals is destroyed.
    TVarianteForm variante;
    TControladorCadastro<TObject> controlador(&TVarianteForm::classeEstatica());
    TVisualizacaoCadastroObjeto janela;
    controlador.setVisualizacao(&janela);
    janela.setControlador(&controlador);
    controlador.setObjeto(&variante);
    // Two rounds, because leftovers from a failed build would show only when the window is built
    // again.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        janela.show();
        // The flag stays false after a failed build, so the next showing tries again instead of
        // presenting an incomplete form.
        EXPECT_FALSE(janela.isCriadoCampos());
        // the field built before the attribute without a control is gone again: each showing starts clean
        EXPECT_TRUE(janela.findChildren<QWidget*>(QStringLiteral("VarianteFormNome")).isEmpty());
        // The save button is not one of the generated fields and must survive their removal.
        EXPECT_NE(janela.findChild<QWidget*>(QStringLiteral("btnGravar")), nullptr);
        // Hidden so that the next round is a real showing and starts the build once more.
        janela.hide();
    }
    // One error for each showing: fewer would mean that the second build was not tried, more that
    // one failure was reported twice.
    EXPECT_EQ(erros.size(), 2) << erros.join('\n').toStdString();
    TObjectHelper::setTratadorErro(nullptr);
    controlador.setObjeto(nullptr);
    controlador.setVisualizacao(nullptr);
}

// Invoices opened from their list controller in the generic registration window, as the
// program opens them: the selected company is 7, the series defaults to 1.
class NotaPelaLista : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The desktop unit is set up before the session is used; TearDown undoes the two in
        // reverse order.
        inicializarUnidadeDesktop();
        TSessao::getInstanciaPrincipal()->setIdEmpresaSelecionada(7);
        controlador.adicionarAtributoPadrao(QStringLiteral("serie"), TValorImplicito(QVariant(1)), false);
        // The hook list is static and still holds what an earlier test recorded.
        TConfiguracaoCadastroNotaForm::ganchos().clear();
    }
    void TearDown() override
    {
        TSessao::liberarInstancias();
        finalizarUnidadeDesktop();
    }
    // Opens the registration window of the object (none: a new one), runs `olhar` on it once it
    // is shown, and cancels it.
    TObject* abrir(TObject* objeto, const std::function<void(QWidget*)>& olhar)
    {
        bool visto = false;
        // The timer is local, so its connection ends with this call, together with the variables
        // the lambda refers to.
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* janela = qobject_cast<TVisualizacaoCadastroObjeto*>(QApplication::activeModalWidget());
            // Waits for the fields as well as the window, since olhar looks them up. The flag
            // keeps a later tick from running olhar again.
            if (janela && janela->isCriadoCampos() && !visto) {
                visto = true;
                olhar(janela);
                // Esc cancels the window, which lets the blocked call below return.
                QTest::keyClick(janela, Qt::Key_Escape);
            }
        });
        vigia.start();
        // Blocks until the window closes, so the timer must already be running. A cancelled new
        // invoice comes back as null.
        TObject* salvo = objeto ? controlador.visualizarCadastro(objeto) : controlador.visualizarCadastro();
        EXPECT_TRUE(visto);
        return salvo;
    }
    // A missing field returns false but also records a failure, so a check that a field is locked
    // cannot pass just because the name is wrong.
    static bool habilitado(QWidget* janela, const char* nome)
    {
        auto* campo = janela->findChild<QWidget*>(QString::fromLatin1(nome));
        EXPECT_NE(campo, nullptr) << nome;
        return campo && campo->isEnabled();
    }
    // A missing control gives an empty value that reads as 0, which differs from each number the
    // tests expect (7, 1 and 2).
    static QVariant valor(QWidget* janela, const char* nome)
    {
        TEdicaoMc* edicao = Mc::edicao(janela->findChild<QWidget*>(QString::fromLatin1(nome)));
        return edicao ? edicao->editValue() : QVariant();
    }

    TControladorGrid<TObject> controlador{&TNotaForm::classeEstatica()};
};

TEST_F(NotaPelaLista, NovaTemEmpresaESeriePadraoTravadasEOnAfterInsert)
{
    EXPECT_EQ(abrir(nullptr,
                    [](QWidget* j) {
                        // the new invoice is the selected company's, and the window says so in a locked field
                        EXPECT_EQ(valor(j, "NotaFormEmpresa").toInt(), 7);
                        EXPECT_FALSE(habilitado(j, "NotaFormEmpresa"));
                        EXPECT_EQ(valor(j, "NotaFormSerie").toInt(), 1);
                        EXPECT_FALSE(habilitado(j, "NotaFormSerie"));
                        EXPECT_TRUE(habilitado(j, "NotaFormNumero"));
                    }),
              nullptr);
    // The whole list is compared, so the edit hook must not have run for a new invoice.
    EXPECT_EQ(TConfiguracaoCadastroNotaForm::ganchos(), QStringList{QStringLiteral("onAfterInsert")});
}

TEST_F(NotaPelaLista, GuardadaTravaAEmpresaEASerieSoQuandoEhAPadraoEOnAfterEdit)
{
    // The default series is 1: an invoice with series 1 shows it locked, while one with series 2
    // keeps the field open to change. The company is locked in both.
    const struct {
        qint32 serie;
        bool serieHabilitada;
    } casos[] = {{1, false}, {2, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.serie);
        // SetUp cleared the hooks only once; without this the second case would also see the entry
        // of the first.
        TConfiguracaoCadastroNotaForm::ganchos().clear();
        // The invoice stays the test's own: the window is cancelled, and the object goes at the
        // end of each round.
        TNotaForm nota;
        nota.fId = 12;
        nota.fEmpresa = 7;
        nota.fSerie = caso.serie;
        abrir(&nota, [&](QWidget* j) {
            EXPECT_FALSE(habilitado(j, "NotaFormEmpresa"));
            EXPECT_EQ(habilitado(j, "NotaFormSerie"), caso.serieHabilitada);
            EXPECT_EQ(valor(j, "NotaFormSerie").toInt(), caso.serie);
        });
        EXPECT_EQ(TConfiguracaoCadastroNotaForm::ganchos(), QStringList{QStringLiteral("onAfterEdit")});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The catalog supplier is set before any test runs, so it is in place when the first window is
    // built.
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo());
    return executarTestesOffscreen(argc, argv);
}
