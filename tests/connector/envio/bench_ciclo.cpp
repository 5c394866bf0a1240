// The first half of the send cycle (scan, read, extract, digest, zip into the
// pending list) on 10,000 generated XML files of about 8 KB, against md5sum and
// gzip -6 over the same files, measured in the same run. Prints the ratios:
//   all new      <= 1.5 x (md5sum + gzip -6)
//   all sent     <= 2.0 x md5sum
// Run: build/tests/connector/envio/bench_ciclo [quantidade]   (not run by ctest)
#include <cstdio>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "UArquivos.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "envio/UCicloEnvio.h"
#include "UMemoria.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "servico/UWebBrowserKestro.h"
#include "comum/Ambiente.h"

namespace {

class JanelaBench : public IJanelaEnvio {
public:
    bool verificarConexaoInternet() override { return true; }
    bool isCancelarProximoEnvio() const override { return true; }   // the first half only
};

// An authorised NF-e of the registered company, about 8 KB, with its own number.
QByteArray gerarNfe(const QByteArray& modelo, int numero)
{
    QByteArray xml = modelo;
    xml.replace("000000123", QByteArray::number(numero).rightJustified(9, '0'));
    xml.replace("<nNF>000123</nNF>", "<nNF>" + QByteArray::number(numero) + "</nNF>");
    const qsizetype det = xml.indexOf("<det nItem=\"1\">");
    const qsizetype fimDet = xml.indexOf("</det>") + 6;
    const QByteArray item = xml.mid(det, fimDet - det);
    QByteArray itens;
    for (int i = 2; itens.size() + xml.size() < 8000; ++i) {
        QByteArray outro = item;
        outro.replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(i) + "\"");
        outro.replace("<cProd>001</cProd>", "<cProd>" + QByteArray::number(i * 7 + numero) + "</cProd>");
        itens += outro;
    }
    xml.insert(fimDet, itens);
    return xml;
}

// Processor time (user + system) of this process or of its ended children.
double cpu(int quem)
{
    rusage uso{};
    getrusage(quem, &uso);
    return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec)
           + static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

struct TTempo {
    double parede = 0;   // wall clock
    double cpu = 0;      // processor: what a loaded machine does not inflate
};

TTempo medirComando(const QString& comando)
{
    const double antes = cpu(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), comando});
    return {static_cast<double>(t.nsecsElapsed()) / 1e9, cpu(RUSAGE_CHILDREN) - antes};
}

}  // namespace

int main(int argc, char** argv)
{
    Memoria::manterFolgaDoHeap();   // as the program starts
    QCoreApplication app(argc, argv);
    const int quantidade = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    ServicoSimulado servico;
    if (!servico.iniciar()) {
        std::fprintf(stderr, "stand-in service did not start: %s\n", qPrintable(servico.erro()));
        return 1;
    }
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect_BENCH"));
    servico.configurarInstalacao();
    servico.responder(QStringLiteral("3"),
                      QStringLiteral("/filtro/2024-01-01/-filtro//advertencia/0/-advertencia//status/0/-status/"));

    const QString notas = pasta.filePath(QStringLiteral("Notas"));
    const QByteArray modelo =
        Arquivos::lerBytes(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/nfe55_emitente.xml")));
    qint64 bytes = 0;
    for (int i = 0; i < quantidade; ++i) {
        const QString sub = notas + QStringLiteral("/%1").arg(i / 1000);
        if (i % 1000 == 0) {
            QDir().mkpath(sub);
        }
        QFile f(sub + QStringLiteral("/nfe%1.xml").arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        const QByteArray xml = gerarNfe(modelo, 100000 + i);
        bytes += xml.size();
        f.write(xml);
    }

    QString erro;
    const QString arquivoBanco = pasta.filePath(QStringLiteral("KestroConnect.db"));
    if (!ServicoSimulado::criarBancoTeste(arquivoBanco, &erro)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(erro));
        return 1;
    }
    TBancoLocal banco;
    banco.abrir(arquivoBanco);
    TBancoLocalConnect conexao(banco);
    conexao.inserirDiretorio(notas);
    TWebBrowserKestro navegador;
    TEstadoJanela estado;
    estado.sistemaOnline = true;
    estado.setIdOnline(QStringLiteral("10"));
    estado.setInscricaoEmpresa(QStringLiteral("11222333000181"));
    estado.setEmpresas({{QStringLiteral("11222333000181"), QStringLiteral("10"), {}}});
    JanelaBench janela;
    TCicloEnvio ciclo(estado, janela, conexao, &navegador, TConexaoS3{});

    auto rodar = [&]() {
        const double antes = cpu(RUSAGE_SELF);
        QElapsedTimer t;
        t.start();
        ciclo.carregarNotas()->aguardar();
        return TTempo{static_cast<double>(t.nsecsElapsed()) / 1e9, cpu(RUSAGE_SELF) - antes};
    };

    // warm the page cache the same way for every contender
    const QString lista = QStringLiteral("find '%1' -type f -name '*.xml' -print0 | xargs -0 ").arg(notas);
    medirComando(lista + QStringLiteral("cat > /dev/null"));

    const TTempo md5sum = medirComando(lista + QStringLiteral("md5sum > /dev/null"));
    const TTempo gzip = medirComando(lista + QStringLiteral("gzip -6 -c > /dev/null"));
    const TTempo novos = rodar();
    const int pendentes = ciclo.getNotas().quantidadeRegistros();

    // record every digest as sent, then scan again
    const TDataSet& lidas = ciclo.getNotas();
    banco.executar(QStringLiteral("BEGIN"));
    for (int i = 0; i < lidas.quantidadeRegistros(); ++i) {
        conexao.inserirNota(lidas.valor(i, lidas.indiceCampo(QStringLiteral("ARQUIVO"))).toString(),
                            lidas.valor(i, lidas.indiceCampo(QStringLiteral("CHAVE"))).toString(),
                            lidas.valor(i, lidas.indiceCampo(QStringLiteral("HASH"))).toString(), QDate::currentDate(),
                            QStringLiteral("Enviado"), QTime::currentTime());
    }
    banco.executar(QStringLiteral("COMMIT"));
    const TTempo enviados = rodar();
    const int pendentesDepois = ciclo.getNotas().quantidadeRegistros();

    const double razaoNovos = novos.parede / (md5sum.parede + gzip.parede);
    const double razaoEnviados = enviados.parede / md5sum.parede;
    std::printf("files: %d (%.1f MB), pending after first scan: %d, after second: %d\n", quantidade,
                static_cast<double>(bytes) / 1e6, pendentes, pendentesDepois);
    std::printf("md5sum: %.3f s (cpu %.3f)  gzip -6: %.3f s (cpu %.3f)\n", md5sum.parede, md5sum.cpu, gzip.parede,
                gzip.cpu);
    std::printf("all new:  %.3f s (cpu %.3f)  ratio to md5sum+gzip: %.2f (limit 1.50) %s  cpu ratio %.2f\n",
                novos.parede, novos.cpu, razaoNovos, razaoNovos <= 1.5 ? "ok" : "OVER",
                novos.cpu / (md5sum.cpu + gzip.cpu));
    std::printf("all sent: %.3f s (cpu %.3f)  ratio to md5sum:      %.2f (limit 2.00) %s  cpu ratio %.2f\n",
                enviados.parede, enviados.cpu, razaoEnviados, razaoEnviados <= 2.0 ? "ok" : "OVER",
                enviados.cpu / md5sum.cpu);
    PastaPrograma::restaurar();
    return pendentes == quantidade && pendentesDepois == 0 && razaoNovos <= 1.5 && razaoEnviados <= 2.0 ? 0 : 2;
}
