/*
 * Keeps what the main window shows in fTela, announces changes through telaAlterada, and runs the
 * program's course on four timers: send countdown, start-up, manifest search and reconnection. The
 * first showing tests the connection and leads to the start-up, which prepares the database,
 * checks the binding, fills the lists and moves fEstado.etapa on to eEnvio. Without a connection
 * the reconnect countdown runs instead and enters the start-up later. From then on the send
 * countdown starts the cycles, which share fEstado and call back into this object. Closing cancels
 * the tasks and waits for them within one deadline.
 */
#include "janela/UControladorJanela.h"

#include <optional>
#include <utility>

#include <QDeadlineTimer>
#include <QFile>

#include "UAplicacao.h"
#include "UArquivoIni.h"
#include "atualizacao/UAtualizacao.h"
#include "UClienteS3.h"
#include "servico/UConectividade.h"
#include "UDialogos.h"
#include "janela/UErroAplicacao.h"
#include "janela/ULeituraConfiguracao.h"
#include "UExcecoes.h"
#include "servico/UFuncoesConnect.h"
#include "UFuncoesStr.h"
#include "UHelpers.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "servico/UWebBrowserKestro.h"
#include "atualizacao/UfrmDownload.h"
#include "atualizacao/UfrmKestroConnectSQLite.h"

namespace {

const QColor COR_ATIVADO(0x00, 0xFF, 0x00);
// Serves for "Envio bloqueado" and for a date that is not synchronised as well as for
// "Desativado".
const QColor COR_DESATIVADO(0xFF, 0x00, 0x00);
const QColor COR_PAUSADO(0xFF, 0xFF, 0x00);
const QColor COR_VERDE(0x00, 0x80, 0x00);

QString DICA_STATUS()
{
    return QStringLiteral("Duplo-clique para pausar ou retomar o envio");
}

QString chaveIni(TControladorJanela::TDadosGeraisCampo campo)
{
    // Whatever is not dgcGerenciarNFe gets the interval's key, so a further field needs a branch
    // of its own or it would share INTERVALO_MANIFESTO.
    return campo == TControladorJanela::TDadosGeraisCampo::dgcGerenciarNFe ? QStringLiteral("GERENCIARNFE")
                                                                           : QStringLiteral("INTERVALO_MANIFESTO");
}

// A Boolean as the settings file holds it; none for a text that is none.
std::optional<bool> textoBooleano(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    // A number is true unless it is 0: "-1" and "2" give true, "0" gives false. "sim" or an empty
    // text gives none, and the caller chooses the default.
    bool ok = false;
    const int numero = t.toInt(&ok);
    return ok ? std::optional<bool>(numero != 0) : std::nullopt;
}

// Clears a flag when the scope ends, also by an exception.
class TBandeira {
public:
    // Holds a reference, so the flag must outlive this object. It does not count: an inner one
    // would clear the flag while the outer still runs, which is why the users below test the flag
    // before making one.
    explicit TBandeira(bool& bandeira) : fBandeira(bandeira) { fBandeira = true; }
    ~TBandeira() { fBandeira = false; }
    // The destructor of a copy would clear the flag before the original's scope ends.
    TBandeira(const TBandeira&) = delete;
    TBandeira& operator=(const TBandeira&) = delete;

private:
    bool& fBandeira;
};

}  // namespace

QString TControladorJanela::NOME_ARQUIVO_BATCH()
{
    return QStringLiteral("executar.bat");
}

QString TControladorJanela::NOME_ARQUIVO_INI()
{
    return QStringLiteral("kestroconnect.ini");
}

QString TControladorJanela::TITULO_PAINEL()
{
    return QStringLiteral("Kestro Connect - Painel de envio");
}

QString TControladorJanela::TITULO_OFFLINE()
{
    return QStringLiteral("Kestro Connect - OFFLINE - Tentando reconexão em: ");
}

QString TControladorJanela::TITULO_RECONECTANDO()
{
    return QStringLiteral("Kestro Connect - Reconectando...");
}

// Builds the parts in the order they need each other: the timers before the manifest page and
// search, which take *fTimerManifesto, and the browser before the cycle that is given it. The
// settings come last, as the interval is read through the page.
TControladorJanela::TControladorJanela(TFabricaTemporizador fabrica, QObject* pai)
    : QObject(pai), fBanco(fBancoArquivo)
{
    // An empty factory means real timers; a caller that passes its own can fire the ticks itself.
    if (!fabrica) {
        fabrica = [](int intervaloMs) { return std::make_unique<TTemporizador>(intervaloMs); };
    }
    fTmrIntervalo = fabrica(1000);
    fTimerInicializacao = fabrica(3000);
    fTimerManifesto = fabrica(20000);
    fTimerReconexao = fabrica(1000);
    // The steps behind the ticks can throw, as verificarInstalacao does, so each tick goes through
    // guardado and from there to ErroAplicacao.
    fTmrIntervalo->aoDisparar = [this] { guardado([this] { tmrIntervaloTimer(); }); };
    fTimerInicializacao->aoDisparar = [this] { guardado([this] { timerInicializacaoTimer(); }); };
    fTimerReconexao->aoDisparar = [this] { guardado([this] { timerReconexaoTimer(); }); };
    // fBuscaManifesto is made further down; the lambda reads the member when the timer fires, not
    // now, so the callback can be set first.
    fTimerManifesto->aoDisparar = [this] { guardado([this] { fBuscaManifesto->timerManifestoTimer(); }); };

    fTela.titulo = TITULO_PAINEL();
    fTela.status = QStringLiteral("Desativado");
    fTela.corStatus = COR_DESATIVADO;
    fTela.corFonteStatus = Qt::white;
    fTela.dicaStatus = DICA_STATUS();
    fTela.dica = QStringLiteral("Kestro Connect");
    fTela.nomeCliente = QStringLiteral("Escritório não informado");
    fTela.nomeEmissor = QStringLiteral("Empresa não informada");
    fTela.tituloEmProcesso = QStringLiteral("Em processo");
    fTela.timer = QStringLiteral("00:00");

    fEstado.buscandoPorManifesto = false;
    fSistemaPodeMinimizar = false;
    fCarregamentoInicial = false;
    fNavegador = new TWebBrowserKestro(this);
    // The cycle works on the same fEstado and fBanco as this object and reports through *this,
    // using the methods near the end such as mostrarProcesso and avancarProgresso.
    fCiclo = std::make_unique<TCicloEnvio>(fEstado, *this, fBanco, fNavegador, TConexaoS3::daInstalacao());
    fEstado.podePausar = false;
    fEstado.pausado = false;
    fEstado.setHash(ContaVinculo::getHash());
    // Stays so until executarInicializacao reaches its end; retornarAsAtividades reads it to know
    // whether a start-up is still owed.
    fEstado.etapa = TEtapa::eInicializacao;
    fMinimizouInicializacaoSemInternet = false;
    fTela.exibirErrosLeitura = false;
    fTela.exibirErrosLeituraHabilitado = false;

    fEnviados = std::make_unique<TModeloEnviados>(fBanco);
    fLog = std::make_unique<TModeloLog>(fBanco);
    fDiretorios = std::make_unique<TModeloDiretorios>(fBanco);
    fPaginaManifesto = std::make_unique<TPaginaConfiguracaoManifesto>(fBanco, fEstado, *fTimerManifesto,
                                                                      [this] { return fEstado.getEmpresas(); });
    fBuscaManifesto = std::make_unique<TBuscaManifesto>(fEstado, *fPaginaManifesto, *fTimerManifesto);

    // the defaults of a settings file that cannot be read are told at the first showing
    fAvisoConfiguracao = LeituraConfiguracao::verificarPrograma(PastaPrograma::arquivo(NOME_ARQUIVO_INI()));
    // A missing key gives "True". A text that is no Boolean, such as GERENCIARNFE=abc, also leaves
    // the management on, but is recorded below, with at most 40 characters of the text.
    const QString gerenciar =
        dadosGerais(TDadosGeraisOperacao::dgoBuscar, TDadosGeraisCampo::dgcGerenciarNFe, QStringLiteral("True"));
    const std::optional<bool> gerenciarLido = textoBooleano(gerenciar);
    fTela.gerenciarNfe = gerenciarLido.value_or(true);
    if (!gerenciarLido) {
        ErroAplicacao::registrar(
            QStringLiteral("Gerenciamento automático de notas inválido em kestroconnect.ini (GERENCIARNFE=%1): ligado.")
                .arg(gerenciar.left(40)));
    }
    // the page read INTERVALO_MANIFESTO, kept within what the timer takes
    fTela.intervaloManifesto = fPaginaManifesto->getIntervaloMinutos();
    // Replaces the 20000 ms given at creation; the start-up makes the timer active later, so the
    // stored interval is in force by then.
    fTimerManifesto->setIntervalo(ConfiguracaoManifesto::intervaloMs(fTela.intervaloManifesto));
    fEstado.manifestoAtivado = false;
    ajustarMascaras();
}

TControladorJanela::~TControladorJanela()
{
    // If encerrar has already run, this call returns without waiting a second time.
    encerrar();
}

int TControladorJanela::getNfeIndice() const
{
    return fEnviados->pagina();
}

void TControladorJanela::alterado()
{
    emit telaAlterada();
}

void TControladorJanela::guardado(const std::function<void()>& acao)
{
    ErroAplicacao::executar(acao);
}

bool TControladorJanela::isCicloExecutando() const
{
    // The copy of the pointer keeps the task alive during the test. No cycle or no task yet counts
    // as not running.
    const std::shared_ptr<TTarefa> tarefa = fCiclo ? fCiclo->getTarefa() : nullptr;
    return tarefa && !tarefa->isConcluida();
}

// --- window events ---

void TControladorJanela::formShow()
{
    // executarInicializacao sets the flag, so a window shown again after a start-up has begun
    // changes nothing here. A showing that found no connection leaves it clear, and the next one
    // tries again.
    if (fCarregamentoInicial) {
        return;
    }
    fSistemaPodeMinimizar = false;
    const QString versao = Aplicacao::getVersao();
    fEstado.setVersaoSistema(versao);
    fTela.versao = versao;
    fTela.abaPrincipal = TTela::abEmProcesso;
    // Raised with each page or tab choice made in this code, even when the chosen value is the one
    // already set.
    ++fTela.selecao;
    alterado();
    // On a Linux desktop a window started at login is often never activated
    // (focus-stealing prevention, or no window manager at all): the first showing
    // counts as its activation, as it does on Windows, so that the start-up timer
    // ends instead of checking the version list every 3 seconds for good.
    struct TAtivacao {
        TControladorJanela& janela;
        // As the destructor of a local it runs last, after inicializar has returned or while an
        // exception leaves the method.
        ~TAtivacao() { janela.formActivate(); }
    } ativacao{*this};
    if (!fAvisoConfiguracao.isEmpty()) {
        // The exchange empties the notice before it is told, so another showing does not tell it
        // again.
        ErroAplicacao::tratar(std::make_exception_ptr(EErro(std::exchange(fAvisoConfiguracao, QString()))));
    }
    // When offline, this call has already started the reconnect countdown, which enters the
    // start-up once the connection is back.
    if (verificarConexaoInternet()) {
        inicializar();
    }
}

bool TControladorJanela::formCloseQuery()
{
    // After interromper the closing is settled, so no question is asked and the window may go.
    if (fEncerrado) {
        return true;
    }
    Dialogos::TPedido pedido;
    pedido.tipo = Dialogos::TTipoMensagem::Aviso;
    pedido.texto = QStringLiteral("Tem certeza que deseja encerrar?\r\n\r\n"
                                  "Não será mais possivel enviar os XMLs das notas para as nuvens!");
    pedido.titulo = QStringLiteral("Kestro Connect");
    pedido.confirmacao = true;
    // Any answer other than Sim keeps the program running.
    return Dialogos::servico()->exibir(pedido) == Dialogos::TResposta::Sim;
}

void TControladorJanela::interromper()
{
    // Set before the timers stop: inicializar and ajustarAmbienteSemConexao look at it and start
    // nothing more, even if one of them is reached from a step still on the stack.
    fEncerrado = true;
    for (TTemporizador* t : {fTmrIntervalo.get(), fTimerInicializacao.get(), fTimerManifesto.get(),
                             fTimerReconexao.get()}) {
        t->setAtivo(false);
    }
    for (const std::shared_ptr<TTarefa>& tarefa :
         {fCiclo ? fCiclo->getTarefa() : nullptr, fBuscaManifesto->getTarefa()}) {
        if (tarefa) {
            // Only asks the task to stop; encerrar does the waiting.
            tarefa->cancelar();
        }
    }
}

bool TControladorJanela::encerrar(int limiteMs)
{
    // Both pointers are taken up front, so the tasks stay alive for the whole wait.
    const std::shared_ptr<TTarefa> ciclo = fCiclo ? fCiclo->getTarefa() : nullptr;
    const std::shared_ptr<TTarefa> manifesto = fBuscaManifesto->getTarefa();
    // A later call neither cancels nor waits; it answers whether both tasks have ended by now,
    // which may be true where the first call gave false.
    if (fTarefasAguardadas) {
        return !isCicloExecutando() && (!manifesto || manifesto->isConcluida());
    }
    fTarefasAguardadas = true;
    // the tasks stop at their next step; while we wait their hand-overs to the
    // main thread still run, so neither side waits for the other
    interromper();
    QDeadlineTimer prazo(limiteMs);
    bool terminaram = true;
    for (const auto& tarefa : {ciclo, manifesto}) {
        // One deadline serves both tasks. With a limit of 5000 ms and a cycle that needs 3000, the
        // manifest task gets the remaining 2000; if the cycle uses up everything, it is asked with
        // 0 ms.
        if (tarefa && !tarefa->aguardar(static_cast<int>(qMax<qint64>(0, prazo.remainingTime())))) {
            terminaram = false;
        }
    }
    fEstado.setEmpresas({});
    return terminaram;
}

void TControladorJanela::imgHeaderDblClick()
{
    // Unlocks or locks the check box of the reading errors; its value stays as it is, and
    // ckbExibirErrosLeituraClick takes a new one only while unlocked.
    fTela.exibirErrosLeituraHabilitado = !fTela.exibirErrosLeituraHabilitado;
    alterado();
}

// --- start-up ---

void TControladorJanela::inicializar()
{
    // a start-up already on the stack (a nested event loop runs the timers while
    // it waits for the service) is not entered again
    if (fEmInicializacao || fEncerrado) {
        return;
    }
    // Cleared on an exception too, otherwise a failed start-up could not be entered again by the
    // reconnect countdown.
    TBandeira emInicializacao(fEmInicializacao);
    fTimerReconexao->setAtivo(false);
    try {
        executarInicializacao();
    } catch (...) {
        // The waiting message would stay on screen after a failed step. The exception goes on to
        // the caller, which has to learn that the start-up did not finish.
        destroiAguardandoConnect();
        throw;
    }
}

void TControladorJanela::executarInicializacao()
{
    // Set before a step can fail, so formShow leaves later showings alone even if something below
    // throws.
    fCarregamentoInicial = true;
    // Off while the start-up works. The send countdown becomes active below only if one of the
    // steps has turned it on again.
    fEstado.sistemaOnline = false;
    // a cycle still running from an earlier start-up keeps its flag
    if (!isCicloExecutando()) {
        fEstado.processando = false;
    }
    // The message is for a window on screen; a start-up that runs while the program sits in the
    // tray shows none.
    if (!fAcoes->isBandejaVisivel() && fAcoes->isJanelaVisivel()) {
        criaAguardandoConnect(QStringLiteral("Realizando carregamento inicial..."));
    }
    const QString batch = PastaPrograma::arquivo(NOME_ARQUIVO_BATCH());
    if (QFile::exists(batch)) {
        QFile::remove(batch);
    }
    fTela.abaConfiguracao = TTela::acCadastro;
    ++fTela.selecao;
    alterado();

    // Comes before the binding, because the steps after it read and write the local database and
    // need its file and schema in place.
    instalarBancoDeDados();

    fEstado.setHash(ContaVinculo::getHash());
    // The check fills fEstado, and mostrarVinculo then copies the date filter and the database
    // version from there, so the two cannot change places.
    mostrarVinculo(ContaVinculo::verificarAutenticacao(fNavegador, fEstado, *this));

    fBancoArquivo.abrir(PastaPrograma::arquivo(TBancoLocalConnect::NOME_BANCO_SQLITE()));

    // Uses the registrations and the company name that mostrarVinculo has just put into fTela.
    buscarInserirHashBancoDados();

    fEnviados->atualizar();
    fLog->atualizar();
    fDiretorios->atualizar();

    destroiAguardandoConnect();

    fTempoEnvio = 0;
    // Has the last word on the countdown: buscarInserirHashBancoDados may have switched it on a
    // few steps earlier, and this stops it again if the system is not online.
    fTmrIntervalo->setAtivo(fEstado.sistemaOnline);
    mostrarTimer();

    fTimerInicializacao->setAtivo(true);
    fTimerManifesto->setAtivo(true);

    atualizarListaEmpresas();
    atualizarVersaoBancoSqlite();
    fPaginaManifesto->abrir();

    // Set near the end on purpose: if a step above throws, the stage stays eInicializacao and a
    // returning connection runs the whole start-up again.
    fEstado.etapa = TEtapa::eEnvio;
    alterado();
}

void TControladorJanela::instalarBancoDeDados()
{
    // SQLite is linked into the program: only its presence is checked, nothing is fetched
    if (!TAssistenteSQLite::isBibliotecaDisponivel()) {
        throw EErro(QStringLiteral("O SQLite não está disponível neste terminal."));
    }
    const QString arquivo = PastaPrograma::arquivo(TBancoLocalConnect::NOME_BANCO_SQLITE());
    // An existing file is never fetched again here; its schema is brought up to date by the
    // version check below.
    if (!QFile::exists(arquivo)) {
        TDownload download;
        download.NOME_ARQUIVO = QStringLiteral("KestroConnect");
        download.DIRETORIO = PastaPrograma::arquivo(QStringLiteral("KestroConnect"));
        download.URL = Atualizacao::PAGINA_SERVIDOR_DOWNLOAD() + TBancoLocalConnect::NOME_BANCO_SQLITE();
        // opening a missing file would make an empty database without tables
        if (!download.Baixar() || !QFile::exists(arquivo)) {
            throw EErro(QStringLiteral("Não foi possível baixar o banco de dados local \"%1\".")
                            .arg(TBancoLocalConnect::NOME_BANCO_SQLITE()));
        }
    }
    // Opened before the version check, whose schema step works on this database.
    fBancoArquivo.abrir(arquivo);
    verificarVersaoBancoDados();
}

void TControladorJanela::mostrarVinculo(const ContaVinculo::TVinculo& vinculo)
{
    // the schema step reads the version the binding answered
    fBanco.setVersaoSqliteOnline(fEstado.getVersaoSqliteOnline());
    // Without a binding the user is taken to the settings page and the remaining fields of fTela
    // keep their values, so what was typed there is not lost.
    if (!vinculo.vinculado) {
        fTela.pagina = TTela::pgConfiguracao;
        ++fTela.selecao;
        alterado();
        return;
    }
    // The date comes straight from fEstado, so the label can say "synchronised" without the
    // comparison of verificarDataFiltro.
    fTela.dataFiltro = fEstado.getFiltroData();
    fTela.validacaoData = QStringLiteral("Data sincronizada.");
    fTela.corValidacaoData = COR_VERDE;
    fTela.emissorPessoaFisica = vinculo.emissorPessoaFisica;
    fTela.clientePessoaFisica = vinculo.clientePessoaFisica;
    fTela.cadastroHabilitado = false;
    fTela.inscricaoEmissor = vinculo.inscricaoEmissor;
    fTela.inscricaoCliente = vinculo.inscricaoCliente;
    fTela.nomeEmpresa = vinculo.emissor;
    fTela.hash = fEstado.getHash();
    fTela.empresasAdicionaisHabilitadas = !fTela.hash.isEmpty();
    // Needs the two person flags set above, since the masks are derived from them.
    ajustarMascaras();
    fTela.pagina = TTela::pgPrincipal;
    ++fTela.selecao;
    fTela.nomeCliente = vinculo.lblNomeCliente;
    fTela.nomeEmissor = vinculo.lblNomeEmissor;
    alterado();
}

void TControladorJanela::buscarInserirHashBancoDados()
{
    bool executado = false;
    const ContaVinculo::TVinculo vinculo = ContaVinculo::buscarInserirHashBancoDados(
        fNavegador, fBanco, fEstado, *this, fTela.inscricaoCliente, fTela.inscricaoEmissor, fTela.nomeEmpresa,
        &executado);
    // When nothing was executed, the returned binding is not shown and the screen stays as it is.
    if (executado) {
        mostrarVinculo(vinculo);
        // This is what starts the countdown after a binding made on the settings page, where no
        // start-up follows.
        fTmrIntervalo->setAtivo(true);
    }
}

void TControladorJanela::atualizarListaEmpresas()
{
    fTela.empresasAdicionais =
        ContaVinculo::atualizarListaEmpresaExtraXml(fNavegador, fBanco, fEstado, fTela.inscricaoEmissor);
    alterado();
}

// --- timers ---

void TControladorJanela::mostrarStatus()
{
    // The two flags choose the text: online and not paused is "Ativado", neither is "Desativado",
    // paused and not online is "Pausado". For both at once there is no branch and the previous
    // text stays; the double click on the status sets them opposite to each other.
    const bool online = fEstado.sistemaOnline;
    const bool pausado = fEstado.pausado;
    // active, but nothing can be announced while the list of interrupted sends cannot be read
    const QString bloqueio = online && !pausado ? fCiclo->getAvisoEnviosInterrompidos() : QString();
    fTela.dicaStatus = bloqueio.isEmpty() ? DICA_STATUS() : bloqueio;
    // Comes before "Ativado" because a block exists just in that state; the reason itself is shown
    // as the hint.
    if (!bloqueio.isEmpty()) {
        fTela.status = QStringLiteral("Envio bloqueado");
        fTela.corStatus = COR_DESATIVADO;
        fTela.corFonteStatus = Qt::white;
    } else if (online && !pausado) {
        fTela.status = QStringLiteral("Ativado");
        fTela.corStatus = COR_ATIVADO;
        fTela.corFonteStatus = Qt::black;
    } else if (!online && !pausado) {
        fTela.status = QStringLiteral("Desativado");
        fTela.corStatus = COR_DESATIVADO;
        fTela.corFonteStatus = Qt::white;
    } else if (!online && pausado) {
        fTela.status = QStringLiteral("Pausado");
        fTela.corStatus = COR_PAUSADO;
        fTela.corFonteStatus = Qt::black;
        // While paused, tmrIntervaloTimer does not rewrite this hint, so it is set here.
        fTela.dica = QStringLiteral("Kestro Connect - Pausado");
    }
}

void TControladorJanela::mostrarTimer()
{
    // With 125 seconds left the text is "02:05". The counter goes back to 0 when it reaches
    // TEMPO_ESPERA_SEGUNDOS, so the remainder does not go below zero.
    const int restante = TEMPO_ESPERA_SEGUNDOS - fTempoEnvio;
    fTela.timer = QString::asprintf("%.2d:%.2d", restante / 60, restante % 60);
}

void TControladorJanela::tmrIntervaloTimer()
{
    // Outside the pause test, so a pause or a resume made by double click shows at the next tick.
    mostrarStatus();
    // A pause freezes fTempoEnvio instead of clearing it, and the countdown goes on from the same
    // second.
    if (!fEstado.pausado) {
        ++fTempoEnvio;
        // Covers an icon and a window visible together, which happens when the icon was shown
        // while minimising was still forbidden.
        if (fAcoes->isBandejaVisivel() && fAcoes->isJanelaVisivel() && fSistemaPodeMinimizar) {
            fAcoes->esconderJanela();
        }
        mostrarTimer();
        fTela.dica = QStringLiteral("Kestro Connect - Enviando em ") + fTela.timer;
        if (fTempoEnvio >= TEMPO_ESPERA_SEGUNDOS) {
            // Started over even when a cycle is still running: that turn is skipped and the next
            // try comes after another full wait.
            fTempoEnvio = 0;
            // a cycle that outlasted the countdown keeps its task: shutdown waits for it
            if (!isCicloExecutando()) {
                fCiclo->carregarNotas();
            }
        }
    }
    alterado();
}

void TControladorJanela::timerInicializacaoTimer()
{
    // Repeated at each tick while this timer runs. It gives way to a check already on the stack
    // and to a browser in use, as the check makes requests through that browser.
    if (fEstado.sistemaOnline && !fVerificandoVersao && !TWebBrowserKestro::ocupado()) {
        verificarVersaoBancoDados();
    }
    // Keeps ticking until minimising is allowed, then stops itself first, so the window is
    // minimised once and not every 3 seconds.
    if (fEstado.sistemaOnline && fSistemaPodeMinimizar) {
        fTimerInicializacao->setAtivo(false);
        fAcoes->minimizar();
    }
}

void TControladorJanela::timerReconexaoTimer()
{
    // Throws when the installation cannot be read, which ends the countdown here, before the
    // connection is tested.
    verificarInstalacao();
    // The test comes after the display has reached 0. With a limit of 30 the first tick shows 30,
    // the 31st shows 0, and the 32nd enters this branch.
    if (fTempoReconexao > TEMPO_RECONEXAO_LIMITE) {
        // Off during the test, so that no tick can begin a second one; if the connection is still
        // missing it is switched on again and counts from 0.
        fTimerReconexao->setAtivo(false);
        fTempoReconexao = 0;
        fTela.titulo = TITULO_RECONECTANDO();
        alterado();
        const bool online = Conectividade::validarConexaoInternet();
        fTimerReconexao->setAtivo(!online);
        if (online) {
            retornarAsAtividades();
        }
        return;
    }
    ++fTempoReconexao;
    fTela.titulo = TITULO_OFFLINE() + QString::number(TEMPO_RECONEXAO_LIMITE + 1 - fTempoReconexao);
    alterado();
    // Happens once, and only while the start-up has not finished: a connection lost later leaves
    // the window where it is.
    if (!fMinimizouInicializacaoSemInternet && fEstado.etapa == TEtapa::eInicializacao) {
        fMinimizouInicializacaoSemInternet = true;
        fAcoes->minimizar();
    }
}

// --- buttons ---

void TControladorJanela::btnBuscarAgoraClick()
{
    if (fEstado.sistemaOnline && !fEstado.processando) {
        // Moves the countdown to two seconds before its end, so the second tick from now starts
        // the cycle by the usual path with its check for a running one.
        fTempoEnvio = TEMPO_ESPERA_SEGUNDOS - 2;
    }
}

void TControladorJanela::pnlStatusViewDblClick()
{
    if (!fEstado.podePausar) {
        return;
    }
    // pausado and sistemaOnline are always set as opposites here: from paused, the double click
    // gives pausado false and sistemaOnline true; the next one reverses both.
    const bool anterior = fEstado.pausado;
    fEstado.pausado = !anterior;
    fEstado.sistemaOnline = anterior;
}

// --- connectivity ---

void TControladorJanela::verificarInstalacao()
{
    const QString motivo = LeituraConfiguracao::verificarInstalacao();
    if (motivo.isEmpty()) {
        return;
    }
    // no connection failure: the countdown would never end, and its title would hide the cause
    fTimerReconexao->setAtivo(false);
    fTempoReconexao = 0;
    fTela.titulo = LeituraConfiguracao::TITULO_INSTALACAO_ILEGIVEL();
    alterado();
    // The exception keeps the callers from going on to the connection test.
    throw EErro(motivo);
}

bool TControladorJanela::verificarConexaoInternet()
{
    // Comes first, so that an unreadable installation is reported as such and not taken for a
    // missing connection.
    verificarInstalacao();
    const bool online = Conectividade::validarConexaoInternet();
    if (!online) {
        ajustarAmbienteSemConexao();
    }
    return online;
}

void TControladorJanela::ajustarAmbienteSemConexao()
{
    if (fEncerrado) {
        return;
    }
    // Active before avisarConexao, so whoever is told already finds the countdown running.
    fTimerReconexao->setAtivo(true);
    fTempoReconexao = 0;
    fAcoes->avisarConexao();
}

void TControladorJanela::retornarAsAtividades()
{
    fTela.titulo = TITULO_PAINEL();
    alterado();
    // A start-up cut short or never begun is made up for now. If it had finished, restoring the
    // title is enough and the send countdown goes on.
    if (fEstado.etapa == TEtapa::eInicializacao) {
        inicializar();
    }
    fAcoes->avisarConexao();
}

// --- "Cadastro" ---

void TControladorJanela::ajustarMascaras()
{
    // Both masks follow from the person flags, so this has to run after each change to either of
    // them.
    fTela.mascaraEmissor = ContaVinculo::mascaraEstabelecimento(fTela.emissorPessoaFisica);
    fTela.mascaraCliente = ContaVinculo::mascaraEscritorio(fTela.clientePessoaFisica);
}

void TControladorJanela::ckbEmissorPessoaFisicaClick(bool marcado)
{
    fTela.emissorPessoaFisica = marcado;
    ajustarMascaras();
    alterado();
}

void TControladorJanela::ckbClientePessoaFisicaClick(bool marcado)
{
    fTela.clientePessoaFisica = marcado;
    ajustarMascaras();
    alterado();
}

void TControladorJanela::edtConfiguracaoEmissorHashChange(const QString& texto)
{
    fTela.hash = texto;
    // The same rule as in mostrarVinculo: additional companies need a hash to belong to.
    fTela.empresasAdicionaisHabilitadas = !texto.isEmpty();
    alterado();
}

void TControladorJanela::btnConfiguracaoValidarClick()
{
    const ContaVinculo::TValidacao validacao = ContaVinculo::gravarAutenticacao(
        fNavegador, fEstado, *this, fTela.inscricaoCliente, fTela.inscricaoEmissor, fTela.mascaraEmissor.rotulo);
    // An answer with all three texts empty brings nothing to show, so the name and hash already on
    // screen are kept.
    if (!validacao.cliente.isEmpty() || !validacao.emissor.isEmpty() || !validacao.hash.isEmpty()) {
        fTela.nomeEmpresa = validacao.emissor;
        edtConfiguracaoEmissorHashChange(validacao.hash);
    }
    // Found data may be shown without being confirmed; nothing is stored in the database in that
    // case.
    if (!validacao.confirmado) {
        return;
    }
    // First the binding, then the list: the list is asked for with the registration that the
    // binding may have replaced in fTela.
    buscarInserirHashBancoDados();
    atualizarListaEmpresas();
}

void TControladorJanela::btnEmpresaAdicionalIncluirClick(const QString& resposta)
{
    QStringList lista;
    if (ContaVinculo::adicionarEmpresaExtraXml(fNavegador, fBanco, fEstado, resposta, fTela.inscricaoCliente,
                                               fTela.inscricaoEmissor, &lista)) {
        fTela.empresasAdicionais = lista;
        alterado();
    }
}

void TControladorJanela::btnEmpresaAdicionalExcluirClick(const QString& selecionada)
{
    // The list is built anew only after a removal took place; otherwise the one on screen still
    // holds.
    if (ContaVinculo::removerEmpresaExtraXml(fBanco, selecionada)) {
        atualizarListaEmpresas();
    }
}

// --- date filter ---

void TControladorJanela::verificarDataFiltro()
{
    // Compares the date on screen with the one in fEstado, so both must be up to date before the
    // call.
    if (fTela.dataFiltro == fEstado.getFiltroData()) {
        fTela.validacaoData = QStringLiteral("Data sincronizada.");
        fTela.corValidacaoData = COR_VERDE;
    } else {
        fTela.validacaoData = QStringLiteral("Data não sincronizada.");
        fTela.corValidacaoData = COR_DESATIVADO;
    }
}

void TControladorJanela::edtDataFiltroChange(const QDate& data)
{
    fTela.dataFiltro = data;
    verificarDataFiltro();
    alterado();
}

void TControladorJanela::btnSincronizarDataClick()
{
    // The state takes the new date only after the synchronisation has succeeded; after a refusal
    // the field keeps the typed date and its old label.
    if (TBancoLocalConnect::sincronizarDataManual(fNavegador, fEstado.sistemaOnline, fEstado.processando,
                                                  fEstado.getHash(), getTerminalName(), fTela.dataFiltro,
                                                  QDate::currentDate())) {
        mostrarFiltroData(fTela.dataFiltro);
        // Before the comparison below, which would otherwise see the former date and call the new
        // one not synchronised.
        fEstado.setFiltroData(fTela.dataFiltro);
        verificarDataFiltro();
        alterado();
    }
}

// --- lists ---

void TControladorJanela::lblEnviadosIndicePrimeiroClick()
{
    fEnviados->atualizarIndice(0);
    alterado();
}

void TControladorJanela::lblEnviadosIndiceAnteriorClick()
{
    fEnviados->atualizarIndice(-1);
    alterado();
}

void TControladorJanela::lblEnviadosIndiceProximoClick()
{
    fEnviados->atualizarIndice(1);
    alterado();
}

void TControladorJanela::lblEnviadosIndiceUltimoClick()
{
    fEnviados->irParaUltima();
    alterado();
}

void TControladorJanela::btnEnviadosAtualizarClick()
{
    fEnviados->atualizar();
    // The page number comes from the model through getNfeIndice and not from fTela, so the window
    // is told to read it again.
    alterado();
}

void TControladorJanela::btnAtualizarLogClick()
{
    fLog->atualizar();
}

void TControladorJanela::btnDiretorioAddClick(const QString& caminho)
{
    fBanco.adicionarDiretorio(caminho);
}

void TControladorJanela::btnDiretorioExcluirClick(int linha)
{
    fDiretorios->excluirLinha(linha);
}

// --- check boxes ---

void TControladorJanela::ckbCancelarProximoEnvioClick(bool marcado)
{
    // Just noted; the send cycle clears it again through desmarcarCancelarProximoEnvio.
    fTela.cancelarProximoEnvio = marcado;
}

void TControladorJanela::ckbExibirErrosLeituraClick(bool marcado)
{
    // While locked the click is ignored, and the signal below lets the window put the check box
    // back to the stored value.
    if (fTela.exibirErrosLeituraHabilitado) {
        fTela.exibirErrosLeitura = marcado;
    }
    alterado();
}

void TControladorJanela::ckbGerenciarNfeClick(bool marcado)
{
    // taken only once stored: after a refused save the check box shows what is stored
    try {
        dadosGerais(TDadosGeraisOperacao::dgoSalvar, TDadosGeraisCampo::dgcGerenciarNFe,
                    marcado ? QStringLiteral("True") : QStringLiteral("False"));
    } catch (...) {
        alterado();
        throw;
    }
    fTela.gerenciarNfe = marcado;
    alterado();
}

void TControladorJanela::btnConfiguracaoGerenciamentoNfeHelpClick()
{
    Dialogos::informacao(TBancoLocalConnect::TEXTO_AJUDA_GERENCIAMENTO(), QStringLiteral("Gerenciar registros de notas"));
}

void TControladorJanela::edtIntervaloManifestoChange(qint64 minutos)
{
    // the field shows what is stored: the interval within its bounds, or after a
    // refused save the one still in force
    try {
        fPaginaManifesto->spnConfiguracaoIntervaloManifestoChange(minutos);
    } catch (...) {
        fTela.intervaloManifesto = fPaginaManifesto->getIntervaloMinutos();
        alterado();
        throw;
    }
    fTela.intervaloManifesto = fPaginaManifesto->getIntervaloMinutos();
    alterado();
}

// --- settings ---

QString TControladorJanela::dadosGerais(TDadosGeraisOperacao aOperacao, TDadosGeraisCampo aCampo,
                                        const QString& aValor)
{
    // The value has two roles: what is written when saving, and the default when reading. With no
    // GERENCIARNFE key, a read with "True" leaves the management on. The file is opened anew on
    // each call, so a read sees what was last saved.
    TArquivoIni ini(PastaPrograma::arquivo(NOME_ARQUIVO_INI()));
    const QString secao = QStringLiteral("config");
    if (aOperacao == TDadosGeraisOperacao::dgoSalvar) {
        ini.escreverTexto(secao, chaveIni(aCampo), aValor);
        ini.salvar();
        return aValor;
    }
    return StrToVar(ini.lerTexto(secao, chaveIni(aCampo), aValor)).toString();
}

// --- what the send cycle asks of the window ---

void TControladorJanela::habilitaCampos()
{
    // The cycle works in a task of its own, so the change is handed over synchronised, as one
    // block.
    TObjectHelper::executarMetodoSincronizado([this] {
        fTela.diretoriosHabilitados = !fEstado.processando;
        fPaginaManifesto->habilitaCampos();
        // Read after the page has worked out its own controls, otherwise the former answer would
        // be copied.
        fTela.manifestoHabilitado = fPaginaManifesto->getEstado().controlesHabilitados;
        alterado();
    });
}

void TControladorJanela::pausarListaDiretorios(bool pausar)
{
    fDiretorios->pausar(pausar);
}

void TControladorJanela::desmarcarCancelarProximoEnvio()
{
    fTela.cancelarProximoEnvio = false;
    alterado();
}

void TControladorJanela::mostrarFiltroData(const QDate& data)
{
    fTela.dataFiltro = data;
    // Takes the date as agreed with the service and does not compare, unlike edtDataFiltroChange,
    // whose date is typed by the user.
    fTela.validacaoData = QStringLiteral("Data sincronizada.");
    fTela.corValidacaoData = COR_VERDE;
    alterado();
}

void TControladorJanela::mostrarProcesso(const QString& texto)
{
    fTela.processo = texto;
    fTela.processoVisivel = true;
    alterado();
}

void TControladorJanela::iniciarProgresso(int maximo)
{
    fTela.progressoMaximo = maximo;
    // Each run begins at 0; avancarProgresso merely adds one, so this has to come before the first
    // step.
    fTela.progressoPosicao = 0;
    fTela.processoVisivel = true;
    alterado();
}

void TControladorJanela::avancarProgresso()
{
    ++fTela.progressoPosicao;
    alterado();
}

void TControladorJanela::mostrarTrafego(const QString& megabytes, const QString& tempo)
{
    fTela.quantidadeEnviada = megabytes;
    fTela.tempoEnvio = tempo;
    alterado();
}

void TControladorJanela::finalizarProgresso()
{
    // Puts the idle texts back and hides the line, so the next cycle does not open with the
    // figures of the last one.
    fTela.progressoPosicao = 0;
    fTela.processo = QStringLiteral("Aguardando processamento...");
    fTela.processoVisivel = false;
    fTela.tempoEnvio = QStringLiteral("00:00");
    fTela.quantidadeEnviada = QStringLiteral("0.00 MB");
    alterado();
}

void TControladorJanela::setTituloEmProcesso(int quantidade)
{
    fTela.tituloEmProcesso = QStringLiteral("Em processo (%1)").arg(quantidade);
    alterado();
}

void TControladorJanela::atualizarLog()
{
    fLog->atualizar();
}

void TControladorJanela::atualizarEnviados()
{
    fEnviados->atualizar();
    alterado();
}

void TControladorJanela::verificarVersaoBancoDados()
{
    // the check is not entered again from a nested event loop of its own requests
    if (fVerificandoVersao) {
        return;
    }
    TBandeira verificando(fVerificandoVersao);
    // The update step is given these two callbacks instead of this object: it can switch the
    // sending off and put up the waiting message.
    Atualizacao::TAcoes acoes;
    acoes.pararEnvio = [this] { fEstado.sistemaOnline = false; };
    acoes.aguarde = [this](const QString& texto) { criaAguardandoConnect(texto); };
    // Once the installer has been started, the schema is left alone.
    if (Atualizacao::verificarInstalador(acoes) == Atualizacao::TResultado::InstaladorIniciado) {
        return;
    }
    fBanco.atualizarEsquema(fNavegador);
}

void TControladorJanela::atualizarVersaoBancoSqlite()
{
    // Zeroed first, so a query that brings no version leaves 0 and not the former number. The
    // result is then copied to fEstado, from where mostrarVinculo would set it again, and the
    // check runs with it.
    fBanco.setVersaoSqliteOnline(0);
    fBanco.buscarVersaoSqliteOnline(fNavegador);
    fEstado.setVersaoSqliteOnline(fBanco.versaoSqliteOnline());
    verificarVersaoBancoDados();
}

void TControladorJanela::gerenciarRegistrosEnvio(int pendentes)
{
    // With the management switched off, the notes in the database are not touched and no date is
    // sent.
    if (!fTela.gerenciarNfe) {
        return;
    }
    const TBancoLocalConnect::TResultadoGerenciamento resultado = fBanco.gerenciarNotas(pendentes);
    // Without an oldest date there is nothing to move the filter to. With one, the label reads
    // "não sincronizada" while the date differs from the one in fEstado.
    if (resultado.dataMaisAntiga) {
        // filtroData itself follows the service's answer of the next cycle
        fTela.dataFiltro = *resultado.dataMaisAntiga;
        verificarDataFiltro();
        alterado();
        TBancoLocalConnect::sincronizarData(fNavegador, fEstado.getHash(), getTerminalName(),
                                            *resultado.dataMaisAntiga);
    }
}

void TControladorJanela::criaAguardandoConnect(const QString& texto)
{
    // There is one message and no count of callers: a second call replaces the text, an empty text
    // keeps the present one, and a single destroiAguardandoConnect ends it however often this was
    // called.
    if (fTela.aguardando) {
        if (!texto.isEmpty()) {
            fTela.textoAguardando = texto;
        }
    } else {
        fTela.aguardando = true;
        fTela.textoAguardando = texto.isEmpty() ? QStringLiteral("Processando informações...") : texto;
    }
    alterado();
}

void TControladorJanela::destroiAguardandoConnect()
{
    // May be called without a message on screen, as happens when a start-up step fails after the
    // message was taken away; no change is announced then.
    if (!fTela.aguardando) {
        return;
    }
    fTela.aguardando = false;
    alterado();
}
