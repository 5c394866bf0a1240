/*
 * Tests the helpers that desktop forms share: centring, the wait window, values kept in the INI
 * file, field checks, finding controls, default month and year, and opening forms as MDI children
 * or modally. Each test gets a temporary program folder and a recorder for dialogs, and the
 * fixture then undoes the global state the helpers leave behind. Modal calls block in an event
 * loop of their own, so the tests that make them start a timer beforehand to act as the user.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDate>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "UArquivoIni.h"
#include "UExcecoes.h"
#include "UHelpersRegistro.h"
#include "UImageList.h"
#include "AplicacaoOffscreen.h"
#include "CaixasNaTela.h"
#include "comum/JanelasSistema.h"
#include "EntidadesFormulario.h"
#include "UAnalisadorObjeto.h"
#include "UPastaPrograma.h"
#include "USessao.h"
#include "UUtilDesktop.h"
#include "UfrmAguardando.h"
#include "comum/DialogosTeste.h"
#include "comum/Espera.h"
#include "mcBarraStatus.h"
#include "mcDateEdit.h"
#include "mcEdicao.h"
#include "mcEdit.h"
#include "mcNumEdit.h"

using namespace Visualizacoes;

namespace {

class UtilDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check, so that the program folder is never pointed at a directory that could not
        // be created.
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    }
    void TearDown() override
    {
        // The wait window, the main form and the session are global and would leak into the next
        // test. The main form is a local of the test body and already gone here, so its
        // registration is cleared. The session is released before the program folder is restored.
        destroiAguardando();
        FormPrincipal::definir(nullptr);
        // the main context holds the settings file of this test's folder
        TSessao::liberarInstancias();
        PastaPrograma::restaurar();
    }
    // Deletes the folder when the fixture is destroyed, which is after TearDown(), so the folder
    // still exists while the session is released.
    QTemporaryDir pasta;
    // Captures the messages that the helpers ask for; the tests read them through pedidos().
    TDialogosInstalados dialogos;
};

// A form of its own class, for abrirFormulario.
class TfrmCadastroTeste : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCadastroTeste(QWidget* dono) : QWidget(dono)
    {
        resize(300, 200);
        data = new TmcDateEdit(this);
        texto = new TmcEdit(this);
        ++criados;
    }
    ~TfrmCadastroTeste() override { ++liberados; }
    TmcDateEdit* data;
    TmcEdit* texto;
    // Static, so both counts run on across tests. A test must reset them or compare with a value
    // taken beforehand.
    static inline int criados = 0;
    static inline int liberados = 0;
};

TEST_F(UtilDesktopTest, CentralizarNaTela)
{
    struct Caso {
        int largura, altura, esquerda, topo;
    };
    // screen 1024 x 768; divisions cut toward zero, also below zero
    const Caso casos[] = {{301, 201, 361, 283}, {300, 200, 362, 284}, {1101, 901, -38, -66}};
    for (const Caso& c : casos) {
        QWidget form;
        form.resize(c.largura, c.altura);
        centralizar(&form, nullptr, QSize(1024, 768));
        EXPECT_EQ(form.pos(), QPoint(c.esquerda, c.topo)) << c.largura;
    }
}

TEST_F(UtilDesktopTest, CentralizarNoPaiEMaximizadoFica)
{
    QWidget pai;
    pai.setGeometry(100, 50, 500, 400);
    pai.show();
    // The frame is only reliable once the window is on the screen, and a hidden parent would not
    // be used at all.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pai, Espera::LIMITE_MS));
    QWidget form;
    form.resize(301, 201);
    centralizar(&form, &pai, QSize(1024, 768));
    const QRect p = pai.frameGeometry();
    // The parent's outer frame is the reference, not its client area, and its top left corner is
    // added because the form is positioned on the screen.
    EXPECT_EQ(form.pos(), QPoint(p.left() + (p.width() - 301) / 2, p.top() + (p.height() - 201) / 2));

    // a parent that is not showing: the screen
    pai.hide();
    centralizar(&form, &pai, QSize(1024, 768));
    EXPECT_EQ(form.pos(), QPoint(361, 283));

    QWidget maximizado;
    maximizado.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&maximizado, Espera::LIMITE_MS));
    // A maximised window must keep its place, so the position is compared with itself and not with
    // a computed one.
    const QPoint antes = maximizado.pos();
    centralizar(&maximizado, nullptr, QSize(1024, 768));
    EXPECT_EQ(maximizado.pos(), antes);
}

TEST_F(UtilDesktopTest, CentralizarNaAreaMdi)
{
    QWidget principal;
    principal.resize(800, 600);
    auto* area = new QMdiArea(&principal);
    area->setGeometry(0, 0, 800, 600);
    FormPrincipal::definir(&principal);
    principal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal, Espera::LIMITE_MS));
    auto* form = new QWidget();
    form->resize(301, 201);
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->show();
    centralizar(form, nullptr, QSize(1024, 768));
    const QRect r = area->viewport()->rect();
    // The subwindow is what moves, in coordinates of the area's viewport. The expected position
    // takes the width from the subwindow and the height from the form inside it.
    EXPECT_EQ(sub->pos(), QPoint((r.width() - sub->width()) / 2, (r.height() - form->height()) / 2));

    sub->showMaximized();
    const QPoint antes = sub->pos();
    centralizar(form, nullptr, QSize(1024, 768));
    EXPECT_EQ(sub->pos(), antes);
}

TEST_F(UtilDesktopTest, JanelaDeEspera)
{
    // without a wait window only the cursor is restored
    destroiAguardando();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    criaAguardando(QStringLiteral("Lendo arquivos"), true, false);
    ASSERT_NE(frmAguardando, nullptr);
    EXPECT_TRUE(frmAguardando->isVisible());
    EXPECT_EQ(frmAguardando->GetMensagem(), QStringLiteral("Lendo arquivos"));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Kept to prove that the later calls reuse this window instead of making another.
    TfrmAguardando* primeira = frmAguardando;

    // With a window already open, false as the second argument leaves the message alone and true
    // replaces it.
    criaAguardando(QStringLiteral("Gravando"), false, false);
    EXPECT_EQ(frmAguardando, primeira);
    EXPECT_EQ(frmAguardando->GetMensagem(), QStringLiteral("Lendo arquivos"));
    criaAguardando(QStringLiteral("Gravando"), true, false);
    EXPECT_EQ(frmAguardando->GetMensagem(), QStringLiteral("Gravando"));

    destroiAguardando();
    EXPECT_EQ(frmAguardando, nullptr);
    // A single destroiAguardando() undoes three criaAguardando() calls. Qt keeps override cursors
    // on a stack, so null means that none was left on it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(UtilDesktopTest, GravaEBuscaValorComOTextoDoIni)
{
    struct Caso {
        const char* campo;
        QVariant valor;
        QString texto;     // as the INI file holds it
        QVariant padrao;   // the kind to read back with
        QVariant lido;
    };
    const QDate dia(2026, 12, 17);
    // Decimals are stored with a comma and booleans as 1 or 0, and a plain date has no time part.
    // The default's type decides how the text is read: 42 comes back as a qint64 even for an int
    // default, and 17/12/2026 as that day at midnight. An invalid value still writes its key, with
    // empty text.
    const Caso casos[] = {
        {"Nome", QStringLiteral("Maria da Silva"), QStringLiteral("Maria da Silva"), QString(), QStringLiteral("Maria da Silva")},
        {"Vazio", QVariant(), QString(), QVariant(), QString()},
        {"Quantidade", 42, QStringLiteral("42"), 0, qint64(42)},
        {"Grande", qint64(9876543210), QStringLiteral("9876543210"), qint64(0), qint64(9876543210)},
        {"Valor", 3.5, QStringLiteral("3,5"), 0.0, 3.5},
        {"Negativo", -1234.25, QStringLiteral("-1234,25"), 0.0, -1234.25},
        {"Ativo", true, QStringLiteral("1"), false, true},
        {"Inativo", false, QStringLiteral("0"), true, false},
        {"Dia", dia, QStringLiteral("17/12/2026"), QDateTime(), QDateTime(dia, QTime(0, 0))},
        {"Momento", QDateTime(dia, QTime(10, 30, 5)), QStringLiteral("17/12/2026 10:30:05"), QDateTime(),
         QDateTime(dia, QTime(10, 30, 5))},
    };
    // All values are written before any is read, so this also shows that a later write keeps the
    // earlier keys.
    for (const Caso& c : casos) {
        gravaValor(QStringLiteral("frmClientes"), QString::fromLatin1(c.campo), c.valor);
    }
    // The section is the program's path followed directly by the form's name, which keeps the
    // forms apart within one file.
    const QString secao = PastaPrograma::caminhoExecutavel() + QStringLiteral("frmClientes");
    EXPECT_EQ(getArquivoIni(), pasta.path() + QStringLiteral("/Sessao/Kestro Connect.ini"));
    const TArquivoIni ini(getArquivoIni());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const QString campo = QString::fromLatin1(c.campo);
        EXPECT_TRUE(ini.temChave(secao, campo));
        EXPECT_EQ(ini.lerTexto(secao, campo), c.texto);
        const QVariant lido = buscaValor(QStringLiteral("frmClientes"), campo, c.padrao);
        EXPECT_EQ(lido, c.lido) << lido.toString().toStdString();
    }
    // no stored key: the default; another form's section is apart
    EXPECT_EQ(buscaValor(QStringLiteral("frmClientes"), QStringLiteral("Ausente"), 7), QVariant(qint64(7)));
    EXPECT_EQ(buscaValor(QStringLiteral("frmOutro"), QStringLiteral("Quantidade"), 5), QVariant(qint64(5)));
    // a kind without a form in the file is neither written nor read
    gravaValor(QStringLiteral("frmClientes"), QStringLiteral("Lista"), QVariant(QStringList{QStringLiteral("a")}));
    EXPECT_FALSE(TArquivoIni(getArquivoIni()).temChave(secao, QStringLiteral("Lista")));
    // Nome does exist in the file; the result is invalid because of the type asked for, not
    // because the key is absent.
    EXPECT_FALSE(buscaValor(QStringLiteral("frmClientes"), QStringLiteral("Nome"), QVariant(QStringList())).isValid());

    // the context writes its colours to the same file: the forms' lines stay, their
    // section (a path) as it was written, and a value written after it is kept too
    TSessao::getInstanciaPrincipal()->setCorCampoImportante(255);
    gravaValor(QStringLiteral("frmClientes"), QStringLiteral("Quantidade"), 43);
    const TArquivoIni depois(getArquivoIni());
    // Exactly two sections, in this order: writing Quantidade again changed the existing one from
    // 42 to 43 and did not append a second copy.
    EXPECT_EQ(depois.listarSecoesNaOrdem(), (QStringList{secao, QStringLiteral("Validacao")}));
    EXPECT_EQ(depois.lerTexto(secao, QStringLiteral("Nome")), QStringLiteral("Maria da Silva"));
    EXPECT_EQ(depois.lerTexto(secao, QStringLiteral("Quantidade")), QStringLiteral("43"));
    EXPECT_EQ(depois.lerInteiro(QStringLiteral("Validacao"), QStringLiteral("Campo Importante")), 255);
}

TEST_F(UtilDesktopTest, ValidarCampo)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* nome = new TmcEdit(&form);
    Mc::edicao(nome)->setCaption(QStringLiteral("Nome"));
    auto* valor = new TmcNumEdit(&form);
    Mc::edicao(valor)->setCaption(QStringLiteral("Valor"));
    layout->addWidget(nome);
    layout->addWidget(valor);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, Espera::LIMITE_MS));

    // An empty field shows one warning built from the control's caption and then throws EAbort, so
    // the caller's action stops without a second message.
    EXPECT_THROW(validarCampo(nome), EAbort);
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos().at(0).texto, QStringLiteral("O Campo \"Nome\" precisa ser informado."));
    EXPECT_EQ(dialogos->pedidos().at(0).tipo, Dialogos::TTipoMensagem::Aviso);
    Mc::edicao(nome)->setEditValue(QStringLiteral("Ana"));
    EXPECT_NO_THROW(validarCampo(nome));

    // The second argument says whether zero is accepted. Zero fails with false and passes with
    // true, an empty value fails even with true, and 12 passes with false.
    Mc::edicao(valor)->setEditValue(0);
    EXPECT_THROW(validarCampoNumerico(valor, false), EAbort);
    EXPECT_NO_THROW(validarCampoNumerico(valor, true));
    Mc::edicao(valor)->setEditValue(QVariant());
    EXPECT_THROW(validarCampoNumerico(valor, true), EAbort);
    Mc::edicao(valor)->setEditValue(12);
    EXPECT_NO_THROW(validarCampoNumerico(valor, false));

    // a field whose value cannot be read never passes
    auto* botao = new QPushButton(&form);
    // Drops the warnings of the checks above, so that the empty list speaks for the button alone.
    dialogos->limpar();
    EXPECT_THROW(validarCampo(botao), EExcecao);
    EXPECT_TRUE(dialogos->pedidos().isEmpty());
}

TEST_F(UtilDesktopTest, ComponentesPorNomeEPorDados)
{
    TfrmCadastroTeste form(nullptr);
    form.texto->setObjectName(QStringLiteral("ClienteNome"));
    form.data->setObjectName(QStringLiteral("ClienteNascimento"));
    // The name is matched without regard to case.
    EXPECT_EQ(getComponente(&form, QStringLiteral("clientenome")), form.texto);
    EXPECT_EQ(getComponente(&form, QStringLiteral("Inexistente")), nullptr);

    // by binding data: what the control shows, not which record holds it
    const TAnalisador* cliente = TAnalisador::getInstancia(&TClienteForm::classeEstatica());
    // The data is shared with the control: filling it in here is what binds the date field to
    // Limite for the searches below.
    const std::shared_ptr<TDados> dados = THelpers::getDados(form.data);
    dados->classe = &TClienteForm::classeEstatica();
    dados->atributo = cliente->getAtributo(QStringLiteral("Limite"));
    dados->nomeBotaoPesquisa = QStringLiteral("btnLimitePesquisa");
    EXPECT_EQ(getComponente(&form, dados.get()), form.data);
    struct Caso {
        const char* nome;
        std::function<void(TDados&)> procurar;
        QWidget* achado;
    };
    const std::vector<Caso> casos = {
        {"a mesma classe e o mesmo atributo", [](TDados&) {}, form.data},
        {"só a ligação com o botão difere", [](TDados& d) { d.nomeBotaoPesquisa.clear(); }, form.data},
        {"outro atributo", [&](TDados& d) { d.atributo = cliente->getAtributo(QStringLiteral("Peso")); }, nullptr},
        {"outra classe", [](TDados& d) { d.classe = &TCidadeForm::classeEstatica(); }, nullptr},
        {"o mesmo atributo numa classe condicional",
         [](TDados& d) { d.classeCondicional = &TEmailForm::classeEstatica(); }, nullptr},
        // an empty binding names nothing to look for, not every unbound control
        {"nada procurado", [](TDados& d) { d = TDados(); }, nullptr},
    };
    THelpers::getDados(form.texto);  // a control bound to nothing
    // Each case starts from a binding equal to the date field's and changes one part of it, so
    // that part alone decides the outcome. The lookup compares the class, the attribute and the
    // conditional class, but not the search button's name.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDados procurado;
        procurado.classe = &TClienteForm::classeEstatica();
        procurado.atributo = cliente->getAtributo(QStringLiteral("Limite"));
        procurado.nomeBotaoPesquisa = QStringLiteral("btnLimitePesquisa");
        caso.procurar(procurado);
        EXPECT_EQ(getComponente(&form, &procurado), caso.achado);
    }
}

TEST_F(UtilDesktopTest, MesEAnoPadraoDosCamposDeData)
{
    TfrmCadastroTeste form(nullptr);
    configuraComponenteData(&form, 3, 2024);
    EXPECT_EQ(form.data->property("MesPadrao").toInt(), 3);
    EXPECT_EQ(form.data->property("AnoPadrao").toInt(), 2024);
    // Zero stands for the current month and year and replaces the 3 and 2024 set before.
    configuraComponenteData(&form, 0, 0);
    EXPECT_EQ(form.data->property("MesPadrao").toInt(), QDate::currentDate().month());
    EXPECT_EQ(form.data->property("AnoPadrao").toInt(), QDate::currentDate().year());
}

TEST_F(UtilDesktopTest, AbrirFormularioReusaFilhaMdiEModalELiberado)
{
    QWidget principal;
    principal.resize(900, 700);
    auto* area = new QMdiArea(&principal);
    area->setGeometry(0, 0, 900, 700);
    FormPrincipal::definir(&principal);
    principal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal, Espera::LIMITE_MS));

    // Other tests create this form too, so the count starts again from zero.
    TfrmCadastroTeste::criados = 0;
    // The arguments after the parent are the modal flag, the month and the year.
    auto* primeiro = abrirFormulario<TfrmCadastroTeste>(&principal, false, 5, 2025);
    ASSERT_NE(primeiro, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(primeiro->data->property("MesPadrao").toInt(), 5);
    // Minimised on purpose: asking for the form again must bring this window back as well as
    // return it.
    area->subWindowList().at(0)->showMinimized();
    auto* segundo = abrirFormulario<TfrmCadastroTeste>(&principal);
    EXPECT_EQ(segundo, primeiro);
    EXPECT_EQ(TfrmCadastroTeste::criados, 1);
    EXPECT_FALSE(area->subWindowList().at(0)->isMinimized());

    // a modal window that opens is closed by the user at once
    bool modal = false;
    QTimer fechador;
    // The modal call below does not return until its window closes, so the closer has to be
    // running first; its timer still fires inside the modal loop. The MDI child is not a top-level
    // widget and is therefore left alone.
    QObject::connect(&fechador, &QTimer::timeout, [&] {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmCadastroTeste*>(janela) && janela->isVisible()) {
                modal = janela->isModal();
                janela->close();
            }
        }
    });
    fechador.start(10);

    // modal while the MDI child is open: that window comes back as it is, never run modally nor freed
    const int liberados = TfrmCadastroTeste::liberados;
    area->subWindowList().at(0)->showMinimized();
    // The open child wins over the modal request, yet the new month is applied to it: MesPadrao
    // goes from 5 to 7.
    EXPECT_EQ(abrirFormulario<TfrmCadastroTeste>(&principal, true, 7, 2026), primeiro);
    EXPECT_EQ(TfrmCadastroTeste::criados, 1);
    EXPECT_EQ(TfrmCadastroTeste::liberados, liberados);
    EXPECT_FALSE(area->subWindowList().at(0)->isMinimized());
    EXPECT_FALSE(modal);
    EXPECT_EQ(primeiro->data->property("MesPadrao").toInt(), 7);

    // modal with none open: a normal window, shown until it closes, then freed
    delete area->subWindowList().at(0);
    EXPECT_EQ(TfrmCadastroTeste::liberados, liberados + 1);
    // Null, because the form has already been freed when the call returns and there is nothing
    // left to hand out.
    EXPECT_EQ(abrirFormulario<TfrmCadastroTeste>(&principal, true), nullptr);
    EXPECT_TRUE(modal);
    EXPECT_EQ(TfrmCadastroTeste::criados, 2);
    EXPECT_EQ(TfrmCadastroTeste::liberados, liberados + 2);
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// The user, from a timer (so also inside a modal loop): once `janela` answers a window on the screen,
// it is minimised through the window system, restored once the widget knows, then `depois` runs
// once the widget knows it is back. `passo` counts the steps done (3: all).
class TMinimizaERestaura : public QObject {
public:
    TMinimizaERestaura(std::function<QWidget*()> janela, std::function<void(QWidget*)> depois)
        : fJanela(std::move(janela)), fDepois(std::move(depois))
    {
        // An interval of zero fires whenever the event loop has no other events waiting, including
        // the loop of a modal window.
        fVigia.setInterval(0);
        connect(&fVigia, &QTimer::timeout, this, [this] { avancar(); });
        fVigia.start();
    }
    int passo = 0;

private:
    void avancar()
    {
        // Asked again on every tick, since the window may not be open yet or may already be gone.
        // A minimised window still counts as visible in Qt, so the check below does not stall step
        // 1.
        QWidget* j = fJanela();
        if (!j || !j->isVisible()) {
            return;
        }
        if (passo == 0) {
            // The step is counted before the window system is called, so a tick that arrives
            // during the call cannot repeat it.
            ++passo;
            JanelasSistema::minimizar(j);
        } else if (passo == 1 && j->isMinimized()) {
            ++passo;
            JanelasSistema::restaurar(j);
        } else if (passo == 2 && !j->isMinimized()) {
            ++passo;
            // Stopped before the callback, which may delete the window or end the modal loop. The
            // window is not touched afterwards.
            fVigia.stop();
            fDepois(j);
        }
    }
    std::function<QWidget*()> fJanela;
    std::function<void(QWidget*)> fDepois;
    QTimer fVigia;
};

// A form shown modally is open to its caller until the program closes, hides or frees it: the
// window system minimising it and restoring it (the user's minimise, "minimise all") is no close.
// A message box of the dialog service likewise keeps waiting for its answer.
TEST_F(UtilDesktopTest, ModalMinimizadoPeloSistemaSoTerminaQuandoOProgramaOFecha)
{
    struct Caso {
        const char* nome;
        std::function<void(QWidget*)> terminar;
    };
    // The three ways a program can end the modal showing, each run only after the window has been
    // minimised and restored.
    const std::vector<Caso> casos = {
        {"fechado", [](QWidget* f) { f->close(); }},
        {"escondido", [](QWidget* f) { f->hide(); }},
        {"liberado", [](QWidget* f) { delete f; }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A QPointer turns null when the last case deletes the form, which keeps the callback and
        // the final delete valid; deleting null does nothing.
        QPointer<QWidget> formulario = new QWidget();
        formulario->resize(300, 200);
        // The form is reported only once it is modal, so the steps cannot begin before
        // exibirModal() has taken over.
        TMinimizaERestaura usuario([&] { return formulario && formulario->isModal() ? formulario.data() : nullptr; },
                                   [&](QWidget* f) { caso.terminar(f); });
        exibirModal(formulario);
        // If minimising had ended the modal showing, the call would have returned with passo at 1
        // or 2.
        EXPECT_EQ(usuario.passo, 3) << "the modal showing ended at step " << usuario.passo;
        delete formulario.data();
    }

    // Puts real message boxes on the screen, as this part needs a window that can be minimised;
    // the fixture's recorder shows none.
    TDialogosNaTelaInstalados naTela;
    TMinimizaERestaura usuario([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                               [](QWidget* caixa) {
                                   // Yes is clicked only after the box has been restored, and it
                                   // is what makes confirmar() return true.
                                   EXPECT_TRUE(responderCaixa(static_cast<QMessageBox*>(caixa), TEntradaCaixa::Clique,
                                                              QMessageBox::Yes));
                               });
    EXPECT_TRUE(Dialogos::confirmar(QStringLiteral("Deseja excluir o registro selecionado?")));
    EXPECT_EQ(usuario.passo, 3);
}

TEST_F(UtilDesktopTest, Icone16NoBotao)
{
    // The icons must be registered before a button can receive one.
    ImageList::registrarIconesPadrao();
    QPushButton botao;
    definirIcone16(ImageList::icIncluir, &botao);
    EXPECT_FALSE(botao.icon().isNull());
    QPushButton semIcone;
    // No icon has the number 99; the button simply stays without one and nothing is thrown.
    definirIcone16(99, &semIcone);
    EXPECT_TRUE(semIcone.icon().isNull());
}

}  // namespace

int main(int argc, char** argv)
{
    // The moc output is included below because TfrmCadastroTeste declares Q_OBJECT in a source
    // file; without it the class would have no meta-object to link against.
    return executarTestesOffscreen(argc, argv);
}

#include "test_UUtilDesktop.moc"
