// The send cycle as users run it: the main window (offscreen), its controller
// and models, the page client over HTTPS to the stand-in service and the S3
// client to the test object storage on loopback, driven by "Enviar agora".
// Each measure is set against tools doing the same work on the same files, in
// the same run, and printed as a ratio, by wall clock and by processor time:
//   scan, all new        <= 1.5 x (md5sum + gzip -6)
//   scan, all sent       <= 2.0 x md5sum
//   upload of the zips   <= 1.2 x (rclone copy --transfers 1 + the announcements
//                                  made again by one python client)
// The processor time of the program is that of its whole process (window,
// cycle, page client, zipping helpers); the peers' is left out on both sides.
//
// Run: build/tests/connector/envio/bench_ciclo [files to scan] [documents to upload]
// (defaults 10000 and 1000; 0 skips that part). Not run by ctest.
#include <cstdio>
#include <functional>

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

#include "JanelaTeste.h"
#include "RelogioManual.h"
#include "S3Simulado.h"
#include "ServicoSimulado.h"
#include "UAplicacao.h"
#include "UArquivos.h"
#include "UMemoria.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "comum/Ambiente.h"
#include "comum/DialogosTeste.h"
#include "envio/UCicloEnvio.h"
#include "janela/UControladorJanela.h"
#include "janela/UfrmMainForm.h"

namespace {

const QString kHash = QStringLiteral("ab12cd");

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

// `quantidade` documents numbered from `primeiro`, 1,000 per subfolder; answers their bytes.
qint64 gerarPasta(const QString& pasta, int primeiro, int quantidade)
{
    const QByteArray modelo =
        Arquivos::lerBytes(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/nfe55_emitente.xml")));
    qint64 bytes = 0;
    for (int i = 0; i < quantidade; ++i) {
        const QString sub = pasta + QStringLiteral("/%1").arg(i / 1000);
        if (i % 1000 == 0) {
            QDir().mkpath(sub);
        }
        QFile f(sub + QStringLiteral("/nfe%1.xml").arg(primeiro + i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        const QByteArray xml = gerarNfe(modelo, primeiro + i);
        bytes += xml.size();
        f.write(xml);
    }
    return bytes;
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
    TTempo operator+(const TTempo& outro) const { return {parede + outro.parede, cpu + outro.cpu}; }
};

TTempo medirPrograma(const QString& programa, const QStringList& argumentos, const QByteArray& entrada = {})
{
    const double antes = cpu(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess processo;
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // the storage peer speaks plain http: a CA bundle named for AWS clients would
    // only make rclone refuse its own transport
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("AWS_CA_BUNDLE"));
    processo.setProcessEnvironment(ambiente);
    processo.start(programa, argumentos);
    processo.write(entrada);
    processo.closeWriteChannel();
    processo.waitForFinished(-1);
    const TTempo tempo{static_cast<double>(t.nsecsElapsed()) / 1e9, cpu(RUSAGE_CHILDREN) - antes};
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(programa), processo.readAllStandardOutput().constData());
        std::exit(1);
    }
    return tempo;
}

TTempo medirComando(const QString& comando)
{
    return medirPrograma(QStringLiteral("sh"), {QStringLiteral("-c"), comando});
}

double razao(double a, double b)
{
    return b > 0 ? a / b : 0;
}

// Runs the application's event loop (as QApplication::exec does) until `pronto`.
void rodarAte(const std::function<bool()>& pronto, TControladorJanela& c)
{
    QEventLoop laco;
    auto verificar = [&]() {
        if (pronto()) {
            laco.quit();
        }
    };
    // the end of a cycle shows itself in the window; the timer is only a safety net
    const QMetaObject::Connection conexao = QObject::connect(&c, &TControladorJanela::telaAlterada, &laco, verificar);
    QTimer rede;
    QObject::connect(&rede, &QTimer::timeout, &laco, verificar);
    rede.start(50);
    if (!pronto()) {
        laco.exec();
    }
    QObject::disconnect(conexao);
}

// "Enviar agora" and the cycle's task to its end, in the program's event loop.
TTempo cicloPelaJanela(TControladorJanela& c, TRelogioManual& relogio)
{
    const double antes = cpu(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    c.btnBuscarAgoraClick();
    relogio.avancar(2000);
    const std::shared_ptr<TTarefa> tarefa = c.ciclo().getTarefa();
    if (!tarefa) {
        std::fprintf(stderr, "no cycle started\n");
        std::exit(1);
    }
    rodarAte([&] { return tarefa->isConcluida(); }, c);
    return {static_cast<double>(t.nsecsElapsed()) / 1e9, cpu(RUSAGE_SELF) - antes};
}

// The program, bound to the stand-in's account, its start-up sequence done.
struct TPrograma {
    JanelaTeste::TPasta pasta;
    std::shared_ptr<TDialogosTeste> dialogos = std::make_shared<TDialogosTeste>();
    TRelogioManual relogio;
    std::unique_ptr<TFrmMainForm> janela;

    TControladorJanela& controlador() { return janela->controlador(); }
};

bool iniciarPrograma(TPrograma& p, ServicoSimulado& servico, const TS3Simulado* s3)
{
    servico.configurarInstalacao();
    if (s3 != nullptr) {
        s3->gravarInstalacao();
    }
    JanelaTeste::roteirizarConta(servico, kHash,
                                 Aplicacao::TVersaoFragmentada(PastaPrograma::caminhoExecutavel()).ToString());
    p.dialogos->padrao = Dialogos::TResposta::Nao;
    Dialogos::instalar(p.dialogos);
    p.janela = std::make_unique<TFrmMainForm>(p.relogio.fabrica());
    p.janela->show();
    TControladorJanela& c = p.controlador();
    rodarAte([&] { return c.estado().etapa.load() == TEtapa::eEnvio || !p.dialogos->pedidos().isEmpty(); }, c);
    if (c.estado().etapa.load() != TEtapa::eEnvio) {
        std::fprintf(stderr, "start-up did not finish: %s\n", qPrintable(p.dialogos->textos().join(QLatin1Char('|'))));
        return false;
    }
    // the window as a user watches a cycle: shown, "Em processo" in front (as start-up leaves it)
    if (!p.janela->findChild<QTableView*>(QStringLiteral("grdNotas"))->isVisible()) {
        std::fprintf(stderr, "the pending grid is not shown\n");
        return false;
    }
    return true;
}

int pendentesNaGrade(TControladorJanela& c)
{
    return c.ciclo().getModeloPendentes()->rowCount();
}

bool medirVarredura(TPrograma& p, int quantidade)
{
    TControladorJanela& c = p.controlador();
    const QString notas = p.pasta.raiz() + QStringLiteral("/Notas");
    const qint64 bytes = gerarPasta(notas, 100000, quantidade);
    c.btnDiretorioAddClick(notas);

    // warm the page cache the same way for every contender
    const QString lista = QStringLiteral("find '%1' -type f -name '*.xml' -print0 | xargs -0 ").arg(notas);
    medirComando(lista + QStringLiteral("cat > /dev/null"));
    const TTempo md5sum = medirComando(lista + QStringLiteral("md5sum > /dev/null"));
    const TTempo gzip = medirComando(lista + QStringLiteral("gzip -6 -c > /dev/null"));

    // the first half only: "Cancelar próximo envio" is checked before each cycle
    c.ckbCancelarProximoEnvioClick(true);
    const TTempo novos = cicloPelaJanela(c, p.relogio);
    const int pendentes = c.ciclo().getNotas().quantidadeRegistros();
    const int naGrade = pendentesNaGrade(c);

    // record every digest as sent, then scan again
    const TDataSet& lidas = c.ciclo().getNotas();
    TBancoLocalConnect& banco = c.banco();
    banco.banco().executar(QStringLiteral("BEGIN"));
    for (int i = 0; i < lidas.quantidadeRegistros(); ++i) {
        banco.inserirNota(lidas.valor(i, lidas.indiceCampo(QStringLiteral("ARQUIVO"))).toString(),
                          lidas.valor(i, lidas.indiceCampo(QStringLiteral("CHAVE"))).toString(),
                          lidas.valor(i, lidas.indiceCampo(QStringLiteral("HASH"))).toString(), QDate::currentDate(),
                          QStringLiteral("Enviado"), QTime::currentTime());
    }
    banco.banco().executar(QStringLiteral("COMMIT"));
    c.ckbCancelarProximoEnvioClick(true);
    const TTempo enviados = cicloPelaJanela(c, p.relogio);
    const int pendentesDepois = c.ciclo().getNotas().quantidadeRegistros();
    c.btnDiretorioExcluirClick(0);

    const double razaoNovos = razao(novos.parede, md5sum.parede + gzip.parede);
    const double razaoNovosCpu = razao(novos.cpu, md5sum.cpu + gzip.cpu);
    const double razaoEnviados = razao(enviados.parede, md5sum.parede);
    const double razaoEnviadosCpu = razao(enviados.cpu, md5sum.cpu);
    std::printf("scan: %d files (%.1f MB); pending after the first scan: %d (grid %d), after the second: %d\n",
                quantidade, static_cast<double>(bytes) / 1e6, pendentes, naGrade, pendentesDepois);
    std::printf("  md5sum: %.3f s (cpu %.3f)  gzip -6: %.3f s (cpu %.3f)\n", md5sum.parede, md5sum.cpu, gzip.parede,
                gzip.cpu);
    std::printf("  all new:  %.3f s (cpu %.3f)  ratio to md5sum+gzip: wall %.2f, cpu %.2f (limit 1.50) %s\n",
                novos.parede, novos.cpu, razaoNovos, razaoNovosCpu,
                razaoNovos <= 1.5 && razaoNovosCpu <= 1.5 ? "ok" : "OVER");
    std::printf("  all sent: %.3f s (cpu %.3f)  ratio to md5sum:      wall %.2f, cpu %.2f (limit 2.00) %s\n",
                enviados.parede, enviados.cpu, razaoEnviados, razaoEnviadosCpu,
                razaoEnviados <= 2.0 && razaoEnviadosCpu <= 2.0 ? "ok" : "OVER");
    return pendentes == quantidade && naGrade == quantidade && pendentesDepois == 0 && razaoNovos <= 1.5
           && razaoNovosCpu <= 1.5 && razaoEnviados <= 2.0 && razaoEnviadosCpu <= 2.0;
}

// The announcements of the upload, made again by one python client (paths and
// queries exactly as the program sent them; one TLS context, and one connection
// for as long as the service keeps it open).
const char* ANUNCIOS_PY = R"(
import http.client, ssl, sys
porta, ca = int(sys.argv[1]), sys.argv[2]
contexto = ssl.create_default_context(cafile=ca)
conexao = http.client.HTTPSConnection('127.0.0.1', porta, context=contexto)
for caminho in sys.stdin.read().split():
    conexao.request('GET', caminho)
    resposta = conexao.getresponse()
    resposta.read()
    if resposta.status != 200:
        sys.exit('status %d' % resposta.status)
)";

bool medirEnvio(TPrograma& p, ServicoSimulado& servico, TS3Simulado& s3, int quantidade)
{
    TControladorJanela& c = p.controlador();
    const QString notas = p.pasta.raiz() + QStringLiteral("/Envio");
    gerarPasta(notas, 500000, quantidade);
    c.btnDiretorioAddClick(notas);
    c.ckbCancelarProximoEnvioClick(false);
    servico.limparRegistro();

    // the upload starts when the progress bar is shown for the pending rows
    double inicioParede = -1;
    double inicioCpu = 0;
    QElapsedTimer relogio;
    relogio.start();
    const QMetaObject::Connection conexao = QObject::connect(&c, &TControladorJanela::telaAlterada, [&] {
        const TTela& t = c.tela();
        if (inicioParede < 0 && t.processoVisivel && t.progressoMaximo == quantidade && t.progressoPosicao == 0) {
            inicioParede = static_cast<double>(relogio.nsecsElapsed()) / 1e9;
            inicioCpu = cpu(RUSAGE_SELF);
        }
    });
    const TTempo ciclo = cicloPelaJanela(c, p.relogio);
    QObject::disconnect(conexao);
    const double fimParede = static_cast<double>(relogio.nsecsElapsed()) / 1e9;
    const TTempo envio{fimParede - inicioParede, cpu(RUSAGE_SELF) - inicioCpu};

    const TDataSet& linhas = c.ciclo().getNotas();
    int enviados = 0;
    const QString pastaRclone = p.pasta.raiz() + QStringLiteral("/rclone");
    QDir().mkpath(pastaRclone);
    for (int i = 0; i < linhas.quantidadeRegistros(); ++i) {
        const QString zip = linhas.valor(i, linhas.indiceCampo(QStringLiteral("ARQUIVO"))).toString();
        if (linhas.valor(i, linhas.indiceCampo(QStringLiteral("STATUS"))).toInt() == NotasPendentes::stEnviado) {
            ++enviados;
        }
        QFile::copy(zip, pastaRclone + QLatin1Char('/') + QFileInfo(zip).fileName());
    }
    QByteArray caminhos;
    for (const ServicoSimulado::Requisicao& r : servico.requisicoesFuncao(QStringLiteral("4"))) {
        caminhos += r.caminho.toUtf8() + '\n';
    }
    const int anuncios = static_cast<int>(caminhos.count('\n'));

    // warm the page cache of the zips for rclone, as the program read them just before
    medirComando(QStringLiteral("cat '%1'/* > /dev/null").arg(pastaRclone));
    const TConexaoS3 conexaoS3 = s3.getConexao();
    const QString rclone = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (rclone.isEmpty()) {
        std::fprintf(stderr, "rclone missing (scripts/setup.sh installs it)\n");
        return false;
    }
    const QStringList argumentosRclone{
        QStringLiteral("copy"),
        QStringLiteral("--transfers"),
        QStringLiteral("1"),
        QStringLiteral("--config"),
        p.pasta.raiz() + QStringLiteral("/rclone.conf"),
        QStringLiteral("--s3-provider"),
        QStringLiteral("Other"),
        QStringLiteral("--s3-endpoint"),
        conexaoS3.protocolo + QStringLiteral("://") + conexaoS3.endpoint,
        QStringLiteral("--s3-region"),
        QStringLiteral("us-east-1"),
        QStringLiteral("--s3-force-path-style"),
        QStringLiteral("--s3-access-key-id"),
        conexaoS3.conta,
        QStringLiteral("--s3-secret-access-key"),
        conexaoS3.chave,
        pastaRclone,
        QStringLiteral(":s3:rclone-bench"),
    };
    QFile(p.pasta.raiz() + QStringLiteral("/rclone.conf")).open(QIODevice::WriteOnly);
    const TTempo tempoRclone = medirPrograma(rclone, argumentosRclone);
    const QString script = p.pasta.raiz() + QStringLiteral("/anuncios.py");
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(ANUNCIOS_PY);
    }
    // Debian's own interpreter when there is one: a version manager's shim on the
    // path would add its own start-up to the reference
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStandardPaths::findExecutable(QStringLiteral("python3"));
    const TTempo tempoAnuncios =
        medirPrograma(python,
                      {script, QString::number(servico.portaServico()), servico.arquivoCA()}, caminhos);
    const TTempo referencia = tempoRclone + tempoAnuncios;
    const int guardadosRclone = static_cast<int>(s3.getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/rclone-bench/")).size());

    const double razaoParede = razao(envio.parede, referencia.parede);
    const double razaoCpu = razao(envio.cpu, referencia.cpu);
    std::printf("upload: %d documents; sent %d, announced %d; rclone stored %d\n", quantidade, enviados, anuncios,
                guardadosRclone);
    std::printf("  whole cycle: %.3f s (cpu %.3f)\n", ciclo.parede, ciclo.cpu);
    std::printf("  rclone copy --transfers 1: %.3f s (cpu %.3f)  announcements (python): %.3f s "
                "(cpu %.3f)\n",
                tempoRclone.parede, tempoRclone.cpu, tempoAnuncios.parede, tempoAnuncios.cpu);
    std::printf("  upload: %.3f s (cpu %.3f)  ratio to rclone+announcements: wall %.2f, cpu %.2f (limit 1.20) %s\n",
                envio.parede, envio.cpu, razaoParede, razaoCpu, razaoParede <= 1.2 && razaoCpu <= 1.2 ? "ok" : "OVER");
    return inicioParede >= 0 && enviados == quantidade && anuncios == quantidade && razaoParede <= 1.2
           && razaoCpu <= 1.2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Memoria::manterFolgaDoHeap();   // as the program starts
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int arquivos = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int documentos = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;

    ServicoSimulado servico;
    if (!servico.iniciar()) {
        std::fprintf(stderr, "stand-in service did not start: %s\n", qPrintable(servico.erro()));
        return 1;
    }
    std::unique_ptr<TS3Simulado> s3;
    if (documentos > 0) {
        s3 = std::make_unique<TS3Simulado>();
        QString erro;
        if (!s3->iniciar(&erro)) {
            std::fprintf(stderr, "test object storage did not start: %s\n", qPrintable(erro));
            return 1;
        }
    }
    bool ok = true;
    {
        TPrograma programa;
        if (!iniciarPrograma(programa, servico, s3.get())) {
            return 1;
        }
        if (arquivos > 0) {
            ok = medirVarredura(programa, arquivos) && ok;
        }
        if (documentos > 0) {
            ok = medirEnvio(programa, servico, *s3, documentos) && ok;
        }
        programa.janela.reset();
        Dialogos::instalar(nullptr);
    }
    return ok ? 0 : 2;
}
