#include <limits>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "AplicacaoTeste.h"
#include "comum/Espera.h"
#include "mcCurrencyEdit.h"
#include "mcEdit.h"
#include "mcNumEdit.h"
#include "mcSpinEdit.h"

TEST(TmcNumEdit, StrToValue)
{
    const std::pair<const char*, double> casos[] = {
        {"-1.234,5", -1234.5}, {"abc", 0}, {"1-2", 12}, {",5", 0.5}, {"", 0}, {"12,3,4", 12.34}, {"-0", 0},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_DOUBLE_EQ(TmcNumEdit::StrToValue(QString::fromLatin1(texto)), esperado) << texto;
    }
}

class TeclasNumEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        num = new TmcNumEdit(&form);
        num->setGeometry(20, 40, 150, 24);
        outro = new TmcEdit(&form);
        outro->setGeometry(20, 100, 150, 24);
        ASSERT_TRUE(form.exibir());
        num->setFocus();
    }

    // The text as it stands, the caret placed, nothing selected.
    void preparar(const QString& texto, int caret)
    {
        num->setText(texto);
        num->setCursorPosition(caret);
    }

    TFormTeste form;
    TmcNumEdit* num = nullptr;
    TmcEdit* outro = nullptr;
};

TEST_F(TeclasNumEdit, filtroDeTeclas)
{
    struct Caso {
        const char* texto;
        int caret;
        int decimais;
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        const char* esperado;
        int caretDepois;
    };
    const Caso casos[] = {
        {"12,34", 4, 2, Qt::Key_9, Qt::NoModifier, "12,39", 5},       // a decimal takes a place within the fixed ones
        {"12,34", 5, 2, Qt::Key_5, Qt::NoModifier, "12,34", 5},       // decimals full, caret at the end: refused
        {"12", 2, 0, Qt::Key_Comma, Qt::NoModifier, "12", 2},         // no separator without decimals
        {"12", 2, 2, Qt::Key_Period, Qt::NoModifier, "12,", 3},       // "." types the comma
        {"12,34", 1, 2, Qt::Key_Comma, Qt::NoModifier, "12,34", 3},   // the caret jumps past the separator
        {"12345", 2, 2, Qt::Key_Comma, Qt::NoModifier, "12,34", 3},   // at most Decimals digits after it
        {"15,00", 1, 2, Qt::Key_Minus, Qt::NoModifier, "-15,00", 2},  // the sign toggles, the caret stays by its digit
        {"-15,00", 2, 2, Qt::Key_Minus, Qt::NoModifier, "15,00", 1},
        {"0,00", 1, 2, Qt::Key_Minus, Qt::NoModifier, "0,00", 1},
        {"12", 2, 2, Qt::Key_A, Qt::NoModifier, "12", 2},
        {"-5,00", 0, 2, Qt::Key_1, Qt::NoModifier, "-5,00", 0},  // nothing in front of the sign
        {"12,34", 4, 2, Qt::Key_Backspace, Qt::NoModifier, "12,4", 3},  // Backspace drops only its own digit
        {"12,34", 4, 2, Qt::Key_C, Qt::ControlModifier, "12,34", 4},    // copy drops none
        {"12,34", 4, 2, Qt::Key_X, Qt::ControlModifier, "12,34", 4},    // cut of nothing drops none
        {"12,34", 5, 2, Qt::Key_Backspace, Qt::NoModifier, "12,3", 4},
        {"12,3", 4, 2, Qt::Key_7, Qt::NoModifier, "12,37", 5},
    };
    for (const Caso& c : casos) {
        num->setDecimals(c.decimais);
        preparar(QString::fromLatin1(c.texto), c.caret);
        QTest::keyClick(num, c.tecla, c.mod);
        EXPECT_EQ(num->text(), QString::fromLatin1(c.esperado)) << c.texto << " key " << c.tecla;
        EXPECT_EQ(num->cursorPosition(), c.caretDepois) << c.texto << " key " << c.tecla;
    }
}

TEST_F(TeclasNumEdit, menosSobreTudoSelecionadoSubstitui)
{
    num->setValue(15);
    outro->setFocus();
    num->setFocus();
    EXPECT_EQ(num->text(), QStringLiteral("15,00"));
    EXPECT_EQ(num->selectedText(), QStringLiteral("15,00"));  // entering selects all
    QTest::keyClick(num, Qt::Key_Minus);
    EXPECT_EQ(num->text(), QStringLiteral("-"));
    QTest::keyClicks(num, QStringLiteral("7,5"));
    EXPECT_DOUBLE_EQ(num->value(), -7.5);
    outro->setFocus();
    num->setFocus();
    EXPECT_EQ(num->text(), QStringLiteral("-7,50"));  // rewritten with the decimals on entering
}

TEST_F(TeclasNumEdit, foraDoIntervaloMantemOFoco)
{
    QSignalSpy fora(num, &TmcNumEdit::OnOutOfRange);
    num->setMinValue(1);
    num->setMaxValue(10);
    num->setValue(11);
    outro->setFocus();
    // the focus comes back once the change of focus is done
    EXPECT_TRUE(Espera::aguardarAte([&] { return focado() == num; }));
    EXPECT_EQ(fora.count(), 1);
    EXPECT_EQ(focado(), num);
    EXPECT_EQ(num->selectedText(), num->text());

    num->setValue(10);
    outro->setFocus();
    // whatever the change of focus left pending (a value out of range would bring the focus back)
    QCoreApplication::processEvents();
    EXPECT_EQ(fora.count(), 1);
    EXPECT_EQ(focado(), outro);

    // no range when both limits are 0
    num->setMinValue(0);
    num->setMaxValue(0);
    num->setFocus();
    num->setValue(-99999);
    outro->setFocus();
    // whatever the change of focus left pending (a value out of range would bring the focus back)
    QCoreApplication::processEvents();
    EXPECT_EQ(fora.count(), 1);
    EXPECT_EQ(focado(), outro);
}

TEST(TmcCurrencyEdit, formatoBrasileiroComNegativoEntreParenteses)
{
    const std::pair<double, const char*> casos[] = {
        {-1234.5, "(1.234,50)"}, {1234.5, "1.234,50"}, {0, "0,00"}, {-0.001, "0,00"}, {1e6, "1.000.000,00"}, {0.999, "1,00"},
    };
    for (const auto& [valor, esperado] : casos) {
        EXPECT_EQ(TmcCurrencyEdit::formatar(valor, 2), QString::fromLatin1(esperado)) << valor;
    }
    EXPECT_EQ(TmcCurrencyEdit::formatar(-1234.5, 0), QStringLiteral("(1.235)"));

    const std::pair<const char*, std::optional<double>> leituras[] = {
        {"(1.234,50)", -1234.5}, {"-1234,5", -1234.5}, {"1.234", 1234.0}, {"", 0.0}, {"abc", std::nullopt}, {"((1)", std::nullopt},
    };
    for (const auto& [texto, esperado] : leituras) {
        EXPECT_EQ(TmcCurrencyEdit::interpretar(QString::fromLatin1(texto)), esperado) << texto;
    }
}

TEST(TmcCurrencyEdit, aoSairOTextoFicaNoFormato)
{
    TFormTeste form;
    auto* valor = new TmcCurrencyEdit(&form);
    auto* outro = new TmcEdit(&form);
    outro->move(0, 60);
    ASSERT_TRUE(form.exibir());
    valor->setFocus();
    valor->selectAll();
    QTest::keyClicks(valor, QStringLiteral("-1234,5"));
    outro->setFocus();
    EXPECT_DOUBLE_EQ(valor->value(), -1234.5);
    EXPECT_EQ(valor->text(), QStringLiteral("(1.234,50)"));
    EXPECT_EQ(valor->property("Value").toDouble(), -1234.5);
    EXPECT_TRUE(valor->property("TabSetas").toBool());
    EXPECT_TRUE(valor->alignment() & Qt::AlignRight);
}

TEST(TmcSpinEdit, guardaValoresDe64Bits)
{
    TFormTeste form;
    auto* nsu = new TmcSpinEdit(&form);
    auto* outro = new TmcEdit(&form);
    outro->move(0, 60);
    ASSERT_TRUE(form.exibir());

    constexpr qint64 NSU = 123456789012345;  // 15 digits
    EXPECT_TRUE(nsu->setProperty("Value", QVariant::fromValue<qlonglong>(NSU)));
    EXPECT_EQ(nsu->value(), NSU);
    EXPECT_EQ(nsu->text(), QStringLiteral("123456789012345"));

    nsu->setFocus();
    nsu->selectAll();
    QTest::keyClicks(nsu, QStringLiteral("9e99E888877776666"));
    EXPECT_EQ(nsu->text(), QStringLiteral("999888877776666"));  // the exponent letters are never typed
    outro->setFocus();
    EXPECT_EQ(nsu->value(), 999888877776666);
    EXPECT_EQ(nsu->property("Value").toLongLong(), 999888877776666);

    // a step past the 64-bit limit stops at it
    nsu->setValue(std::numeric_limits<qint64>::max() - 1);
    nsu->stepBy(5);
    EXPECT_EQ(nsu->value(), std::numeric_limits<qint64>::max());
    nsu->setValue(std::numeric_limits<qint64>::min());
    nsu->stepBy(-1);
    EXPECT_EQ(nsu->value(), std::numeric_limits<qint64>::min());

    nsu->setMinValue(1);
    nsu->setMaxValue(10);
    nsu->setValue(50);
    EXPECT_EQ(nsu->value(), 10);
    nsu->stepBy(1);
    EXPECT_EQ(nsu->value(), 10);
    nsu->stepBy(-3);
    EXPECT_EQ(nsu->value(), 7);
}

// What is typed is taken when the user is done with it: the field left (Tab,
// Enter, a click elsewhere) or stepped, never a number half typed, and within the
// range as the field then shows it. A field only passed through takes nothing.
TEST(TmcSpinEdit, confirmaOValorQuandoOUsuarioTermina)
{
    TFormTeste form;
    auto* spin = new TmcSpinEdit(&form);
    spin->setMinValue(1);
    spin->setMaxValue(35791);
    spin->setValue(45);
    auto* outro = new TmcEdit(&form);
    outro->move(0, 60);
    ASSERT_TRUE(form.exibir());
    QSignalSpy confirmados(spin, &TmcSpinEdit::valorConfirmado);
    const struct {
        const char* digitado;
        Qt::Key fim;
        qint64 valor;
    } casos[] = {
        {"40000", Qt::Key_Tab, 35791},
        {"12", Qt::Key_Return, 12},
        {"0", Qt::Key_Tab, 1},
        {"", Qt::Key_Tab, 1},   // emptied: the number it held
        {"-3", Qt::Key_Tab, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        spin->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([spin] { return spin->hasFocus(); }));
        const qsizetype antes = confirmados.size();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(spin->isEditando());
        if (*caso.digitado == '\0') {
            QTest::keyClick(spin, Qt::Key_Backspace);
        }
        QTest::keyClicks(spin, QString::fromLatin1(caso.digitado));
        EXPECT_TRUE(spin->isEditando());
        EXPECT_EQ(confirmados.size(), antes);
        QTest::keyClick(spin, caso.fim);
        EXPECT_FALSE(spin->hasFocus());
        EXPECT_FALSE(spin->isEditando());
        ASSERT_EQ(confirmados.size(), antes + 1);
        EXPECT_EQ(confirmados.last().first().toLongLong(), caso.valor);
        EXPECT_EQ(spin->text(), QString::number(caso.valor));
    }

    const qsizetype antes = confirmados.size();
    spin->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([spin] { return spin->hasFocus(); }));
    outro->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([outro] { return outro->hasFocus(); }));
    EXPECT_EQ(confirmados.size(), antes);

    // a step is taken at once, the field still focused
    spin->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([spin] { return spin->hasFocus(); }));
    QTest::keyClick(spin, Qt::Key_PageUp);
    ASSERT_EQ(confirmados.size(), antes + 1);
    EXPECT_EQ(confirmados.last().first().toLongLong(), 11);

    // set by code: nothing confirmed, nothing being edited, the cursor where it was
    auto* editor = spin->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setCursorPosition(1);
    spin->setValue(11);
    EXPECT_EQ(editor->cursorPosition(), 1);
    spin->setValue(30);
    EXPECT_EQ(confirmados.size(), antes + 1);
    EXPECT_FALSE(spin->isEditando());
}
