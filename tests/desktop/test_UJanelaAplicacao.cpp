/*
 * Drives a real QMainWindow through shown, hidden, minimised and maximised states on an Xvfb
 * display and checks what the Aplicacao functions report and do. The fixture registers its window
 * with FormPrincipal, and that registration is how the Aplicacao calls, which take no window
 * argument, reach it. The display answers state changes later, so a test changes the state, waits
 * in aguardarEstado and only then asserts. The balloon text test uses neither the fixture nor a
 * window.
 */
#include "UJanelaAplicacao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "UAplicacao.h"
#include "XvfbTeste.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"
#include "mcBarraStatus.h"

namespace {

// Lets the display's answers come in until the main window is in the state a step leads to.
void aguardarEstado(bool visivel, bool minimizada)
{
    // Both flags must match in the same poll, since one may change before the other. A timeout is
    // a non-fatal failure, so the calling test still reaches its own assertions.
    EXPECT_TRUE(Espera::aguardarAte(
        [&] { return Aplicacao::isVisible() == visivel && Aplicacao::isMinimized() == minimizada; }))
        << "visible " << visivel << ", minimised " << minimizada;
}

class JanelaAplicacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfbDisponivel()) {
            EXIGIR_PEER(false, "Xvfb (the X11 display of these tests)");
        }
        FormPrincipal::definir(&principal);
    }
    void TearDown() override
    {
        // The fixture's window is destroyed after TearDown, so it is unregistered first.
        FormPrincipal::definir(nullptr);
        // Arguments are restored before inicializacao() runs again; otherwise the -rdp set by
        // EsconderEMostrar could carry over into a later test of the same process.
        Aplicacao::restaurarArgumentos();
        Aplicacao::inicializacao();
    }
    QMainWindow principal;
};

// Visible means shown and not minimised; minimised is the other state (the two
// are not swapped).
TEST_F(JanelaAplicacao, VisivelEMinimizada)
{
    struct Caso {
        const char* estado;
        std::function<void(QWidget&)> levar;
        bool visivel;
        bool minimizada;
    };
    // The order matters: the cases share one window, and the last one hides what the third
    // minimised.
    const std::vector<Caso> casos{
        {"normal", [](QWidget& w) { w.showNormal(); }, true, false},
        {"escondida", [](QWidget& w) { w.hide(); }, false, false},
        {"minimizada", [](QWidget& w) { w.showMinimized(); }, false, true},
        // hiding keeps the minimised state
        {"minimizada e escondida", [](QWidget& w) { w.hide(); }, false, true},
    };
    for (const Caso& c : casos) {
        c.levar(principal);
        aguardarEstado(c.visivel, c.minimizada);
        EXPECT_EQ(Aplicacao::isVisible(), c.visivel) << c.estado;
        EXPECT_EQ(Aplicacao::isMinimized(), c.minimizada) << c.estado;
    }
}

TEST_F(JanelaAplicacao, EsconderEMostrar)
{
    principal.showMinimized();
    aguardarEstado(false, true);
    Aplicacao::show();
    aguardarEstado(true, false);
    EXPECT_TRUE(Aplicacao::isVisible());
    EXPECT_FALSE(Aplicacao::isMinimized());
    EXPECT_NE(Aplicacao::getHandle(), WId(0));
    EXPECT_EQ(Aplicacao::getHandle(), principal.winId());

    Aplicacao::hide();
    EXPECT_FALSE(principal.isVisible());

    // a remote window is minimised, never hidden
    Aplicacao::show();
    Aplicacao::definirArgumentos({QStringLiteral("prog"), QStringLiteral("-rdp")});
    Aplicacao::inicializacao();
    Aplicacao::hide();
    aguardarEstado(false, true);
    // Qt counts a minimised window as visible, so true here proves it was not hidden, while
    // Aplicacao::isVisible() is false in the same state.
    EXPECT_TRUE(principal.isVisible());
    EXPECT_TRUE(Aplicacao::isMinimized());

    FormPrincipal::definir(nullptr);
    EXPECT_EQ(Aplicacao::getHandle(), WId(0));
    EXPECT_FALSE(Aplicacao::isVisible());
}

// Shown again from minimised, the window comes back in the state it had before.
TEST_F(JanelaAplicacao, MostrarDaMinimizadaVoltaAoEstadoAnterior)
{
    struct Caso {
        const char* estado;
        std::function<void(QWidget&)> levar;
        bool maximizada;
    };
    const std::vector<Caso> casos{
        {"maximizada", [](QWidget& w) { w.showMaximized(); }, true},
        {"normal", [](QWidget& w) { w.showNormal(); }, false},
    };
    for (const Caso& c : casos) {
        c.levar(principal);
        aguardarEstado(true, false);
        principal.showMinimized();
        aguardarEstado(false, true);
        // Fatal on purpose: if the window never got minimised, show() would have nothing to
        // restore and the checks below would prove nothing.
        ASSERT_TRUE(Aplicacao::isMinimized()) << c.estado;
        Aplicacao::show();
        aguardarEstado(true, false);
        EXPECT_TRUE(Aplicacao::isVisible()) << c.estado;
        EXPECT_FALSE(Aplicacao::isMinimized()) << c.estado;
        EXPECT_EQ(principal.isMaximized(), c.maximizada) << c.estado;
    }
}

// The first \r ends the title, and a \n right after it is dropped too; later \r stay in the text.
// Without any \r the whole hint is the text and a fixed title is used.
TEST(JanelaAplicacaoBalao, TituloETextoDaDica)
{
    struct Caso {
        QString dica, titulo, texto;
    };
    const std::vector<Caso> casos{
        {QStringLiteral("Kestro Connect\rPróximo envio em 00:10"), QStringLiteral("Kestro Connect"),
         QStringLiteral("Próximo envio em 00:10")},
        {QStringLiteral("Título\r\nlinha 1\rlinha 2"), QStringLiteral("Título"), QStringLiteral("linha 1\rlinha 2")},
        {QStringLiteral("Só o texto"), QStringLiteral("Kestro Connect"), QStringLiteral("Só o texto")},
    };
    for (const Caso& c : casos) {
        const auto [titulo, texto] = Aplicacao::textosBalao(c.dica);
        EXPECT_EQ(titulo, c.titulo);
        EXPECT_EQ(texto, c.texto);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesComXvfb(argc, argv);
}
