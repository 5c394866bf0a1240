/*
 * Checks the type helpers of Tipos, which give a type its canonical name, sort it into families,
 * judge whether one type may be passed for another and find classes. The same questions are put by
 * name, by template argument, by QVariant and by descriptor, and the answers must agree. Tables
 * hold the cases where the rules are easiest to see side by side. Descriptors come from Rtti, so
 * the class checks rest on the registered test entities.
 */
#include <gtest/gtest.h>

#include "EntidadesTeste.h"
#include "UTipos.h"

// A known name is accepted in any letter case, with or without "System.", and comes back in its
// registered spelling: "SYSTEM.integer" gives "System.Integer", but "String" gives
// "System.string". A name that is not known comes back unchanged, so getting an answer does not
// prove that the type exists.
TEST(Tipos, NomeCanonico)
{
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"System.Integer", "System.Integer"},
        {"integer", "System.Integer"},
        {"INTEGER", "System.Integer"},
        {"SYSTEM.integer", "System.Integer"},
        {"string", "System.string"},
        {"String", "System.string"},
        {"tdate", "System.TDate"},
        {"UnicodeString", "UnicodeString"},
        {"Cardinal", "Cardinal"},
        {"TDocumento", "TDocumento"},
        {"UEntidadesTeste.TClienteTeste", "UEntidadesTeste.TClienteTeste"},
        {"single", "System.Single"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Tipos::getNomeTipo(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado)) << c.entrada;
    }
}

TEST(Tipos, Classificacao)
{
    EXPECT_TRUE(Tipos::isTexto("string"));
    // Only registered names count: UnicodeString is not in the list, so it is not text here.
    EXPECT_FALSE(Tipos::isTexto("UnicodeString"));
    EXPECT_TRUE(Tipos::isTexto("Char"));
    EXPECT_TRUE(Tipos::isDecimal("Single"));
    EXPECT_FALSE(Tipos::isPrimitivo("Cardinal"));
    EXPECT_TRUE(Tipos::isPrimitivo("variant"));
    EXPECT_TRUE(Tipos::isInteiro("word"));
    EXPECT_FALSE(Tipos::isInteiro("Double"));
    EXPECT_TRUE(Tipos::isNumerico("Currency"));
    EXPECT_TRUE(Tipos::isDataHora("TTime"));
    EXPECT_FALSE(Tipos::isDataHora("Double"));
    EXPECT_TRUE(Tipos::isBoolean("boolean"));
    EXPECT_TRUE(Tipos::isNulo("nulo"));
    // Letter case is ignored, but the null name has no unit, so the prefixed form is refused.
    EXPECT_FALSE(Tipos::isNulo("System.NULO"));
    // The sizes are exact, so adding a primitive type means updating these counts.
    EXPECT_EQ(Tipos::TIPOS_NUMERICOS().size(), 11);
    EXPECT_EQ(Tipos::TIPOS_PRIMITIVOS().size(), 18);
    EXPECT_TRUE(Tipos::isTipo<qint32>("integer"));
    EXPECT_FALSE(Tipos::isTipo<qint64>("integer"));
    EXPECT_TRUE(Tipos::isBoolean<bool>());
    EXPECT_TRUE(Tipos::isDecimal<Currency>());
    EXPECT_TRUE(Tipos::isTexto<QString>());
    EXPECT_TRUE(Tipos::isInteiro<quint8>());
    // The class is asked for as a pointer type, the form in which objects are passed around.
    EXPECT_TRUE(Tipos::isClasse<TClienteTeste*>());
    EXPECT_FALSE(Tipos::isClasse<QString>());
}

TEST(Tipos, NomeDoTipoDeVariant)
{
    // An invalid variant and the framework's own null both give the same name, without a unit.
    EXPECT_EQ(Tipos::getNomeTipo(QVariant()), QStringLiteral("NULO"));
    EXPECT_EQ(Tipos::getNomeTipo(Variantes::nulo()), QStringLiteral("NULO"));
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(5)), QStringLiteral("System.Integer"));
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(qlonglong(5))), QStringLiteral("System.Int64"));
    // The unsigned 64-bit type shares the name Int64 with the signed one.
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(qulonglong(5))), QStringLiteral("System.Int64"));
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(QDateTime::currentDateTime())), QStringLiteral("System.TDateTime"));
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(QStringLiteral("a"))), QStringLiteral("System.string"));
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(true)), QStringLiteral("System.Boolean"));
    EXPECT_EQ(Tipos::getNomeTipo(Variantes::deCurrency(Currency::deDouble(1))), QStringLiteral("System.Currency"));
    // Variant types without a counterpart, here float and unsigned int, give an empty name and no
    // error. Callers have to handle that.
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(1.5f)), QString());
    EXPECT_EQ(Tipos::getNomeTipo(QVariant(5u)), QString());
}

TEST(Tipos, Compatibilidade)
{
    const TTipo* integer = Rtti::primitivo("Integer");
    const TTipo* int64 = Rtti::primitivo("Int64");
    const TTipo* boolean = Rtti::primitivo("Boolean");
    const TTipo* texto = Rtti::primitivo("string");
    const TTipo* data = Rtti::primitivo("TDate");
    const TTipo* dataHora = Rtti::primitivo("TDateTime");
    const TTipo* dbl = Rtti::primitivo("Double");
    const struct {
        const TTipo* esperado;
        const TTipo* passado;
        // Allows the looser matches: Integer accepts Int64 or Double only with it set. Text
        // refuses Integer either way.
        bool parcial;
        bool compativel;
    } casos[] = {
        {integer, int64, false, false},
        {integer, int64, true, true},
        {boolean, integer, false, true},
        {integer, boolean, false, false},
        {data, dataHora, false, true},
        {texto, integer, false, false},
        {texto, integer, true, false},
        {integer, dbl, false, false},
        {integer, dbl, true, true},
        {int64, data, true, true},
        {nullptr, nullptr, false, true},
        {integer, nullptr, true, false},
        {&TPessoaTeste::classeEstatica(), &TEmpresaTeste::classeEstatica(), false, true},
    };
    // Direction matters: Boolean accepts Integer, but Integer does not accept Boolean. Two null
    // types match each other. Two classes match even when unrelated, so ancestry has to be checked
    // with herdaDe.
    for (const auto& c : casos) {
        EXPECT_EQ(Tipos::isCompativel(c.esperado, c.passado, c.parcial), c.compativel)
            << (c.esperado ? qPrintable(c.esperado->getNome()) : "nil") << " <- "
            << (c.passado ? qPrintable(c.passado->getNome()) : "nil") << " parcial=" << c.parcial;
    }
}

TEST(Tipos, ClassesPorNome)
{
    EXPECT_EQ(Tipos::getClasse("UEntidadesTeste.TPessoaTeste"), &TPessoaTeste::classeEstatica());
    EXPECT_EQ(Tipos::getClasse("UEntidadesTeste.TNenhuma"), nullptr);
    EXPECT_EQ(Tipos::getClasse("Integer"), nullptr);
    EXPECT_EQ(Tipos::getTipoRtti("integer"), Rtti::primitivo("Integer"));
    EXPECT_EQ(Tipos::getClasse<TClienteTeste*>(), &TClienteTeste::classeEstatica());
    try {
        // Unlike the lookup by name, which gives null for a non-class, the template form throws.
        // FAIL is reached only if it returns normally.
        Tipos::getClasse<qint32>();
        FAIL() << "an Integer is no class";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("\"System.Integer\" não é uma classe."));
    }
    const auto pessoas = Tipos::getClasses(&TPessoaTeste::classeEstatica());
    // An exact count: registering another descendant of TPessoaTeste changes it.
    EXPECT_EQ(pessoas.size(), 3u);
    EXPECT_TRUE(Tipos::isLista(&TList<TPessoaTeste*>::classeEstatica()));
    EXPECT_FALSE(Tipos::isLista(&TPessoaTeste::classeEstatica()));
    // Null is a valid question and simply answers false.
    EXPECT_FALSE(Tipos::isLista(nullptr));
}
