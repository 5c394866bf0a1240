/*
 * Checks the conversion of dates and numbers to and from Brazilian text, with the day first, a
 * comma before the decimals and a point between thousands.
 */
#include <gtest/gtest.h>

#include "UFormatosBR.h"

TEST(FormatosBR, FormataDatasENumeros)
{
    EXPECT_EQ(FormatosBR::data(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
    // An invalid date gives an empty text, not a placeholder.
    EXPECT_EQ(FormatosBR::data(QDate()), QString());
    EXPECT_EQ(FormatosBR::dataHora(QDateTime(QDate(2026, 12, 17), QTime(4, 5, 6))),
              QStringLiteral("17/12/2026 04:05:06"));
    EXPECT_EQ(FormatosBR::numero(1234.5), QStringLiteral("1.234,50"));
    // The third argument turns the thousands separator off; the sign and the two decimals stay.
    EXPECT_EQ(FormatosBR::numero(-1234.5, 2, false), QStringLiteral("-1234,50"));
    EXPECT_EQ(FormatosBR::inteiro(123456789012345LL), QStringLiteral("123456789012345"));
    // what a grid cell shows: dates and times formatted, anything else as it is
    EXPECT_EQ(FormatosBR::exibicao(QDate(2026, 3, 7)).toString(), QStringLiteral("07/03/2026"));
    EXPECT_EQ(FormatosBR::exibicao(QTime(4, 5, 6)).toString(), QStringLiteral("04:05:06"));
    EXPECT_EQ(FormatosBR::exibicao(42), QVariant(42));
    EXPECT_TRUE(FormatosBR::exibicao(QVariant()).isNull());
}

TEST(FormatosBR, LeDatasENumeros)
{
    struct Caso { const char* texto; bool valida; QDate data; };
    // Reading is looser than writing: single digits and a two-digit year are accepted, with 24
    // read as 2024. A day that does not exist is refused, not rolled over into March.
    const Caso datas[] = {
        {"17/12/2026", true, QDate(2026, 12, 17)},
        {"1/3/24", true, QDate(2024, 3, 1)},
        {"31/02/2026", false, {}},
        {"2026-12-17", false, {}},
        {"", false, {}},
    };
    for (const auto& c : datas) {
        const auto d = FormatosBR::paraData(QString::fromUtf8(c.texto));
        EXPECT_EQ(d.has_value(), c.valida) << c.texto;
        if (d) {
            EXPECT_EQ(*d, c.data) << c.texto;
        }
    }
    EXPECT_DOUBLE_EQ(*FormatosBR::paraNumero(QStringLiteral("1.234,56")), 1234.56);
    EXPECT_DOUBLE_EQ(*FormatosBR::paraNumero(QStringLiteral("-7,5")), -7.5);
    EXPECT_DOUBLE_EQ(*FormatosBR::paraNumero(QStringLiteral("42")), 42.0);
    EXPECT_FALSE(FormatosBR::paraNumero(QStringLiteral("1,2,3")).has_value());
    // A point is not taken as a decimal mark, so this is refused instead of being read as 12.34 or
    // 1234.
    EXPECT_FALSE(FormatosBR::paraNumero(QStringLiteral("12.34")).has_value());
}
