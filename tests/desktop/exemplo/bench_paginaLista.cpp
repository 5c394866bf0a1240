// A page of the example's list of orders, as the list window loads it (the controller's
// listing, the search filter and the grid with its customer column), against a plain fetch of
// the same rows through the project's Firebird layer on an open connection; with 1,000 and
// 10,000 customers and 1,000 to 100,000 orders, on databases of the Firebird server the tests
// use (KESTRO_FB_SERVIDOR, KESTRO_FB_SENHA, KESTRO_FB_PASTA). Not run by ctest.
//
//   taskset -c 0,1 build/tests/desktop/exemplo/bench_paginaLista
//
// Prints, per size, the ratio of a page to the plain fetch (goal: 3 at most) and how much the
// heap and the resident size grew over 100 further page loads; ends with 2 when a ratio is
// over its goal.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "UAcessoDados.h"
#include "EntidadesExemplo.h"
#include "ServicoPedidoExemplo.h"
#include "UBancoDados.h"
#include "UCatalogo.h"
#include "UControladorGrid.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UGrids.h"
#include "UPastaPrograma.h"
#include "URegistroDesktop.h"
#include "USessao.h"
#include "USql.h"
#include "UUnidades.h"
#include "UVisualizacaoGridObjeto.h"

namespace {

constexpr double META = 3.0;
constexpr int PAGINA = 1000;
constexpr int CARGAS_MEMORIA = 100;

struct TResultado {
    double razao = 0;
    double paginaMs = 0;
    double buscaMs = 0;
    double heapKb = 0;
    double residenteKb = 0;
};
std::map<std::pair<int, int>, TResultado>& resultados()
{
    static std::map<std::pair<int, int>, TResultado> r;
    return r;
}

void executar(TFbConexao* conexao, const QString& sql)
{
    TFbConsulta consulta(conexao);
    consulta.setSql(sql);
    consulta.executar();
}

std::unique_ptr<TFbConexao> novaConexao(const QString& caminho)
{
    auto conexao = std::make_unique<TFbConexao>();
    conexao->setServidor(BancoTeste::servidor());
    conexao->setBanco(caminho);
    conexao->setUsuario(QStringLiteral("SYSDBA"));
    conexao->setSenha(BancoTeste::senha());
    return conexao;
}

// The databases of the run, dropped at its end.
std::map<std::pair<int, int>, std::unique_ptr<TBancoTemporario>>& bancos()
{
    static std::map<std::pair<int, int>, std::unique_ptr<TBancoTemporario>> b;
    return b;
}

// The example's tables with `clientes` customers and `pedidos` orders (customer 1 + id mod
// clientes), made once per size for the whole run and configured as the default; its path.
QString prepararBanco(int clientes, int pedidos)
{
    auto& banco = bancos()[{clientes, pedidos}];
    const QString nome = QStringLiteral("PAGINA_%1_%2").arg(clientes).arg(pedidos);
    if (!banco) {
        banco = std::make_unique<TBancoTemporario>(TBancoTemporario::TLocal::Servidor);
        auto conexao = banco->novaConexao();
        conexao->conectar();
        Exemplo::criarEsquema(conexao.get());
        executar(conexao.get(), QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                               "insert into CLIENTE_EXEMPLO (ID, NOME) values (:i, 'Cliente ' || :i); "
                                               "i = i + 1; end end")
                                    .arg(clientes));
        executar(conexao.get(),
                 QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                "insert into PEDIDO_EXEMPLO (ID, DESCRICAO, ID_CLIENTE, SITUACAO, VALOR) values "
                                "(:i, 'Pedido ' || :i, 1 + mod(:i, %2), mod(:i, 3), :i * 1.5); i = i + 1; end end")
                     .arg(pedidos)
                     .arg(clientes));
        conexao->commit();
        conexao->desconectar();
        auto configuracao = BancoDados::newConfiguracao(true, banco->getServidor(), banco->getCaminho(),
                                                        QStringLiteral("SYSDBA"), banco->getSenha(),
                                                        QStringLiteral("InterBase"), {});
        BancoDados::salvarConfiguracao(configuracao.get(), nome);
    }
    BancoDados::setNomeConfiguracao(nome);
    return banco->getCaminho();
}

// The rows of a page read field by field, as a program that asks the database itself does.
class TBuscaSimples {
public:
    explicit TBuscaSimples(const QString& caminho) : conexao(novaConexao(caminho)), consulta(conexao.get())
    {
        conexao->conectar();
        consulta.setUnidirecional(true);
    }
    qint64 buscar(int pagina)
    {
        consulta.setSql(QStringLiteral("select first %1 skip %2 ID, DESCRICAO, ID_CLIENTE, SITUACAO, VALOR "
                                       "from PEDIDO_EXEMPLO")
                            .arg(PAGINA)
                            .arg((pagina - 1) * PAGINA));
        consulta.abrir();
        qint64 soma = 0;
        for (; !consulta.isEof(); consulta.proximo()) {
            for (int i = 0; i < 5; ++i) {
                soma += consulta.getValor(i).toString().size();
            }
        }
        consulta.fechar();
        conexao->commit();
        return soma;
    }

private:
    std::unique_ptr<TFbConexao> conexao;
    TFbConsulta consulta;
};

long residenteKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> campos = statm.readAll().split(' ');
    return campos.size() > 1 ? campos.at(1).toLong() * 4 : 0;
}

using TRelogio = std::chrono::steady_clock;
double segundos(TRelogio::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_paginaLista(benchmark::State& estado)
{
    const int clientes = int(estado.range(0));
    const int pedidos = int(estado.range(1));
    const QString caminho = prepararBanco(clientes, pedidos);
    TSessao::liberarInstancias();
    TBuscaSimples simples(caminho);
    auto controlador = Exemplo::novaListaPedidos();
    controlador->visualizar();  // the window shows page 1: the context lists the customers once
    auto* lista = dynamic_cast<TVisualizacaoGridObjeto*>(controlador->getVisualizacao());
    if (!lista) {
        estado.SkipWithError("a janela da lista não abriu");
        return;
    }
    const int paginas = (pedidos + PAGINA - 1) / PAGINA;
    int vez = 0;
    double totalPagina = 0;
    double totalBusca = 0;
    for (auto _ : estado) {
        // the user pages back and forth; the plain fetch reads the same rows
        const int pagina = 1 + vez++ % std::min(paginas, 2);
        const auto t0 = TRelogio::now();
        benchmark::DoNotOptimize(simples.buscar(pagina));
        const auto t1 = TRelogio::now();
        lista->mudarPagina(pagina);
        const auto t2 = TRelogio::now();
        if (lista->getModelo()->getRecordCount() != std::min(PAGINA, pedidos)) {
            estado.SkipWithError("a página não mostra as linhas esperadas");
            return;
        }
        totalBusca += segundos(t1 - t0);
        totalPagina += segundos(t2 - t1);
        estado.SetIterationTime(segundos(t2 - t1));
    }
    // memory over further page loads, after the ones above made what is made once
    const size_t heapAntes = mallinfo2().uordblks;
    const long residenteAntes = residenteKb();
    for (int i = 0; i < CARGAS_MEMORIA; ++i) {
        lista->mudarPagina(1 + i % std::min(paginas, 2));
    }
    malloc_trim(0);
    TResultado r;
    r.paginaMs = totalPagina * 1000 / double(estado.iterations());
    r.buscaMs = totalBusca * 1000 / double(estado.iterations());
    r.razao = totalPagina / totalBusca;
    r.heapKb = (double(mallinfo2().uordblks) - double(heapAntes)) / 1024;
    r.residenteKb = double(residenteKb() - residenteAntes);
    resultados()[{clientes, pedidos}] = r;
    estado.counters["razao"] = r.razao;
    estado.counters["busca_ms"] = r.buscaMs;
    estado.counters["heap_kb_100"] = r.heapKb;
    controlador.reset();
    TSessao::liberarInstancias();
}
BENCHMARK(BM_paginaLista)
    ->ArgNames({"clientes", "pedidos"})
    ->Args({1000, 1000})
    ->Args({1000, 10000})
    ->Args({1000, 100000})
    ->Args({10000, 1000})
    ->Args({10000, 10000})
    ->Args({10000, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (!BancoTeste::servidorDisponivel()) {
        std::cerr << "Servidor Firebird não informado (KESTRO_FB_SERVIDOR, KESTRO_FB_SENHA, KESTRO_FB_PASTA).\n";
        return 2;
    }
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    TFornecedorCatalogoSql::instalar();
    Exemplo::registrarClasses();
    registrarUnidadeDesktop();
    Unidades::inicializar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int resultado = 0;
    for (const auto& [tamanho, r] : resultados()) {
        std::printf("%6d clientes %7d pedidos: página %.2f ms, busca simples %.2f ms, razão %.2f (meta %.1f); "
                    "em %d páginas o heap cresceu %.0f KB, o residente %.0f KB\n",
                    tamanho.first, tamanho.second, r.paginaMs, r.buscaMs, r.razao, META, CARGAS_MEMORIA, r.heapKb,
                    r.residenteKb);
        if (r.razao > META) {
            resultado = 2;
        }
    }
    std::fflush(stdout);
    // the statement builders' connections go before the databases are dropped
    TSessao::liberarInstancias();
    TAcessoDadosEstatico::liberarInstancias();
    bancos().clear();
    Unidades::finalizar();
    Catalogos::definirFornecedor(nullptr);
    BancoDados::finalizar();
    return resultado;
}
