/*
 * Checks how the keyboard moves the focus between controls. Enter and Down go to the next field
 * and Up to the previous one, except where a control needs the key itself: the memo and the list
 * keep the arrows, and the button answers Enter with a click. The Navegacao fixture builds one
 * form with the controls in a known order, and its tests press keys on whatever has the focus and
 * compare it with the neighbour expected. Two more tests cover a control with no form around it
 * and two windows inside an MDI area.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "AplicacaoTeste.h"
#include "comum/Espera.h"
#include "mcBtn.h"
#include "mcCheckBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcEdit.h"
#include "mcListBox.h"
#include "mcMemo.h"
#include "mcNumEdit.h"
#include "mcRadioGroup.h"
#include "mcSpinEdit.h"

// A small form whose tab order is the order of creation.
class Navegacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        nome = new TmcEdit(&form);
        valor = new TmcNumEdit(&form);
        memo = new TmcMemo(&form);
        preco = new TmcCurrencyEdit(&form);
        nsu = new TmcSpinEdit(&form);
        ativo = new TmcCheckBox(QStringLiteral("Ativo"), &form);
        tipo = new TmcRadioGroup(QStringLiteral("Tipo"), &form);
        tipo->setItems({QStringLiteral("Entrada"), QStringLiteral("Saída"), QStringLiteral("Ambos")});
        // Starts on a known choice, so a test can tell whether an arrow changed it.
        tipo->setItemIndex(0);
        lista = new TmcListBox(&form);
        lista->addItems({QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três")});
        botao = new TmcBtn(QStringLiteral("Gravar"), &form);
        fim = new TmcEdit(&form);
        int y = 20;
        // The list type is written out because the pointers are of different classes and no common
        // type could be deduced. The controls are stacked with 20 pixels between them: the first
        // at 20, the second at 20 + 24 + 20 = 64, the memo at 108 and, being 90 high, the next at
        // 218.
        for (QWidget* w : std::initializer_list<QWidget*>{nome, valor, memo, preco, nsu, ativo, tipo, lista, botao, fim}) {
            w->setGeometry(20, y, 200, w == memo || w == tipo || w == lista ? 90 : 24);
            y += w->height() + 20;
        }
        form.resize(300, y + 20);
        ASSERT_TRUE(form.exibir());
    }

    // The key goes to the field that has the focus, as typed by the user.
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focado(), k, m); }

    // Parent of all the controls below, which it destroys.
    TFormTeste form;
    TmcEdit* nome = nullptr;
    TmcNumEdit* valor = nullptr;
    TmcMemo* memo = nullptr;
    TmcCurrencyEdit* preco = nullptr;
    TmcSpinEdit* nsu = nullptr;
    TmcCheckBox* ativo = nullptr;
    TmcRadioGroup* tipo = nullptr;
    TmcListBox* lista = nullptr;
    TmcBtn* botao = nullptr;
    TmcEdit* fim = nullptr;
};

TEST_F(Navegacao, enterEBaixoAvancamCimaVolta)
{
    nome->setFocus();
    tecla(Qt::Key_Return);
    EXPECT_EQ(focado(), valor);
    tecla(Qt::Key_Up);
    EXPECT_EQ(focado(), nome);
    tecla(Qt::Key_Down);
    EXPECT_EQ(focado(), valor);
    tecla(Qt::Key_Enter);  // the keypad's Enter as well
    EXPECT_EQ(focado(), memo);

    // In the numeric fields the arrows move the focus too: Up on the spin edit goes back to preco
    // instead of stepping the number.
    preco->setFocus();
    tecla(Qt::Key_Down);
    EXPECT_EQ(focado(), nsu);
    tecla(Qt::Key_Up);
    EXPECT_EQ(focado(), preco);
    nsu->setFocus();
    tecla(Qt::Key_Return);
    EXPECT_EQ(focado(), ativo);
}

TEST_F(Navegacao, memoSoAvancaComEnterTab)
{
    // By default the memo keeps all three keys for editing, so Enter adds a line break and the
    // arrows move within the text.
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("linha"));
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Up);
    EXPECT_EQ(focado(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha\n"));

    // From here Enter leaves the memo, and the unchanged text shows that it adds no second line
    // break.
    memo->setEnterTab(true);
    tecla(Qt::Key_Return);
    EXPECT_EQ(focado(), preco);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha\n"));
}

TEST_F(Navegacao, botaoClicaOuAvancaComEnterTab)
{
    // Counts the clicks, so the second Enter can be shown to move the focus without pressing the
    // button.
    QSignalSpy cliques(botao, &QAbstractButton::clicked);
    botao->setFocus();
    tecla(Qt::Key_Return);
    EXPECT_EQ(cliques.count(), 1);
    EXPECT_EQ(focado(), botao);

    botao->setEnterTab(true);
    tecla(Qt::Key_Return);
    EXPECT_EQ(cliques.count(), 1);
    EXPECT_EQ(focado(), fim);
}

TEST_F(Navegacao, checkBoxEnterAvancaEspacoMarca)
{
    // Space marks and stays; Enter moves on and must leave the mark as it is.
    ativo->setFocus();
    tecla(Qt::Key_Space);
    EXPECT_TRUE(ativo->isChecked());
    EXPECT_EQ(focado(), ativo);
    tecla(Qt::Key_Return);
    EXPECT_TRUE(ativo->isChecked());
    // The focus lands on a button inside the group, not on the group itself, hence the test by
    // ancestor.
    EXPECT_TRUE(tipo->isAncestorOf(focado()));
}

TEST_F(Navegacao, grupoDeRadioSaiComSetasSemMudarAEscolha)
{
    // Qt's own radio buttons use Up and Down to change the choice. Here they leave the group, and
    // the index must still be 0 afterwards.
    tipo->botao(0)->setFocus();
    tecla(Qt::Key_Down);
    EXPECT_EQ(focado(), lista);
    EXPECT_EQ(tipo->itemIndex(), 0);

    tipo->botao(0)->setFocus();
    tecla(Qt::Key_Up);
    EXPECT_EQ(focado(), ativo);
    EXPECT_EQ(tipo->itemIndex(), 0);

    // Right moves between the buttons
    tipo->botao(0)->setFocus();
    tecla(Qt::Key_Right);
    EXPECT_EQ(focado(), tipo->botao(1));
    EXPECT_EQ(tipo->itemIndex(), 1);
    // Enter leaves the whole group from its second button; it does not stop at the third.
    tecla(Qt::Key_Return);
    EXPECT_EQ(focado(), lista);
}

TEST_F(Navegacao, listaSetasFicamEnterAvanca)
{
    lista->setFocus();
    // Begins on the first row so Down has a row to go to and Up one to return to.
    lista->setCurrentRow(0);
    tecla(Qt::Key_Down);
    EXPECT_EQ(focado(), lista);
    EXPECT_EQ(lista->currentRow(), 1);
    tecla(Qt::Key_Up);
    EXPECT_EQ(lista->currentRow(), 0);
    // Enter is the way out of the list, since the arrows stay in it.
    tecla(Qt::Key_Return);
    EXPECT_EQ(focado(), botao);
}

// With no form there is no next field, but Enter and Up are still taken and do not reach the
// editor.
TEST(NavegacaoSemForm, controleSemFormConsomeAsTeclas)
{
    aplicacaoTeste();
    TmcEdit solto;
    solto.setText(QStringLiteral("abc"));
    // The caret stands inside the text, so a move in either direction would show.
    solto.setCursorPosition(1);
    QTest::keyClick(&solto, Qt::Key_Return);
    QTest::keyClick(&solto, Qt::Key_Up);
    // nothing moves and the editor never saw the keys
    EXPECT_EQ(solto.cursorPosition(), 1);
    EXPECT_EQ(solto.text(), QStringLiteral("abc"));
}

// Two registration windows open side by side in the main window's MDI area:
// Enter and Down go through the fields of one window and never into the other.
TEST(NavegacaoMdi, enterEBaixoFicamNaJanelaFilha)
{
    aplicacaoTeste();
    QMainWindow principal;
    auto* area = new QMdiArea(&principal);
    principal.setCentralWidget(area);
    principal.resize(900, 600);

    // What the test needs from one child window. The pointers do not own anything.
    struct TJanela {
        QMdiSubWindow* sub;
        TmcEdit* primeiro;
        TmcRadioGroup* grupo;
        TmcEdit* ultimo;
    };
    // Builds one child window whose tab order is edit, group, edit. The body is created without a
    // parent because addSubWindow places it in the sub-window, which belongs to the area.
    auto abrir = [&](const QString& titulo) {
        auto* corpo = new QWidget;
        auto* primeiro = new TmcEdit(corpo);
        auto* grupo = new TmcRadioGroup(corpo);
        grupo->setItems({QStringLiteral("A"), QStringLiteral("B")});
        grupo->setItemIndex(0);
        auto* ultimo = new TmcEdit(corpo);
        primeiro->setGeometry(10, 20, 150, 24);
        grupo->setGeometry(10, 60, 150, 80);
        ultimo->setGeometry(10, 160, 150, 24);
        QMdiSubWindow* sub = area->addSubWindow(corpo);
        sub->setWindowTitle(titulo);
        sub->resize(300, 260);
        return TJanela{sub, primeiro, grupo, ultimo};
    };
    // Both windows are open before any key is pressed, so a focus that left the first would have
    // somewhere to go.
    const TJanela clientes = abrir(QStringLiteral("Cadastro de Clientes"));
    const TJanela produtos = abrir(QStringLiteral("Cadastro de Produtos"));
    area->tileSubWindows();
    principal.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&principal, Espera::LIMITE_MS));

    // The window is activated before its field takes the focus, and at the end it must still be
    // the active one.
    area->setActiveSubWindow(clientes.sub);
    clientes.primeiro->setFocus();
    QTest::keyClick(focado(), Qt::Key_Return);
    EXPECT_TRUE(clientes.grupo->isAncestorOf(focado()));
    QTest::keyClick(focado(), Qt::Key_Down);  // leaves the group, to the next field
    EXPECT_EQ(focado(), clientes.ultimo);
    // past the last field the focus goes round to the first one of the same window
    QTest::keyClick(focado(), Qt::Key_Down);
    EXPECT_EQ(focado(), clientes.primeiro);
    QTest::keyClick(focado(), Qt::Key_Up);
    EXPECT_EQ(focado(), clientes.ultimo);
    QTest::keyClick(focado(), Qt::Key_Up);  // into the group, then out of it backwards
    EXPECT_TRUE(clientes.grupo->isAncestorOf(focado()));
    QTest::keyClick(focado(), Qt::Key_Up);
    EXPECT_EQ(focado(), clientes.primeiro);
    EXPECT_EQ(area->activeSubWindow(), clientes.sub);

    // The same round trip in the other window, this time with Enter: from the last field back to
    // the first, with the window still active.
    area->setActiveSubWindow(produtos.sub);
    produtos.ultimo->setFocus();
    QTest::keyClick(focado(), Qt::Key_Return);
    EXPECT_EQ(focado(), produtos.primeiro);
    EXPECT_EQ(area->activeSubWindow(), produtos.sub);
}
