/*
 * Checks scrolling by code and the wheel handler of a scroll box. Each test builds its own box,
 * acts on it and compares the scroll bar's value with the starting 50.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include "AplicacaoOffscreen.h"
#include "RodaMouseTeste.h"
#include "UScrollBox.h"

namespace {

// A box of 200 x 100 over content 1000 pixels tall, scrolled to 50.
struct Caixa {
    Caixa()
    {
        caixa.resize(200, 100);
        caixa.show();
        auto* fundo = new QWidget(caixa.conteudo());
        // The child ends at 990 + 10 = 1000, which gives the content its height in
        // ajustarConteudo(). The position comes last because a scroll bar clamps its value to its
        // range.
        fundo->setGeometry(0, 990, 10, 10);
        fundo->show();
        caixa.ajustarConteudo();
        caixa.verticalScrollBar()->setValue(50);
    }
    int posicao() const { return caixa.verticalScrollBar()->value(); }
    TScrollBox caixa;
};

TEST(ScrollBox, RolarMovePosicoesParaCimaComValorPositivo)
{
    Caixa c;
    // A positive count lowers the value: 50 - 3 = 47, then 47 + 10 = 57.
    c.caixa.rolar(3);
    EXPECT_EQ(c.posicao(), 47);
    c.caixa.rolar(-10);
    EXPECT_EQ(c.posicao(), 57);
}

TEST(ScrollBox, ManipuladorDaRodaDecideSeACaixaRolaComoDeCostume)
{
    Caixa c;
    int chamadas = 0;
    int recebido = 0;
    bool tratar = true;
    c.caixa.setOnMouseWheel([&](QObject* sender, int delta, bool& tratado) {
        EXPECT_EQ(sender, &c.caixa);
        ++chamadas;
        recebido = delta;
        tratado = tratar;
    });
    girarRoda(c.caixa.viewport(), QPoint(0, -120));
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(recebido, -120);
    EXPECT_EQ(c.posicao(), 50);

    // not taken care of: the box scrolls by its own steps
    tratar = false;
    girarRoda(c.caixa.viewport(), QPoint(0, -120));
    EXPECT_EQ(chamadas, 2);
    // Only the direction is checked, not the step size.
    EXPECT_GT(c.posicao(), 50);

    // a sideways turn never reaches the handler
    girarRoda(c.caixa.viewport(), QPoint(120, 0));
    EXPECT_EQ(chamadas, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
