/*
 * These tests run the window layer against a real X11 display: the monitor that adjusts windows as
 * they are shown, the search and closing of windows, and the hooks that report shown dialogs. The
 * program's own windows are Qt forms declared here, while a second X connection plays the part of
 * another program. Modal dialogs are inspected from timers queued before exec(), since exec()
 * blocks the test. The main form, the program arguments and the hooks are state shared by the
 * process, so each test must leave them as it found them or rely on the fixture's teardown.
 */
#include "UWindowsApi.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "UAplicacao.h"
#include "UExcecoes.h"
#include "XvfbTeste.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"
#include "mcBarraStatus.h"

// Forms with class names of their own, as the program's forms have.
class TfrmCadastro : public QWidget {
    Q_OBJECT
public:
    // The form holds one line edit and two buttons, one of them nested in a plain widget. A search
    // for both classes that descends through the children therefore finds 3, while one that looks
    // only at direct children would find 2.
    TfrmCadastro() : QWidget(nullptr, Qt::Window)
    {
        setWindowTitle(QStringLiteral("Cadastro de Empresas"));
        new QLineEdit(this);
        new QPushButton(QStringLiteral("Gravar"), this);
        auto* grupo = new QWidget(this);
        new QPushButton(QStringLiteral("Cancelar"), grupo);
    }
    // Counts close events, so a test can tell a form that was closed once from one that was merely
    // hidden or closed twice.
    int fechamentos = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++fechamentos;
        QWidget::closeEvent(e);
    }
};

// Q_OBJECT is what gives these empty dialogs a class name of their own at run time; without it
// metaObject()->className() would answer "QDialog" and the rules that go by name could not be
// tested.
class TfrmAguardando : public QDialog {
    Q_OBJECT
};

class TfrmPopupBusca : public QDialog {
    Q_OBJECT
};

class TcxSchedulerReminderForm : public QDialog {
    Q_OBJECT
};

class TfrmDfeXmlWeb : public QDialog {
    Q_OBJECT
};

class TcxGridCustomizationForm : public QDialog {
    Q_OBJECT
};

// Named like an excluded form but not equal to it.
class TfrmDfeXmlWebDetalhe : public QDialog {
    Q_OBJECT
};

namespace {

// The minimise button is requested explicitly, so its absence while a dialog runs can only come
// from the flags having been changed after this point.
constexpr Qt::WindowFlags COM_MINIMIZAR =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;

// The flags a dialog has while it runs modally.
Qt::WindowFlags flagsDuranteExec(QDialog& dialogo)
{
    Qt::WindowFlags vistas;
    // The timer is queued before exec() and fires in the loop that exec() starts, when the dialog
    // is already shown. Capturing by reference is sound because exec() does not return until
    // reject() has been called.
    QTimer::singleShot(0, &dialogo, [&] {
        vistas = dialogo.windowFlags();
        // The native window must carry the same flags as the widget; a change made to only one of
        // the two would leave the visible frame out of step with windowFlags().
        if (dialogo.windowHandle()) {
            EXPECT_EQ(dialogo.windowHandle()->flags(), vistas);
        }
        dialogo.reject();
    });
    dialogo.exec();
    return vistas;
}

class WindowsApiXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfbDisponivel()) {
            EXIGIR_PEER(false, "Xvfb (the X11 display of these tests)");
        }
        // Runs before each test in the same process, so the monitor may already be active from an
        // earlier test.
        WindowsApi::inicializarMessageMonitor();
    }
    void TearDown() override
    {
        // A main form in these tests is a local variable and is already destroyed here, so the
        // registered pointer has to be cleared before the next test shows a window.
        FormPrincipal::definir(nullptr);
        // The arguments are restored first because the initialisation that follows has to run with
        // the normal ones, not with those a test defined.
        Aplicacao::restaurarArgumentos();
        Aplicacao::inicializacao();
    }
};

// ---------------------------------------------------------------- message monitor

TEST_F(WindowsApiXvfb, MonitorTiraOMinimizarDoDialogoModalEDeixaOFormNaoModal)
{
    ASSERT_TRUE(WindowsApi::isMessageMonitorAtivo());
    QDialog modal(nullptr, COM_MINIMIZAR);
    EXPECT_FALSE(flagsDuranteExec(modal).testFlag(Qt::WindowMinimizeButtonHint));

    // a wait window and a pop-up keep their border icons
    TfrmAguardando aguardando;
    aguardando.setWindowFlags(COM_MINIMIZAR);
    EXPECT_TRUE(flagsDuranteExec(aguardando).testFlag(Qt::WindowMinimizeButtonHint));
    TfrmPopupBusca popup;
    popup.setWindowFlags(COM_MINIMIZAR);
    EXPECT_TRUE(flagsDuranteExec(popup).testFlag(Qt::WindowMinimizeButtonHint));

    // the other forms left alone by name, and one whose name only begins like theirs
    struct Caso {
        const char* classe;
        // A factory, because each row needs a different C++ type and the dialog is created only
        // when its row is run.
        std::function<std::unique_ptr<QDialog>()> criar;
        bool mantemMinimizar;
    };
    const std::vector<Caso> casos{
        {"TcxSchedulerReminderForm", [] { return std::make_unique<TcxSchedulerReminderForm>(); }, true},
        {"TfrmDfeXmlWeb", [] { return std::make_unique<TfrmDfeXmlWeb>(); }, true},
        {"TcxGridCustomizationForm", [] { return std::make_unique<TcxGridCustomizationForm>(); }, true},
        {"TfrmDfeXmlWebDetalhe", [] { return std::make_unique<TfrmDfeXmlWebDetalhe>(); }, false},
    };
    // Each dialog is checked against the name in its row before its flags are judged, so a wrong
    // pairing in the table fails at once. The last row expects the button to go: its name begins
    // with that of an exempt form, which shows that the whole name is compared.
    for (const Caso& c : casos) {
        const std::unique_ptr<QDialog> dialogo = c.criar();
        ASSERT_STREQ(dialogo->metaObject()->className(), c.classe);
        dialogo->setWindowFlags(COM_MINIMIZAR);
        EXPECT_EQ(flagsDuranteExec(*dialogo).testFlag(Qt::WindowMinimizeButtonHint), c.mantemMinimizar) << c.classe;
    }

    // a non-modal form is left alone, and without an MDI main form stays a window
    QMainWindow principal;
    // This main form has no QMdiArea, so there is nothing that could adopt the form shown next.
    FormPrincipal::definir(&principal);
    TfrmCadastro form;
    form.setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    form.show();
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form.isWindow());
}

TEST_F(WindowsApiXvfb, FormNaoModalViraFilhoMdiQuandoOPrincipalTemAreaMdi)
{
    QMainWindow principal;
    auto* area = new QMdiArea;
    principal.setCentralWidget(area);
    principal.resize(900, 700);
    FormPrincipal::definir(&principal);
    principal.show();

    // Allocated on the heap because showing it hands it to an MDI subwindow, which then owns it;
    // it is destroyed together with the main form.
    auto* form = new TfrmCadastro;
    form->resize(320, 200);
    form->show();
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
    // The subwindow frame is fitted around the form, so the form keeps its own 320 by 200 instead
    // of being squeezed by the frame.
    EXPECT_EQ(form->size(), QSize(320, 200));

    // a stay-on-top form and a modal dialog stay windows of their own
    TfrmCadastro sobre;
    // The flag is set before show(), since the decision to adopt a form is made when it is shown.
    sobre.setWindowFlags(sobre.windowFlags() | Qt::WindowStaysOnTopHint);
    sobre.show();
    EXPECT_TRUE(sobre.isWindow());
    QDialog modal(nullptr, COM_MINIMIZAR);
    flagsDuranteExec(modal);
    EXPECT_TRUE(modal.isWindow());
    // The count is still the 1 of the first form, so neither of the other two windows was adopted
    // on the way.
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_F(WindowsApiXvfb, AplicacaoRemotaAbreDialogosDeArquivoNaPastaRemota)
{
    QTemporaryDir casa;
    const QByteArray casaAnterior = qgetenv("HOME");
    // HOME is redirected before the remote folder is asked for and created, so a folder derived
    // from it is made in the temporary directory.
    qputenv("HOME", casa.path().toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(Aplicacao::DIRETORIO_INICIAL_REMOTE_APP()));
    // Initialisation is repeated after the arguments are set, so that they take effect. The dialog
    // is built on /tmp and its directory is read after show(), which reveals whether showing it
    // moved it elsewhere: with -rdp it moves to the remote folder, without it it stays.
    const auto abertaEm = [](const QStringList& argumentos) {
        Aplicacao::definirArgumentos(argumentos);
        Aplicacao::inicializacao();
        QFileDialog dialogo(nullptr, QString(), QStringLiteral("/tmp"));
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.show();
        const QString pasta = dialogo.directory().absolutePath();
        dialogo.hide();
        return pasta;
    };
    EXPECT_EQ(abertaEm({QStringLiteral("prog"), QStringLiteral("-rdp")}), Aplicacao::DIRETORIO_INICIAL_REMOTE_APP());
    EXPECT_EQ(abertaEm({QStringLiteral("prog")}), QStringLiteral("/tmp"));
    qputenv("HOME", casaAnterior);
}

// ---------------------------------------------------------------- window search

TEST_F(WindowsApiXvfb, BuscaOFormDoProgramaPorClasseETituloEFecha)
{
    using namespace WindowsApi;
    // Both forms share a class and differ only in title, so class alone matches two windows and
    // class plus title matches one.
    TfrmCadastro form;
    form.show();
    TfrmCadastro outro;
    outro.setWindowTitle(QStringLiteral("Outro"));
    outro.show();

    // An empty title means no filter on the title, and the class is matched without regard to
    // case.
    const QList<THandle> porClasse = getHandles(QStringLiteral("tfrmcadastro"), {}, thAplicacao);
    EXPECT_EQ(porClasse.size(), 2);
    const QList<THandle> achadas = getHandles(QStringLiteral("TfrmCadastro"), QStringLiteral("CADASTRO DE EMPRESAS"), thTodos);
    ASSERT_EQ(achadas.size(), 1);
    EXPECT_EQ(achadas.first().janela(), &form);
    EXPECT_EQ(getHandles({}, QStringLiteral("cadastro de empresas"), thAplicacao).size(), 1);
    // Titles are compared whole: "Cadastro" is only the beginning of "Cadastro de Empresas" and
    // matches nothing.
    EXPECT_TRUE(getHandles(QStringLiteral("TfrmCadastro"), QStringLiteral("Cadastro"), thTodos).isEmpty());
    EXPECT_TRUE(getHandles(QStringLiteral("TfrmCadastro"), {}, thExterno).isEmpty());
    EXPECT_EQ(getNomeClasse(achadas.first()), QStringLiteral("TfrmCadastro"));
    EXPECT_EQ(getTexto(achadas.first()), QStringLiteral("Cadastro de Empresas"));
    EXPECT_EQ(getTipoHandle(achadas.first()), thAplicacao);
    EXPECT_TRUE(isProcessoFilho(achadas.first()));
    // Several classes are separated by semicolons, and a child matches if it has any of them: 1
    // line edit plus 2 buttons gives 3.
    EXPECT_EQ(getHandlesFilhos(achadas.first(), QStringLiteral("qpushbutton;QLineEdit")).size(), 3);
    EXPECT_EQ(getHandlesFilhos(achadas.first(), QStringLiteral("QLineEdit")).size(), 1);
    // the program's own main window: the main form once it is shown, else its first form
    const THandle primeira = getMainWindowHandle(getpid());
    // Either form is accepted, because the test does not depend on the order in which the
    // top-level windows are listed.
    EXPECT_TRUE(primeira.janela() == &form || primeira.janela() == &outro);
    QMainWindow principal;
    FormPrincipal::definir(&principal);
    // Registering a main form is not enough; while it is hidden, the answer stays the same form as
    // before.
    EXPECT_EQ(getMainWindowHandle(getpid()), primeira);
    principal.show();
    EXPECT_EQ(getMainWindowHandle(getpid()).janela(), &principal);
    principal.hide();

    // waiting: closed when the call returns
    fecharJanelasAplicacao(QStringLiteral("TfrmCadastro"), QStringLiteral("Cadastro de Empresas"), true);
    EXPECT_EQ(form.fechamentos, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(outro.isVisible());
    // queued: closed once the event loop runs
    fecharJanela(THandle(&outro), false);
    // No events have been processed since the request, so the queued close cannot have happened
    // yet. A direct close would fail here.
    EXPECT_TRUE(outro.isVisible());
    EXPECT_TRUE(Espera::aguardarAte([&] { return !outro.isVisible(); }));
    EXPECT_EQ(outro.fechamentos, 1);
    EXPECT_FALSE(outro.isVisible());
}

// Another program's window, listed by the root's _NET_CLIENT_LIST as a window manager
// publishes it (this display runs none, so the test publishes it itself).
TEST_F(WindowsApiXvfb, JanelaDeOutroProgramaPelaListaDoGerenciador)
{
    using namespace WindowsApi;
    // A connection separate from Qt's acts as the other program. It takes the display from the
    // environment, so both see the same server.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t* tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Passing 0 for only_if_exists creates the atom if it is unknown. The reply is allocated with
    // malloc by xcb, hence std::free as the deleter.
    const auto atomo = [c](const char* nome) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr),
            &std::free);
        return r->atom;
    };
    const xcb_window_t janela = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, janela, tela->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      tela->root_visual, 0, nullptr);
    // WM_CLASS holds two NUL-terminated strings, the instance and then the class. sizeof counts
    // the final NUL too: 7 + 1 + 13 + 1 = 22 bytes. The searches below match the second string.
    const char classe[] = "externo\0KestroExterno";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(classe), classe);
    const QByteArray titulo = QStringLiteral("Relatório Externo").toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, atomo("_NET_WM_NAME"), atomo("UTF8_STRING"), 8,
                        static_cast<uint32_t>(titulo.size()), titulo.constData());
    // The window declares process 1 as its owner, which is how getMainWindowHandle(1) finds it
    // below.
    const uint32_t outroPid = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, atomo("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &outroPid);
    // Listing WM_DELETE_WINDOW in WM_PROTOCOLS declares that the window wants to be asked to close
    // by message.
    const xcb_atom_t excluir = atomo("WM_DELETE_WINDOW");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, atomo("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, &excluir);
    xcb_map_window(c, janela);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tela->root, atomo("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1,
                        &janela);
    // The reply is thrown away; waiting for it is the point. The server handles a connection's
    // requests in order, so once it answers, the window and its properties are in place for Qt's
    // connection to read.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const QList<THandle> achadas = getHandles(QStringLiteral("kestroexterno"), QStringLiteral("relatório externo"), thExterno);
    ASSERT_EQ(achadas.size(), 1);
    EXPECT_EQ(achadas.first().idExterno(), janela);
    EXPECT_EQ(getNomeClasse(achadas.first()), QStringLiteral("KestroExterno"));
    EXPECT_EQ(getTexto(achadas.first()), QStringLiteral("Relatório Externo"));
    EXPECT_EQ(getTipoHandle(achadas.first()), thExterno);
    EXPECT_TRUE(getHandles(QStringLiteral("KestroExterno"), {}, thAplicacao).isEmpty());
    EXPECT_EQ(getMainWindowHandle(1), achadas.first());
    EXPECT_FALSE(getMainWindowHandle(999999999).isValido());

    // the close request reaches the window as WM_DELETE_WINDOW
    fecharJanelasExternas(QStringLiteral("KestroExterno"), {}, true);
    // Kept outside the lambda because the wait may call it several times.
    bool pedido = false;
    EXPECT_TRUE(Espera::aguardarAte([&] {
        // every event the display has sent so far
        while (!pedido) {
            // Polling does not block and gives null once the queue is empty; the loop then ends
            // and the wait decides whether to try again.
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> e(xcb_poll_for_event(c), &std::free);
            if (!e) {
                break;
            }
            // The top bit marks events sent by another client. A client message is 33 and arrives
            // here as 161 (33 + 128), so the bit is masked off before comparing.
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e.get());
                // Both the target window and the protocol atom in the first data word must match,
                // so another client message does not count as the close request.
                pedido = m->window == janela && m->data.data32[0] == excluir;
            }
        }
        return pedido;
    }));

    // no list published: no other program's window is known
    xcb_delete_property(c, tela->root, atomo("_NET_CLIENT_LIST"));
    // Waits for the server again, so the property is gone before the search looks for it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_TRUE(getHandles({}, {}, thExterno).isEmpty());
    xcb_destroy_window(c, janela);
    xcb_disconnect(c);
}

// ---------------------------------------------------------------- hooks

QStringList& mostradas()
{
    // A hook is a plain function with nothing captured, so it reports through this list, which
    // lives as long as the process.
    static QStringList lista;
    return lista;
}

void registrarMostrada(QWidget* janela)
{
    mostradas().append(janela->objectName());
}

TEST_F(WindowsApiXvfb, HookRelataAJanelaMostradaPorUmDialogo)
{
    // The list outlives a single run of the test, so old names are dropped before anything is
    // counted.
    mostradas().clear();
    WindowsApi::instalarHook(&registrarMostrada);
    EXPECT_TRUE(WindowsApi::getHook(&registrarMostrada));
    // Installing the same callback twice must throw. FAIL() is reached only if it does not, and
    // the message is checked so that another exception is not taken for this one.
    try {
        WindowsApi::instalarHook(&registrarMostrada);
        FAIL() << "a second hook for the same callback";
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Hook ja definido."));
    }

    QDialog dialogo;
    dialogo.setObjectName(QStringLiteral("PinDoToken"));
    // Queued before exec() so that the dialog closes itself as soon as its loop runs.
    QTimer::singleShot(0, &dialogo, &QDialog::reject);
    dialogo.exec();
    EXPECT_EQ(mostradas(), QStringList{QStringLiteral("PinDoToken")});

    WindowsApi::removerHook(&registrarMostrada);
    EXPECT_FALSE(WindowsApi::getHook(&registrarMostrada));
    // A second dialog is run in the same way after removal; the list staying at 1 shows the
    // callback is no longer called.
    QDialog depois;
    depois.setObjectName(QStringLiteral("Depois"));
    QTimer::singleShot(0, &depois, &QDialog::reject);
    depois.exec();
    EXPECT_EQ(mostradas().size(), 1);
    try {
        WindowsApi::removerHook(&registrarMostrada);
        FAIL() << "removed a hook that is not there";
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Hook não encontrado."));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesComXvfb(argc, argv);
}

#include "test_UWindowsApi.moc"
