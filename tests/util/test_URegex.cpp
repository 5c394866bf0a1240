/*
 * Runs the Regex functions on short literal texts and compares the results exactly: first match,
 * list of matches, replacement, containment and validation. The optional last argument is a
 * template that rewrites a match from its groups, so most cases pair one text with one pattern and
 * one template. The last two tests turn to the engine behind these calls, which must survive a bad
 * pattern and be separate for each thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "UExcecoes.h"
#include "URegex.h"

namespace {

QString u(const char* texto)
{
    return QString::fromUtf8(texto);
}

TEST(Regex, PrimeiroEReescrito)
{
    const QString data = u("(\\d{2})/(\\d{2})/(\\d{4})");
    EXPECT_EQ(Regex::getString(u("emitida em 17/12/2026 e 01/01/2027"), data), u("17/12/2026"));
    // With a template only the rewritten match comes back, without the text around it: groups 17,
    // 12 and 2026 become 2026-12-17.
    EXPECT_EQ(Regex::getString(u("emitida em 17/12/2026"), data, u("$3-$2-$1")), u("2026-12-17"));
    // Group notations can be mixed: ${3} gives 2026, \2 gives 12 and $& the whole match, joined
    // with nothing between them.
    EXPECT_EQ(Regex::getString(u("emitida em 17/12/2026"), data, u("${3}\\2$&")), u("20261217/12/2026"));
    EXPECT_EQ(Regex::getString(u("sem data"), data, u("$1")), QString());
    // the match is matched again alone: an anchored pattern that needed the context fails
    EXPECT_EQ(Regex::getString(u("x1"), u("(?<=x)\\d"), u("[$0]")), QString());
}

TEST(Regex, TodosOsTrechos)
{
    EXPECT_EQ(Regex::getStrings(u("a1b22c333"), u("\\d+")), QStringList({u("1"), u("22"), u("333")}));
    EXPECT_EQ(Regex::getStrings(u("k=v;x=y"), u("(\\w)=(\\w)"), u("$2$1")), QStringList({u("vk"), u("yx")}));
    EXPECT_TRUE(Regex::getStrings(u("abc"), u("\\d")).isEmpty());
}

TEST(Regex, SubstituirContemValidar)
{
    EXPECT_EQ(Regex::replaceAll(u("a1b2"), u("(\\d)"), u("<$1>")), u("a<1>b<2>"));
    EXPECT_EQ(Regex::replaceAll(u("abc"), u("\\d"), u("x")), u("abc"));
    // In a template $$ is not an escape for one dollar sign: both characters reach the result.
    EXPECT_EQ(Regex::replaceAll(u("a$b"), u("\\$"), u("$$")), u("a$$b"));
    // "$12" is group 1 then "2" when there is no group 12
    EXPECT_EQ(Regex::replaceAll(u("ab"), u("(a)(b)"), u("$12")), u("a2"));

    EXPECT_TRUE(Regex::contem(u("nota 123"), u("\\d+")));
    EXPECT_FALSE(Regex::contem(u("nota"), u("\\d*")));  // the first match is empty

    const QString hora = u("\\d{2}:\\d{2}:\\d{2}");
    // The text does contain a time, at its end, but validar wants more than a match somewhere
    // inside.
    EXPECT_FALSE(Regex::validar(u("17/12/2026 10:20:30"), hora));
    EXPECT_TRUE(Regex::validar(u("10:20:30"), hora));
    EXPECT_FALSE(Regex::validar(u("ABC"), u("[a-z]+")));  // case-sensitive by default
}

TEST(Regex, PadraoInvalidoLevantaErro)
{
    // The group is left open, so the pattern cannot compile.
    EXPECT_THROW(Regex::getString(u("abc"), u("(a")), EErro);
    // the engine is still usable afterwards
    EXPECT_EQ(Regex::getString(u("abc"), u("b")), u("b"));
}

TEST(Regex, UmMotorPorThread)
{
    Regex::TMotorRegex* principal = &Regex::getExpressaoRegular();
    EXPECT_EQ(principal, &Regex::getExpressaoRegular());

    constexpr int kThreads = 8;
    std::vector<Regex::TMotorRegex*> motores(kThreads);
    std::atomic<int> erros{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &motores, &erros] {
            // Each thread writes only its own slot of a vector that is not resized, so no lock is
            // needed.
            motores[size_t(t)] = &Regex::getExpressaoRegular();
            // each thread alternates its own patterns: results must never mix
            const QString texto = QStringLiteral("id%1-x%1").arg(t);
            for (int i = 0; i < 500; ++i) {
                // For t = 3 the text is id3-x3; the first call must give 3 and the second x3, so a
                // pattern or text taken from another thread shows as a wrong number.
                const bool ok = Regex::getString(texto, QStringLiteral("id(\\d+)"), QStringLiteral("$1")) ==
                                    QString::number(t) &&
                                Regex::getString(texto, QStringLiteral("x(\\d+)")) == QStringLiteral("x%1").arg(t);
                if (!ok) {
                    ++erros;
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(erros.load(), 0);
    std::set<Regex::TMotorRegex*> distintos(motores.begin(), motores.end());
    distintos.insert(principal);
    // Eight worker engines and the main thread's make nine different addresses.
    EXPECT_EQ(distintos.size(), size_t(kThreads) + 1);
}

}  // namespace
