/*
 * Measures three steps of data access: fetching a cached analyser, reading persistence values and
 * writing a SQL literal. The first two install the test catalogue before they ask for an analyser.
 */
#include <benchmark/benchmark.h>

#include "CatalogoTeste.h"
#include "EntidadesTeste.h"
#include "UAnalisadorObjeto.h"
#include "UValorImplicito.h"

// The paths every data-access call walks: the cached analyser of a class, an
// attribute's persistence value, and a SQL literal.

namespace {

void prepararCatalogo()
{
    // A static local is initialised once even when several benchmark threads arrive together, so
    // the supplier is set a single time.
    static const bool pronto = [] {
        Catalogos::definirFornecedor(std::make_shared<TFornecedorTeste>());
        return true;
    }();
    (void)pronto;
}

void BM_getInstanciaEmCache(benchmark::State& estado)
{
    prepararCatalogo();
    // Builds the analyser before timing starts, so the loop measures cache hits and not the first
    // build.
    TAnalisador::getInstancia<TClienteTeste>();
    for (auto _ : estado) {
        benchmark::DoNotOptimize(TAnalisador::getInstancia<TClienteTeste>());
    }
}
BENCHMARK(BM_getInstanciaEmCache)->ThreadRange(1, 8);

void BM_valoresPersistencia(benchmark::State& estado)
{
    prepararCatalogo();
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>();
    TClienteTeste cliente;
    cliente.setNome(QStringLiteral("Maria"));
    for (auto _ : estado) {
        for (const TAtributo* at : a->listarAtributos()) {
            benchmark::DoNotOptimize(at->getValorPersistencia(&cliente));
        }
    }
}
BENCHMARK(BM_valoresPersistencia);

void BM_literalSqlTexto(benchmark::State& estado)
{
    // The apostrophe makes the literal need quoting work.
    const TValorImplicito valor(QStringLiteral("Empresa d'Oeste Ltda"));
    for (auto _ : estado) {
        benchmark::DoNotOptimize(valor.getValorSql());
    }
}
BENCHMARK(BM_literalSqlTexto);

}  // namespace

BENCHMARK_MAIN();
