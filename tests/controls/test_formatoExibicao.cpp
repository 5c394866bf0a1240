#include <gtest/gtest.h>

#include "mcFormatoExibicao.h"

// The formats the forms and grids give number fields, with Brazilian separators.
TEST(FormatoExibicao, secoesMilharEDecimais)
{
    const struct {
        const char* formato;
        double valor;
        const char* esperado;
    } casos[] = {
        {",0.00;(,0.00)", -1234.5, "(1.234,50)"},
        {",0.00;(,0.00)", 1234.5, "1.234,50"},
        {",0.00;(,0.00)", -0.004, "0,00"},  // rounds to zero: no sign, no parentheses
        {",0.000;(,0.000)", 1.5, "1,500"},
        {",0;(,0)", 1234.4, "1.234"},
        {",0;(,0)", -1234567.0, "(1.234.567)"},
        {",0.00;-,0.00", -2, "-2,00"},  // the grid's currency columns
        {"0.00", -2, "-2,00"},           // no negative section: a minus in front
        {"0.00", 1234.5, "1234,50"},     // no comma: no thousands separator
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"0.0#", 2, "2,0"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"R$ ,0.00", 5, "R$ 5,00"},
        {",0.00 'kg'", 12.25, "12,25 kg"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FormatoExibicao::formatar(c.valor, QString::fromLatin1(c.formato)), QString::fromUtf8(c.esperado))
            << c.formato << " " << c.valor;
    }
}

// A field's scale gives its format: 2 decimals ",0.00;(,0.00)", none ",0;(,0)".
TEST(FormatoExibicao, formatoDaEscala)
{
    EXPECT_EQ(FormatoExibicao::formatoMoeda(2), QStringLiteral(",0.00;(,0.00)"));
    EXPECT_EQ(FormatoExibicao::formatoMoeda(3), QStringLiteral(",0.000;(,0.000)"));
    EXPECT_EQ(FormatoExibicao::formatoMoeda(0), QStringLiteral(",0;(,0)"));
}
