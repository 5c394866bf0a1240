/*
 * Declares a window that talks to its controller in both directions. User actions go to the
 * TControladorJanela it owns, and through IAcoesJanela and IObservadorManifesto the window can
 * itself be asked about its visibility, told to minimise, hide or announce, and handed manifest
 * lines and state changes. The widgets form a header and two pages, kept as pointers so that
 * mostrar() can refill them from the controller's state. Ending the program is left to whoever
 * receives encerrada().
 */
#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QWidget>

#include "janela/UControladorJanela.h"
#include "manifesto/UManifesto.h"
#include "janela/UTemporizador.h"

// Forward declarations are enough here because the class holds these types only through pointers.
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class TBandeja;
class TfrmKestroConnectCarregando;
class TmcDateEdit;
class TmcEdit;
class TmcMaskEdit;
class TmcSpinEdit;

// The main window: shows what TControladorJanela holds (TTela, the list models)
// and forwards every user action to it. It holds no rule of the program.
class TFrmMainForm : public QWidget, public IAcoesJanela, public IObservadorManifesto {
    Q_OBJECT
public:
    // `fabrica` makes the window's timers; empty: QTimer-backed ones.
    explicit TFrmMainForm(TFabricaTemporizador fabrica = {}, QWidget* pai = nullptr);
    // Has to be defined where TfrmKestroConnectCarregando is complete, since frmAguardando is a
    // unique_ptr to a type this header only forward-declares.
    ~TFrmMainForm() override;

    // Dereferences the owning pointer without a check; the reference is valid only while the
    // window lives.
    TControladorJanela& controlador() { return *fControlador; }
    TBandeja& bandeja() { return *fBandeja; }

    // IAcoesJanela
    bool isJanelaVisivel() const override;
    bool isBandejaVisivel() const override;
    void minimizar() override;
    void esconderJanela() override;
    void avisarConexao() override;

    // IObservadorManifesto
    void linhaManifestoAdicionada(const QString& linha) override;
    void estadoManifestoAlterado() override;

    // Copies the controller's screen state into the widgets.
    void mostrar();

    // "Reportar Erro / Feedback".
    void pnlReportarErroClick();

signals:
    // The user confirmed the close: the tasks were asked to stop and the program
    // is to end. Whoever runs the event loop leaves it (the program's body).
    void encerrada();

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    // Qt calls this for objects the window was installed on as a filter. Returning true consumes
    // the event, so one that is merely observed must get false or the base class's answer.
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void montarCabecalho(QWidget* pai);
    QWidget* montarPrincipal();
    QWidget* montarConfiguracao();
    void conectar();
    void pintarCabecalho(const QString& cor);
    void mostrarAguardando();
    void mostrarProgresso();
    bool podeEsconder() const;

    // Members are destroyed in reverse order and before the QWidget base deletes its children, so
    // frmAguardando goes first, then the controller, while child widgets still exist.
    std::unique_ptr<TControladorJanela> fControlador;
    TBandeja* fBandeja = nullptr;
    std::unique_ptr<TfrmKestroConnectCarregando> frmAguardando;
    static constexpr qint64 INTERVALO_PROGRESSO_MS = 100;
    QTimer* fTmrProgresso = nullptr;
    // A QElapsedTimer is invalid until started, so elapsed() means nothing before the first
    // start().
    QElapsedTimer fUltimoProgresso;
    quint32 fSelecaoMostrada = 0;

    // header
    QFrame* pnlHeader = nullptr;
    QLabel* imgHeader = nullptr;
    QLabel* lblTitle = nullptr;
    QPushButton* pnlReportarErro = nullptr;
    QLabel* lblNomeCliente = nullptr;
    QLabel* lblNomeEmissor = nullptr;
    QLabel* lblVersao = nullptr;
    QLabel* pnlStatusView = nullptr;

    QTabWidget* pagePrincipal = nullptr;
    // "Principal"
    TmcDateEdit* edtDataFiltro = nullptr;
    QPushButton* btnSincronizarData = nullptr;
    QLabel* lblDataValidacao = nullptr;
    QLabel* lblTimer = nullptr;
    QPushButton* btnBuscarAgora = nullptr;
    QCheckBox* ckbCancelarProximoEnvio = nullptr;
    QLabel* lblQuantidadeEnviada = nullptr;
    QLabel* lblTempoEnvio = nullptr;
    QPushButton* btnIniciarBusca = nullptr;
    QPushButton* btnInterromperBusca = nullptr;
    QTabWidget* pgcNotas = nullptr;
    QTableView* grdNotas = nullptr;
    QCheckBox* ckbExibirErrosLeitura = nullptr;
    QTableView* grdEnviados = nullptr;
    QLabel* lblEnviadosIndice = nullptr;
    QPushButton* btnEnviadosAtualizar = nullptr;
    QPlainTextEdit* mmManifesto = nullptr;
    QTableView* grdLog = nullptr;
    QPushButton* btnAtualizarLog = nullptr;
    QLabel* lblProcesso = nullptr;
    QProgressBar* pbrProcesso = nullptr;
    // "Configuração"
    QGroupBox* grpDiretorio = nullptr;
    QLineEdit* edtDiretorio = nullptr;
    QTableView* grdDiretorios = nullptr;
    QTabWidget* pgcConfiguracao = nullptr;
    TmcEdit* edtConfiguracaoEmissorHash = nullptr;
    TmcEdit* edtConfiguracaoEmissorNome = nullptr;
    TmcMaskEdit* edtConfiguracaoEmissorInscricao = nullptr;
    QCheckBox* ckbConfiguracaoEmissorPessoaFisica = nullptr;
    TmcMaskEdit* edtConfiguracaoClienteCnpj = nullptr;
    QCheckBox* ckbConfiguracaoClientePessoaFisica = nullptr;
    QPushButton* btnConfiguracaoValidar = nullptr;
    QListWidget* lbxConfiguracaoEmpresasAdicionaisXml = nullptr;
    QPushButton* btnEmpresaAdicionalIncluir = nullptr;
    QPushButton* btnEmpresaAdicionalExcluir = nullptr;
    QWidget* pnlManifestoConfiguracao = nullptr;
    QCheckBox* ckbConfiguracaoGerenciamentoNfe = nullptr;
    TmcSpinEdit* edtIntervaloManifesto = nullptr;
};
