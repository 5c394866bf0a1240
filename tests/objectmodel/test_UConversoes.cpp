/*
 * Checks the conversions between texts, typed values, variants, objects, dates and SQL texts.
 * Several routes lead to a value and their rules differ: converter by type name reads a text,
 * converter by run-time type casts a value, valorPara goes by the C++ type, and toTValue takes a
 * value and a type name. The cases fix which input raises an error, which gives 0 and which gives
 * an empty value. The last test joins the field types to a dataset built from a registered class.
 */
#include <QBuffer>

#include <gtest/gtest.h>

#include "EntidadesTeste.h"
#include "UConversoes.h"
#include "UDataSet.h"

using Conversoes::TTipoSeparadorDecimal;

TEST(Conversoes, NumerosComAsDuasRegrasDeSeparador)
{
    // Expected values are doubles so that one table serves whole and decimal types; 9000000000
    // does not fit in 32 bits but is exact as a double. With tsdNenhum a dot is dropped as a
    // thousands sign and a comma is the decimal sign: "1.5" gives 15 and "1,5" gives 1.5. A whole
    // type does not truncate: "3,7" gives 0, not 3.
    const struct {
        const char* tipo;
        const char* texto;
        TTipoSeparadorDecimal separador;
        double esperado;
    } casos[] = {
        {"System.Double", "1.234,56", TTipoSeparadorDecimal::tsdVirgula, 1234.56},
        {"System.Double", "1,234.56", TTipoSeparadorDecimal::tsdPonto, 1234.56},
        {"System.Double", "1.5", TTipoSeparadorDecimal::tsdNenhum, 15},
        {"System.Double", "1,5", TTipoSeparadorDecimal::tsdNenhum, 1.5},
        {"System.Double", "abc", TTipoSeparadorDecimal::tsdVirgula, 0},
        {"System.Currency", "-2,25", TTipoSeparadorDecimal::tsdVirgula, -2.25},
        {"System.Integer", "3,7", TTipoSeparadorDecimal::tsdVirgula, 0},
        {"System.Integer", "3.7", TTipoSeparadorDecimal::tsdPonto, 0},
        {"System.Integer", "1.234", TTipoSeparadorDecimal::tsdVirgula, 1234},
        {"System.Int64", "9000000000", TTipoSeparadorDecimal::tsdNenhum, 9000000000.0},
    };
    for (const auto& c : casos) {
        const TValor v = Conversoes::converter(QString::fromUtf8(c.tipo), QString::fromUtf8(c.texto), c.separador);
        // Whole types are read back through getInt64 and the others through getDouble, following
        // how converter stores them.
        const double lido = Tipos::isInteiro(QString::fromUtf8(c.tipo)) ? double(v.getInt64()) : v.getDouble();
        EXPECT_DOUBLE_EQ(lido, c.esperado) << c.tipo << " " << c.texto;
    }
    // integers are held as Int64, decimals as Double; a numeric name spelled otherwise gives nothing
    EXPECT_EQ(Conversoes::converter("System.SmallInt", "7").getTipo()->getNome(), QStringLiteral("Int64"));
    EXPECT_EQ(Conversoes::converter("System.Real", "7").getTipo()->getNome(), QStringLiteral("Double"));
    // An unknown spelling gives an empty value and no error, so the caller has to test isVazio().
    EXPECT_TRUE(Conversoes::converter("integer", "7").isVazio());
    // A separator outside the enumeration is refused, not treated as one of the known rules.
    EXPECT_THROW(Conversoes::converter("System.Double", "1", TTipoSeparadorDecimal(7)), EErro);
}

TEST(Conversoes, TextosDatasEBooleanos)
{
    EXPECT_TRUE(Conversoes::converter("System.Boolean", "TRUE").como<bool>());
    EXPECT_TRUE(Conversoes::converter("System.Boolean", "1").como<bool>());
    // Any case of true and the digit 1 are read as true; a word such as "sim" is simply false,
    // without an error.
    EXPECT_FALSE(Conversoes::converter("System.Boolean", "sim").como<bool>());
    EXPECT_EQ(Conversoes::converter("System.Variant", "x").getTipo()->getNome(), QStringLiteral("string"));
    // By type name the whole text is kept even for Char. The overload that takes a run-time type
    // cuts it to one character.
    EXPECT_EQ(Conversoes::converter("System.Char", "xyz").getTexto(), QStringLiteral("xyz"));
    EXPECT_EQ(Conversoes::converter("System.TDate", "15/12/2026").como<TDate>().paraQDate(), QDate(2026, 12, 15));
    EXPECT_EQ(Conversoes::converter("System.TDate", "2026-12-15").como<TDate>().paraQDate(), QDate(2026, 12, 15));
    // A bad date raises an error, whereas a bad time below quietly gives 0, which is also
    // midnight.
    EXPECT_THROW(Conversoes::converter("System.TDate", "ontem"), EErro);
    EXPECT_EQ(Conversoes::converter("System.TDateTime", "15/12/2026 14:30:05").como<TDateTime>().paraQDateTime(),
              QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5), Qt::UTC));
    EXPECT_EQ(Conversoes::converter("System.TTime", "14:30").como<TTime>().paraQTime(), QTime(14, 30));
    EXPECT_EQ(Conversoes::converter("System.TTime", "agora").getDouble(), 0.0);
    EXPECT_THROW(Conversoes::converter("UEntidadesTeste.TPessoaTeste", "x"), EErro);
}

TEST(Conversoes, DataIsoComFusoMantemODiaEscrito)
{
    // late evening three hours behind UTC is already the next day in UTC; the
    // date-only value keeps the day written in the text, wherever the machine is
    for (const char* texto : {"2026-12-15T23:30:00-03:00", "2026-12-15T01:00:00+09:00", "2026-12-15T12:00:00Z"}) {
        // The first text is 02:30 of the 16th in UTC and the second 16:00 of the 14th, so
        // converting before taking the date would change the day.
        EXPECT_EQ(Conversoes::converter("System.TDate", QString::fromUtf8(texto)).como<TDate>().paraQDate(),
                  QDate(2026, 12, 15))
            << texto;
    }
    const TDateTime dt =
        Conversoes::converter("System.TDateTime", "2026-12-15T12:00:00Z").como<TDateTime>();
    // A date-time with a zone is turned into the machine's local time and stored without a zone.
    // The expectation therefore takes the local clock reading and labels it UTC, as paraQDateTime
    // does, which makes the test pass in any time zone.
    const QDateTime local = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toLocalTime();
    EXPECT_EQ(dt.paraQDateTime(), QDateTime(local.date(), local.time(), Qt::UTC));
}

// A fraction of a second finer than a millisecond is cut, not rounded: a moment before
// midnight stays on its day, as a date-time and as a date.
TEST(Conversoes, DataIsoComFracaoFinaNaoPassaParaODiaSeguinte)
{
    // The last millisecond of the day: rounding any of these fractions up would give midnight of
    // the 18th.
    const QDateTime ultimo(QDate(2026, 12, 17), QTime(23, 59, 59, 999), Qt::UTC);
    for (const char* texto : {"2026-12-17T23:59:59.9999", "2026-12-17T23:59:59.99999999", "2026-12-17T23:59:59,9995",
                              "2026-12-17 23:59:59.9999"}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(Conversoes::converter("System.TDateTime", QString::fromUtf8(texto)).como<TDateTime>().paraQDateTime(),
                  ultimo);
        EXPECT_EQ(Conversoes::converter("System.TDate", QString::fromUtf8(texto)).como<TDate>().paraQDate(),
                  QDate(2026, 12, 17));
    }
    // a fraction of the minutes or of the hour just short of the next one
    for (const char* texto : {"2026-12-17T23:59.99999999", "2026-12-17T23.99999999", "2026-12-17T23,9999999999999",
                              "2026-12-17 23.9999999"}) {
        SCOPED_TRACE(texto);
        // For example 0.99999999 of a minute is 59999.9994 ms, cut to 59999, that is 59 s and 999
        // ms. Rounding would give 60000 ms and the next day.
        EXPECT_EQ(Conversoes::converter("System.TDateTime", QString::fromUtf8(texto)).como<TDateTime>().paraQDateTime(),
                  QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 999), Qt::UTC));
        EXPECT_EQ(Conversoes::converter("System.TDate", QString::fromUtf8(texto)).como<TDate>().paraQDate(),
                  QDate(2026, 12, 17));
    }
    // a fraction of the hour is its minutes, seconds and milliseconds, cut
    EXPECT_EQ(Conversoes::converter("System.TDateTime", "2026-12-17T10.5").como<TDateTime>().paraQDateTime(),
              QDateTime(QDate(2026, 12, 17), QTime(10, 30), Qt::UTC));
    // 0.1234567 h is 7.407402 min; the 0.407402 min are 24.44412 s, cut to 24 s and 444 ms.
    EXPECT_EQ(Conversoes::converter("System.TDateTime", "2026-12-17T10.1234567").como<TDateTime>().paraQDateTime(),
              QDateTime(QDate(2026, 12, 17), QTime(10, 7, 24, 444), Qt::UTC));
    EXPECT_EQ(Conversoes::converter("System.TDateTime", "2026-12-17T10:20.75").como<TDateTime>().paraQDateTime(),
              QDateTime(QDate(2026, 12, 17), QTime(10, 20, 45), Qt::UTC));
    // three decimals or fewer read as before
    EXPECT_EQ(Conversoes::converter("System.TDateTime", "2026-12-17T10:00:00.5").como<TDateTime>().paraQDateTime(),
              QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0, 500), Qt::UTC));
}

// A part of the date that is not digits alone fails the reading (0), a sign included.
TEST(Conversoes, ToDateTimeRecusaParteComSinal)
{
    for (const char* texto : {"17/12/-5", "17/12/+5", "-17/12/2026", "17/+12/2026", "17/12/2026x", "17/ /2026",
                              "17/12/-2026 10:00"}) {
        // Failure is reported as the value 0 and not as an exception, unlike converter, so callers
        // must test for 0.
        EXPECT_EQ(Conversoes::toDateTime(QString::fromUtf8(texto), QString(), QLatin1Char('/')).valor, 0.0) << texto;
    }
    // A short year is placed in the 2000s: 5 becomes 2005. This is why a sign must not slip
    // through as part of the number.
    EXPECT_EQ(Conversoes::toDateTime(QStringLiteral("17/12/5"), QString(), QLatin1Char('/')).paraQDateTime().date(),
              QDate(2005, 12, 17));
    // Spaces around the whole text are ignored, though a blank part between separators is refused
    // above.
    EXPECT_EQ(Conversoes::toDateTime(QStringLiteral(" 17/12/2026 "), QString(), QLatin1Char('/')).paraQDateTime().date(),
              QDate(2026, 12, 17));
}

TEST(Conversoes, ValorParaPassaPeloTexto)
{
    // The number first becomes the text "3,7", which is no whole number, so the result is 0 and
    // not 3 or 4.
    EXPECT_EQ(Conversoes::valorPara<qint32>(TValorImplicito(3.7)), 0);
    EXPECT_EQ(Conversoes::valorPara<qint32>(TValorImplicito(QStringLiteral("42"))), 42);
    EXPECT_TRUE(Conversoes::valorPara<bool>(TValorImplicito(true)));
    // Without a separator argument the comma is the decimal sign and the dot groups thousands.
    EXPECT_DOUBLE_EQ(Conversoes::valorPara<double>(TValorImplicito(QStringLiteral("1.234,5"))), 1234.5);
    EXPECT_DOUBLE_EQ(
        Conversoes::valorPara<double>(TValorImplicito(QStringLiteral("1,234.5")), TTipoSeparadorDecimal::tsdPonto),
        1234.5);
    EXPECT_EQ(Conversoes::valorPara<QString>(TValorImplicito(2.5)), QStringLiteral("2,5"));
    EXPECT_EQ(Conversoes::valorPara<TDate>(TValorImplicito(QStringLiteral("31/12/2026"))).paraQDate(),
              QDate(2026, 12, 31));
    EXPECT_EQ(Conversoes::valorPara<QVariant>(TValorImplicito(7)), QVariant(7));
    // Currency has four decimals, and all of them appear in the text, with a decimal comma.
    EXPECT_EQ(Conversoes::valorPara<QString>(TValorImplicito(Currency::deDouble(1234.5678))),
              QStringLiteral("1234,5678"));
    // beyond the range of Currency a value is refused, never wrapped round to another amount
    EXPECT_EQ(TValor::de(922337203685477.0).como<Currency>(), Currency::deDouble(922337203685477.0));
    EXPECT_THROW(TValor::de(1e15).como<Currency>(), EConversaoInvalida);
    EXPECT_THROW(TValor::de(-1e15).como<Currency>(), EConversaoInvalida);
    EXPECT_THROW(Conversoes::valorPara<Currency>(TValorImplicito(QStringLiteral("1e15"))), EErro);
    try {
        Conversoes::valorPara<TDate>(TValorImplicito(QStringLiteral("x")));
        FAIL() << "no date in the text";
    } catch (const EErro& e) {
        // Only the start is compared, since more text follows after the \r.
        EXPECT_TRUE(e.mensagem().startsWith(
            QStringLiteral("Falha na conversão do tipo \"string\" para o tipo \"System.TDate\".\r")))
            << qPrintable(e.mensagem());
    }
}

TEST(Conversoes, ValorParaObjetoCriaCopia)
{
    TClienteTeste origem;
    origem.setNome(QStringLiteral("Rui"));
    TEmpresaTeste empresa;
    origem.setEmpresa(&empresa);
    // The copy is of the class asked for, not of the source's class: a client read as
    // TPessoaTeste* gives a plain TPessoaTeste. The caller owns it.
    std::unique_ptr<TPessoaTeste> copia(Conversoes::valorPara<TPessoaTeste*>(TValorImplicito(&origem)));
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(&copia->getClasse(), &TPessoaTeste::classeEstatica());
    EXPECT_EQ(copia->getNome(), QStringLiteral("Rui"));
    std::unique_ptr<TClienteTeste> copiaCliente(Conversoes::valorPara<TClienteTeste*>(TValorImplicito(&origem)));
    // The linked company is shared by pointer and not cloned, so it must outlive both clients.
    EXPECT_EQ(copiaCliente->getEmpresa(), &empresa);
    // An empty value, or one that is no object, gives nullptr and raises nothing.
    EXPECT_EQ(Conversoes::valorPara<TClienteTeste*>(TValorImplicito()), nullptr);
    EXPECT_EQ(Conversoes::valorPara<TClienteTeste*>(TValorImplicito(5)), nullptr);
}

TEST(Conversoes, ToTValue)
{
    // An empty text becomes a typed 0 for Integer but an empty value for Byte, so the result
    // depends on the type asked for.
    EXPECT_EQ(Conversoes::toTValue(QString(), "System.Integer").getTipo()->getNome(), QStringLiteral("Integer"));
    EXPECT_EQ(Conversoes::toTValue(QString(), "System.Integer").getInt64(), 0);
    EXPECT_TRUE(Conversoes::toTValue(QString(), "System.Byte").isVazio());
    EXPECT_EQ(Conversoes::toTValue(qint32(5), "System.Integer").getTipo()->getNome(), QStringLiteral("Integer"));
    // toTValue accepts the bare lower-case "integer", for which converter returned an empty value.
    // With no type name at all, the text is kept as it is.
    EXPECT_EQ(Conversoes::toTValue(QStringLiteral("12"), "integer").getInt64(), 12);
    EXPECT_EQ(Conversoes::toTValue(QStringLiteral("12"), "").getTexto(), QStringLiteral("12"));
    EXPECT_EQ(Conversoes::toTValue(QStringLiteral("7"), "System.Byte").getTipo()->getNome(), QStringLiteral("Byte"));
    EXPECT_TRUE(Conversoes::toTValue(TValorImplicito(), "System.Integer").isVazio());
    TEmpresaTeste empresa;
    // An object passes through unchanged whatever type name is given; it is the same pointer, not
    // a copy.
    EXPECT_EQ(Conversoes::toTValue(&empresa, "System.Integer").getObjeto(), &empresa);
    EXPECT_THROW(Conversoes::toTValue(QStringLiteral("1"), "System.Word"), EErro);
    EXPECT_THROW(Conversoes::toTValue(QStringLiteral("x"), "System.TDate"), EErro);
}

TEST(Conversoes, ToTValueDeEnumeracaoPeloNomeDoTipo)
{
    // The name comes from the registry, so the test follows the enumeration if its unit is
    // renamed.
    const QString tipo = tipoDe<TSituacaoTeste>()->getNomeQualificado();
    struct TCaso {
        TValorImplicito valor;
        TSituacaoTeste esperado;
    };
    const std::vector<TCaso> casos{
        {qint32(2), TSituacaoTeste::stSuspensa},          // a control's ordinal
        {qint64(1), TSituacaoTeste::stInativa},
        {QStringLiteral("1"), TSituacaoTeste::stInativa},
        {QStringLiteral("stSuspensa"), TSituacaoTeste::stSuspensa},  // a value's name
        {QStringLiteral("STINATIVA"), TSituacaoTeste::stInativa},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.valor.getValorSql().toStdString());
        const TValor v = Conversoes::toTValue(c.valor, tipo);
        // The value must carry the enumeration's own type and not a bare integer, or como below
        // would be reading something else.
        EXPECT_EQ(v.getTipo(), tipoDe<TSituacaoTeste>());
        EXPECT_EQ(v.como<TSituacaoTeste>(), c.esperado);
    }
    // 3 is one past stSuspensa, the last ordinal used here, and -1 lies before the first; the
    // third is a name the enumeration lacks. Each must be refused with its text quoted in the
    // message.
    for (const QString& invalido : {QStringLiteral("3"), QStringLiteral("-1"), QStringLiteral("stNenhuma")}) {
        try {
            Conversoes::toTValue(invalido, tipo);
            ADD_FAILURE() << invalido.toStdString();
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Valor \"%1\" inválido para %2").arg(invalido, tipo));
        }
    }
    // a name the registry does not know stays unforeseen
    EXPECT_THROW(Conversoes::toTValue(QStringLiteral("1"), "UNada.TNada"), EErro);
}

TEST(Conversoes, ConverterPorTipoDeExecucao)
{
    const TTipo* currency = Rtti::primitivo("Currency");
    // Rounded to Currency's four decimals: 1.23456 becomes 1.2346.
    EXPECT_DOUBLE_EQ(Conversoes::converter(currency, TValor::de(1.23456)).getDouble(), 1.2346);
    EXPECT_EQ(Conversoes::converter(Rtti::primitivo("Char"), TValor::de(QStringLiteral("abc"))).getTexto(),
              QStringLiteral("a"));
    EXPECT_EQ(Conversoes::converter(Rtti::primitivo("string"), TValor::de(2.5)).getTexto(), QStringLiteral("2,5"));
    // An enumeration converts to its ordinal, and the next case goes back from 2 to stSuspensa.
    EXPECT_EQ(Conversoes::converter(Rtti::primitivo("Integer"), TValor::de(TSituacaoTeste::stInativa)).getInt64(), 1);
    EXPECT_EQ(Conversoes::converter(tipoDe<TSituacaoTeste>(), TValor::de(qint32(2))).como<TSituacaoTeste>(),
              TSituacaoTeste::stSuspensa);
    EXPECT_EQ(Conversoes::converter(Rtti::primitivo("TDateTime"), TValor::de(QStringLiteral("15/12/2026")))
                  .como<TDateTime>()
                  .paraQDateTime(),
              QDateTime(QDate(2026, 12, 15), QTime(0, 0), Qt::UTC));
    try {
        // This overload casts between run-time types and does not parse numbers: a text that
        // converter by type name would read as 1 is refused here. Dates in text, as just above,
        // are accepted.
        Conversoes::converter(Rtti::primitivo("Integer"), TValor::de(QStringLiteral("1")));
        FAIL() << "text to Integer is no cast";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Conversão não suportada: string ? Integer"));
    }
}

TEST(Conversoes, ListasSqlETiposDeCampo)
{
    // The flag adds the parentheses, so an empty list gives "()" with it and an empty text without
    // it.
    EXPECT_EQ(Conversoes::toSql(QVariantList{1, QStringLiteral("a"), Variantes::nulo()}, true),
              QStringLiteral("(1, 'a', NULL)"));
    EXPECT_EQ(Conversoes::toSql(QVariantList{}, true), QStringLiteral("()"));
    EXPECT_EQ(Conversoes::toSql(QVariantList{}, false), QString());
    // Texts are quoted and an inner quote is doubled, so d'a becomes 'd''a'.
    EXPECT_EQ(Conversoes::toSql(QVariant(QStringLiteral("d'a"))), QStringLiteral("'d''a'"));

    const struct {
        const char* tipo;
        TTipoCampo campo;
    } casos[] = {
        {"Boolean", TTipoCampo::Inteiro}, {"TDate", TTipoCampo::DataHora},   {"string", TTipoCampo::Texto},
        {"Char", TTipoCampo::Texto},      {"Currency", TTipoCampo::Decimal}, {"Variant", TTipoCampo::Texto},
        {"blob", TTipoCampo::Blob},       {"Int64", TTipoCampo::Inteiro},    {"TQualquer", TTipoCampo::Inteiro},
    };
    // An unknown name such as TQualquer falls back to Inteiro without an error. Boolean is also
    // Inteiro by name, yet a variant holding a bool gives Booleano below.
    for (const auto& c : casos) {
        EXPECT_EQ(Conversoes::getTipoCampoDB(QString::fromUtf8(c.tipo)), c.campo) << c.tipo;
    }
    EXPECT_EQ(Conversoes::getTipoCampoDB(Variantes::nulo()), TTipoCampo::Texto);
    EXPECT_EQ(Conversoes::getTipoCampoDB(QVariant(true)), TTipoCampo::Booleano);
    EXPECT_EQ(Conversoes::getTipoCampoDB(QVariant(qulonglong(1))), TTipoCampo::Inteiro);
    EXPECT_EQ(Conversoes::getTipoCampoDB(QVariant(QDateTime::currentDateTime())), TTipoCampo::DataHora);
    // A null variant counts as text, but a QVariant that holds nothing has no type to go by and is
    // refused.
    EXPECT_THROW(Conversoes::getTipoCampoDB(QVariant()), EErro);
}

TEST(Conversoes, SeparadorDecimalETextoDeData)
{
    // With both signs present, the last one is the decimal sign and the other groups thousands;
    // with neither, the result is tsdNenhum.
    EXPECT_EQ(Conversoes::getSeparadorDecimal("1.234,5"), TTipoSeparadorDecimal::tsdVirgula);
    EXPECT_EQ(Conversoes::getSeparadorDecimal("1,234.5"), TTipoSeparadorDecimal::tsdPonto);
    EXPECT_EQ(Conversoes::getSeparadorDecimal("12,5"), TTipoSeparadorDecimal::tsdVirgula);
    EXPECT_EQ(Conversoes::getSeparadorDecimal("1234"), TTipoSeparadorDecimal::tsdNenhum);

    const QDate fimDoAno(2026, 12, 31);
    // The separator passed is '-' while the text uses '/', and the date is still read.
    EXPECT_EQ(Conversoes::toDateTime(QStringLiteral("31/12/2026"), QString(), QLatin1Char('-')).paraQDateTime().date(),
              fimDoAno);
    // In this format text mm means the month, unlike Qt's own formats, where mm means minutes.
    EXPECT_EQ(Conversoes::toDateTime(QStringLiteral("2026-12-31"), QStringLiteral("yyyy-mm-dd"), QLatin1Char('-'))
                  .paraQDateTime()
                  .date(),
              fimDoAno);
    // There is no month 13, so the result is 0, the same as for a blank text.
    EXPECT_EQ(Conversoes::toDateTime(QStringLiteral("31/13/2026"), QString(), QLatin1Char('/')).valor, 0.0);
    EXPECT_EQ(Conversoes::toDateTime(QStringLiteral("  "), QString(), QLatin1Char('/')).valor, 0.0);
    EXPECT_EQ(Conversoes::toDateTime(TDateTime(QDateTime(fimDoAno, QTime(0, 0))), QString(), QLatin1Char('/'))
                  .paraQDateTime()
                  .date(),
              fimDoAno);
    EXPECT_EQ(Conversoes::toDateTime(QVariant(QStringLiteral("31/12/2026")), QString(), QLatin1Char('/'))
                  .paraQDateTime()
                  .date(),
              fimDoAno);
    EXPECT_EQ(Conversoes::varToIntDef(QVariant(QStringLiteral("12")), -1), 12);
    // "1,5" is no whole number, so the default comes back, not 1.
    EXPECT_EQ(Conversoes::varToIntDef(QVariant(QStringLiteral("1,5")), -1), -1);
    // The decimals are cut towards zero; rounding down would give -4.
    EXPECT_EQ(Conversoes::decimalToInt(-3.9), -3);

    const QByteArray ansi = Conversoes::toMemoryStream(QString::fromUtf8("ação"));
    // One byte for each character: \xE7 is ç and \xE3 is ã, where UTF-8 would take two bytes each.
    // The escape ends before the o because o is no hexadecimal digit.
    EXPECT_EQ(ansi, QByteArray("a\xE7\xE3o"));
    QByteArray dados = ansi;
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    // Moves the position past two bytes; toString must still return the whole text, so it cannot
    // depend on where the stream stands.
    buffer.read(2);
    EXPECT_EQ(Conversoes::toString(buffer), QString::fromUtf8("ação"));
}

TEST(Conversoes, DataSetERegistroJuntos)
{
    // the dataset and the type registry in one file: a dataset with one field per
    // field the class declares, typed by the one field-type enumeration
    TDataSet dados;
    for (const TCampo& campo : TPessoaTeste::classeEstatica().getCampos()) {
        // The field type is looked up by qualified name here, while the table of short names above
        // uses the same function.
        dados.adicionarCampo(campo.getNome(), Conversoes::getTipoCampoDB(campo.getTipo()->getNomeQualificado()));
    }
    QStringList nomes;
    QList<TTipoCampo> tipos;
    for (const TCampoDataSet& campo : dados.campos()) {
        nomes << campo.nome;
        tipos << campo.tipo;
    }
    // These are the names of the declared fields, such as fId, not of attributes such as Id, and
    // they come in order of declaration.
    EXPECT_EQ(nomes, (QStringList{"fId", "fNome", "dataCadastro"}));
    EXPECT_EQ(tipos, (QList<TTipoCampo>{TTipoCampo::Inteiro, TTipoCampo::Texto, TTipoCampo::DataHora}));
}
