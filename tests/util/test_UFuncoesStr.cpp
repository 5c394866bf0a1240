/*
 * Checks the text helpers with tables of inputs and expected results. They cover punctuating
 * document numbers, widening version numbers so that they sort as text, filtering characters,
 * turning text into a typed QVariant and replacing lists of placeholders. The cases fix the edges
 * as much as the normal path: wrong lengths, empty texts, impossible dates and lists of different
 * sizes. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "UExcecoes.h"
#include "UFuncoesStr.h"

namespace {

TEST(FuncoesStr, FormataStrCortaCadaFormatoEmSeusGrupos)
{
    struct Caso { const char* entrada; TFormatoStr formato; const char* esperado; };
    // A format applies to one exact length: the 14 characters of the first case are cut 2, 3, 3, 4
    // and 2, and 13 or 15 characters come back as they were.
    const Caso casos[] = {
        {"00111222000133", TFormatoStr::tfsCNPJ, "00.111.222/0001-33"},
        {"12345678901", TFormatoStr::tfsCPF, "123.456.789-01"},
        {"88015600", TFormatoStr::tfsCEP, "88.015-600"},
        {"6201501", TFormatoStr::tfsCNAE, "6201-5/01"},
        {"12345678901", TFormatoStr::tfsPIS, "123.45678.90/1"},
        {"202612170001", TFormatoStr::tfsProtocoloSuporte, "2026.1217.0001"},
        {"12345678901234", TFormatoStr::tfsCAEPF, "123.456.789/012-34"},
        // characters are not checked to be digits
        {"AB111222000133", TFormatoStr::tfsCNPJ, "AB.111.222/0001-33"},
        // any other length comes back unchanged
        {"0011122200013", TFormatoStr::tfsCNPJ, "0011122200013"},
        {"001112220001334", TFormatoStr::tfsCNPJ, "001112220001334"},
        {"1234567890", TFormatoStr::tfsCPF, "1234567890"},
        {"", TFormatoStr::tfsCEP, ""},
        {"00111222000133", TFormatoStr::tfsNenhum, "00111222000133"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FormataStr(QString::fromUtf8(c.entrada), c.formato), QString::fromUtf8(c.esperado)) << c.entrada;
    }
}

TEST(FuncoesStr, PadronizaVersaoAlargaCadaParteParaQuatro)
{
    struct Caso { const char* entrada; const char* esperado; };
    // Spaces around a part are dropped, then zeros fill it on the left to four characters: 220
    // becomes 0220. Missing parts are not added, so 1.2 gives eight characters and not sixteen.
    const Caso casos[] = {
        {"3.9.8.220", "0003000900080220"},
        {"1.2", "00010002"},
        {"10.0.0.1", "0010000000000001"},
        {"", ""},
        {" 3 . 9 ", "00030009"},
        {"12345.1", "12340001"},  // a part longer than four keeps its first four
        {"7", "0007"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(PadronizaVersao(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado)) << c.entrada;
    }
}

TEST(FuncoesStr, VersoesAlargadasComparamNaOrdemDasVersoes)
{
    const char* ordem[] = {"1.0.0.1", "1.0.0.20", "1.0.9.0", "1.9.0.0", "1.10.0.0", "2.0.0.0", "10.0.0.0"};
    for (size_t i = 1; i < std::size(ordem); ++i) {
        EXPECT_LT(PadronizaVersao(QString::fromLatin1(ordem[i - 1])), PadronizaVersao(QString::fromLatin1(ordem[i])))
            << ordem[i - 1] << " < " << ordem[i];
    }
}

TEST(FuncoesStr, SomenteNumerosERemoveCaracter)
{
    EXPECT_EQ(SomenteNumeros(QStringLiteral("00.111.222/0001-33")), QStringLiteral("00111222000133"));
    // The second character is an Arabic-Indic digit, which a Unicode digit test would let through.
    EXPECT_EQ(SomenteNumeros(QStringLiteral("a١2b3")), QStringLiteral("23"));  // only 0 to 9
    EXPECT_EQ(SomenteNumeros(QString()), QString());
    // The second argument is a set of characters and not a sequence: ./- does not occur as such in
    // the text, yet the three characters are removed wherever they stand.
    EXPECT_EQ(RemoveCaracter(QStringLiteral("00.111.222/0001-33"), QStringLiteral("./-")),
              QStringLiteral("00111222000133"));
    EXPECT_EQ(RemoveCaracter(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
}

TEST(FuncoesStr, StrToVarEscolheOValorMaisAdequado)
{
    EXPECT_TRUE(StrToVar(QString()).isNull());

    struct Caso { const char* texto; QMetaType::Type tipo; QVariant valor; };
    // The dollar sign marks hexadecimal, so $1F is 16 + 15 = 31. Text that only resembles a number
    // or a date, such as 1.2.3 or 31/02/2026, stays a string.
    const Caso casos[] = {
        {"45", QMetaType::Int, QVariant(45)},
        {"-7", QMetaType::Int, QVariant(-7)},
        {"$1F", QMetaType::Int, QVariant(31)},
        {"3000000000", QMetaType::Double, QVariant(3000000000.0)},  // too large for an integer
        {"12,5", QMetaType::Double, QVariant(12.5)},
        {"17/12/2026", QMetaType::QDate, QVariant(QDate(2026, 12, 17))},
        {"True", QMetaType::Bool, QVariant(true)},
        {"false", QMetaType::Bool, QVariant(false)},
        {"abc", QMetaType::QString, QVariant(QStringLiteral("abc"))},
        {"1.2.3", QMetaType::QString, QVariant(QStringLiteral("1.2.3"))},
        {"31/02/2026", QMetaType::QString, QVariant(QStringLiteral("31/02/2026"))},
    };
    for (const auto& c : casos) {
        const QVariant v = StrToVar(QString::fromUtf8(c.texto));
        // The type is checked apart from the value because QVariant compares numbers across types:
        // 45 held as a double would equal 45 held as an int.
        EXPECT_EQ(v.typeId(), int(c.tipo)) << c.texto;
        EXPECT_EQ(v, c.valor) << c.texto;
    }
}

TEST(FuncoesStr, StringReplaceGroupSubstituiEmOrdem)
{
    struct Caso {
        const char* texto;
        QStringList marcadores;
        QStringList valores;
        bool ignorarCaixa;
        const char* esperado;
    };
    // Placeholders and values pair up by index and are applied one after the other over the whole
    // text. In the fourth case the first step turns [A] into <[B]> and the second turns that into
    // <2>. In the fifth the step for [A] has already passed when [B] brings an [A] in, so it
    // stays.
    const Caso casos[] = {
        {"a=[X]&b=[x]", {"[X]"}, {"1"}, true, "a=1&b=1"},
        {"a=[X]&b=[x]", {"[X]"}, {"1"}, false, "a=1&b=[x]"},
        {"[A]-[B]", {"[A]", "[B]"}, {"x", "y"}, false, "x-y"},
        // a value holding a later placeholder is replaced again by that step
        {"[A]", {"[A]", "[B]"}, {"<[B]>", "2"}, false, "<2>"},
        // an earlier placeholder inside a later value stays
        {"[B]", {"[A]", "[B]"}, {"1", "[A]"}, false, "[A]"},
        {"Olá [NOME], [nome]!", {"[nome]"}, {"Ana"}, true, "Olá Ana, Ana!"},
        // an empty placeholder changes nothing
        {"abc", {""}, {"-"}, false, "abc"},
        // more values than placeholders: the extra ones are not used
        {"[A]", {"[A]"}, {"1", "2"}, false, "1"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(stringReplaceGroup(QString::fromUtf8(c.texto), c.marcadores, c.valores, c.ignorarCaixa),
                  QString::fromUtf8(c.esperado))
            << c.texto;
    }
    // Too few values is an error, unlike too many: [B] would have nothing to take its place.
    EXPECT_THROW(stringReplaceGroup(QStringLiteral("[A][B]"), {QStringLiteral("[A]"), QStringLiteral("[B]")},
                                    {QStringLiteral("1")}, false),
                 EErro);
}

}  // namespace
