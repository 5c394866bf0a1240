/*
 * Exercises the drop-down controls and the check list: how a lookup finds a row, which value it
 * holds, what the arrows and Enter do with the list open or closed, and how wide the list opens.
 * The searches run on one small five-row table, so the expected numbers are row indexes in it. The
 * Combos fixture shows a lookup, a combo and a plain edit on one form, and its tests follow the
 * focus from one to the next. The search by index and the list geometry are static functions,
 * tested without a visible widget.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include "AplicacaoTeste.h"
#include "mcCheckListBox.h"
#include "mcDbComboBox.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"

namespace {

// Rows of a lookup: key, name, document.
QStandardItemModel* clientes(QObject* dono)
{
    // The row index is the key less one: key "3" is row 2. The last row has an empty name, which
    // gives the search for an empty text something to find.
    const char* linhas[][3] = {
        {"1", "JOSE SOUZA", "111"},
        {"2", "PEDRO ALVES", "222"},
        {"3", "CARLOS LIMA", "333"},
        {"4", "MARIANA COSTA", "444"},
        {"5", "", "555"},
    };
    auto* modelo = new QStandardItemModel(0, 3, dono);
    for (const auto& l : linhas) {
        QList<QStandardItem*> itens;
        itens << new QStandardItem(QString::fromLatin1(l[0])) << new QStandardItem(QString::fromLatin1(l[1]))
              << new QStandardItem(QString::fromLatin1(l[2]));
        // The model takes ownership of the items, and the model itself belongs to dono, so nothing
        // here is deleted by hand.
        modelo->appendRow(itens);
    }
    return modelo;
}

}  // namespace

// The search looks for the text anywhere in the cell and ignores case: "ana" is found inside
// MARIANA COSTA, row 3, and "33" inside "333", row 2. No match, a column the model lacks (7 of 3)
// and a null model all give -1.
TEST(TmcLookupComboBox, FindRecordIndexEmMaiusculas)
{
    aplicacaoTeste();
    QObject dono;
    const QStandardItemModel* m = clientes(&dono);
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(m, 1, QStringLiteral("ana")), 3);
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(m, 1, QStringLiteral("Souza")), 0);
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(m, 2, QStringLiteral("33")), 2);
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(m, 1, QStringLiteral("xyz")), -1);
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(m, 1, QString()), 4);  // empty matches only an empty cell
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(m, 7, QStringLiteral("a")), -1);
    EXPECT_EQ(TmcLookupComboBox::FindRecordIndex(nullptr, 0, QStringLiteral("a")), -1);
}

// Three fields created in the order lookup, combo, proximo, which is the order in which Enter
// visits them. The form is their parent and destroys them.
class Combos : public ::testing::Test {
protected:
    void SetUp() override
    {
        lookup = new TmcLookupComboBox(&form);
        lookup->setGeometry(20, 40, 200, 24);
        // Column 0 gives the value and column 1 the text shown, so the value "3" reads as CARLOS
        // LIMA.
        lookup->configurar(clientes(&form), 0, 1);
        combo = new TmcDbComboBox(&form);
        combo->setGeometry(20, 100, 200, 24);
        combo->addItems({QStringLiteral("SP"), QStringLiteral("RJ"), QStringLiteral("MG")});
        proximo = new TmcEdit(&form);
        proximo->setGeometry(20, 160, 200, 24);
        ASSERT_TRUE(form.exibir());
    }

    TFormTeste form;
    TmcLookupComboBox* lookup = nullptr;
    TmcDbComboBox* combo = nullptr;
    TmcEdit* proximo = nullptr;
};

TEST_F(Combos, lookupValorEChave)
{
    // Before a row is chosen the value is null, and setting a null value brings the lookup back to
    // that state.
    EXPECT_TRUE(lookup->editValue().isNull());
    lookup->setEditValue(QStringLiteral("3"));
    EXPECT_EQ(lookup->currentText(), QStringLiteral("CARLOS LIMA"));
    EXPECT_EQ(lookup->property("EditValue").toString(), QStringLiteral("3"));
    lookup->setEditValue(QVariant());
    EXPECT_TRUE(lookup->editValue().isNull());
}

TEST_F(Combos, pesquisaEmTodasAsColunas)
{
    lookup->pesquisarPorTodosOsCampos();
    lookup->pesquisarPorTodosOsCampos();  // hooked once
    lookup->setFocus();
    QTest::keyClicks(lookup->lineEdit(), QStringLiteral("ana"));
    // no key holds "ana"; the second column does, in the fourth row
    EXPECT_EQ(lookup->linhaPesquisada(), 3);
    EXPECT_EQ(lookup->view()->currentIndex().row(), 3);
    // The text stays as typed; the row found is only highlighted in the list, not completed into
    // the editor.
    EXPECT_EQ(lookup->lineEdit()->text(), QStringLiteral("ana"));

    lookup->lineEdit()->clear();
    QTest::keyClicks(lookup->lineEdit(), QStringLiteral("2"));
    EXPECT_EQ(lookup->linhaPesquisada(), 1);  // the key column decides first

    lookup->lineEdit()->clear();
    QTest::keyClicks(lookup->lineEdit(), QStringLiteral("zzz"));
    // With no match there is no row and no value, yet the typed text is left for the user to
    // correct.
    EXPECT_EQ(lookup->linhaPesquisada(), -1);
    EXPECT_TRUE(lookup->editValue().isNull());
    EXPECT_EQ(lookup->lineEdit()->text(), QStringLiteral("zzz"));

    // the row found is the one taken when the field is left
    lookup->lineEdit()->clear();
    QTest::keyClicks(lookup->lineEdit(), QStringLiteral("lima"));
    // "lima" is found in row 2, whose key is "3". Enter takes that row and moves on to the next
    // field in the same stroke.
    QTest::keyClick(lookup, Qt::Key_Return);
    EXPECT_EQ(lookup->editValue().toString(), QStringLiteral("3"));
    EXPECT_EQ(focado(), combo);
}

TEST_F(Combos, setasAbremEEnterAvancaSoComListaFechada)
{
    // Starts on RJ, the middle item, so that a step in either direction would show in the index.
    combo->setCurrentIndex(1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(combo->isDropDownAberto());
    EXPECT_EQ(combo->currentIndex(), 1);  // opening leaves the value
    // with the list open the key goes to the list
    QTest::keyClick(combo->view(), Qt::Key_Down);
    // The open list keeps this Enter: it picks MG and closes the list, and the focus stays on the
    // combo instead of going to proximo.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(combo->isDropDownAberto());
    EXPECT_EQ(combo->currentText(), QStringLiteral("MG"));
    EXPECT_EQ(focado(), combo);

    combo->setDropDownSetas(false);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_FALSE(combo->isDropDownAberto());
    EXPECT_EQ(combo->currentText(), QStringLiteral("RJ"));  // the editor's own: steps through the items

    // The list is closed now, so the same key moves on.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(focado(), proximo);

    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_Up);
    EXPECT_TRUE(lookup->isDropDownAberto());
    lookup->hidePopup();
}

// The width is the larger of the box and the columns, limited to the screen. A list that would
// pass the right edge is moved left: 700 + 250 is 950, so it starts at 800 - 250 = 550. One of
// 1000 is cut to 800 and starts at 0. Top and height stay as given.
TEST(TmcLookupComboBox, geometriaDaListaDentroDaTela)
{
    const QRect tela(0, 0, 800, 600);
    const struct {
        const char* caso;
        QRect lista;
        int largura;
        QRect esperada;
    } casos[] = {
        {"colunas mais largas que a caixa", QRect(20, 40, 60, 300), 250, QRect(20, 40, 250, 300)},
        {"colunas mais estreitas que a caixa", QRect(20, 40, 200, 300), 120, QRect(20, 40, 200, 300)},
        {"passaria da borda direita", QRect(700, 40, 60, 300), 250, QRect(550, 40, 250, 300)},
        {"mais larga que a tela", QRect(100, 40, 60, 300), 1000, QRect(0, 40, 800, 300)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(TmcLookupComboBox::geometriaDropDown(c.lista, c.largura, tela), c.esperada);
    }
}

TEST_F(Combos, listaComLarguraAutomaticaMostraTodasAsColunasDesdeAPrimeira)
{
    // a narrow box, as the form builder makes for a short enumeration
    lookup->setGeometry(20, 40, 60, 24);
    // The text shown comes from the second column, so a list scrolled to the current cell would
    // hide the first one.
    lookup->setEditValue(QStringLiteral("4"));
    auto* lista = qobject_cast<QAbstractScrollArea*>(lookup->view());
    ASSERT_NE(lista, nullptr);
    // as narrow as the box: the list still opens on its first column, not on the shown one
    lookup->showPopup();
    ASSERT_TRUE(lookup->isDropDownAberto());
    // Proves that the columns do overflow the narrow list; without that, a scroll position of 0
    // would say nothing.
    EXPECT_GT(lista->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(lista->horizontalScrollBar()->value(), 0);
    lookup->hidePopup();

    lookup->setDropDownAutoWidth(true);
    lookup->showPopup();
    ASSERT_TRUE(lookup->isDropDownAberto());
    // The width is measured on the view's window, the popup itself, since that is what must grow
    // past the box.
    EXPECT_GT(lookup->view()->window()->width(), lookup->width());
    // every column fits: nothing to scroll, and the first column shows
    EXPECT_EQ(lista->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(lista->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(lookup->screen()->availableGeometry().contains(lookup->view()->window()->geometry()));
    lookup->hidePopup();
}

TEST(TmcCheckListBox, marcarEDesmarcarTodos)
{
    aplicacaoTeste();
    TmcCheckListBox vazia;
    vazia.CheckAll();  // nothing to do on an empty list
    EXPECT_EQ(vazia.count(), 0);

    TmcCheckListBox lista;
    lista.adicionar(QStringLiteral("NF-e"));
    // One item starts marked, so CheckAll meets a mixed list and must leave this one marked too.
    lista.adicionar(QStringLiteral("CT-e"), true);
    lista.adicionar(QStringLiteral("NFC-e"));
    lista.CheckAll();
    for (int i = 0; i < lista.count(); ++i) {
        EXPECT_TRUE(lista.isMarcado(i)) << i;
    }
    lista.UnCheckAll();
    for (int i = 0; i < lista.count(); ++i) {
        EXPECT_FALSE(lista.isMarcado(i)) << i;
    }
    // An index past the end answers false.
    EXPECT_FALSE(lista.isMarcado(9));
}
