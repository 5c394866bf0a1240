/*
 * These tests check the wait window: its initial texts and colour, how it resizes to fit its
 * message, and how it reacts to keys. The size tests compare the window with the geometry of its
 * own message label instead of fixed pixel values, so they hold for whatever font is in use. The
 * fixture points the program folder at an empty temporary directory, so no saved settings can
 * alter the colours, and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "UEstilosGrade.h"
#include "AplicacaoOffscreen.h"
#include "UPastaPrograma.h"
#include "UfrmAguardando.h"
#include "comum/Espera.h"

namespace {

class AguardandoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    }
    void TearDown() override { PastaPrograma::restaurar(); }
    QTemporaryDir pasta;
};

TEST_F(AguardandoTest, TextosECorDoEsquemaSimples)
{
    TfrmAguardando frm;
    EXPECT_STREQ(frm.metaObject()->className(), "TfrmAguardando");
    EXPECT_TRUE(frm.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(frm.lblAplicacao->text(), QStringLiteral("Kestro Connect"));
    EXPECT_EQ(frm.GetMensagem(), QStringLiteral("Aguarde por favor..."));
    EXPECT_TRUE(frm.lblMensagem->font().bold());
    EXPECT_EQ(frm.lblInformacao->text(),
              QStringLiteral("Este processo pode demorar alguns segundos, não feche nem finalize a aplicação."));
    EXPECT_FALSE(frm.Cancelou);
    // The design width is the width with the initial message, and the later tests take it as the
    // lower limit.
    EXPECT_EQ(frm.LarguraPadraoJanela, frm.width());
    // no settings and a title outside the table: the plain scheme, a white panel
    EXPECT_EQ(frm.pnlAguardando->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(AguardandoTest, LarguraSegueAMensagem)
{
    TfrmAguardando frm;
    const int padrao = frm.LarguraPadraoJanela;
    frm.SetMensagem(QStringLiteral("Lendo"));
    EXPECT_EQ(frm.width(), padrao);

    const QString longa = QStringLiteral("Importando os documentos do período informado, ") +
                          QStringLiteral("aguarde enquanto as notas fiscais são conferidas uma a uma");
    frm.SetMensagem(longa);
    // The expected width is the label's left edge plus its width plus the border allowance. With a
    // label at 60 that is 400 wide and a border of 20, the window would have to be 480.
    const int borda = frm.lblMensagem->x() + frm.lblMensagem->width() + TfrmAguardando::LarguraBordas;
    // Guards the next check: a message that fitted the design width would not show that the window
    // grows.
    ASSERT_GT(borda, padrao);
    EXPECT_EQ(frm.width(), borda);
    EXPECT_EQ(frm.GetMensagem(), longa);

    // narrower than before but still wider than the design: the window keeps the text whole
    const QString media = QStringLiteral("Importando os documentos do período informado, aguarde");
    frm.SetMensagem(media);
    const int bordaMedia = frm.lblMensagem->x() + frm.lblMensagem->width() + TfrmAguardando::LarguraBordas;
    ASSERT_GT(bordaMedia, padrao);
    // The medium text must lie strictly between the two widths, or the test could not tell
    // shrinking to fit from keeping the old width or falling back to the design width.
    ASSERT_LT(bordaMedia, borda);
    EXPECT_EQ(frm.width(), bordaMedia);

    frm.SetMensagem(QStringLiteral("Pronto"));
    EXPECT_EQ(frm.width(), padrao);  // back to the design width, never below
    frm.SetMensagem(QStringLiteral("Ok"));
    EXPECT_EQ(frm.width(), padrao);
}

TEST_F(AguardandoTest, AlturaSegueAsLinhasDaMensagem)
{
    TfrmAguardando frm;
    const int altura = frm.height();
    // Height of a one-line label, the base from which the growth is measured.
    const int linha = frm.lblMensagem->height();
    frm.SetMensagem(QStringLiteral("Primeira linha\nSegunda linha"));
    // The window must grow by exactly what the label grew, so the space around the message stays
    // the same, and it must give that height back when the message returns to one line.
    const int diferenca = frm.lblMensagem->height() - linha;
    ASSERT_GT(diferenca, 0);
    EXPECT_EQ(frm.height(), altura + diferenca);
    frm.SetMensagem(QStringLiteral("Uma linha"));
    EXPECT_EQ(frm.height(), altura);
}

TEST_F(AguardandoTest, EscMarcaCancelouEAJanelaFica)
{
    TfrmAguardando frm;
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm, Espera::LIMITE_MS));
    // An ordinary key comes first, to show that the flag reacts to Escape and not to just any key
    // press.
    QTest::keyClick(&frm, Qt::Key_A);
    EXPECT_FALSE(frm.Cancelou);
    QTest::keyClick(&frm, Qt::Key_Escape);
    EXPECT_TRUE(frm.Cancelou);
    // Escape only records the request; the window stays open, and whoever runs the process has to
    // look at Cancelou.
    EXPECT_TRUE(frm.isVisible());
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
