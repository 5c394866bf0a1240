/*
 * Covers how a date field turns what was typed into a date. The short-entry rule is tested alone,
 * as a static function that fills in the missing month and year from the defaults. The SaidaDaData
 * fixture then types into a real field and leaves it, because that is when the text is completed,
 * validated and, if refused, replaced by the date held. Messages go to an installed dialog
 * recorder, so the tests can count them. The last test covers the keys that open and close the
 * calendar.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QTest>

#include "AplicacaoTeste.h"
#include "mcDateEdit.h"
#include "mcDbDateEdit.h"
#include "mcEdit.h"

// Missing parts come from the given month and year: "10/2" with year 2000 is 10 February 2000. A
// day from 0 to 31 is brought into the month, so "31" in February 2023 gives the 28th and "0"
// gives the 1st, but "32" is refused. A month gets no such help: 0 and 13 give nullopt.
TEST(TmcDateEdit, completaEntradaCurta)
{
    struct Caso {
        const char* texto;
        int mes;
        int ano;
        std::optional<QDate> esperado;
    };
    const Caso casos[] = {
        {"15", 1, 2000, QDate(2000, 1, 15)},
        {"31", 2, 2023, QDate(2023, 2, 28)},  // past the month's end: its last day
        {"31", 2, 2024, QDate(2024, 2, 29)},
        {"0", 3, 2021, QDate(2021, 3, 1)},
        {" 7 ", 4, 2019, QDate(2019, 4, 7)},
        {"5/", 7, 2022, QDate(2022, 7, 5)},
        {"10/2", 1, 2000, QDate(2000, 2, 10)},
        {"1/3/", 5, 2020, QDate(2020, 3, 1)},
        {"1/3/24", 5, 2020, QDate(2024, 3, 1)},  // a typed year is kept
        {"9/9/5", 5, 2020, QDate(2005, 9, 9)},
        {"15/03/24", 1, 2000, std::nullopt},  // eight characters: left to the validation
        {"5/13", 1, 2000, std::nullopt},      // no month 13
        {"5/0", 1, 2000, std::nullopt},
        {"ab", 1, 2000, std::nullopt},
        {"257", 1, 2000, std::nullopt},  // never wrapped around to day 1
        {"5/257", 1, 2000, std::nullopt},
        {"32", 1, 2000, std::nullopt},
        {"-5", 1, 2000, std::nullopt},
        {"", 1, 2000, std::nullopt},
        {"   ", 1, 2000, std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TmcDateEdit::completar(QString::fromLatin1(c.texto), c.mes, c.ano), c.esperado) << c.texto;
    }
}

TEST(TmcDateEdit, mesEAnoPadraoLidosNormalizados)
{
    aplicacaoTeste();
    TmcDateEdit d;
    EXPECT_EQ(d.mesPadrao(), 1);
    EXPECT_EQ(d.anoPadrao(), 2000);
    // Out-of-range defaults are corrected when read: month 15 comes back as 12, and year -5 as
    // 2000.
    d.setMesPadrao(15);
    d.setAnoPadrao(-5);
    EXPECT_EQ(d.mesPadrao(), 12);
    EXPECT_EQ(d.anoPadrao(), 2000);
    EXPECT_EQ(d.property("MesPadrao").toInt(), 12);
    d.setMesPadrao(7);
    d.setAnoPadrao(2031);
    EXPECT_EQ(d.mesPadrao(), 7);
    EXPECT_EQ(d.anoPadrao(), 2031);
    EXPECT_TRUE(d.dropDownSetas());
}

// A date field and a second field to move to, since leaving is what triggers the checks. The
// recorder is declared before the form, so it is there first and outlives it.
class SaidaDaData : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = new TmcDateEdit(&form);
        data->setGeometry(20, 40, 150, 24);
        proximo = new TmcEdit(&form);
        proximo->setGeometry(20, 100, 150, 24);
        ASSERT_TRUE(form.exibir());
    }

    // Types the text in the date field and leaves it.
    void digitarESair(const QString& texto)
    {
        data->setFocus();
        data->selectAll();
        // Clears the field even when the text to type is empty, in which case no other key is
        // sent.
        QTest::keyClick(data, Qt::Key_Backspace);
        QTest::keyClicks(data, texto);
        proximo->setFocus();
        QCoreApplication::processEvents();  // the message comes after the focus has moved
    }

    TDialogosInstalados dialogos;
    TFormTeste form;
    TmcDateEdit* data = nullptr;
    TmcEdit* proximo = nullptr;
};

TEST_F(SaidaDaData, entradaCurtaViraData)
{
    // Supplies the month and year that "15" lacks, giving 15/02/2023.
    data->setMesPadrao(2);
    data->setAnoPadrao(2023);
    digitarESair(QStringLiteral("15"));
    EXPECT_EQ(data->date(), QDate(2023, 2, 15));
    EXPECT_EQ(data->text(), QStringLiteral("15/02/2023"));
    digitarESair(QStringLiteral("15/03/24"));
    EXPECT_EQ(data->date(), QDate(2024, 3, 15));
    digitarESair(QString());
    // An emptied field is a valid answer: the date becomes invalid in Qt's sense and no message is
    // shown.
    EXPECT_FALSE(data->date().isValid());
    EXPECT_EQ(data->text(), QString());
    EXPECT_TRUE(dialogos->pedidos().isEmpty());
}

TEST_F(SaidaDaData, dataInvalidaAvisaEMostraOValorGuardado)
{
    // The date held before each bad entry, and the one that must come back after it.
    data->setDate(QDate(2020, 10, 10));
    // "31/02/2024" is a complete date, so its day is not pulled back to the month's end as a lone
    // "31" would be.
    const char* invalidos[] = {"5/13", "ab", "31/02/2024", "257", "1/1/1/1"};
    for (const char* texto : invalidos) {
        // Emptied for each text, so exactly one message must come from each.
        dialogos->limpar();
        digitarESair(QString::fromLatin1(texto));
        ASSERT_EQ(dialogos->pedidos().size(), 1u) << texto;
        EXPECT_EQ(dialogos->pedidos()[0].texto, QStringLiteral("Data inválida.")) << texto;
        EXPECT_EQ(dialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Aviso);
        EXPECT_EQ(dialogos->pedidos()[0].titulo, QStringLiteral("Kestro Connect"));
        // what is shown is what is held
        EXPECT_EQ(data->date(), QDate(2020, 10, 10)) << texto;
        EXPECT_EQ(data->text(), QStringLiteral("10/10/2020")) << texto;
        EXPECT_EQ(focado(), proximo);  // the focus is not taken back
    }
}

TEST_F(SaidaDaData, setasAbremOCalendarioEnterSoAvancaComEleFechado)
{
    data->setDate(QDate(2022, 6, 1));
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Down);
    EXPECT_TRUE(data->isDropDownAberto());
    // Opening the calendar leaves the date alone.
    EXPECT_EQ(data->date(), QDate(2022, 6, 1));

    // with the calendar open Enter stays in the field
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_TRUE(data->hasFocus() || data->isDropDownAberto());
    EXPECT_NE(focado(), proximo);

    // the calendar's chosen day becomes the date
    data->calendario()->setSelectedDate(QDate(2022, 6, 20));
    // The key goes to whichever widget inside the calendar has the focus. It closes the calendar
    // and takes the 20th, without moving on to proximo.
    QTest::keyClick(data->calendario()->focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(data->isDropDownAberto());
    EXPECT_EQ(data->date(), QDate(2022, 6, 20));
    EXPECT_EQ(focado(), data);

    // Up never goes to the previous field; with DropDownSetas off it stays with the editor
    data->setDropDownSetas(false);
    QTest::keyClick(data, Qt::Key_Up);
    QTest::keyClick(data, Qt::Key_Down);
    EXPECT_FALSE(data->isDropDownAberto());
    EXPECT_EQ(focado(), data);

    // With the calendar closed, Enter moves on.
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_EQ(focado(), proximo);
}
