#pragma once

#include <memory>

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "banco/UBancoLocalModelos.h"
#include "envio/UCicloEnvio.h"
#include "servico/UContaVinculo.h"
#include "envio/UEstadoEnvio.h"
#include "manifesto/UManifesto.h"
#include "janela/UTemporizador.h"

class TTarefa;
class TWebBrowserKestro;

// What the main window shows, as plain values. The controller writes it and
// announces each change with telaAlterada(); the window copies it into its
// widgets. The fields the user types in (inscriptions, the date edit, the check
// boxes) are written back by the window through the controller's setters.
struct TTela {
    enum TPagina { pgPrincipal, pgConfiguracao, pgApi };
    enum TAbaPrincipal { abEmProcesso, abEnviados, abManifesto, abLog };
    enum TAbaConfiguracao { acCadastro, acManifesto, acGerenciamento };

    QString titulo;                       // lblTitle
    QString status;                       // pnlStatusView
    QColor corStatus;
    QColor corFonteStatus;
    QString dicaStatus;                   // pnlStatusView's hint
    QString timer;                        // lblTimer
    QString dica;                         // the tray icon's hint
    QString versao;                       // lblVersao
    QString nomeCliente;                  // lblNomeCliente
    QString nomeEmissor;                  // lblNomeEmissor
    TPagina pagina = pgPrincipal;
    TAbaPrincipal abaPrincipal = abEmProcesso;
    TAbaConfiguracao abaConfiguracao = acCadastro;
    // Grows each time the program selects a page or tab: the window applies the
    // selection only then, so the user's own choice between two changes stays.
    quint32 selecao = 0;
    QString tituloEmProcesso;             // "Em processo" / "Em processo (n)"

    // The waiting window ("Carregando"), shown while `aguardando` is set.
    bool aguardando = false;
    QString textoAguardando;

    // "Cadastro"
    QString hash;                         // edtConfiguracaoEmissorHash
    QString nomeEmpresa;                  // edtConfiguracaoEmissorNome
    QString inscricaoEmissor;             // edtConfiguracaoEmissorInscricao
    QString inscricaoCliente;             // edtConfiguracaoClienteCnpj
    bool emissorPessoaFisica = false;
    bool clientePessoaFisica = false;
    ContaVinculo::TMascara mascaraEmissor;
    ContaVinculo::TMascara mascaraCliente;
    bool cadastroHabilitado = true;       // "Validar", both inscriptions and both check boxes
    QStringList empresasAdicionais;       // lbxConfiguracaoEmpresasAdicionaisXml
    bool empresasAdicionaisHabilitadas = false;

    // "Filtro de período"
    QDate dataFiltro;                     // the date edit "A partir de:"
    QString validacaoData;                // lblDataValidacao
    QColor corValidacaoData;

    // "Gerenciar envio" and the check boxes read by the send cycle
    bool cancelarProximoEnvio = false;
    bool exibirErrosLeitura = false;
    bool exibirErrosLeituraHabilitado = false;
    bool diretoriosHabilitados = true;    // the folder group of "Configuração"
    bool manifestoHabilitado = true;      // the manifest configuration controls

    // Footer and "Tráfego de dados"
    bool processoVisivel = false;
    QString processo = QStringLiteral("Aguardando processamento...");
    int progressoMaximo = 0;
    int progressoPosicao = 0;
    QString quantidadeEnviada = QStringLiteral("0.00 MB");
    QString tempoEnvio = QStringLiteral("00:00");

    // "Gerenciamento"
    bool gerenciarNfe = true;
    int intervaloManifesto = 45;
};

// What only the platform window can do. The defaults do nothing (a window that
// is not shown, in tests).
class IAcoesJanela {
public:
    virtual ~IAcoesJanela() = default;
    virtual bool isJanelaVisivel() const { return false; }
    virtual bool isBandejaVisivel() const { return false; }
    // Minimises the application into the tray; where there is none the window stays shown.
    virtual void minimizar() {}
    virtual void esconderJanela() {}
    // The state balloon, only while the tray icon is shown.
    virtual void avisarConexao() {}
};

// The main window without its widgets: the state of the run (TEstadoJanela),
// the start-up sequence, the four timers and every handler of the window's
// buttons. It owns the local database connection, the page client, the send
// cycle and the list models; the window only shows TTela and forwards clicks.
// Everything here runs on the main thread.
class TControladorJanela : public QObject, public IJanelaEnvio {
    Q_OBJECT
public:
    static constexpr int TEMPO_ESPERA_SEGUNDOS = 1800;
    static constexpr int TEMPO_RECONEXAO_LIMITE = 5;
    static constexpr int JANELA_LARGURA = 640;
    static constexpr int JANELA_ALTURA = 480;
    static QString NOME_ARQUIVO_BATCH();        // "executar.bat"
    static QString NOME_ARQUIVO_INI();          // "kestroconnect.ini"
    static QString TITULO_PAINEL();             // "Kestro Connect - Painel de envio"
    static QString TITULO_OFFLINE();            // "Kestro Connect - OFFLINE - Tentando reconexão em: "
    static QString TITULO_RECONECTANDO();       // "Kestro Connect - Reconectando..."

    enum class TDadosGeraisOperacao { dgoBuscar, dgoSalvar };
    enum class TDadosGeraisCampo { dgcGerenciarNFe, dgcIntervaloManifesto };

    // FormCreate without its first step (the single instance, taken by the program
    // body): state, storage connection, pending list, page client, hash, INI.
    // `fabrica` makes the four timers (TTemporizadorQt::fabrica() in the program).
    explicit TControladorJanela(TFabricaTemporizador fabrica = {}, QObject* pai = nullptr);
    // Stops everything that still runs (encerrar).
    ~TControladorJanela() override;

    void setAcoes(IAcoesJanela* acoes) { fAcoes = acoes; }
    const TTela& tela() const { return fTela; }
    TEstadoJanela& estado() { return fEstado; }
    TBancoLocalConnect& banco() { return fBanco; }
    TWebBrowserKestro* navegador() const { return fNavegador; }
    TCicloEnvio& ciclo() { return *fCiclo; }
    TModeloEnviados* modeloEnviados() const { return fEnviados.get(); }
    TModeloLog* modeloLog() const { return fLog.get(); }
    TModeloDiretorios* modeloDiretorios() const { return fDiretorios.get(); }
    TPaginaConfiguracaoManifesto& paginaManifesto() { return *fPaginaManifesto; }
    TBuscaManifesto& buscaManifesto() { return *fBuscaManifesto; }

    TTemporizador& tmrIntervalo() { return *fTmrIntervalo; }
    TTemporizador& timerInicializacao() { return *fTimerInicializacao; }
    TTemporizador& timerManifesto() { return *fTimerManifesto; }
    TTemporizador& timerReconexao() { return *fTimerReconexao; }

    int getTempoEnvio() const { return fTempoEnvio; }
    int getTempoReconexao() const { return fTempoReconexao; }
    bool isCarregamentoInicial() const { return fCarregamentoInicial; }
    bool isSistemaPodeMinimizar() const { return fSistemaPodeMinimizar; }
    bool isEncerrado() const { return fEncerrado; }
    int getNfeIndice() const;

    // Window events.
    void formShow();
    void formActivate() { fSistemaPodeMinimizar = true; }
    // The close question ("Tem certeza que deseja encerrar?", No the default).
    // True: the caller interrupts (interromper), leaves the event loops and
    // waits for the tasks (encerrar) once back in the program's body.
    bool formCloseQuery();
    // Stops the timers and asks the send cycle and the manifest run to stop at
    // their next step (a service request or an upload in progress is cut short),
    // without waiting for them: it may run inside the wait for a request that the
    // cycle's task itself waits on.
    void interromper();
    // interromper, then waits for the tasks (at most `limiteMs`) and frees
    // `empresas`. True when every task ended in time. Idempotent.
    bool encerrar(int limiteMs = 30000);
    // Header picture double click: "Exibir erros de leituras de XML" may be changed or not.
    void imgHeaderDblClick();

    // The start-up sequence. Never runs twice at once; a call while it runs is ignored.
    void inicializar();

    // Timers.
    void tmrIntervaloTimer();
    void timerInicializacaoTimer();
    void timerReconexaoTimer();

    // Buttons of "Principal".
    void btnBuscarAgoraClick();
    void pnlStatusViewDblClick();

    // Connectivity.
    void ajustarAmbienteSemConexao();
    void retornarAsAtividades();

    // "Cadastro".
    void setInscricaoEmissor(const QString& texto) { fTela.inscricaoEmissor = texto; }
    void setInscricaoCliente(const QString& texto) { fTela.inscricaoCliente = texto; }
    void ckbEmissorPessoaFisicaClick(bool marcado);
    void ckbClientePessoaFisicaClick(bool marcado);
    void edtConfiguracaoEmissorHashChange(const QString& texto);
    void btnConfiguracaoValidarClick();
    // "Incluir" with the input box's answer (empty when cancelled).
    void btnEmpresaAdicionalIncluirClick(const QString& resposta);
    // "Excluir" with the selected entry (empty: none).
    void btnEmpresaAdicionalExcluirClick(const QString& selecionada);

    // "Filtro de período".
    void edtDataFiltroChange(const QDate& data);
    void btnSincronizarDataClick();

    // Sent list paging and refresh; log refresh.
    void lblEnviadosIndicePrimeiroClick();
    void lblEnviadosIndiceAnteriorClick();
    void lblEnviadosIndiceProximoClick();
    void lblEnviadosIndiceUltimoClick();
    void btnEnviadosAtualizarClick();
    void btnAtualizarLogClick();

    // Folders.
    void btnDiretorioAddClick(const QString& caminho);
    void btnDiretorioExcluirClick(int linha);

    // Check boxes.
    void ckbCancelarProximoEnvioClick(bool marcado);
    void ckbExibirErrosLeituraClick(bool marcado);
    void ckbGerenciarNfeClick(bool marcado);
    void btnConfiguracaoGerenciamentoNfeHelpClick();
    // " Intervalo para o manifesto (minutos)".
    void edtIntervaloManifestoChange(qint64 minutos);

    // The program's INI file ("kestroconnect.ini", section "config").
    static QString dadosGerais(TDadosGeraisOperacao aOperacao, TDadosGeraisCampo aCampo, const QString& aValor);

    // IJanelaEnvio (main thread). The connection is not tested while the
    // installation file cannot be read: that is raised, with the title saying so.
    bool verificarConexaoInternet() override;
    void habilitaCampos() override;
    void pausarListaDiretorios(bool pausar) override;
    bool isExibirErrosLeitura() const override { return fTela.exibirErrosLeitura; }
    bool isCancelarProximoEnvio() const override { return fTela.cancelarProximoEnvio; }
    void desmarcarCancelarProximoEnvio() override;
    void mostrarFiltroData(const QDate& data) override;
    void mostrarProcesso(const QString& texto) override;
    void iniciarProgresso(int maximo) override;
    void avancarProgresso() override;
    void mostrarTrafego(const QString& megabytes, const QString& tempo) override;
    void finalizarProgresso() override;
    void setTituloEmProcesso(int quantidade) override;
    void atualizarLog() override;
    void atualizarEnviados() override;
    void verificarVersaoBancoDados() override;
    void atualizarVersaoBancoSqlite() override;
    void gerenciarRegistrosEnvio(int pendentes) override;
    void criaAguardandoConnect(const QString& texto) override;
    void destroiAguardandoConnect() override;

signals:
    void telaAlterada();

private:
    void alterado();
    // Raises, the reconnect countdown stopped and the title naming the file, while
    // the installation file is there and cannot be read.
    void verificarInstalacao();
    void executarInicializacao();
    void instalarBancoDeDados();
    void mostrarVinculo(const ContaVinculo::TVinculo& vinculo);
    // The stored hash takes over (or a first binding is stored) and the countdown starts.
    void buscarInserirHashBancoDados();
    void atualizarListaEmpresas();
    void mostrarStatus();
    void mostrarTimer();
    void verificarDataFiltro();
    void ajustarMascaras();
    bool isCicloExecutando() const;
    void guardado(const std::function<void()>& acao);

    TEstadoJanela fEstado;
    TTela fTela;
    IAcoesJanela fAcoesPadrao;
    IAcoesJanela* fAcoes = &fAcoesPadrao;

    std::unique_ptr<TTemporizador> fTmrIntervalo;
    std::unique_ptr<TTemporizador> fTimerInicializacao;
    std::unique_ptr<TTemporizador> fTimerManifesto;
    std::unique_ptr<TTemporizador> fTimerReconexao;

    TBancoLocal fBancoArquivo;
    TBancoLocalConnect fBanco;
    TWebBrowserKestro* fNavegador = nullptr;
    std::unique_ptr<TCicloEnvio> fCiclo;
    std::unique_ptr<TModeloEnviados> fEnviados;
    std::unique_ptr<TModeloLog> fLog;
    std::unique_ptr<TModeloDiretorios> fDiretorios;
    std::unique_ptr<TPaginaConfiguracaoManifesto> fPaginaManifesto;
    std::unique_ptr<TBuscaManifesto> fBuscaManifesto;

    bool fCarregamentoInicial = false;
    bool fEmInicializacao = false;
    bool fVerificandoVersao = false;
    bool fSistemaPodeMinimizar = false;
    bool fMinimizouInicializacaoSemInternet = false;
    bool fEncerrado = false;       // interrupted: nothing new starts
    bool fTarefasAguardadas = false;
    QString fAvisoConfiguracao;    // kestroconnect.ini could not be read: told at the first showing
    qint32 fTempoEnvio = 0;
    quint8 fTempoReconexao = 0;
};
