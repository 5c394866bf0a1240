// The mouse wheel over the fields whose value it steps, inside a form that
// scrolls: it scrolls the form unless the user has focused the field.
#include <functional>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include "AplicacaoTeste.h"
#include "RodaTeste.h"
#include "mcDateEdit.h"
#include "mcDbComboBox.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"
#include "mcRoda.h"
#include "mcSpinEdit.h"

namespace {

// A form taller than its window, inside a scroll area, with one field of each
// kind the wheel could change, and a plain field to hold the focus elsewhere.
class RodaNoFormulario : public ::testing::Test {
protected:
    // A failed assertion in here also keeps the test body from running, so the tests can rely on a
    // shown form with the focus on outro.
    void SetUp() override
    {
        form.resize(300, 200);
        auto* layout = new QVBoxLayout(&form);
        rolagem = new QScrollArea(&form);
        layout->addWidget(rolagem);
        auto* conteudo = new QWidget;
        // The window is 200 pixels high, so these 1200 leave the vertical bar a range to move
        // through; without it the wheel would have nothing to scroll.
        conteudo->setMinimumHeight(1200);
        auto* campos = new QVBoxLayout(conteudo);
        outro = new TmcEdit(conteudo);
        spin = new TmcSpinEdit(conteudo);
        spin->setValue(7);
        combo = new TmcDbComboBox(conteudo);
        combo->addItems({QStringLiteral("SP"), QStringLiteral("RJ"), QStringLiteral("MG")});
        // Starting at the first item leaves one below it for a notch toward the user: SP goes to
        // RJ.
        combo->setCurrentIndex(0);
        // Column 0 holds a number and column 1 the name. rowCount() is read before the row is
        // added, so ANA gets 1, BRUNO 2 and CARLA 3.
        auto* modelo = new QStandardItemModel(0, 2, conteudo);
        for (const char* nome : {"ANA", "BRUNO", "CARLA"}) {
            modelo->appendRow({new QStandardItem(QString::number(modelo->rowCount() + 1)),
                               new QStandardItem(QString::fromLatin1(nome))});
        }
        lookup = new TmcLookupComboBox(conteudo);
        lookup->configurar(modelo, 0, 1);
        lookup->setCurrentIndex(0);
        data = new TmcDateEdit(conteudo);
        data->setDate(QDate(2024, 3, 1));
        simples = new QComboBox(conteudo);
        simples->addItems({QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM")});
        RodaMc::aplicar(simples);
        for (QWidget* w : std::initializer_list<QWidget*>{outro, spin, combo, lookup, data, simples}) {
            campos->addWidget(w);
            campos->addSpacing(40);
        }
        campos->addStretch();
        // Only now, with the layout filled: the scroll area sizes the content when it receives it,
        // and a layout set later would leave it unseen. It also takes ownership of the widget.
        rolagem->setWidget(conteudo);
        // Shown before the focus is asked for, because hasFocus() is true only inside the active
        // window.
        ASSERT_TRUE(form.exibir());
        outro->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return outro->hasFocus(); }));
    }

    // Reads each kind of field as text, so that one loop can compare numbers, items and dates
    // alike.
    struct Campo {
        const char* nome;
        QWidget* widget;
        std::function<QString()> valor;
    };
    // The readers capture the fixture and fetch the value when called, so a Campo taken before a
    // wheel turn still reads the value after it. outro is left out, as it only holds the focus.
    std::vector<Campo> campos() const
    {
        return {
            {"TmcSpinEdit", spin, [this] { return QString::number(spin->value()); }},
            {"TmcDbComboBox", combo, [this] { return combo->currentText(); }},
            {"TmcLookupComboBox", lookup, [this] { return lookup->currentText(); }},
            {"TmcDateEdit", data, [this] { return data->text(); }},
            {"QComboBox with RodaMc::aplicar", simples, [this] { return simples->currentText(); }},
        };
    }

    // The widgets below hang from this form's tree, which deletes them; the pointers own nothing.
    TFormTeste form;
    QScrollArea* rolagem = nullptr;
    TmcEdit* outro = nullptr;
    TmcSpinEdit* spin = nullptr;
    TmcDbComboBox* combo = nullptr;
    TmcLookupComboBox* lookup = nullptr;
    TmcDateEdit* data = nullptr;
    QComboBox* simples = nullptr;
};

TEST_F(RodaNoFormulario, SemFocoARodaRolaOFormularioENaoMudaOCampo)
{
    for (const Campo& campo : campos()) {
        SCOPED_TRACE(campo.nome);
        // This may move the bar itself, so it has to come before the position is read.
        rolagem->ensureWidgetVisible(campo.widget, 0, 60);
        const int posicao = rolagem->verticalScrollBar()->value();
        // At the end of its range the bar could not move, and the check below would fail for a
        // reason that has nothing to do with the field.
        ASSERT_LT(posicao, rolagem->verticalScrollBar()->maximum());
        const QString antes = campo.valor();
        // A notch is 120 units of wheel angle; the negative sign turns it toward the user, which
        // scrolls down and raises the bar's value.
        EXPECT_TRUE(girarRodaSobre(campo.widget, -120));
        EXPECT_GT(rolagem->verticalScrollBar()->value(), posicao) << "the form did not scroll";
        EXPECT_EQ(campo.valor(), antes);
        // the wheel gave it no focus either
        EXPECT_FALSE(campo.widget->hasFocus());
        // Also what the next field in the loop starts from: the focus still elsewhere.
        EXPECT_TRUE(outro->hasFocus());
    }
}

TEST_F(RodaNoFormulario, ComFocoARodaPassaOCampoEOFormularioFica)
{
    QSignalSpy confirmados(spin, &TmcSpinEdit::valorConfirmado);
    // The first values are those given in SetUp. The same notch lowers a number but moves a list
    // forward: 7 becomes 6, while SP becomes RJ.
    const struct {
        QWidget* widget;
        QString antes;
        QString depois;   // after a notch toward the user
    } casos[] = {
        {spin, QStringLiteral("7"), QStringLiteral("6")},
        {combo, QStringLiteral("SP"), QStringLiteral("RJ")},
        {lookup, QStringLiteral("ANA"), QStringLiteral("BRUNO")},
        {simples, QStringLiteral("AC"), QStringLiteral("AL")},
    };
    for (const auto& caso : casos) {
        // Finds the reader by widget pointer. A widget missing from campos() would give an empty
        // text and stop at the assertion on caso.antes.
        const auto lido = [&] {
            for (const Campo& c : campos()) {
                if (c.widget == caso.widget) {
                    return c.valor();
                }
            }
            return QString();
        };
        SCOPED_TRACE(caso.widget->metaObject()->className());
        rolagem->ensureWidgetVisible(caso.widget, 0, 60);
        caso.widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return caso.widget->hasFocus(); }));
        // Read after the focus has arrived, so that any scrolling done on the way is not blamed on
        // the wheel.
        const int posicao = rolagem->verticalScrollBar()->value();
        ASSERT_EQ(lido(), caso.antes);
        EXPECT_TRUE(girarRodaSobre(caso.widget, -120));
        EXPECT_EQ(lido(), caso.depois);
        EXPECT_EQ(rolagem->verticalScrollBar()->value(), posicao);
    }
    // a step of the wheel is a value the user chose
    ASSERT_EQ(confirmados.size(), 1);
    // The single signal covers the notch and also the moment the spin lost the focus to the combo,
    // which confirmed nothing more. The size is asserted first because first() needs an element.
    EXPECT_EQ(confirmados.first().first().toLongLong(), 6);

    // read-only, focused or not, the wheel changes nothing
    spin->setReadOnly(true);
    combo->setReadOnly(true);
    for (QWidget* campo : std::initializer_list<QWidget*>{spin, combo}) {
        rolagem->ensureWidgetVisible(campo, 0, 60);
        campo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([campo] { return campo->hasFocus(); }));
        girarRodaSobre(campo, -120);
    }
    // These are the values the loop above left, 6 and RJ, not the 7 and SP of SetUp.
    EXPECT_EQ(spin->value(), 6);
    EXPECT_EQ(combo->currentText(), QStringLiteral("RJ"));
    EXPECT_EQ(confirmados.size(), 1);
}

TEST(RodaMc, FocoPelaRodaViraForteEOutrasPoliticasFicam)
{
    // Comes before any widget: a QWidget cannot be built without an application, and this way the
    // application is also destroyed last.
    TComAplicacao app;
    QComboBox roda;
    // The rest depends on this default of Qt. StrongFocus differs from it only in refusing the
    // wheel; Tab and click still give the focus.
    ASSERT_EQ(roda.focusPolicy(), Qt::WheelFocus);
    RodaMc::semFocoPelaRoda(&roda);
    EXPECT_EQ(roda.focusPolicy(), Qt::StrongFocus);
    QComboBox clique;
    clique.setFocusPolicy(Qt::ClickFocus);
    // ClickFocus never let the wheel give focus, so there is nothing to take away, and Tab must
    // not be added.
    RodaMc::aplicar(&clique);
    EXPECT_EQ(clique.focusPolicy(), Qt::ClickFocus);
    // Fresh controls, with no call to RodaMc from here: their own construction has to set the
    // policy.
    EXPECT_EQ(TmcSpinEdit().focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(TmcDbComboBox().focusPolicy(), Qt::StrongFocus);
}

}  // namespace
