// The main window's state and handlers, driven without a window and without a
// peer: timers through a manual clock, dialogs answered by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <thread>

#include "ImpressaoQt.h"
#include "JanelaTeste.h"
#include "comum/DialogosTeste.h"
#include "ProxyTcp.h"
#include "RelogioManual.h"
#include "ServicoSimulado.h"
#include "UAplicacao.h"
#include "UArquivoIni.h"
#include "UArquivos.h"
#include "comum/Espera.h"
#include "servico/UConectividade.h"
#include "janela/UControladorJanela.h"
#include "janela/UErroAplicacao.h"
#include "UExcecoes.h"
#include "UHelpers.h"
#include "UInstalacao.h"
#include "UInstanciaUnica.h"
#include "janela/UPrograma.h"
#include "janela/UfrmKestroConnectCarregando.h"
#include "janela/UBandeja.h"
#include "janela/UfrmMainForm.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "mcRadioGroup.h"
#include "mcSpinEdit.h"

namespace {

class TAcoesGravadas : public IAcoesJanela {
public:
    bool isJanelaVisivel() const override { return janelaVisivel; }
    bool isBandejaVisivel() const override { return bandejaVisivel; }
    void minimizar() override { ++minimizacoes; }
    void esconderJanela() override { ++escondidas; }
    void avisarConexao() override { ++avisos; }
    bool janelaVisivel = false;
    bool bandejaVisivel = false;
    int minimizacoes = 0;
    int escondidas = 0;
    int avisos = 0;
};

class JanelaEstado : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogos = std::make_shared<TDialogosTeste>();
        dialogos->padrao = Dialogos::TResposta::Nao;
        Dialogos::instalar(dialogos);
        // nothing listens there: the connectivity test fails at once
        Instalacao::gravar(Instalacao::SERVIDOR_SERVICO,
                           QStringLiteral("127.0.0.1:%1").arg(TProxyTcp::portaLivre()));
    }
    void TearDown() override
    {
        Dialogos::instalar(nullptr);
        // the error handler's log lines are written in the background into the program folder
        Arquivos::aguardarEscrita(Espera::LIMITE_MS);
    }

    std::unique_ptr<TControladorJanela> novo()
    {
        auto c = std::make_unique<TControladorJanela>(relogio.fabrica());
        c->setAcoes(&acoes);
        return c;
    }

    JanelaTeste::TPasta pasta;
    std::shared_ptr<TDialogosTeste> dialogos;
    TRelogioManual relogio;
    TAcoesGravadas acoes;
};

TEST_F(JanelaEstado, CriacaoComTimersDesligadosIntervaloDoManifestoDoIniEHashDoNome)
{
    TArquivoIni ini(pasta.arquivo(QStringLiteral("kestroconnect.ini")));
    ini.escreverTexto(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO"), QStringLiteral("10"));
    ini.escreverTexto(QStringLiteral("config"), QStringLiteral("GERENCIARNFE"), QStringLiteral("False"));
    ini.salvar();

    auto c = novo();
    EXPECT_EQ(c->estado().getHash(), QStringLiteral("ab12cd"));
    EXPECT_EQ(c->estado().etapa.load(), TEtapa::eInicializacao);
    for (TTemporizador* t : {&c->tmrIntervalo(), &c->timerInicializacao(), &c->timerManifesto(), &c->timerReconexao()}) {
        EXPECT_FALSE(t->isAtivo());
    }
    EXPECT_EQ(c->tmrIntervalo().getIntervalo(), 1000);
    EXPECT_EQ(c->timerInicializacao().getIntervalo(), 3000);
    EXPECT_EQ(c->timerReconexao().getIntervalo(), 1000);
    EXPECT_EQ(c->timerManifesto().getIntervalo(), 10 * 60 * 1000);
    EXPECT_FALSE(c->tela().gerenciarNfe);
    EXPECT_EQ(c->tela().titulo, QStringLiteral("Kestro Connect - Painel de envio"));
    EXPECT_EQ(c->tela().status, QStringLiteral("Desativado"));
    EXPECT_EQ(c->tela().nomeCliente, QStringLiteral("Escritório não informado"));
    EXPECT_EQ(c->tela().nomeEmissor, QStringLiteral("Empresa não informada"));
}

// The manifest interval, read from the settings file at creation and typed in
// the spin edit: minutes become milliseconds in 64 bits, and the interval stays
// within what a timer takes (35,791 minutes; one more would not fit 32 bits and
// used to wrap around to a run every few seconds).
TEST_F(JanelaEstado, IntervaloDoManifestoDentroDoQueUmTimerAceita)
{
    constexpr qint64 MS_MINUTO = 60 * 1000;
    const qint64 maximoMs = qint64{ConfiguracaoManifesto::INTERVALO_MAXIMO_MINUTOS} * MS_MINUTO;
    ASSERT_LE(maximoMs, std::numeric_limits<int>::max());
    ASSERT_GT(maximoMs + MS_MINUTO, std::numeric_limits<int>::max());
    const struct {
        QString ini;       // INTERVALO_MANIFESTO as written in the file
        qint64 digitado;   // the same typed in the spin edit
        int minutos;       // what the program takes
    } casos[] = {
        {QStringLiteral("1"), 1, 1},
        {QStringLiteral("35791"), 35791, 35791},
        {QStringLiteral("35792"), 35792, 35791},
        {QStringLiteral("100000"), 100000, 35791},
        {QStringLiteral("71583"), 71583, 35791},
        {QStringLiteral("9999999999"), 9999999999LL, 35791},
    };
    const QString arquivo = pasta.arquivo(QStringLiteral("kestroconnect.ini"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ini.toStdString());
        {
            TArquivoIni ini(arquivo);
            ini.escreverTexto(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO"), caso.ini);
            ini.salvar();
        }
        auto c = novo();
        EXPECT_EQ(c->tela().intervaloManifesto, caso.minutos);
        EXPECT_EQ(c->timerManifesto().getIntervalo(), caso.minutos * MS_MINUTO);

        c->edtIntervaloManifestoChange(45);
        c->edtIntervaloManifestoChange(caso.digitado);
        EXPECT_EQ(c->tela().intervaloManifesto, caso.minutos);
        EXPECT_EQ(c->timerManifesto().getIntervalo(), caso.minutos * MS_MINUTO);
        EXPECT_EQ(TArquivoIni(arquivo).lerInteiro(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO")),
                  caso.minutos);
    }

    // the spin edit itself stops at the maximum
    TFrmMainForm janela(relogio.fabrica());
    auto* spin = janela.findChild<TmcSpinEdit*>(QStringLiteral("edtIntervaloManifesto"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maxValue(), ConfiguracaoManifesto::INTERVALO_MAXIMO_MINUTOS);
    EXPECT_EQ(spin->minValue(), 1);
    spin->setValue(100000);
    EXPECT_EQ(spin->value(), ConfiguracaoManifesto::INTERVALO_MAXIMO_MINUTOS);
    EXPECT_EQ(janela.controlador().timerManifesto().getIntervalo(), maximoMs);
}

TEST_F(JanelaEstado, IniAusenteOuInvalidoDaPadroesEGerenciamentoGravaAoClicar)
{
    {
        auto c = novo();
        EXPECT_TRUE(c->tela().gerenciarNfe);
        EXPECT_EQ(c->timerManifesto().getIntervalo(), 45 * 60 * 1000);
        c->ckbGerenciarNfeClick(false);
    }
    TArquivoIni lido(pasta.arquivo(QStringLiteral("kestroconnect.ini")));
    EXPECT_EQ(lido.lerTexto(QStringLiteral("config"), QStringLiteral("GERENCIARNFE")), QStringLiteral("False"));
    lido.escreverTexto(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO"), QStringLiteral("0"));
    lido.salvar();
    auto c = novo();
    EXPECT_FALSE(c->tela().gerenciarNfe);
    // the spin edit's minimum is 1: a value below falls back to the default
    EXPECT_EQ(c->timerManifesto().getIntervalo(), 45 * 60 * 1000);
    EXPECT_EQ(TControladorJanela::dadosGerais(TControladorJanela::TDadosGeraisOperacao::dgoBuscar,
                                              TControladorJanela::TDadosGeraisCampo::dgcIntervaloManifesto,
                                              QStringLiteral("45")),
              QStringLiteral("0"));
}

TEST_F(JanelaEstado, PainelDeStatusConformeAtivoEPausado)
{
    struct Caso {
        bool online, pausado;
        QString texto;
        QColor fundo, fonte;
    };
    const Caso casos[] = {
        {true, false, QStringLiteral("Ativado"), QColor(0x00, 0xFF, 0x00), Qt::black},
        {false, false, QStringLiteral("Desativado"), QColor(0xFF, 0x00, 0x00), Qt::white},
        {false, true, QStringLiteral("Pausado"), QColor(0xFF, 0xFF, 0x00), Qt::black},
    };
    for (const Caso& caso : casos) {
        auto c = novo();
        c->estado().sistemaOnline = caso.online;
        c->estado().pausado = caso.pausado;
        c->tmrIntervaloTimer();
        EXPECT_EQ(c->tela().status, caso.texto);
        EXPECT_EQ(c->tela().corStatus, caso.fundo) << caso.texto.toStdString();
        EXPECT_EQ(c->tela().corFonteStatus, caso.fonte) << caso.texto.toStdString();
    }
    // online and paused at once leaves the panel as it was
    auto c = novo();
    c->estado().sistemaOnline = true;
    c->tmrIntervaloTimer();
    c->estado().pausado = true;
    c->tmrIntervaloTimer();
    EXPECT_EQ(c->tela().status, QStringLiteral("Ativado"));
    EXPECT_EQ(c->tela().dicaStatus, QStringLiteral("Duplo-clique para pausar ou retomar o envio"));

    // active, while nothing can be announced: the list of interrupted sends cannot be read
    const QString interrompidos = pasta.arquivo(TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO());
    ASSERT_TRUE(QDir().mkpath(interrompidos + QStringLiteral("/dentro")));
    auto bloqueado = novo();
    bloqueado->estado().sistemaOnline = true;
    bloqueado->tmrIntervaloTimer();
    EXPECT_EQ(bloqueado->tela().status, QStringLiteral("Envio bloqueado"));
    EXPECT_EQ(bloqueado->tela().corStatus, QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(bloqueado->tela().corFonteStatus, QColor(Qt::white));
    EXPECT_TRUE(bloqueado->tela().dicaStatus.contains(QStringLiteral("A lista de envios interrompidos não pôde ser lida")));
    EXPECT_TRUE(bloqueado->tela().dicaStatus.contains(interrompidos)) << bloqueado->tela().dicaStatus.toStdString();
    // paused, the panel says paused
    bloqueado->estado().podePausar = true;
    bloqueado->pnlStatusViewDblClick();
    bloqueado->tmrIntervaloTimer();
    EXPECT_EQ(bloqueado->tela().status, QStringLiteral("Pausado"));
    EXPECT_EQ(bloqueado->tela().dicaStatus, QStringLiteral("Duplo-clique para pausar ou retomar o envio"));
}

TEST_F(JanelaEstado, ContagemRegressivaPausaRetomadaEEnviarAgora)
{
    auto c = novo();
    c->estado().sistemaOnline = true;
    c->estado().podePausar = true;
    c->tmrIntervalo().setAtivo(true);

    relogio.avancar(1000);
    EXPECT_EQ(c->tela().timer, QStringLiteral("29:59"));
    EXPECT_EQ(c->tela().dica, QStringLiteral("Kestro Connect - Enviando em 29:59"));
    relogio.avancar(9000);
    EXPECT_EQ(c->getTempoEnvio(), 10);
    EXPECT_EQ(c->tela().timer, QStringLiteral("29:50"));

    // pausing stops the countdown and deactivates
    c->pnlStatusViewDblClick();
    EXPECT_TRUE(c->estado().pausado);
    EXPECT_FALSE(c->estado().sistemaOnline);
    relogio.avancar(5000);
    EXPECT_EQ(c->getTempoEnvio(), 10);
    EXPECT_EQ(c->tela().status, QStringLiteral("Pausado"));
    EXPECT_EQ(c->tela().dica, QStringLiteral("Kestro Connect - Pausado"));
    // "Enviar agora" while paused does nothing
    c->btnBuscarAgoraClick();
    EXPECT_EQ(c->getTempoEnvio(), 10);

    // resuming goes on where it stopped
    c->pnlStatusViewDblClick();
    EXPECT_FALSE(c->estado().pausado);
    EXPECT_TRUE(c->estado().sistemaOnline);
    relogio.avancar(1000);
    EXPECT_EQ(c->getTempoEnvio(), 11);
    EXPECT_EQ(c->tela().status, QStringLiteral("Ativado"));

    // while a cycle runs "Enviar agora" does nothing either
    c->estado().processando = true;
    c->btnBuscarAgoraClick();
    EXPECT_EQ(c->getTempoEnvio(), 11);
    c->estado().processando = false;
    c->btnBuscarAgoraClick();
    EXPECT_EQ(c->getTempoEnvio(), 1798);
    EXPECT_EQ(c->tela().timer, QStringLiteral("29:49"));
}

TEST_F(JanelaEstado, SemVinculoNaoPausa)
{
    auto c = novo();
    c->pnlStatusViewDblClick();
    EXPECT_FALSE(c->estado().pausado);
    EXPECT_FALSE(c->estado().sistemaOnline);
}

TEST_F(JanelaEstado, TimerDeInicializacaoMinimizaSoQuandoOnlineEJaAtivada)
{
    // the installer and schema check of an online tick finds the version list of an
    // earlier check (the same version: nothing to install) and a schema up to date
    const QString versao = Aplicacao::TVersaoFragmentada(PastaPrograma::caminhoExecutavel()).ToString();
    QFile lista(pasta.arquivo(QStringLiteral("InstalacoesAtualizacoes.xml")));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly));
    lista.write(ServicoSimulado::listaVersoes(
        {{QStringLiteral("KestroConnect"), versao, QStringLiteral("KestroConnectSetup.exe"), QStringLiteral("00")}}));
    lista.close();
    const QString banco = pasta.arquivo(QStringLiteral("KestroConnect.db"));
    QString erro;
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco, &erro)) << erro.toStdString();

    struct Caso {
        bool online;
        bool ativada;
    };
    for (const Caso caso : {Caso{false, false}, Caso{false, true}, Caso{true, false}, Caso{true, true}}) {
        SCOPED_TRACE(std::to_string(caso.online) + "/" + std::to_string(caso.ativada));
        acoes.minimizacoes = 0;
        TRelogioManual relogioCaso;   // outlives the controller whose timers it drives
        auto c = std::make_unique<TControladorJanela>(relogioCaso.fabrica());
        c->setAcoes(&acoes);
        c->banco().banco().abrir(banco);
        c->estado().sistemaOnline = caso.online;
        c->timerInicializacao().setAtivo(true);
        if (caso.ativada) {
            c->formActivate();
        }
        relogioCaso.avancar(3000);
        relogioCaso.avancar(3000);
        const bool minimiza = caso.online && caso.ativada;
        EXPECT_EQ(acoes.minimizacoes, minimiza ? 1 : 0);   // once: the timer stops there
        EXPECT_EQ(c->timerInicializacao().isAtivo(), !minimiza);
    }
    EXPECT_TRUE(dialogos->pedidos().isEmpty()) << dialogos->pedidos().first().texto.toStdString();
}

TEST_F(JanelaEstado, ContagemDeReconexaoNoTituloMinimizaUmaVezETentaDeNovo)
{
    Conectividade::setLimites({500, 1000});
    auto c = novo();
    c->formShow();   // offline: the reconnect countdown starts, nothing else
    EXPECT_TRUE(c->timerReconexao().isAtivo());
    EXPECT_FALSE(c->tmrIntervalo().isAtivo());
    EXPECT_FALSE(c->isCarregamentoInicial());

    QStringList titulos;
    for (int i = 0; i < 6; ++i) {
        relogio.avancar(1000);
        titulos << c->tela().titulo;
    }
    const QString prefixo = QStringLiteral("Kestro Connect - OFFLINE - Tentando reconexão em: ");
    EXPECT_EQ(titulos, (QStringList{prefixo + "5", prefixo + "4", prefixo + "3", prefixo + "2", prefixo + "1",
                                    prefixo + "0"}));
    EXPECT_EQ(acoes.minimizacoes, 1);

    // the seventh tick tests again; still offline, the countdown starts over
    QStringList vistos;
    QObject::connect(c.get(), &TControladorJanela::telaAlterada, c.get(), [&] { vistos << c->tela().titulo; });
    relogio.avancar(1000);
    EXPECT_TRUE(vistos.contains(QStringLiteral("Kestro Connect - Reconectando...")));
    EXPECT_TRUE(c->timerReconexao().isAtivo());
    EXPECT_EQ(c->getTempoReconexao(), 0);
    relogio.avancar(6000);
    EXPECT_EQ(c->tela().titulo, prefixo + "0");
    EXPECT_EQ(acoes.minimizacoes, 1);   // once per run
    EXPECT_EQ(c->estado().etapa.load(), TEtapa::eInicializacao);
    Conectividade::setLimites({});
}

TEST_F(JanelaEstado, PerguntaAoFecharComNaoPadraoENaoMantemOsTimers)
{
    auto c = novo();
    c->tmrIntervalo().setAtivo(true);
    c->timerManifesto().setAtivo(true);
    dialogos->padrao = Dialogos::TResposta::Nao;
    EXPECT_FALSE(c->formCloseQuery());
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    const Dialogos::TPedido p = dialogos->pedidos().first();
    EXPECT_EQ(p.texto, QStringLiteral("Tem certeza que deseja encerrar?\r\n\r\n"
                                      "Não será mais possivel enviar os XMLs das notas para as nuvens!"));
    EXPECT_EQ(p.titulo, QStringLiteral("Kestro Connect"));
    EXPECT_EQ(p.tipo, Dialogos::TTipoMensagem::Aviso);
    EXPECT_TRUE(p.confirmacao);
    EXPECT_TRUE(c->tmrIntervalo().isAtivo());
    EXPECT_TRUE(c->timerManifesto().isAtivo());

    dialogos->padrao = Dialogos::TResposta::Sim;
    EXPECT_TRUE(c->formCloseQuery());
    EXPECT_TRUE(c->encerrar());
    EXPECT_FALSE(c->tmrIntervalo().isAtivo());
    EXPECT_FALSE(c->timerManifesto().isAtivo());
    // after the close nothing asks again and the countdown cannot be restarted by a lost connection
    EXPECT_TRUE(c->formCloseQuery());
    c->ajustarAmbienteSemConexao();
    EXPECT_FALSE(c->timerReconexao().isAtivo());
}

TEST_F(JanelaEstado, JanelaDeEsperaCriadaAtualizadaEFechada)
{
    auto c = novo();
    c->criaAguardandoConnect({});
    EXPECT_TRUE(c->tela().aguardando);
    EXPECT_EQ(c->tela().textoAguardando, QStringLiteral("Processando informações..."));
    c->criaAguardandoConnect(QStringLiteral("Baixando Atualização..."));
    EXPECT_EQ(c->tela().textoAguardando, QStringLiteral("Baixando Atualização..."));
    c->criaAguardandoConnect({});   // an empty text changes nothing
    EXPECT_EQ(c->tela().textoAguardando, QStringLiteral("Baixando Atualização..."));
    c->destroiAguardandoConnect();
    EXPECT_FALSE(c->tela().aguardando);
}

TEST_F(JanelaEstado, DuploCliqueNoCabecalhoLiberaOsErrosDeLeitura)
{
    auto c = novo();
    c->ckbExibirErrosLeituraClick(true);
    EXPECT_FALSE(c->isExibirErrosLeitura());
    c->imgHeaderDblClick();
    EXPECT_TRUE(c->tela().exibirErrosLeituraHabilitado);
    c->ckbExibirErrosLeituraClick(true);
    EXPECT_TRUE(c->isExibirErrosLeitura());
    c->imgHeaderDblClick();
    EXPECT_FALSE(c->tela().exibirErrosLeituraHabilitado);
}

TEST_F(JanelaEstado, InicializacaoQueFalhaMostraOErroFechaAEsperaEFicaNaInicializacao)
{
    auto c = novo();
    acoes.janelaVisivel = true;
    // a start-up that begins stops the reconnect countdown, so that it cannot start another
    c->ajustarAmbienteSemConexao();
    ASSERT_TRUE(c->timerReconexao().isAtivo());
    // no download server: the database file cannot be fetched
    EXPECT_FALSE(ErroAplicacao::executar([&] { c->inicializar(); }));
    EXPECT_FALSE(c->timerReconexao().isAtivo());
    EXPECT_EQ(c->estado().etapa.load(), TEtapa::eInicializacao);
    EXPECT_FALSE(c->tela().aguardando);
    ASSERT_FALSE(dialogos->pedidos().isEmpty());
    EXPECT_EQ(dialogos->pedidos().last().tipo, Dialogos::TTipoMensagem::Erro);
    EXPECT_FALSE(QFile::exists(pasta.arquivo(QStringLiteral("KestroConnect.db"))));
}

TEST_F(JanelaEstado, TratadorDeErrosMostraFalhasEIgnoraAbortoSilencioso)
{
    EXPECT_FALSE(ErroAplicacao::executar([] { throw EErro(QStringLiteral("Falha de teste.")); }));
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos().first().texto, QStringLiteral("Falha de teste."));
    EXPECT_FALSE(ErroAplicacao::executar([] { abortarSilenciosamente(); }));
    EXPECT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_TRUE(ErroAplicacao::executar([] {}));

    // a handler of the event loop that raises does not end the program
    TAplicacaoKestro* app = qobject_cast<TAplicacaoKestro*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QObject alvo;
    QTimer::singleShot(0, &alvo, [] { throw EErro(QStringLiteral("Falha no laço.")); });
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(dialogos->pedidos().size(), 2);
    EXPECT_EQ(dialogos->pedidos().last().texto, QStringLiteral("Falha no laço."));
}

TEST_F(JanelaEstado, FalhaNoTrabalhoDeUmTimerEMostradaEOTimerContinua)
{
    // nothing listens where the version list would come from: the installer check raises
    Instalacao::gravar(Instalacao::SERVIDOR_DOWNLOAD, QStringLiteral("127.0.0.1:%1").arg(TProxyTcp::portaLivre()));
    auto c = novo();
    c->estado().sistemaOnline = true;
    c->timerInicializacao().setAtivo(true);
    relogio.avancar(3000);
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos().first().tipo, Dialogos::TTipoMensagem::Erro);
    EXPECT_TRUE(dialogos->pedidos().first().texto.contains(QStringLiteral("lista de versões")))
        << dialogos->pedidos().first().texto.toStdString();
    EXPECT_TRUE(c->timerInicializacao().isAtivo());
    relogio.avancar(3000);
    EXPECT_EQ(dialogos->pedidos().size(), 2);
}

TEST_F(JanelaEstado, UmaInstanciaPorUsuarioESegundaMostraAMensagem)
{
    const QString execucao = pasta.raiz() + QStringLiteral("/run");
    QDir().mkpath(execucao);
    {
        const TInstanciaUnica primeira(TInstanciaUnica::NOME_PADRAO(), execucao);
        ASSERT_TRUE(primeira.isPrimeira());
        EXPECT_EQ(primeira.arquivo(), execucao + QStringLiteral("/GlobalKestroConnect"));
        EXPECT_TRUE(Programa::verificarInstancia(primeira));
        EXPECT_TRUE(dialogos->pedidos().isEmpty());

        const TInstanciaUnica segunda(TInstanciaUnica::NOME_PADRAO(), execucao);
        EXPECT_FALSE(segunda.isPrimeira());
        EXPECT_FALSE(Programa::verificarInstancia(segunda));
        ASSERT_EQ(dialogos->pedidos().size(), 1);
        EXPECT_EQ(dialogos->pedidos().first().titulo, QStringLiteral("Outro processo já executando!"));
        EXPECT_EQ(dialogos->pedidos().first().texto,
                  QStringLiteral("Já há outra instância do Kestro Connect aberta, verifique no Gerenciador de "
                                 "Tarefas e tente novamente."));
        EXPECT_EQ(dialogos->pedidos().first().tipo, Dialogos::TTipoMensagem::Aviso);
    }
    // released with its holder (the kernel does the same for a process that crashed)
    const TInstanciaUnica depois(TInstanciaUnica::NOME_PADRAO(), execucao);
    EXPECT_TRUE(depois.isPrimeira());
}

TEST_F(JanelaEstado, PastaDaTravaSemXdgRuntimeDirEPrivadaDoUsuario)
{
    const QByteArray anterior = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", pasta.raiz().toLocal8Bit());
    EXPECT_EQ(TInstanciaUnica::pastaExecucao(), pasta.raiz());
    qunsetenv("XDG_RUNTIME_DIR");
    const QString pastaPadrao = TInstanciaUnica::pastaExecucao();
    EXPECT_EQ(pastaPadrao, QStringLiteral("/tmp/kestro-%1").arg(::getuid()));
    EXPECT_EQ(QFileInfo(pastaPadrao).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther
                                                      | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
    if (!anterior.isEmpty()) {
        qputenv("XDG_RUNTIME_DIR", anterior);
    }
}

TEST_F(JanelaEstado, ListaDePastasPausadaDuranteOCicloLeAsMudancasAoRetomar)
{
    auto c = novo();
    const QString banco = pasta.arquivo(QStringLiteral("KestroConnect.db"));
    QString erro;
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco, &erro)) << erro.toStdString();
    c->banco().banco().abrir(banco);
    c->modeloDiretorios()->atualizar();
    ASSERT_EQ(c->modeloDiretorios()->rowCount(), 0);
    const QString notas = pasta.raiz() + QStringLiteral("/notas");
    const QString outras = pasta.raiz() + QStringLiteral("/outras");
    ASSERT_TRUE(QDir().mkpath(notas));
    ASSERT_TRUE(QDir().mkpath(outras));

    // paused as the cycle does: a folder added meanwhile is not read
    c->pausarListaDiretorios(true);
    EXPECT_TRUE(c->modeloDiretorios()->isPausado());
    c->banco().adicionarDiretorio(notas);
    EXPECT_EQ(c->modeloDiretorios()->rowCount(), 0);
    // resumed: read once
    c->pausarListaDiretorios(false);
    EXPECT_EQ(c->modeloDiretorios()->rowCount(), 1);
    // not paused: read at once
    c->banco().adicionarDiretorio(outras);
    EXPECT_EQ(c->modeloDiretorios()->rowCount(), 2);
    c->banco().banco().fechar();
}

TEST_F(JanelaEstado, JanelaMostraOEstadoEEncaminhaOsCliques)
{
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    auto* status = janela.findChild<QLabel*>(QStringLiteral("pnlStatusView"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Desativado"));
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
              QStringLiteral("Kestro Connect - Painel de envio"));

    c.estado().sistemaOnline = true;
    c.estado().podePausar = true;
    c.tmrIntervalo().setAtivo(true);
    relogio.avancar(1000);
    EXPECT_EQ(status->text(), QStringLiteral("Ativado"));
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("lblTimer"))->text(), QStringLiteral("29:59"));

    janela.findChild<QPushButton*>(QStringLiteral("btnBuscarAgora"))->click();
    EXPECT_EQ(c.getTempoEnvio(), 1798);

    // both manifest buttons share one hint
    for (const char* nome : {"btnIniciarBusca", "btnInterromperBusca"}) {
        EXPECT_EQ(janela.findChild<QPushButton*>(QString::fromLatin1(nome))->toolTip(),
                  QStringLiteral("Antecipa o carregamento do certificado para ser realizado agora"))
            << nome;
    }

    // the page the user chose stays while the countdown ticks
    auto* paginas = janela.findChild<QTabWidget*>(QStringLiteral("pagePrincipal"));
    paginas->setCurrentIndex(TTela::pgConfiguracao);
    relogio.avancar(1000);
    EXPECT_EQ(paginas->currentIndex(), TTela::pgConfiguracao);

    // a double click on the status panel pauses
    const QPointF centro(status->width() / 2.0, status->height() / 2.0);
    QMouseEvent duplo(QEvent::MouseButtonDblClick, centro, status->mapToGlobal(centro), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(status, &duplo);
    EXPECT_TRUE(c.estado().pausado);
    relogio.avancar(1000);
    EXPECT_EQ(status->text(), QStringLiteral("Pausado"));

    // never smaller than 640 x 480
    janela.resize(300, 200);
    EXPECT_GE(janela.width(), 640);
    EXPECT_GE(janela.height(), 480);

    // the waiting window follows the state
    c.criaAguardandoConnect(QStringLiteral("Realizando carregamento inicial..."));
    auto espera = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<TfrmKestroConnectCarregando*>(w); f != nullptr && f->isVisible()) {
                return f;
            }
        }
        return static_cast<TfrmKestroConnectCarregando*>(nullptr);
    };
    ASSERT_NE(espera(), nullptr);
    EXPECT_EQ(espera()->descricao(), QStringLiteral("Realizando carregamento inicial..."));
    EXPECT_EQ(espera()->windowTitle(), QStringLiteral("Carregando"));
    c.destroiAguardandoConnect();
    EXPECT_EQ(espera(), nullptr);

    // No to the close question keeps everything running; Yes closes and tells
    // whoever runs the event loop, which the window leaves alone
    int encerramentos = 0;
    QObject::connect(&janela, &TFrmMainForm::encerrada, &janela, [&] { ++encerramentos; });
    dialogos->padrao = Dialogos::TResposta::Nao;
    janela.close();
    EXPECT_FALSE(c.isEncerrado());
    EXPECT_TRUE(c.tmrIntervalo().isAtivo());
    EXPECT_EQ(encerramentos, 0);
    dialogos->padrao = Dialogos::TResposta::Sim;
    janela.close();
    EXPECT_TRUE(c.isEncerrado());
    EXPECT_FALSE(c.tmrIntervalo().isAtivo());
    EXPECT_EQ(encerramentos, 1);
    QEventLoop laco;
    QTimer::singleShot(0, &laco, [&laco] { laco.exit(7); });
    EXPECT_EQ(laco.exec(), 7);
}

// The window on a desktop with or without a notification area: put away by
// start-up (offline, then online) and minimised by the user. Without the area the
// program neither hides nor minimises its window (a desktop without a task bar
// would leave it out of reach); the user's own minimising stays where the desktop
// lists it. With the area, minimising hides the window behind the icon.
TEST_F(JanelaEstado, SemAreaDeNotificacaoAJanelaNuncaFicaEscondida)
{
    for (const bool area : {false, true}) {
        SCOPED_TRACE(area ? "with a notification area" : "without a notification area");
        TRelogioManual relogio;   // outlives the window whose timers it drives
        TFrmMainForm janela(relogio.fabrica());
        TControladorJanela& c = janela.controlador();
        janela.bandeja().setDisponibilidade([area] { return area; });
        auto alcancavel = [&janela] { return janela.isVisible() && !janela.isHidden(); };

        // offline start: the reconnect countdown minimises once
        janela.show();
        QApplication::processEvents();
        ASSERT_TRUE(c.timerReconexao().isAtivo());
        relogio.avancar(1000);
        QApplication::processEvents();
        EXPECT_EQ(janela.isMinimized(), area);
        EXPECT_EQ(alcancavel(), !area);
        EXPECT_EQ(janela.bandeja().trayIcon()->isVisible(), area);

        // online after start-up: the start-up timer minimises (the same action as
        // above) and the send countdown hides a window whose icon is shown
        janela.bandeja().abrirJanela();
        QApplication::processEvents();
        c.timerReconexao().setAtivo(false);
        c.estado().sistemaOnline = true;
        c.formActivate();
        janela.mostrar();
        c.tmrIntervalo().setAtivo(true);
        janela.minimizar();
        QApplication::processEvents();
        relogio.avancar(3000);
        QApplication::processEvents();
        EXPECT_EQ(janela.isMinimized(), area);
        EXPECT_EQ(alcancavel(), !area);

        // the user minimises the window shown again
        janela.bandeja().abrirJanela();
        QApplication::processEvents();
        EXPECT_TRUE(alcancavel());
        janela.showMinimized();
        QApplication::processEvents();
        relogio.avancar(2000);
        QApplication::processEvents();
        EXPECT_TRUE(janela.isMinimized());
        EXPECT_EQ(alcancavel(), !area);
        c.encerrar();
    }
}

// The notification area goes away while the window is hidden behind its icon:
// the window comes back shown (not minimised: a desktop without a task bar would
// not list it), and the icon goes.
TEST_F(JanelaEstado, AreaDeNotificacaoQueSomeDevolveAJanelaAberta)
{
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    bool area = true;
    janela.bandeja().setDisponibilidade([&area] { return area; });
    c.formActivate();
    janela.show();
    QApplication::processEvents();
    janela.mostrar();
    janela.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(janela.isHidden());
    ASSERT_TRUE(janela.bandeja().trayIcon()->isVisible());

    // looked for every 2 seconds while hidden
    area = false;
    EXPECT_TRUE(JanelaTeste::aguardarAte([&] { return !janela.isHidden(); }));
    EXPECT_TRUE(janela.isVisible());
    EXPECT_FALSE(janela.isMinimized());
    EXPECT_FALSE(janela.bandeja().trayIcon()->isVisible());
    // and never hidden again while it is missing
    janela.showMinimized();
    QApplication::processEvents();
    relogio.avancar(3000);
    QApplication::processEvents();
    EXPECT_FALSE(janela.isHidden());
    c.encerrar();
}

// A widget as a failure message names it.
std::string nomeWidget(const QWidget* w)
{
    QString texto;
    if (const auto* rotulo = qobject_cast<const QLabel*>(w)) {
        texto = rotulo->text();
    } else if (const auto* botao = qobject_cast<const QAbstractButton*>(w)) {
        texto = botao->text();
    }
    return (QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
            QStringLiteral(" \"") + texto + QLatin1Char('"'))
        .toStdString();
}

// Where a page lays out its labels and fields: the page itself, its plain
// panels and its group boxes (not the inner parts of a table or a tab control).
bool isPainel(const QWidget* w)
{
    return w->metaObject() == &QWidget::staticMetaObject || qobject_cast<const QGroupBox*>(w) != nullptr;
}

// Every shown caption reads whole, and no shown label or field of a panel
// covers a neighbour of the same panel.
void verificarLegivel(QWidget* pagina)
{
    QList<QWidget*> paineis{pagina};
    for (QWidget* w : pagina->findChildren<QWidget*>()) {
        if (w->isVisible() && isPainel(w)) {
            paineis << w;
        }
    }
    for (QWidget* painel : paineis) {
        QList<QWidget*> filhos;
        for (QWidget* w : painel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible() && !w->isWindow()) {
                filhos << w;
            }
        }
        for (QWidget* w : filhos) {
            if (const auto* rotulo = qobject_cast<const QLabel*>(w); rotulo != nullptr && !rotulo->text().isEmpty()) {
                EXPECT_LE(rotulo->fontMetrics().horizontalAdvance(rotulo->text()), rotulo->contentsRect().width())
                    << nomeWidget(w);
            }
            if (const auto* caixa = qobject_cast<const QCheckBox*>(w)) {
                EXPECT_GE(caixa->width(), caixa->sizeHint().width()) << nomeWidget(w);
            }
        }
        for (int i = 0; i < filhos.size(); ++i) {
            for (int j = i + 1; j < filhos.size(); ++j) {
                EXPECT_FALSE(filhos[i]->geometry().intersects(filhos[j]->geometry()))
                    << nomeWidget(filhos[i]) << " covers " << nomeWidget(filhos[j]);
            }
        }
    }
}

// The width in which a line edit draws its text: its contents rect as the
// style makes it, less the text margins, the 2 px kept free each side and the
// cursor after the text.
int larguraVisivel(const QLineEdit* campo)
{
    QStyleOptionFrame opcao;
    opcao.initFrom(campo);
    opcao.rect = campo->rect();
    opcao.lineWidth = campo->hasFrame() ? campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, campo) : 0;
    opcao.state |= QStyle::State_Sunken;
    const QRect conteudo = campo->style()->subElementRect(QStyle::SE_LineEditContents, &opcao, campo);
    return conteudo.marginsRemoved(campo->textMargins()).width() - 2 * 2 -
           campo->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, campo);
}

// The least height a layout gives a widget (what Qt's layouts compute): its
// minimum height when set, else its size hints as its vertical policy allows.
int alturaMinima(const QWidget* w)
{
    if (w->minimumHeight() > 0) {
        return w->minimumHeight();
    }
    const QSizePolicy::Policy politica = w->sizePolicy().verticalPolicy();
    if (politica == QSizePolicy::Ignored) {
        return 0;
    }
    const int minima = w->minimumSizeHint().height();
    return (politica & QSizePolicy::ShrinkFlag) != 0 ? minima : qMax(minima, w->sizeHint().height());
}

// Whether `w` lies whole inside each of its parents up to `pagina`, or up to the
// contents of a scroll area, which scrolling brings into view.
bool isAlcancavel(QWidget* w, QWidget* pagina)
{
    QRect area = w->rect();
    for (QWidget* atual = w; atual != pagina; atual = atual->parentWidget()) {
        QWidget* pai = atual->parentWidget();
        if (const auto* rolagem = qobject_cast<const QScrollArea*>(pai->parentWidget());
            rolagem != nullptr && rolagem->viewport() == pai) {
            return true;
        }
        area.translate(atual->pos());
        if (!pai->rect().contains(area)) {
            return false;
        }
    }
    return true;
}

// No shown field, button or group of the page is lower than its least height
// (a squeezed edit reads as a flat bar, a squeezed group draws its items over
// each other), and none runs past a panel that cannot scroll (cut off).
void verificarAlturas(QWidget* pagina)
{
    for (QWidget* w : pagina->findChildren<QWidget*>()) {
        if (!w->isVisible()) {
            continue;
        }
        const QWidget* pai = w->parentWidget();
        const bool parteDeOutro = qobject_cast<const QAbstractSpinBox*>(pai) != nullptr ||
                                  qobject_cast<const QComboBox*>(pai) != nullptr;
        const bool campo = (qobject_cast<QLineEdit*>(w) != nullptr && !parteDeOutro) ||
                           qobject_cast<QAbstractSpinBox*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
                           qobject_cast<QPushButton*>(w) != nullptr || qobject_cast<QCheckBox*>(w) != nullptr ||
                           qobject_cast<QRadioButton*>(w) != nullptr || qobject_cast<QGroupBox*>(w) != nullptr;
        if (campo) {
            EXPECT_GE(w->height(), alturaMinima(w)) << nomeWidget(w);
            EXPECT_TRUE(isAlcancavel(w, pagina)) << nomeWidget(w) << " is cut off";
        }
    }
}

// At the default size and at the smallest one, every tab of the settings page
// (the manifest tab with its edit form open) keeps its fields whole: where the
// room is short the tab scrolls instead.
TEST_F(JanelaEstado, PaginaDeConfiguracaoLegivelNosTamanhosPadraoEMinimo)
{
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    const QString banco = pasta.arquivo(QStringLiteral("KestroConnect.db"));
    QString erro;
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco, &erro)) << erro.toStdString();
    c.banco().banco().abrir(banco);
    c.paginaManifesto().abrir();
    janela.show();
    QApplication::processEvents();
    auto* paginas = janela.findChild<QTabWidget*>(QStringLiteral("pagePrincipal"));
    auto* abas = janela.findChild<QTabWidget*>(QStringLiteral("pgcConfiguracao"));
    ASSERT_NE(paginas, nullptr);
    ASSERT_NE(abas, nullptr);
    paginas->setCurrentIndex(TTela::pgConfiguracao);
    QWidget* pagina = paginas->currentWidget();

    // "Configuração" > "Manifesto" > "Incluir": the edit form of a new row
    abas->setCurrentIndex(TTela::acManifesto);
    QApplication::processEvents();
    dialogos->padrao = Dialogos::TResposta::Sim;
    janela.findChild<QPushButton*>(QStringLiteral("btnIncluirConfiguracaoManifesto"))->click();
    QApplication::processEvents();
    auto* formulario = janela.findChild<QWidget*>(QStringLiteral("tabDadosManifesto"));
    ASSERT_NE(formulario, nullptr);
    ASSERT_TRUE(formulario->isVisible());
    auto* certificado = janela.findChild<TmcRadioGroup*>(QStringLiteral("rdgSelecionarCertificado"));
    ASSERT_NE(certificado, nullptr);

    const QSize tamanhos[] = {{1100, 700}, {TControladorJanela::JANELA_LARGURA, TControladorJanela::JANELA_ALTURA}};
    for (const QSize& tamanho : tamanhos) {
        janela.resize(tamanho);
        QApplication::processEvents();
        ASSERT_EQ(janela.size(), tamanho);
        for (const TTela::TAbaConfiguracao aba : {TTela::acCadastro, TTela::acManifesto, TTela::acGerenciamento}) {
            abas->setCurrentIndex(aba);
            QApplication::processEvents();
            SCOPED_TRACE(QStringLiteral("%1 x %2, %3")
                             .arg(tamanho.width())
                             .arg(tamanho.height())
                             .arg(abas->tabText(aba))
                             .toStdString());
            verificarLegivel(pagina);
            verificarAlturas(pagina);
        }
        // the two certificate choices one under the other, each whole
        abas->setCurrentIndex(TTela::acManifesto);
        QApplication::processEvents();
        const QRect primeiro = certificado->botao(0)->geometry();
        const QRect segundo = certificado->botao(1)->geometry();
        EXPECT_FALSE(primeiro.intersects(segundo));
        EXPECT_GE(primeiro.height(), alturaMinima(certificado->botao(0)));
        EXPECT_GE(segundo.height(), alturaMinima(certificado->botao(1)));
        if (const QString captura = qEnvironmentVariable("KESTRO_CAPTURA_LAYOUT"); !captura.isEmpty()) {
            janela.grab().save(captura.arg(tamanho.width()));
        }
    }

    // a formatted CNPJ shows whole in the inscriptions and in the name
    janela.resize(1100, 700);
    abas->setCurrentIndex(TTela::acCadastro);
    QApplication::processEvents();
    const QString cnpj = QStringLiteral("11.222.333/0001-81");
    const struct {
        const char* campo;
        QString texto;
    } casos[] = {
        {"edtConfiguracaoEmissorNome", cnpj},
        {"edtConfiguracaoEmissorInscricao", QStringLiteral("11222333000181")},
        {"edtConfiguracaoClienteCnpj", QStringLiteral("11222333000181")},
    };
    for (const auto& caso : casos) {
        auto* campo = janela.findChild<QLineEdit*>(QString::fromLatin1(caso.campo));
        ASSERT_NE(campo, nullptr) << caso.campo;
        campo->setText(caso.texto);
        ASSERT_EQ(campo->displayText(), cnpj) << caso.campo;
        EXPECT_LE(campo->fontMetrics().horizontalAdvance(campo->displayText()), larguraVisivel(campo)) << caso.campo;
    }
    janela.hide();
    c.paginaManifesto().btnCancelaConfiguracaoManifestoClick();
    c.banco().banco().fechar();
}

TEST_F(JanelaEstado, AbaManifestoSoComConfiguracaoEMemoGuardaAsUltimasLinhas)
{
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    auto* notas = janela.findChild<QTabWidget*>(QStringLiteral("pgcNotas"));
    ASSERT_NE(notas, nullptr);
    QStringList abas;
    for (int i = 0; i < notas->count(); ++i) {
        abas << notas->tabText(i);
    }
    EXPECT_EQ(abas, (QStringList{"Em processo", "Enviados", "Manifesto", "Log"}));
    // no manifest configuration: its tab stays hidden
    EXPECT_FALSE(notas->isTabVisible(TTela::abManifesto));

    const QString banco = pasta.arquivo(QStringLiteral("KestroConnect.db"));
    QString erro;
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco, &erro)) << erro.toStdString();
    c.banco().banco().abrir(banco);
    c.banco().banco().executar(
        QStringLiteral("insert into configuracao_manifesto (inscricao, uf) values ('11222333000181', 'SP')"), {});
    c.paginaManifesto().abrir();
    janela.mostrar();
    EXPECT_TRUE(notas->isTabVisible(TTela::abManifesto));

    // the memo of a long-running program keeps only its last lines
    auto* memo = janela.findChild<QPlainTextEdit*>(QStringLiteral("mmManifesto"));
    ASSERT_NE(memo, nullptr);
    const int total = TBuscaManifesto::LIMITE_LINHAS_MEMO + 7;
    for (int n = 1; n <= total; ++n) {
        janela.linhaManifestoAdicionada(QStringLiteral("linha %1").arg(n));
    }
    EXPECT_EQ(memo->document()->blockCount(), TBuscaManifesto::LIMITE_LINHAS_MEMO);
    EXPECT_EQ(memo->document()->firstBlock().text(),
              QStringLiteral("linha %1").arg(total - TBuscaManifesto::LIMITE_LINHAS_MEMO + 1));
    EXPECT_EQ(memo->document()->lastBlock().text(), QStringLiteral("linha %1").arg(total));
    c.banco().banco().fechar();
}

}  // namespace

int main(int argc, char** argv)
{
    TAplicacaoKestro app(argc, argv);
    ErroAplicacao::instalar();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
