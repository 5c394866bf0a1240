// The main window against real peers on loopback: the stand-in service and
// download server, and s3rver. Start-up online and offline, the first send
// cycle through "Enviar agora" and a second one that sends nothing, all driven
// in-process with a manual clock (no waiting for the 30-minute countdown).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "ImpressaoQt.h"
#include "JanelaTeste.h"
#include "comum/DialogosTeste.h"
#include "ProxyTcp.h"
#include "RelogioManual.h"
#include "S3Simulado.h"
#include "ServicoSimulado.h"
#include "UAplicacao.h"
#include "banco/UBancoLocal.h"
#include "comum/Espera.h"
#include "servico/UConectividade.h"
#include "janela/UControladorJanela.h"
#include "janela/UErroAplicacao.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "servico/UWebBrowserKestro.h"
#include "janela/UBandeja.h"
#include "janela/UfrmMainForm.h"
#include "comum/Ambiente.h"

namespace {

const QString kHash = QStringLiteral("ab12cd");


QStringList documentosFixture()
{
    return {QStringLiteral("nfe55_emitente.xml"), QStringLiteral("nfce65.xml"), QStringLiteral("cte57_remetente.xml")};
}

class JanelaCiclo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sServico = new ServicoSimulado();
        sServicoOk = sServico->iniciar();
        sS3 = new TS3Simulado();
        sS3Ok = TS3Simulado::isInstalado() && sS3->iniciar(&sErroS3);
    }
    static void TearDownTestSuite()
    {
        delete sServico;
        delete sS3;
        sServico = nullptr;
        sS3 = nullptr;
    }

    void SetUp() override
    {
        EXIGIR_PEER(sServicoOk, "stand-in service: " + sServico->erro().toStdString());
        EXIGIR_PEER(sS3Ok, "s3rver: " + sErroS3.toStdString());
        dialogos = std::make_shared<TDialogosTeste>();
        dialogos->padrao = Dialogos::TResposta::Nao;
        Dialogos::instalar(dialogos);
        sServico->limparRespostas();
        sServico->limparRegistro();
        sServico->configurarInstalacao();
        sS3->gravarInstalacao();
        // the installer check compares the version list with the program file of the
        // program's folder (there is none here): the list names that same version
        JanelaTeste::roteirizarConta(*sServico, kHash,
                                     Aplicacao::TVersaoFragmentada(PastaPrograma::caminhoExecutavel()).ToString());
        // the scanned folder, apart from the program's own files
        pastaXml = pasta.raiz() + QStringLiteral("/xml");
        QDir().mkpath(pastaXml);
        for (const QString& nome : documentosFixture()) {
            QFile::copy(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/") + nome),
                        pastaXml + QLatin1Char('/') + nome);
        }
        WebLimite = TWebBrowserKestro::limiteNavegacaoMs();
        // a request to the stand-in gets its answer far sooner, however busy the machine
        TWebBrowserKestro::setLimiteNavegacaoMs(Espera::LIMITE_MS);
    }
    void TearDown() override
    {
        TWebBrowserKestro::setLimiteNavegacaoMs(WebLimite);
        Dialogos::instalar(nullptr);
    }

    QString banco() const { return pasta.arquivo(QStringLiteral("KestroConnect.db")); }

    // "Enviar agora", two ticks, and the cycle's task to its end.
    void enviarAgora(TControladorJanela& c)
    {
        c.btnBuscarAgoraClick();
        relogio.avancar(2000);
        std::shared_ptr<TTarefa> tarefa = c.ciclo().getTarefa();
        ASSERT_TRUE(tarefa);
        ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    }

    QStringList errosDoLog() const
    {
        QStringList erros;
        for (const QString& prefixo : {QStringLiteral("Erro"), QStringLiteral("ADVERTENCIA")}) {
            if (JanelaTeste::contarLinhas(banco(), QStringLiteral("LOG"), prefixo) != 0) {
                erros << prefixo;
            }
        }
        return erros;
    }

    int objetosEnviados() const
    {
        return static_cast<int>(
            sS3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + JanelaTeste::INSCRICAO_EMPRESA + "/")
                .size());
    }

    static ServicoSimulado* sServico;
    static bool sServicoOk;
    static TS3Simulado* sS3;
    static bool sS3Ok;
    static QString sErroS3;

    JanelaTeste::TPasta pasta;
    std::shared_ptr<TDialogosTeste> dialogos;
    TRelogioManual relogio;
    QString pastaXml;
    int WebLimite = 0;
};

ServicoSimulado* JanelaCiclo::sServico = nullptr;
bool JanelaCiclo::sServicoOk = false;
TS3Simulado* JanelaCiclo::sS3 = nullptr;
bool JanelaCiclo::sS3Ok = false;
QString JanelaCiclo::sErroS3;

TEST_F(JanelaCiclo, InicializacaoVinculaEnviarAgoraEnviaESegundoCicloNaoEnviaNada)
{
    // the binding answer comes late: meanwhile the nested event loop tries to
    // start the sequence again, which must not enter
    ServicoSimulado::Resposta vinculo;
    vinculo.corpo = JanelaTeste::respostaVinculo(kHash);
    vinculo.atrasoMs = 400;
    sServico->responder(QStringLiteral("1"), vinculo);

    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    int reentradas = 0;
    QTimer::singleShot(150, &janela, [&] {
        ++reentradas;
        c.inicializar();
        c.retornarAsAtividades();
    });
    c.formShow();
    ASSERT_EQ(reentradas, 1);
    EXPECT_TRUE(dialogos->pedidos().isEmpty()) << dialogos->pedidos().first().texto.toStdString();
    ASSERT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);

    // bound with operation 1 and the hash of the program's name; the account row is stored
    const auto vinculos = sServico->requisicoesFuncao(QStringLiteral("1"));
    ASSERT_EQ(vinculos.size(), 2);   // the name's hash, then the stored one: no second start-up
    EXPECT_EQ(vinculos.first().consulta.value(QStringLiteral("hash")), kHash);
    EXPECT_EQ(JanelaTeste::hashDaConta(banco()), kHash);
    EXPECT_TRUE(c.estado().sistemaOnline);
    EXPECT_TRUE(c.estado().podePausar);
    EXPECT_TRUE(c.tmrIntervalo().isAtivo());
    EXPECT_TRUE(c.timerInicializacao().isAtivo());
    EXPECT_TRUE(c.timerManifesto().isAtivo());
    EXPECT_EQ(c.tela().pagina, TTela::pgPrincipal);
    EXPECT_FALSE(c.tela().cadastroHabilitado);
    EXPECT_EQ(c.tela().timer, QStringLiteral("30:00"));
    EXPECT_EQ(c.tela().nomeEmissor, QStringLiteral("Empresa: 11.222.333/0001-81 - Comercio Exemplo Ltda"));
    EXPECT_EQ(sServico->requisicoesFuncao(QStringLiteral("10")).size(), 1);

    c.btnDiretorioAddClick(pastaXml);
    ASSERT_EQ(c.modeloDiretorios()->rowCount(), 1);

    // first cycle: every fixture document goes up
    enviarAgora(c);
    EXPECT_FALSE(c.estado().processando);
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA"), QStringLiteral("Enviado")), 3);
    EXPECT_EQ(objetosEnviados(), 3);
    EXPECT_EQ(sServico->requisicoesFuncao(QStringLiteral("4")).size(), 3);
    EXPECT_EQ(c.modeloEnviados()->rowCount(), 3);
    EXPECT_EQ(c.tela().tituloEmProcesso, QStringLiteral("Em processo (0)"));
    EXPECT_FALSE(c.tela().processoVisivel);
    EXPECT_TRUE(errosDoLog().isEmpty()) << errosDoLog().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(c.getTempoEnvio(), 0);

    // the window shows it: status, countdown, the sent list
    relogio.avancar(1000);
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("pnlStatusView"))->text(), QStringLiteral("Ativado"));
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("lblTimer"))->text(), QStringLiteral("29:59"));
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
              QStringLiteral("Kestro Connect - Painel de envio"));
    EXPECT_EQ(janela.findChild<QTableView*>(QStringLiteral("grdEnviados"))->model()->rowCount(), 3);
    // the version of the program file, as the built program carries it
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("lblVersao"))->text(),
              Aplicacao::TVersaoFragmentada(Ambiente::pastaBuild() + QStringLiteral("/connector/KestroConnect"))
                  .ToString());
    if (const QString captura = qEnvironmentVariable("KESTRO_CAPTURA_JANELA"); !captura.isEmpty()) {
        auto* notas = janela.findChild<QTabWidget*>(QStringLiteral("pgcNotas"));
        notas->setCurrentIndex(TTela::abEnviados);
        QApplication::processEvents();
        EXPECT_TRUE(janela.grab().save(captura));
    }
    if (const QString captura = qEnvironmentVariable("KESTRO_CAPTURA_CONFIGURACAO"); !captura.isEmpty()) {
        auto* paginas = janela.findChild<QTabWidget*>(QStringLiteral("pagePrincipal"));
        paginas->setCurrentIndex(TTela::pgConfiguracao);
        janela.findChild<QTabWidget*>(QStringLiteral("pgcConfiguracao"))->setCurrentIndex(TTela::acCadastro);
        QApplication::processEvents();
        EXPECT_TRUE(janela.grab().save(captura));
        paginas->setCurrentIndex(TTela::pgPrincipal);
    }

    // second cycle: nothing new
    sServico->limparRegistro();
    enviarAgora(c);
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 3);
    EXPECT_EQ(objetosEnviados(), 3);
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("4")).isEmpty());
    EXPECT_EQ(sServico->requisicoesFuncao(QStringLiteral("3")).size(), 1);
    EXPECT_TRUE(errosDoLog().isEmpty());

    dialogos->padrao = Dialogos::TResposta::Sim;
    janela.close();
    EXPECT_TRUE(c.isEncerrado());
    EXPECT_FALSE(c.tmrIntervalo().isAtivo());
}

TEST_F(JanelaCiclo, InicioSemConexaoContaNoTituloECompletaQuandoOServicoSobe)
{
    // the program's settings name a port where nothing listens yet
    const quint16 porta = TProxyTcp::portaLivre();
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:%1").arg(porta));
    Conectividade::setLimites({Espera::LIMITE_MS / 2, Espera::LIMITE_MS});

    TControladorJanela c(relogio.fabrica());
    c.formShow();
    EXPECT_TRUE(c.timerReconexao().isAtivo());
    EXPECT_FALSE(c.isCarregamentoInicial());
    QStringList titulos;
    for (int i = 0; i < 6; ++i) {
        relogio.avancar(1000);
        titulos << c.tela().titulo.section(QStringLiteral(": "), 1);
    }
    EXPECT_EQ(titulos, (QStringList{"5", "4", "3", "2", "1", "0"}));
    EXPECT_TRUE(c.tela().titulo.startsWith(QStringLiteral("Kestro Connect - OFFLINE - Tentando reconexão em: ")));
    EXPECT_TRUE(sServico->requisicoes().isEmpty());

    // the service comes up on that address; the seventh tick reconnects and starts up
    TProxyTcp proxy;
    ASSERT_TRUE(proxy.iniciar(porta, sServico->portaServico()));
    QStringList vistos;
    QObject::connect(&c, &TControladorJanela::telaAlterada, &c, [&] { vistos << c.tela().titulo; });
    relogio.avancar(1000);
    EXPECT_TRUE(vistos.contains(QStringLiteral("Kestro Connect - Reconectando...")));
    EXPECT_EQ(c.tela().titulo, QStringLiteral("Kestro Connect - Painel de envio"));
    EXPECT_FALSE(c.timerReconexao().isAtivo());
    EXPECT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);
    EXPECT_EQ(JanelaTeste::hashDaConta(banco()), kHash);
    EXPECT_TRUE(c.tmrIntervalo().isAtivo());
    EXPECT_TRUE(dialogos->pedidos().isEmpty());

    // a later reconnect (the connection dropped during sending) does not start up again
    const int vinculos = static_cast<int>(sServico->requisicoesFuncao(QStringLiteral("1")).size());
    c.ajustarAmbienteSemConexao();
    relogio.avancar(7000);
    EXPECT_FALSE(c.timerReconexao().isAtivo());
    EXPECT_EQ(sServico->requisicoesFuncao(QStringLiteral("1")).size(), vinculos);
    c.encerrar();
    Conectividade::setLimites({});
}

// Start-up never began (offline at the first showing): the window shown again
// tests the connection again and, now online, runs the whole start-up once.
TEST_F(JanelaCiclo, JanelaMostradaDeNovoAposInicioSemConexaoInicializa)
{
    const quint16 porta = TProxyTcp::portaLivre();
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:%1").arg(porta));
    Conectividade::setLimites({Espera::LIMITE_MS / 2, Espera::LIMITE_MS});
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    janela.bandeja().setDisponibilidade([] { return false; });
    janela.show();
    QApplication::processEvents();
    EXPECT_TRUE(c.timerReconexao().isAtivo());
    EXPECT_FALSE(c.isCarregamentoInicial());
    EXPECT_EQ(c.estado().etapa.load(), TEtapa::eInicializacao);

    TProxyTcp proxy;
    ASSERT_TRUE(proxy.iniciar(porta, sServico->portaServico()));
    janela.hide();
    janela.show();
    QApplication::processEvents();
    EXPECT_TRUE(c.isCarregamentoInicial());
    EXPECT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);
    EXPECT_EQ(JanelaTeste::hashDaConta(banco()), kHash);
    EXPECT_TRUE(dialogos->pedidos().isEmpty());

    // shown once more: start-up has run, nothing is asked again
    const auto vinculos = sServico->requisicoesFuncao(QStringLiteral("1")).size();
    janela.hide();
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(sServico->requisicoesFuncao(QStringLiteral("1")).size(), vinculos);
    c.encerrar();
    Conectividade::setLimites({});
}

TEST_F(JanelaCiclo, PrimeiroInicioSemVinculoDeixaDesativadoEAbreOCadastro)
{
    sServico->responder(QStringLiteral("1"), QString());
    PastaPrograma::definir(pasta.caminho(), QStringLiteral("KestroConnect"));
    TControladorJanela c(relogio.fabrica());
    c.formShow();
    EXPECT_TRUE(dialogos->pedidos().isEmpty());
    EXPECT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);
    EXPECT_FALSE(c.estado().sistemaOnline);
    EXPECT_FALSE(c.tmrIntervalo().isAtivo());
    EXPECT_EQ(c.tela().pagina, TTela::pgConfiguracao);
    EXPECT_EQ(c.tela().abaConfiguracao, TTela::acCadastro);
    EXPECT_TRUE(c.tela().cadastroHabilitado);
    EXPECT_TRUE(JanelaTeste::hashDaConta(banco()).isEmpty());
    relogio.avancar(1000);   // the countdown is off: the panel keeps its first state
    EXPECT_EQ(c.tela().status, QStringLiteral("Desativado"));
    // no hash at all: operation 1 is not even asked
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("1")).isEmpty());

    // "Validar" with the office's inscription missing does not reach the service
    c.setInscricaoEmissor(QString::fromLatin1(JanelaTeste::INSCRICAO_EMPRESA));
    c.btnConfiguracaoValidarClick();
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos().first().texto, QStringLiteral("O CNPJ do escritório deve ser preenchido!"));
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("2")).isEmpty());

    // with both, and Yes to the question, the binding is stored and sending starts
    sServico->responder(QStringLiteral("2"), QStringLiteral("/cliente/Contabilidade Modelo/-cliente/ "
                                                            "/emissor/Comercio Exemplo Ltda/-emissor/ /hash/%1/-hash/")
                                                 .arg(kHash));
    sServico->responder(QStringLiteral("1"), JanelaTeste::respostaVinculo(kHash));
    c.setInscricaoCliente(QString::fromLatin1(JanelaTeste::INSCRICAO_ESCRITORIO));
    dialogos->padrao = Dialogos::TResposta::Sim;
    c.btnConfiguracaoValidarClick();
    EXPECT_EQ(JanelaTeste::hashDaConta(banco()), kHash);
    EXPECT_TRUE(c.estado().sistemaOnline);
    EXPECT_TRUE(c.tmrIntervalo().isAtivo());
    EXPECT_EQ(c.tela().pagina, TTela::pgPrincipal);
    EXPECT_EQ(c.tela().hash, kHash);
    EXPECT_FALSE(c.tela().cadastroHabilitado);
    relogio.avancar(1000);
    EXPECT_EQ(c.tela().status, QStringLiteral("Ativado"));
    c.encerrar();
}

TEST_F(JanelaCiclo, FecharDuranteUmCicloParaOsTimersEsperaATarefaComLimite)
{
    TControladorJanela c(relogio.fabrica());
    c.formShow();
    ASSERT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);
    // the permission check of the cycle never gets its page
    ServicoSimulado::Resposta travada;
    travada.modo = ServicoSimulado::Resposta::Modo::Travar;
    sServico->responder(QStringLiteral("3"), travada);
    TWebBrowserKestro::setLimiteNavegacaoMs(1500);
    // the user closes while the main thread waits for that page
    bool encerrou = true;
    qint64 duracao = -1;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &vigia, [&] {
        if (sServico->requisicoesFuncao(QStringLiteral("3")).isEmpty()) {
            return;
        }
        vigia.stop();
        QElapsedTimer relogioReal;
        relogioReal.start();
        encerrou = c.encerrar(200);
        duracao = relogioReal.elapsed();
    });
    vigia.start(20);
    c.btnBuscarAgoraClick();
    relogio.avancar(2000);
    const std::shared_ptr<TTarefa> tarefa = c.ciclo().getTarefa();
    ASSERT_TRUE(tarefa);
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return duracao >= 0; }));

    // the close does not wait past its limit, and no timer runs after it
    EXPECT_FALSE(encerrou);
    EXPECT_LT(duracao, 1200);
    for (TTemporizador* t : {&c.tmrIntervalo(), &c.timerInicializacao(), &c.timerManifesto(), &c.timerReconexao()}) {
        EXPECT_FALSE(t->isAtivo());
    }
    // the task was asked to stop: it ends at its next step, with nothing recorded
    EXPECT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    EXPECT_TRUE(tarefa->isCancelada());
    EXPECT_FALSE(c.estado().processando);
    EXPECT_TRUE(c.encerrar());
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 0);
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("4")).isEmpty());
}

TEST_F(JanelaCiclo, FecharDuranteUmCicloAguardaOFimDaTarefa)
{
    auto c = std::make_unique<TControladorJanela>(relogio.fabrica());
    c->formShow();
    ASSERT_EQ(c->estado().etapa.load(), TEtapa::eEnvio);
    ServicoSimulado::Resposta lenta;
    lenta.corpo = QStringLiteral("/status/0/-status/ /filtro/2024-01-01/-filtro/");
    lenta.atrasoMs = 700;
    sServico->responder(QStringLiteral("3"), lenta);
    c->btnBuscarAgoraClick();
    relogio.avancar(2000);
    const std::shared_ptr<TTarefa> tarefa = c->ciclo().getTarefa();
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return !sServico->requisicoesFuncao(QStringLiteral("3")).isEmpty(); }));
    EXPECT_TRUE(c->encerrar(20000));
    EXPECT_TRUE(tarefa->isConcluida());
    EXPECT_FALSE(c->estado().processando);
    // the shared state goes only now, with nothing left running
    c.reset();
}

TEST_F(JanelaCiclo, GerenciamentoAutomaticoLevaADataMaisAntigaRestanteAoFiltroEAoServico)
{
    TControladorJanela c(relogio.fabrica());
    c.formShow();
    ASSERT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);
    ASSERT_TRUE(c.tela().gerenciarNfe);

    // 100,500 send records, a hundred a day from 2020-01-01 (999 of them before 2020-01-11)
    {
        TBancoLocal outra;
        outra.abrir(banco());
        outra.executar(QStringLiteral(
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
                           "INSERT INTO NOTA (ARQUIVO_NOME, CHAVE, ARQUIVO_HASH, DATA_ENVIO, DESCRICAO, HORA_ENVIO) "
                           "SELECT 'z' || i, printf('K%08d', i), printf('%032X', i), "
                           "date('2020-01-01', '+' || (i / 100) || ' days'), 'Enviado', "
                           "time('00:00:00', '+' || (i % 86400) || ' seconds') FROM n"),
                       {{QStringLiteral("N"), 100500}});
    }
    sServico->limparRegistro();

    // one more pending document: the oldest thousand go, and the filter follows what is left
    c.gerenciarRegistrosEnvio(1);
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 99500);
    EXPECT_EQ(c.tela().dataFiltro, QDate(2020, 1, 11));
    const auto filtros = sServico->requisicoesFuncao(QStringLiteral("8"));
    ASSERT_EQ(filtros.size(), 1);
    EXPECT_EQ(filtros.first().consulta.value(QStringLiteral("filtro")), QStringLiteral("2020-01-11"));
    EXPECT_EQ(filtros.first().consulta.value(QStringLiteral("hash")), kHash);
    // the filter itself follows the service's answer of the next cycle: until then
    // the edit and the filter differ, and the label says so in red
    EXPECT_NE(c.estado().getFiltroData(), QDate(2020, 1, 11));
    EXPECT_EQ(c.tela().validacaoData, QStringLiteral("Data não sincronizada."));
    EXPECT_EQ(c.tela().corValidacaoData, QColor(0xFF, 0x00, 0x00));
    enviarAgora(c);
    EXPECT_EQ(c.tela().dataFiltro, c.estado().getFiltroData());
    EXPECT_EQ(c.tela().validacaoData, QStringLiteral("Data sincronizada."));
    EXPECT_EQ(c.tela().corValidacaoData, QColor(0x00, 0x80, 0x00));

    // with the automatic management unchecked nothing is deleted
    c.ckbGerenciarNfeClick(false);
    sServico->limparRegistro();
    c.gerenciarRegistrosEnvio(50000);
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 99500);
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("8")).isEmpty());
}

TEST_F(JanelaCiclo, PrimeiraExibicaoContaComoAtivacaoEOTimerDeInicializacaoTermina)
{
    // no window manager here: the window is shown and never activated
    TControladorJanela c(relogio.fabrica());
    c.formShow();
    ASSERT_EQ(c.estado().etapa.load(), TEtapa::eEnvio);
    ASSERT_TRUE(c.estado().sistemaOnline);
    EXPECT_TRUE(c.isSistemaPodeMinimizar());
    ASSERT_TRUE(c.timerInicializacao().isAtivo());
    sServico->limparRegistro();

    // one check of the version list, then the timer ends
    relogio.avancar(3000);
    EXPECT_FALSE(c.timerInicializacao().isAtivo());
    relogio.avancar(60000);
    EXPECT_EQ(sServico->contagemGet(QStringLiteral("/ruvididuzudode/InstalacoesAtualizacoes.xml")), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    TAplicacaoKestro app(argc, argv);
    ErroAplicacao::instalar();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
