#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "AplicacaoOffscreen.h"
#include "EntidadesFormulario.h"
#include "RodaMouseTeste.h"
#include "UAnotacao.h"
#include "UConfiguracaoVisualizacao.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "URegistroDesktop.h"
#include "UScrollBox.h"
#include "USessao.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "mcCheckListBox.h"
#include "mcEdicao.h"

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
    c.anotar(NomeBanco("NOTA_FORM", true), Titulo("Nota"), FiltrarEmpresaSelecionada("empresa", true));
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
    static QStringList& ganchos()
    {
        static QStringList lista;
        return lista;
    }
};
KESTRO_DESCREVER(TConfiguracaoCadastroNotaForm, "UConfiguracaoCadastroNotaForm.TConfiguracaoCadastroNotaForm",
                 TConfiguracaoCadastro) {}

namespace {

// The generic registration window of a client, shown over a client object the test owns.
class JanelaCadastro : public ::testing::Test {
protected:
    void SetUp() override
    {
        vivosAntes = TMeioContatoForm::vivos;
        cliente = std::make_unique<TClienteForm>();
        cliente->fId = 4;
        controlador = std::make_unique<TControladorCadastro<TObject>>(&TClienteForm::classeEstatica());
        janela = std::make_unique<TVisualizacaoCadastroObjeto>();
        controlador->setVisualizacao(janela.get());
        janela->setControlador(controlador.get());
        controlador->setObjeto(cliente.get());
    }
    void TearDown() override
    {
        controlador->setObjeto(nullptr);
        controlador->setVisualizacao(nullptr);
        janela.reset();
        cliente.reset();
        // every contact the window made belonged to the client and went with it
        EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes);
    }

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

constexpr int TELEFONE = 0;
constexpr int EMAIL = 1;

TEST_F(JanelaCadastro, MarcarCriaOObjetoDaClasseEDesmarcarOLibera)
{
    mostrar();
    EXPECT_EQ(cliente->fMeios, nullptr);

    clicar(EMAIL, true);
    ASSERT_NE(cliente->fMeios, nullptr);
    ASSERT_EQ(quantidadeMeios(), 1);
    EXPECT_NE(dynamic_cast<TEmailForm*>((*cliente->fMeios)[0]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
    EXPECT_TRUE(meios->isMarcado(EMAIL));
    EXPECT_TRUE(paginas->isTabVisible(EMAIL));
    EXPECT_FALSE(paginas->isTabVisible(TELEFONE));

    // a value typed into the page goes into that class's object
    campo("EmailFormEndereco")->setEditValue(QStringLiteral("a@b.c"));
    EXPECT_EQ(dynamic_cast<TEmailForm*>((*cliente->fMeios)[0])->fEndereco, QStringLiteral("a@b.c"));

    clicar(TELEFONE, true);
    ASSERT_EQ(quantidadeMeios(), 2);
    EXPECT_NE(dynamic_cast<TTelefoneForm*>((*cliente->fMeios)[1]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 2);
    EXPECT_EQ(dynamic_cast<TEmailForm*>((*cliente->fMeios)[0])->fEndereco, QStringLiteral("a@b.c"));

    // unticking frees that class's object once and empties its fields
    clicar(EMAIL, false);
    ASSERT_EQ(quantidadeMeios(), 1);
    EXPECT_NE(dynamic_cast<TTelefoneForm*>((*cliente->fMeios)[0]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
    EXPECT_TRUE(campo("EmailFormEndereco")->isNulo());
    EXPECT_FALSE(paginas->isTabVisible(EMAIL));

    // the freed class does not come back when another class is ticked again
    clicar(TELEFONE, false);
    EXPECT_EQ(quantidadeMeios(), 0);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes);
    clicar(TELEFONE, true);
    ASSERT_EQ(quantidadeMeios(), 1);
    EXPECT_NE(dynamic_cast<TTelefoneForm*>((*cliente->fMeios)[0]), nullptr);
    EXPECT_EQ(TMeioContatoForm::vivos, vivosAntes + 1);
}

TEST_F(JanelaCadastro, ComEdicaoBloqueadaMarcarEDesmarcarNadaMudam)
{
    auto* email = new TEmailForm();
    cliente->fMeios = new TList<TMeioContatoForm*>();
    cliente->fMeios->adicionar(email);
    controlador->setBloquearEdicao(true);
    mostrar();
    EXPECT_TRUE(meios->isMarcado(EMAIL));

    clicar(TELEFONE, true);
    clicar(EMAIL, false);
    ASSERT_EQ(quantidadeMeios(), 1);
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

// Invoices opened from their list controller in the generic registration window, as the
// program opens them: the selected company is 7, the series defaults to 1.
class NotaPelaLista : public ::testing::Test {
protected:
    void SetUp() override
    {
        inicializarUnidadeDesktop();
        TSessao::getInstanciaPrincipal()->setIdEmpresaSelecionada(7);
        controlador.adicionarAtributoPadrao(QStringLiteral("serie"), TValorImplicito(QVariant(1)), false);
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
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* janela = qobject_cast<TVisualizacaoCadastroObjeto*>(QApplication::activeModalWidget());
            if (janela && janela->isCriadoCampos() && !visto) {
                visto = true;
                olhar(janela);
                QTest::keyClick(janela, Qt::Key_Escape);
            }
        });
        vigia.start();
        TObject* salvo = objeto ? controlador.visualizarCadastro(objeto) : controlador.visualizarCadastro();
        EXPECT_TRUE(visto);
        return salvo;
    }
    static bool habilitado(QWidget* janela, const char* nome)
    {
        auto* campo = janela->findChild<QWidget*>(QString::fromLatin1(nome));
        EXPECT_NE(campo, nullptr) << nome;
        return campo && campo->isEnabled();
    }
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
    EXPECT_EQ(TConfiguracaoCadastroNotaForm::ganchos(), QStringList{QStringLiteral("onAfterInsert")});
}

TEST_F(NotaPelaLista, GuardadaTravaAEmpresaEASerieSoQuandoEhAPadraoEOnAfterEdit)
{
    const struct {
        qint32 serie;
        bool serieHabilitada;
    } casos[] = {{1, false}, {2, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.serie);
        TConfiguracaoCadastroNotaForm::ganchos().clear();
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
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo());
    return executarTestesOffscreen(argc, argv);
}
