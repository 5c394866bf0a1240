#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"

// The sent test runs once per file of every send cycle: on a database of
// 100,000 send records it must stay a lookup (the ARQUIVO_HASH index), both on
// the file as served and on a file that came without the index.
namespace {

struct BancoCheio {
    QTemporaryDir pasta;
    TBancoLocal banco;
    std::unique_ptr<TBancoLocalConnect> dados;

    explicit BancoCheio(bool semIndice)
    {
        const QString arquivo = pasta.filePath(QStringLiteral("KestroConnect.db"));
        ServicoSimulado::criarBancoTeste(arquivo);
        banco.abrir(arquivo);
        if (semIndice) {
            banco.executar(QStringLiteral("drop index IDX_NOTA_ARQUIVO_HASH"));
        }
        banco.executar(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO NOTA (ARQUIVO_NOME, CHAVE, ARQUIVO_HASH, DATA_ENVIO, DESCRICAO, HORA_ENVIO) "
            "SELECT 'z' || i, printf('K%08d', i), printf('%032X', i), date('2020-01-01', '+' || (i / 100) || ' days'), "
            "'Enviado', '10:00:00' FROM n"));
        if (semIndice) {
            banco.fechar();
            banco.abrir(arquivo);   // opening adds the missing index
        }
        dados = std::make_unique<TBancoLocalConnect>(banco);
    }
};

void consultar(benchmark::State& estado, bool semIndice)
{
    BancoCheio cheio(semIndice);
    int i = 0;
    for (auto _ : estado) {
        const QString hash = QStringLiteral("%1").arg((i++ * 7919) % 120000, 32, 16, QLatin1Char('0')).toUpper();
        benchmark::DoNotOptimize(cheio.dados->isArquivoProcessado(hash));
    }
}

void BM_isArquivoProcessado(benchmark::State& estado)
{
    consultar(estado, false);
}
BENCHMARK(BM_isArquivoProcessado)->Unit(benchmark::kMicrosecond);

void BM_isArquivoProcessadoIndiceCriadoNaAbertura(benchmark::State& estado)
{
    consultar(estado, true);
}
BENCHMARK(BM_isArquivoProcessadoIndiceCriadoNaAbertura)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
