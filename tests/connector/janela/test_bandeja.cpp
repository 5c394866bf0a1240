#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "janela/UBandeja.h"
#include "UDialogos.h"
#include "comum/DialogosTeste.h"

namespace {

// Stands for the main window: closing asks first.
class TJanelaTeste : public QWidget {
protected:
    void closeEvent(QCloseEvent* evento) override
    {
        if (Dialogos::confirmar(QStringLiteral("Tem certeza que deseja encerrar?"))) {
            evento->accept();
        } else {
            evento->ignore();
        }
    }
};

// The order of the members matters: the tray is built last, from the window and the state above
// it, and is destroyed first, while the window it points to still exists.
class BandejaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // a desktop with a notification area, whatever the test's display reports
        bandeja.setDisponibilidade([this] { return area; });
        // Each test starts from an open window, so that minimizing is a real change of state.
        janela.show();
    }

    void minimizar()
    {
        janela.showMinimized();
        // Lets the queued window events run, so that the tray has already reacted when this
        // returns.
        QApplication::processEvents();
    }

    TDialogosInstalados dialogos;
    TJanelaTeste janela;
    // The state that gives the balloon "Ativado": first flag off, second on.
    TEstadoBandeja estado{false, true};
    bool area = true;
    // The state is read again at each call and not copied here, so later assignments to estado
    // take effect.
    TBandeja bandeja{&janela, [this] { return estado; }};
};

TEST(BandejaMensagens, CadaEstadoTemSeuBalao)
{
    struct Caso {
        TEstadoBandeja estado;
        QString titulo;
        TIconeBalao icone;
    };
    // The first flag decides alone: with it on, title and icon are the same whatever the second
    // says. Only with it off does the second choose between "Ativado" and "Desativado".
    const std::vector<Caso> casos = {
        {{true, true}, QStringLiteral("Kestro Connect - Sem Conexão"), TIconeBalao::Erro},
        {{true, false}, QStringLiteral("Kestro Connect - Sem Conexão"), TIconeBalao::Erro},
        {{false, false}, QStringLiteral("Kestro Connect - Desativado"), TIconeBalao::Aviso},
        {{false, true}, QStringLiteral("Kestro Connect - Ativado"), TIconeBalao::Informacao},
    };
    for (const Caso& c : casos) {
        const TMensagemBalao m = Bandeja::mensagemBalao(c.estado);
        EXPECT_EQ(m.titulo, c.titulo);
        EXPECT_EQ(m.icone, c.icone);
    }
    EXPECT_EQ(Bandeja::mensagemBalao({true, true}).texto,
              QStringLiteral("O Kestro Connect NÃO está em funcionamento devido a problemas de conexão com a internet. Estamos "
                             "tentando reconectar e voltaremos as atividades assim que possível."));
    EXPECT_EQ(Bandeja::mensagemBalao({false, false}).texto,
              QStringLiteral("O Kestro Connect NÃO está em funcionamento, acesse a aba de configurações para verificar esta ocorrência."));
    EXPECT_EQ(Bandeja::mensagemBalao({false, true}).texto,
              QStringLiteral("O Kestro Connect continuará trabalhando para enviar as suas notas em XML para a nuvem enquanto você "
                             "pode utilizar o computador normalmente."));
}

TEST_F(BandejaTeste, MinimizarEscondeAJanelaEMostraOBalaoDoEstado)
{
    EXPECT_FALSE(bandeja.trayIcon()->isVisible());
    // Set after the tray was built, so the balloon is right only if the state is asked for at the
    // moment of minimizing.
    estado = {false, false};
    minimizar();
    EXPECT_FALSE(janela.isVisible());
    EXPECT_TRUE(bandeja.trayIcon()->isVisible());
    EXPECT_EQ(bandeja.ultimoBalao(), Bandeja::mensagemBalao({false, false}));

    // double click on the icon brings the window back and hides the icon
    emit bandeja.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(janela.isVisible());
    // Being visible is not enough, as Qt also counts a minimized window as visible.
    EXPECT_FALSE(janela.isMinimized());
    EXPECT_FALSE(bandeja.trayIcon()->isVisible());

    // a single click does nothing
    minimizar();
    // Emitting the icon's own signal stands for the click, so no real notification area is needed.
    emit bandeja.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(janela.isVisible());
}

TEST_F(BandejaTeste, SemPermissaoDeMinimizarAJanelaFica)
{
    // The permission governs only the hiding of the window: the icon appears all the same.
    bandeja.setSistemaPodeMinimizar(false);
    minimizar();
    EXPECT_TRUE(janela.isVisible());
    EXPECT_TRUE(bandeja.trayIcon()->isVisible());
}

TEST_F(BandejaTeste, SemAreaDeNotificacaoMinimizarNaoEscondeNemMostraOIcone)
{
    area = false;
    minimizar();
    EXPECT_TRUE(janela.isVisible());
    // The window stays in its ordinary minimized state, where the user can still reach it. Hiding
    // it without an icon would leave no way back.
    EXPECT_TRUE(janela.isMinimized());
    EXPECT_FALSE(bandeja.trayIcon()->isVisible());
    // nothing to tell the balloon on: it keeps what it had
    EXPECT_EQ(bandeja.ultimoBalao().texto, QStringLiteral("Nada informado no momento."));
}

TEST_F(BandejaTeste, AreaQueSomeDevolveAJanelaAberta)
{
    minimizar();
    ASSERT_TRUE(janela.isHidden());
    // The check is called directly, so the test does not depend on when the program would run it.
    bandeja.verificarDisponibilidade();   // still there: nothing changes
    EXPECT_TRUE(janela.isHidden());
    area = false;
    bandeja.verificarDisponibilidade();
    EXPECT_TRUE(janela.isVisible());
    // The window was minimized before it was hidden, so showing it again must also undo that
    // state.
    EXPECT_FALSE(janela.isMinimized());
    EXPECT_FALSE(bandeja.trayIcon()->isVisible());
}

TEST_F(BandejaTeste, BalaoDeConexaoSoComOIconeVisivel)
{
    // before any state balloon: the balloon set at design
    EXPECT_EQ(bandeja.ultimoBalao(), (TMensagemBalao{QStringLiteral("Kestro Connect"),
                                                     QStringLiteral("Nada informado no momento."),
                                                     TIconeBalao::Informacao}));
    estado = {true, true};
    bandeja.avisarConexao();
    // The state reports a lost connection, but the icon is still hidden, so the notice is dropped
    // and the initial balloon stays.
    EXPECT_EQ(bandeja.ultimoBalao().texto, QStringLiteral("Nada informado no momento."));
    minimizar();
    // Minimizing has just recorded the balloon for the lost connection. Changing the state here
    // makes sure that the title checked below comes from avisarConexao.
    estado = {false, true};
    bandeja.avisarConexao();
    EXPECT_EQ(bandeja.ultimoBalao().titulo, QStringLiteral("Kestro Connect - Ativado"));
}

TEST_F(BandejaTeste, EncerrarMostraAJanelaEPerguntaAntes)
{
    // The menu entries are found by object name, so renaming one in the tray code breaks this
    // lookup and not the compilation.
    QAction* encerrar = bandeja.menu()->findChild<QAction*>(QStringLiteral("Encerrar1"));
    ASSERT_NE(encerrar, nullptr);
    minimizar();

    // The answer the next dialog gets. With "no" the window's closeEvent ignores the request and
    // the window stays open.
    dialogos->padrao = Dialogos::TResposta::Nao;
    encerrar->trigger();
    // Fatal, since the next line reads the first entry.
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_TRUE(dialogos->pedidos().at(0).confirmacao);
    // The window was hidden before the trigger, so it must have been brought back for the question
    // and not merely left alone.
    EXPECT_TRUE(janela.isVisible());
    EXPECT_FALSE(bandeja.trayIcon()->isVisible());

    dialogos->padrao = Dialogos::TResposta::Sim;
    encerrar->trigger();
    // An accepted close only hides this window. The object lives on in the fixture, so "Abrir" can
    // show it again.
    EXPECT_FALSE(janela.isVisible());

    // "Abrir" brings it back
    bandeja.menu()->findChild<QAction*>(QStringLiteral("Abrir1"))->trigger();
    EXPECT_TRUE(janela.isVisible());
}

TEST_F(BandejaTeste, DicaDoIcone)
{
    EXPECT_EQ(bandeja.trayIcon()->toolTip(), QStringLiteral("Kestro Connect"));
    bandeja.setDica(QStringLiteral("Kestro Connect - Próximo envio em 10:00"));
    EXPECT_EQ(bandeja.trayIcon()->toolTip(), QStringLiteral("Kestro Connect - Próximo envio em 10:00"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the first test, because the fixture creates widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
