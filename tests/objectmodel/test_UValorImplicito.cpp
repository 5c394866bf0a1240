/*
 * Pins down what TValorImplicito makes of C++ values: the type name it reports, its plain
 * QVariant, its SQL literal and whether it counts as null or default. The larger tests are tables
 * whose values are built by implicit conversion, and a loop compares one getter with the expected
 * column. The others check single values, AsType() conversions and inputs that must throw. Each
 * test builds its own values, so their order does not matter.
 */
#include <limits>

#include <gtest/gtest.h>

#include "EntidadesTeste.h"
#include "UValorImplicito.h"

namespace {

TDateTime dataHora(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return TDateTime(QDateTime(QDate(a, m, d), QTime(h, mi, s)));
}

}  // namespace

TEST(ValorImplicito, ConversoesImplicitasGuardamOTipoDeOrigem)
{
    // Aggregate initialisation copy-initialises valor, so an explicit constructor would stop this
    // table from compiling. Neighbouring types must stay apart (qint8 is ShortInt, quint8 is
    // Byte), while null object and class pointers lose their static type and report NULO.
    const struct {
        TValorImplicito valor;
        const char* tipo;
    } casos[] = {
        {"texto literal", "System.string"},
        {QStringLiteral("q"), "System.string"},
        {QChar('x'), "System.Char"},
        {true, "System.Boolean"},
        {qint32(1), "System.Integer"},
        {qint16(1), "System.SmallInt"},
        {qint8(1), "System.ShortInt"},
        {quint8(1), "System.Byte"},
        {quint16(1), "System.Word"},
        {qint64(9000000000), "System.Int64"},
        {quint64(18000000000000000000ull), "UInt64"},
        {1.5, "System.Double"},
        {1.5f, "System.Single"},
        {(long double)1.5, "System.Extended"},
        {Real(1.5), "System.Real"},
        {Currency::deDouble(1.5), "System.Currency"},
        {TDate(QDate(2026, 12, 15)), "System.TDate"},
        {TTime(QTime(14, 30)), "System.TTime"},
        {dataHora(2026, 12, 15, 14, 30), "System.TDateTime"},
        {QVariantList{1, "a"}, "ArrayVariant"},
        {static_cast<TObject*>(nullptr), "NULO"},
        {nullptr, "NULO"},
        {TValorImplicito(), "NULO"},
        {static_cast<const TClasse*>(nullptr), "NULO"},
        {&TPessoaTeste::classeEstatica(), "TClass"},
        {Variantes::nulo(), "System.Variant"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.valor.getTipoString(), QString::fromUtf8(c.tipo)) << c.tipo;
    }
    // Without this refusal a char could promote to int and be stored as a number. The check breaks
    // the build, not the run.
    static_assert(!std::is_constructible_v<TValorImplicito, char>, "a char is refused");
    EXPECT_EQ(TValorImplicito("abc").getValor().getTexto(), QStringLiteral("abc"));
    // 9000000000 is above the 32-bit limit of 2147483647, so a narrowing on the way would show.
    EXPECT_EQ(TValorImplicito(qint64(9000000000)).getValorVariant(), QVariant(qlonglong(9000000000)));
}

TEST(ValorImplicito, ObjetoGuardadoComSuaClasseDeExecucao)
{
    TClienteTeste cliente;
    // The static type is the base class, so the name expected below can only come from the
    // object's class at run time.
    TPessoaTeste* comoPessoa = &cliente;
    const TValorImplicito v = comoPessoa;
    EXPECT_EQ(v.getTipoString(), QStringLiteral("TClienteTeste"));
    EXPECT_EQ(v.asObject(), &cliente);
    EXPECT_TRUE(v.isObject());
    // An empty value answers true as well, so isObject() alone does not promise an instance.
    EXPECT_TRUE(TValorImplicito().isObject());
    EXPECT_FALSE(TValorImplicito(1).isObject());
    EXPECT_FALSE(v.isNullOrDefaultValue());
}

TEST(ValorImplicito, VariantPorTipo)
{
    // The content can pick the type: a QDateTime at midnight is a TDate, one at noon on 1899-12-30
    // (day zero of TDateTime) is a TTime, and one with both parts is a TDateTime. A float and an
    // invalid QVariant stay System.Variant.
    const struct {
        QVariant variante;
        const char* tipo;
    } casos[] = {
        {QVariant(short(3)), "System.Integer"},
        {QVariant(3), "System.Integer"},
        {QVariant(qlonglong(3)), "System.Int64"},
        {QVariant(qulonglong(3)), "UInt64"},
        {QVariant(3.5), "System.Double"},
        {Variantes::deCurrency(Currency::deDouble(3)), "System.Currency"},
        {QVariant(QDateTime(QDate(2026, 12, 15), QTime(0, 0))), "System.TDate"},
        {QVariant(QDateTime(QDate(2026, 12, 15), QTime(14, 30))), "System.TDateTime"},
        {QVariant(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), "System.TTime"},
        {QVariant(QStringLiteral("x")), "System.string"},
        {QVariant(true), "System.Boolean"},
        {QVariant(QByteArray("\xEF\xBB\xBF" "a\xC3\xA7")), "System.string"},
        {QVariant(1.5f), "System.Variant"},
        {QVariant(), "System.Variant"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TValorImplicito(c.variante).getTipoString(), QString::fromUtf8(c.tipo)) << c.tipo;
    }
    // These bytes are not valid UTF-8, so they must be read as single-byte text, where E7 is ç and
    // E3 is ã.
    EXPECT_EQ(TValorImplicito(QVariant(QByteArray("a\xE7\xE3o"))).getValor().getTexto(), QStringLiteral("ação"));
    // The UTF-8 mark in front is dropped and C3 A7 becomes one ç. The literal is split because the
    // a is a hexadecimal digit and would join the escape before it.
    EXPECT_EQ(TValorImplicito(QVariant(QByteArray("\xEF\xBB\xBF" "a\xC3\xA7"))).getValor().getTexto(),
              QStringLiteral("aç"));
}

TEST(ValorImplicito, LiteraisSql)
{
    // Inner quotes are doubled, so a text of two quotes becomes six: four inside and two around. A
    // NUL character is joined in through ASCII_CHAR(0). Zero means no date for TDate and
    // TDateTime, hence NULL, but for TTime it is midnight and keeps a literal.
    const struct {
        TValorImplicito valor;
        const char* sql;
    } casos[] = {
        {QString(), "NULL"},
        {QStringLiteral("   "), "'   '"},
        {QStringLiteral("O'Brien"), "'O''Brien'"},
        {QStringLiteral("''"), "''''''"},
        {QString::fromUtf8("ação"), "'ação'"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b'c"), "('a' || ASCII_CHAR(0) || 'b''c')"},
        {true, "1"},
        {false, "0"},
        {qint32(-12), "-12"},
        {qint64(9000000000), "9000000000"},
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {Currency::deDouble(10), "10"},
        {Currency::deDouble(10.25), "10.25"},
        {Currency::deDouble(0.1), "0.1"},  // the amount, not the nearest double's digits
        {Currency::deDouble(-1234.5678), "-1234.5678"},
        {Variantes::deCurrency(Currency::deDouble(99.99)), "99.99"},
        {[] {
             // Set through the scaled integer because a double cannot hold all 19 digits:
             // 9223372036854775807 with four decimal places is 922337203685477.5807.
             Currency maximo;
             maximo.escalado = std::numeric_limits<qint64>::max();
             return maximo;
         }(),
         "922337203685477.5807"},
        {TDate(QDate(2026, 12, 15)), "'2026-12-15'"},
        {dataHora(2026, 12, 15, 14, 30), "'2026-12-15 14:30:00'"},
        {TDateTime(0), "NULL"},
        {TDate(0), "NULL"},
        {TTime(0), "'00:00:00'"},
        {TTime(0.5), "'12:00:00'"},
        {QVariant(QDateTime(QDate(2026, 12, 15), QTime(0, 0))), "'2026-12-15'"},
        {QVariant(QDateTime(QDate(2026, 12, 15), QTime(14, 30))), "'2026-12-15 14:30:00'"},
        {QVariant(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), "'12:00:00'"},
        {TDateTime(-1.25), "'1899-12-29'"},
        {Variantes::nulo(), "NULL"},
        {TValorImplicito(), "NULL"},
        {static_cast<TObject*>(nullptr), "NULL"},
        {TValor::de(TSituacaoTeste::stSuspensa), "2"},
        {QVariant(true), "1"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.valor.getValorSql(), QString::fromUtf8(c.sql)) << c.sql;
    }
    EXPECT_THROW(TValorImplicito(QVariantList{1, 2}).getValorSql(), EErro);
}

TEST(ValorImplicito, FormaSimplesDoVariant)
{
    // The plain form has fewer types: a bool becomes the 64-bit integer 1, a qint16 an int, and a
    // time its fraction of a day, 0.5 for noon.
    EXPECT_EQ(TValorImplicito(true).getValorVariant(), QVariant(qlonglong(1)));
    EXPECT_EQ(TValorImplicito(qint16(3)).getValorVariant(), QVariant(3));
    EXPECT_EQ(TValorImplicito(TTime(0.5)).getValorVariant(), QVariant(0.5));
    // The .75 (18:00) is cut off, and day 46371 comes back as midnight in UTC.
    EXPECT_EQ(TValorImplicito(TDate(46371.75)).getValorVariant().toDateTime(),
              QDateTime(QDate(2026, 12, 15), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(Variantes::isNulo(TValorImplicito().getValorVariant()));
    EXPECT_TRUE(Variantes::isNulo(TValorImplicito(QVariant()).getValorVariant()));
    EXPECT_TRUE(Variantes::isCurrency(TValorImplicito(Currency::deDouble(2)).getValorVariant()));
}

TEST(ValorImplicito, NuloOuPadrao)
{
    // Text of spaces only counts as empty, and zero as the default of numbers and dates. False and
    // a null Variant do not count, although a null object pointer does.
    const struct {
        TValorImplicito valor;
        bool esperado;
    } casos[] = {
        {TValorImplicito(), true},
        {QStringLiteral("  "), true},
        {QStringLiteral(" a "), false},
        {qint32(0), true},
        {qint64(1), false},
        {0.0, true},
        {Currency(), true},
        {TDate(0), true},
        {TDateTime(1.5), false},
        {false, false},
        {Variantes::nulo(), false},
        {&TPessoaTeste::classeEstatica(), false},
        {static_cast<TObject*>(nullptr), true},
        {TValor::de(static_cast<TEmpresaTeste*>(nullptr)), true},
    };
    int i = 0;
    for (const auto& c : casos) {
        EXPECT_EQ(c.valor.isNullOrDefaultValue(), c.esperado) << "caso " << i++;
    }
}

TEST(ValorImplicito, ValoresPadraoPorNomeCanonico)
{
    // The lookup wants the exact canonical name, prefix and case included. A name outside the map
    // gives an empty value, not an exception, as System.Byte shows.
    EXPECT_EQ(TValorImplicito::getMapaValoresPadrao().size(), 12u);
    EXPECT_EQ(TValorImplicito::getValorPadrao("System.Integer").getTipoString(), QStringLiteral("System.Integer"));
    EXPECT_EQ(TValorImplicito::getValorPadrao("System.TDate").getTipoString(), QStringLiteral("System.TDate"));
    EXPECT_EQ(TValorImplicito::getValorPadrao("System.Boolean").AsType<bool>(), false);
    EXPECT_TRUE(Variantes::isNulo(TValorImplicito::getValorPadrao("System.Variant").AsType<QVariant>()));
    EXPECT_EQ(TValorImplicito::getValorPadrao("System.Byte").getTipoString(), QStringLiteral("NULO"));
    EXPECT_EQ(TValorImplicito::getValorPadrao("Integer").getTipoString(), QStringLiteral("NULO"));
    EXPECT_EQ(TValorImplicito::getValorPadrao("system.integer").getTipoString(), QStringLiteral("NULO"));
}

TEST(ValorImplicito, AsType)
{
    EXPECT_EQ(TValorImplicito(qint32(5)).AsType<qint64>(), 5);
    EXPECT_DOUBLE_EQ(TValorImplicito(qint32(5)).AsType<double>(), 5.0);
    EXPECT_EQ(TValorImplicito().AsType<qint32>(), 0);
    EXPECT_EQ(TValorImplicito().AsType<QString>(), QString());
    // Text is not parsed into a number, even when it is all digits.
    EXPECT_THROW(TValorImplicito(QStringLiteral("5")).AsType<qint32>(), EConversaoInvalida);
    TClienteTeste cliente;
    // Object pointers convert by class: going up to a base works, while an unrelated class throws
    // instead of giving null.
    EXPECT_EQ(TValorImplicito(&cliente).AsType<TPessoaTeste*>(), &cliente);
    EXPECT_THROW(TValorImplicito(&cliente).AsType<TEmpresaTeste*>(), EConversaoInvalida);
}

TEST(ValorImplicito, BytesNaFormaSimplesESemFormaSql)
{
    // The length is given because the second byte is NUL and would otherwise end the array after
    // one byte.
    const QByteArray bytes("\x01\x00\xFE", 3);
    // TValor::de() keeps the bytes as bytes, whereas a QByteArray inside a QVariant is taken as
    // text.
    const TValorImplicito v(TValor::de(bytes));
    EXPECT_EQ(v.getValorVariant(), QVariant(bytes));
    EXPECT_FALSE(v.isNullOrDefaultValue());
    // raw bytes have no literal: they travel as a bound parameter
    EXPECT_THROW(v.getValorSql(), EErro);
}
