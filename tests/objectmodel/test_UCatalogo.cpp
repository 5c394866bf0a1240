/*
 * Lets eight threads call one synchronizing catalogue at once and checks that the catalogue behind
 * it is entered by one call at a time. The fake behind it opens each method with a scoped guard
 * that counts the call and records an overlap. Wrong answers are counted in the threads, and the
 * results are read after the joins.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QHash>

#include "UCatalogo.h"

namespace {

// A catalogue with a cache and no lock, as the persistence layer's is: two calls
// at once would corrupt its cache. It notes when two calls overlap.
class TCatalogoSemTrava : public ICatalogo {
public:
    bool conectar() override
    {
        Entrada e(*this);
        return true;
    }
    TInfoCampo getInfoCampo(const QString& tabela, const QString& campo) override
    {
        Entrada e(*this);
        // The reference points into the hash, and a later insertion may move the entry; returning
        // by value copies it while the guard still holds.
        TInfoCampo& info = fCache[tabela + QLatin1Char('.') + campo];  // unguarded write
        info.nomeCampo = campo;
        info.tamanhoCampo = int(tabela.size());
        return info;
    }
    std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString& tabela, const QString& referenciada) override
    {
        Entrada e(*this);
        return {{tabela, referenciada}};
    }

    std::atomic<bool> sobrepostas{false};
    std::atomic<int> chamadas{0};

private:
    // The destructor runs after the return value is built, so the whole call counts as being
    // inside.
    struct Entrada {
        explicit Entrada(TCatalogoSemTrava& c) : fC(c)
        {
            ++fC.chamadas;
            // fetch_add gives the value before the addition: 0 means nobody else was inside, 1 or
            // more means an overlap.
            if (fC.dentro.fetch_add(1) != 0) {
                fC.sobrepostas = true;
            }
            for (int i = 0; i < 50; ++i) {
                std::this_thread::yield();  // widens the window in which an overlap shows
            }
        }
        ~Entrada() { fC.dentro.fetch_sub(1); }
        TCatalogoSemTrava& fC;
    };
    std::atomic<int> dentro{0};
    QHash<QString, TInfoCampo> fCache;
};

}  // namespace

TEST(CatalogoSincronizado, ChamadasDeVariasThreadsNuncaSeSobrepoem)
{
    auto semTrava = std::make_shared<TCatalogoSemTrava>();
    TCatalogoSincronizado catalogo(semTrava);
    constexpr int threads = 8;
    constexpr int voltas = 100;
    std::atomic<int> erradas{0};
    std::vector<std::thread> t;
    for (int n = 0; n < threads; ++n) {
        t.emplace_back([&, n] {
            const QString tabela = QStringLiteral("TABELA_%1").arg(n);
            for (int i = 0; i < voltas; ++i) {
                if (!catalogo.conectar()) {
                    ++erradas;
                }
                // With i % 7 each table has seven fields, so both new and already cached entries
                // are used.
                const TInfoCampo info = catalogo.getInfoCampo(tabela, QStringLiteral("C%1").arg(i % 7));
                if (info.nomeCampo != QStringLiteral("C%1").arg(i % 7) || info.tamanhoCampo != tabela.size()) {
                    ++erradas;
                }
                if (catalogo.getCamposChaveEstrangeira(tabela, QStringLiteral("X")).front().campoLocal != tabela) {
                    ++erradas;
                }
            }
        });
    }
    for (auto& x : t) {
        x.join();
    }
    EXPECT_EQ(erradas, 0);
    // 8 threads x 100 rounds x 3 methods = 2400 entries.
    EXPECT_EQ(semTrava->chamadas, threads * voltas * 3);
    EXPECT_FALSE(semTrava->sobrepostas);
}
