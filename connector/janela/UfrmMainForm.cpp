/*
 * Builds the connector's main window in code and keeps it in step with TControladorJanela, which
 * holds the state and the decisions. The constructor creates the controller, then the header and
 * the pages, and conectar ties the widgets to controller methods, most of them run through
 * ErroAplicacao::executar. The way back is one path: the controller signals a change and mostrar
 * copies its TTela into the widgets, with mostrarProgresso and mostrarAguardando doing the
 * progress texts and the waiting window. Because mostrar runs again and again, it writes costly or
 * editable widgets only on a difference and blocks signals that would return its own writes as
 * user input. The window also serves the controller and the manifest search as callback target, so
 * the destructor detaches it and deletes the widgets before the controller goes.
 */
#include "janela/UfrmMainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "janela/UBandeja.h"
#include "janela/UDisposicaoCampos.h"
#include "janela/UErroAplicacao.h"
#include "servico/UFuncoesConnect.h"
#include "UGrade.h"
#include "UPastaPrograma.h"
#include "janela/UfrmKestroConnectCarregando.h"
#include "janela/UfrmKestroConnectFeedback.h"
#include "manifesto/UfrmManifesto.h"
#include "mcDateEdit.h"
#include "mcEdit.h"
#include "mcMaskEdit.h"
#include "mcSpinEdit.h"

namespace {

// The header's normal colour; pnlReportarErroClick swaps it for COR_CINZA for as long as the
// feedback call runs.
const QString COR_CABECALHO = QStringLiteral("#0080C0");
const QString COR_CINZA = QStringLiteral("#808080");

// The mask of an inscription edit ("!aa.aaa.aaa/aaaa-aa;1;_") as a Qt input mask.
QString mascaraQt(const QString& mascara)
{
    // Worked through for "!aa.aaa.aaa/aaaa-aa;1;_": the part before the first semicolon is
    // "!aa.aaa.aaa/aaaa-aa", the leading mark is dropped, each "a" becomes "n", and the result is
    // "nn.nnn.nnn/nnnn-nn;_".
    QString m = mascara.section(QLatin1Char(';'), 0, 0);
    if (m.startsWith(QLatin1Char('!'))) {
        m.remove(0, 1);
    }
    // In a Qt mask "a" takes letters and no digits, while "n" takes either and may stay blank, so
    // a half-typed inscription is still accepted. The ending ";_" added below makes the underscore
    // the blank character, and QLineEdit::inputMask gives it back too, which lets mostrar compare
    // masks as plain strings.
    m.replace(QLatin1Char('a'), QLatin1Char('n'));
    return m + QStringLiteral(";_");
}

// The columns follow their contents each time the list changes. Measuring them
// lays out the text of each row measured, so it is done once for the changes that
// come together (a batch of the scan, the rows of an upload), at most every
// INTERVALO_MS, only while the grid is shown (a hidden grid catches up when it is
// shown again), and over at most LINHAS_MEDIDAS rows, those in view first: the
// rows of these lists differ little in width, and measuring a thousand rows of
// nine columns five times a second kept the main thread busy during a scan.
class TAjusteColunas : public QObject {
public:
    static constexpr int INTERVALO_MS = 200;
    static constexpr int LINHAS_MEDIDAS = 100;

    // The grid must already have its model: the signals are taken from the model found here, and
    // one set later would not be followed. The object is a child of the grid and is deleted with
    // it.
    explicit TAjusteColunas(QTableView* grade) : QObject(grade), fGrade(grade)
    {
        // The header otherwise decides by itself how many rows to look at; this sets the bound
        // that resizeColumnsToContents obeys in ajustar.
        grade->horizontalHeader()->setResizeContentsPrecision(LINHAS_MEDIDAS);
        fEspera.setSingleShot(true);
        fEspera.setInterval(INTERVALO_MS);
        connect(&fEspera, &QTimer::timeout, this, [this] { ajustar(); });
        const QAbstractItemModel* modelo = grade->model();
        connect(modelo, &QAbstractItemModel::modelReset, this, [this] { agendar(); });
        connect(modelo, &QAbstractItemModel::rowsInserted, this, [this] { agendar(); });
        connect(modelo, &QAbstractItemModel::dataChanged, this, [this] { agendar(); });
        grade->installEventFilter(this);
        // The first measurement is made directly, not through agendar, so that columns have a
        // fitting width even though the grid is not on screen yet.
        ajustar();
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // A change that came while the grid was hidden left fPendente set without starting the
        // timer. The Show event starts it now, and the measurement follows after the usual
        // interval, not within the event itself.
        if (objeto == fGrade && evento->type() == QEvent::Show && fPendente) {
            fEspera.start();
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    void agendar()
    {
        fPendente = true;
        // A running timer is left alone and not restarted, or a steady stream of changes would put
        // the measurement off for as long as it lasted. Example: changes at 0, 50 and 150 ms share
        // the measurement at 200 ms, and one at 210 ms starts the next, due at 410 ms.
        if (fGrade->isVisible() && !fEspera.isActive()) {
            fEspera.start();
        }
    }
    void ajustar()
    {
        // Cleared before measuring, so a change signalled from here on counts as new and is
        // scheduled again.
        fPendente = false;
        fGrade->resizeColumnsToContents();
    }

    QTableView* fGrade;
    QTimer fEspera;
    bool fPendente = false;
};

void ajustarColunas(QTableView* grade)
{
    // No pointer is kept because the grid owns the object through the QObject parent.
    new TAjusteColunas(grade);
}

// A style sheet is applied again only when it changes: applying one polishes the
// widget again, and the window is shown again at each step of a send cycle.
void definirEstilo(QWidget* widget, const QString& estilo)
{
    if (widget->styleSheet() != estilo) {
        widget->setStyleSheet(estilo);
    }
}

// The object name is more than a label for the button: conectar finds several of them by it.
QPushButton* novoBotao(const QString& texto, QWidget* pai, const QString& nome)
{
    auto* botao = new QPushButton(texto, pai);
    botao->setObjectName(nome);
    return botao;
}

// Runs a handler of the window through the application's error handler.
template <typename F>
auto tratado(F acao)
{
    // The returned handler accepts whatever arguments the signal carries and drops them, so an
    // action without parameters can be connected to clicked(bool). Handlers that need the argument
    // call ErroAplicacao::executar themselves in conectar.
    return [acao](auto&&...) { ErroAplicacao::executar(acao); };
}

}  // namespace

TFrmMainForm::TFrmMainForm(TFabricaTemporizador fabrica, QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("FrmMainForm"));
    setWindowTitle(QStringLiteral("Kestro Connect - Painel de envio"));
    setMinimumSize(TControladorJanela::JANELA_LARGURA, TControladorJanela::JANELA_ALTURA);
    resize(1100, 700);

    // The controller comes before the pages because montarPrincipal and montarConfiguracao take
    // their models and the manifest page from it. An empty factory means the Qt timers; a caller
    // can pass its own.
    fControlador = std::make_unique<TControladorJanela>(fabrica ? std::move(fabrica) : TTemporizadorQt::fabrica());
    fControlador->setAcoes(this);
    fControlador->buscaManifesto().setObservador(this);
    // The tray object gets a function and not a value, so the reconnecting and online flags are
    // read from the controller at the moment it asks for them.
    fBandeja = new TBandeja(this, [this] {
        TEstadoBandeja estado;
        estado.reconectando = fControlador->timerReconexao().isAtivo();
        estado.sistemaOnline = fControlador->estado().sistemaOnline;
        return estado;
    }, this);
    // Hiding stays off until mostrar, at the end of this constructor, sets the real answer of
    // podeEsconder.
    fBandeja->setSistemaPodeMinimizar(false);
    fTmrProgresso = new QTimer(this);
    fTmrProgresso->setSingleShot(true);
    // A coarse Qt timer may fire some percent early. mostrarProgresso would then find its interval
    // not quite over and start another short wait.
    fTmrProgresso->setTimerType(Qt::PreciseTimer);
    connect(fTmrProgresso, &QTimer::timeout, this, [this] { mostrarProgresso(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    montarCabecalho(this);
    layout->addWidget(pnlHeader);
    pagePrincipal = new QTabWidget(this);
    pagePrincipal->setObjectName(QStringLiteral("pagePrincipal"));
    // Pages are addressed by position: TTela::pgApi below and TTela's pagina in mostrar are used
    // as tab indexes, so the order of these addTab calls has to agree with those constants.
    pagePrincipal->addTab(montarPrincipal(), QStringLiteral("Principal"));
    pagePrincipal->addTab(montarConfiguracao(), QStringLiteral("Configuração"));
    pagePrincipal->addTab(new QWidget(pagePrincipal), QStringLiteral("API"));
    pagePrincipal->setTabVisible(TTela::pgApi, false);
    layout->addWidget(pagePrincipal, 1);

    // Connecting needs the finished pages, since it uses the widget members and looks up other
    // buttons by name. The first mostrar comes after it and fills the widgets from the
    // controller's starting state.
    conectar();
    // The window filters its own events too, which is how eventFilter sees its activation.
    installEventFilter(this);
    mostrar();
}

// Members are destroyed right after this body, and ~QWidget would delete the remaining children
// only after that, when fControlador is already gone. That is why the children are deleted by hand
// as the last step. Only the direct ones are listed, as each of them deletes its own descendants;
// a recursive list would delete those twice.
TFrmMainForm::~TFrmMainForm()
{
    fControlador->encerrar();
    // Both callbacks are cut before any widget goes, because linhaManifestoAdicionada and
    // estadoManifestoAlterado write into widgets that are about to be deleted.
    fControlador->setAcoes(nullptr);
    fControlador->buscaManifesto().setObservador(nullptr);
    frmAguardando.reset();
    // the widgets go while the controller they show (models, manifest page) is still there
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TFrmMainForm::montarCabecalho(QWidget* pai)
{
    pnlHeader = new QFrame(pai);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setAutoFillBackground(true);
    auto* grade = new QGridLayout(pnlHeader);
    grade->setContentsMargins(12, 8, 12, 8);

    imgHeader = new QLabel(QStringLiteral("KC"), pnlHeader);
    imgHeader->setObjectName(QStringLiteral("imgHeader"));
    imgHeader->setFixedSize(56, 56);
    imgHeader->setAlignment(Qt::AlignCenter);
    QFont fonteLogo = imgHeader->font();
    fonteLogo.setPointSize(fonteLogo.pointSize() + 8);
    fonteLogo.setBold(true);
    imgHeader->setFont(fonteLogo);
    // A QLabel has no double-click signal, so the logo and the status label below are watched
    // through eventFilter, which turns their double clicks into controller calls.
    imgHeader->installEventFilter(this);

    lblTitle = new QLabel(pnlHeader);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont fonteTitulo = lblTitle->font();
    fonteTitulo.setPointSize(fonteTitulo.pointSize() + 5);
    fonteTitulo.setBold(true);
    lblTitle->setFont(fonteTitulo);

    pnlReportarErro = novoBotao(QStringLiteral("Reportar Erro / Feedback"), pnlHeader, QStringLiteral("pnlReportarErro"));
    lblNomeCliente = new QLabel(pnlHeader);
    lblNomeCliente->setObjectName(QStringLiteral("lblNomeCliente"));
    lblNomeEmissor = new QLabel(pnlHeader);
    lblNomeEmissor->setObjectName(QStringLiteral("lblNomeEmissor"));
    lblVersao = new QLabel(pnlHeader);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    pnlStatusView = new QLabel(pnlHeader);
    pnlStatusView->setObjectName(QStringLiteral("pnlStatusView"));
    pnlStatusView->setAlignment(Qt::AlignCenter);
    pnlStatusView->setMinimumSize(130, 40);
    QFont fonteStatus = pnlStatusView->font();
    fonteStatus.setBold(true);
    fonteStatus.setPointSize(fonteStatus.pointSize() + 3);
    pnlStatusView->setFont(fonteStatus);
    pnlStatusView->installEventFilter(this);

    // The logo and the status panel span the three text rows at either side. Column 1, with the
    // title and the names, takes the spare width, so long names do not push the other columns
    // about.
    grade->addWidget(imgHeader, 0, 0, 3, 1);
    grade->addWidget(lblTitle, 0, 1);
    grade->addWidget(lblNomeCliente, 1, 1);
    grade->addWidget(lblNomeEmissor, 2, 1);
    grade->addWidget(pnlReportarErro, 0, 2);
    grade->addWidget(lblVersao, 2, 2, Qt::AlignRight);
    grade->addWidget(pnlStatusView, 0, 3, 3, 1);
    grade->setColumnStretch(1, 1);
    pintarCabecalho(COR_CABECALHO);
}

void TFrmMainForm::pintarCabecalho(const QString& cor)
{
    // The "#pnlHeader" selector keeps the background on the frame itself. The status label also
    // has a style sheet of its own, set in mostrar, and a widget's own sheet wins over its
    // parent's: its text colour comes from there, while the white border, which that sheet does
    // not name, comes from here.
    pnlHeader->setStyleSheet(QStringLiteral("#pnlHeader { background: %1; } #pnlHeader QLabel { color: white; }"
                                            "#pnlStatusView { border: 1px solid white; }")
                                 .arg(cor));
}

QWidget* TFrmMainForm::montarPrincipal()
{
    auto* pagina = new QWidget;
    auto* layout = new QVBoxLayout(pagina);

    auto* linha = new QHBoxLayout;
    // "Filtro de período"
    auto* grpFiltro = new QGroupBox(QStringLiteral("Filtro de período"), pagina);
    auto* lFiltro = new QGridLayout(grpFiltro);
    lFiltro->setContentsMargins(9, 24, 9, 9);
    edtDataFiltro = new TmcDateEdit(grpFiltro);
    edtDataFiltro->setObjectName(QStringLiteral("edtDataFiltro"));
    edtDataFiltro->autoLabel()->setCaption(QStringLiteral("A partir de:"));
    edtDataFiltro->setMinimumWidth(110);
    btnSincronizarData = novoBotao(QStringLiteral("Sincronizar"), grpFiltro, QStringLiteral("btnSincronizarData"));
    lblDataValidacao = new QLabel(grpFiltro);
    lblDataValidacao->setObjectName(QStringLiteral("lblDataValidacao"));
    lFiltro->addWidget(edtDataFiltro, 0, 0);
    lFiltro->addWidget(btnSincronizarData, 0, 1);
    lFiltro->addWidget(lblDataValidacao, 1, 0, 1, 2);
    linha->addWidget(grpFiltro);

    // "Tempo para próximo envio"
    auto* grpTempo = new QGroupBox(QStringLiteral("Tempo para próximo envio"), pagina);
    auto* lTempo = new QVBoxLayout(grpTempo);
    lblTimer = new QLabel(grpTempo);
    lblTimer->setObjectName(QStringLiteral("lblTimer"));
    lblTimer->setAlignment(Qt::AlignCenter);
    QFont fonteTimer = lblTimer->font();
    fonteTimer.setPointSize(fonteTimer.pointSize() + 10);
    fonteTimer.setBold(true);
    lblTimer->setFont(fonteTimer);
    lTempo->addWidget(lblTimer);
    linha->addWidget(grpTempo);

    // "Gerenciar envio"
    auto* grpGerenciar = new QGroupBox(QStringLiteral("Gerenciar envio"), pagina);
    auto* lGerenciar = new QVBoxLayout(grpGerenciar);
    btnBuscarAgora = novoBotao(QStringLiteral("Enviar agora"), grpGerenciar, QStringLiteral("btnBuscarAgora"));
    ckbCancelarProximoEnvio = new QCheckBox(QStringLiteral("Cancelar próximo envio"), grpGerenciar);
    ckbCancelarProximoEnvio->setObjectName(QStringLiteral("ckbCancelarProximoEnvio"));
    lGerenciar->addWidget(btnBuscarAgora);
    lGerenciar->addWidget(ckbCancelarProximoEnvio);
    linha->addWidget(grpGerenciar);

    // "Tráfego de dados"
    auto* grpTrafego = new QGroupBox(QStringLiteral("Tráfego de dados"), pagina);
    auto* lTrafego = new QGridLayout(grpTrafego);
    lTrafego->addWidget(new QLabel(QStringLiteral("Quantidade enviada"), grpTrafego), 0, 0);
    lblQuantidadeEnviada = new QLabel(grpTrafego);
    lblQuantidadeEnviada->setObjectName(QStringLiteral("lblQuantidadeEnviada"));
    lTrafego->addWidget(lblQuantidadeEnviada, 0, 1);
    lTrafego->addWidget(new QLabel(QStringLiteral("Tempo envio (MM:SS)"), grpTrafego), 1, 0);
    lblTempoEnvio = new QLabel(grpTrafego);
    lblTempoEnvio->setObjectName(QStringLiteral("lblTempoEnvio"));
    lTrafego->addWidget(lblTempoEnvio, 1, 1);
    linha->addWidget(grpTrafego, 1);

    // "Manifesto - Certificado"
    auto* grpManifesto = new QGroupBox(QStringLiteral("Manifesto - Certificado"), pagina);
    auto* lManifesto = new QVBoxLayout(grpManifesto);
    btnIniciarBusca = novoBotao(QStringLiteral("Iniciar busca"), grpManifesto, QStringLiteral("btnIniciarBusca"));
    btnInterromperBusca =
        novoBotao(QStringLiteral("Interromper busca"), grpManifesto, QStringLiteral("btnInterromperBusca"));
    for (QPushButton* botao : {btnIniciarBusca, btnInterromperBusca}) {
        botao->setToolTip(QStringLiteral("Antecipa o carregamento do certificado para ser realizado agora"));
        lManifesto->addWidget(botao);
    }
    linha->addWidget(grpManifesto);
    layout->addLayout(linha);

    // The order of the tabs added to this control matters: mostrar and mostrarProgresso reach them
    // by TTela::abManifesto and TTela::abEmProcesso, and TTela's abaPrincipal is an index into
    // them.
    pgcNotas = new QTabWidget(pagina);
    pgcNotas->setObjectName(QStringLiteral("pgcNotas"));
    // "Em processo"
    auto* abaProcesso = new QWidget;
    auto* lProcesso = new QVBoxLayout(abaProcesso);
    grdNotas = GradeTabela::novaVisao(abaProcesso, QStringLiteral("grdNotas"));
    // The view does not own the model, here or in the other grids; it belongs to the controller's
    // side and has to outlive the view, which the destructor sees to.
    grdNotas->setModel(fControlador->ciclo().getModeloPendentes());
    // Has to follow setModel, since the column adjuster connects to the model the grid has at this
    // moment.
    ajustarColunas(grdNotas);
    ckbExibirErrosLeitura = new QCheckBox(QStringLiteral("Exibir erros de leituras de XML"), abaProcesso);
    ckbExibirErrosLeitura->setObjectName(QStringLiteral("ckbExibirErrosLeitura"));
    lProcesso->addWidget(grdNotas);
    lProcesso->addWidget(ckbExibirErrosLeitura);
    pgcNotas->addTab(abaProcesso, QStringLiteral("Em processo"));

    // "Enviados"
    auto* abaEnviados = new QWidget;
    auto* lEnviados = new QVBoxLayout(abaEnviados);
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(
        QStringLiteral("As útlimas notas encaminhadas para a nuvem Kestro. Limite: 1.000 por página."), abaEnviados));
    barra->addStretch(1);
    const std::pair<const char*, const char*> paginas[] = {{"<<", "lblEnviadosIndicePrimeiro"},
                                                           {"<", "lblEnviadosIndiceAnterior"}};
    // These paging buttons get no member of their own. conectar finds them by object name, so a
    // name changed here must change there as well: the compiler would not notice, and the button
    // would stay without a handler.
    for (const auto& [texto, nome] : paginas) {
        barra->addWidget(novoBotao(QString::fromUtf8(texto), abaEnviados, QString::fromUtf8(nome)));
    }
    lblEnviadosIndice = new QLabel(abaEnviados);
    lblEnviadosIndice->setObjectName(QStringLiteral("lblEnviadosIndice"));
    barra->addWidget(lblEnviadosIndice);
    barra->addWidget(novoBotao(QStringLiteral(">"), abaEnviados, QStringLiteral("lblEnviadosIndiceProximo")));
    barra->addWidget(novoBotao(QStringLiteral(">>"), abaEnviados, QStringLiteral("lblEnviadosIndiceUltimo")));
    btnEnviadosAtualizar = novoBotao(QStringLiteral("Atualizar"), abaEnviados, QStringLiteral("btnEnviadosAtualizar"));
    barra->addWidget(btnEnviadosAtualizar);
    grdEnviados = GradeTabela::novaVisao(abaEnviados, QStringLiteral("grdEnviados"));
    grdEnviados->setModel(fControlador->modeloEnviados());
    ajustarColunas(grdEnviados);
    lEnviados->addLayout(barra);
    lEnviados->addWidget(grdEnviados);
    pgcNotas->addTab(abaEnviados, QStringLiteral("Enviados"));

    // "Manifesto"
    mmManifesto = new QPlainTextEdit;
    mmManifesto->setObjectName(QStringLiteral("mmManifesto"));
    mmManifesto->setReadOnly(true);
    // the run writes into it for as long as the program runs: only the last lines stay
    mmManifesto->setMaximumBlockCount(TBuscaManifesto::LIMITE_LINHAS_MEMO);
    pgcNotas->addTab(mmManifesto, QStringLiteral("Manifesto"));

    // "Log"
    auto* abaLog = new QWidget;
    auto* lLog = new QVBoxLayout(abaLog);
    btnAtualizarLog = novoBotao(QStringLiteral("Atualizar"), abaLog, QStringLiteral("btnAtualizarLog"));
    grdLog = GradeTabela::novaVisao(abaLog, QStringLiteral("grdLog"));
    grdLog->setModel(fControlador->modeloLog());
    ajustarColunas(grdLog);
    lLog->addWidget(btnAtualizarLog, 0, Qt::AlignRight);
    lLog->addWidget(grdLog);
    pgcNotas->addTab(abaLog, QStringLiteral("Log"));
    layout->addWidget(pgcNotas, 1);

    auto* rodape = new QHBoxLayout;
    lblProcesso = new QLabel(pagina);
    lblProcesso->setObjectName(QStringLiteral("lblProcesso"));
    pbrProcesso = new QProgressBar(pagina);
    pbrProcesso->setObjectName(QStringLiteral("pbrProcesso"));
    rodape->addWidget(lblProcesso);
    rodape->addWidget(pbrProcesso, 1);
    layout->addLayout(rodape);
    return pagina;
}

QWidget* TFrmMainForm::montarConfiguracao()
{
    auto* pagina = new QWidget;
    auto* layout = new QVBoxLayout(pagina);

    grpDiretorio = new QGroupBox(QStringLiteral("Diretório"), pagina);
    grpDiretorio->setObjectName(QStringLiteral("grpDiretorio"));
    auto* lDiretorio = new QGridLayout(grpDiretorio);
    edtDiretorio = new QLineEdit(grpDiretorio);
    edtDiretorio->setObjectName(QStringLiteral("edtDiretorio"));
    lDiretorio->addWidget(edtDiretorio, 0, 0);
    lDiretorio->addWidget(novoBotao(QStringLiteral("..."), grpDiretorio, QStringLiteral("btnDiretorioSelecionar")), 0, 1);
    lDiretorio->addWidget(novoBotao(QStringLiteral("Adicionar"), grpDiretorio, QStringLiteral("btnDiretorioAdd")), 0, 2);
    lDiretorio->addWidget(novoBotao(QStringLiteral("Excluir"), grpDiretorio, QStringLiteral("btnDiretorioExcluir")), 0, 3);
    grdDiretorios = GradeTabela::novaVisao(grpDiretorio, QStringLiteral("grdDiretorios"));
    grdDiretorios->setModel(fControlador->modeloDiretorios());
    ajustarColunas(grdDiretorios);
    lDiretorio->addWidget(grdDiretorios, 1, 0, 1, 4);
    layout->addWidget(grpDiretorio, 1);

    pgcConfiguracao = new QTabWidget(pagina);
    pgcConfiguracao->setObjectName(QStringLiteral("pgcConfiguracao"));

    // "Cadastro": the hash and the name take the width the page has, the two
    // inscriptions that of a formatted CNPJ; each caption stands above its field
    auto* cadastro = new QWidget;
    cadastro->setObjectName(QStringLiteral("tabCadastro"));
    auto* lCadastro = new QGridLayout(cadastro);
    edtConfiguracaoEmissorHash = new TmcEdit(cadastro);
    edtConfiguracaoEmissorHash->setObjectName(QStringLiteral("edtConfiguracaoEmissorHash"));
    edtConfiguracaoEmissorHash->autoLabel()->setCaption(QStringLiteral("Código do emissor (HASH)"));
    // Read-only because the hash, like the issuer name below, is written by mostrar from TTela and
    // no edit goes back to the controller.
    edtConfiguracaoEmissorHash->setReadOnly(true);
    edtConfiguracaoEmissorNome = new TmcEdit(cadastro);
    edtConfiguracaoEmissorNome->setObjectName(QStringLiteral("edtConfiguracaoEmissorNome"));
    edtConfiguracaoEmissorNome->autoLabel()->setCaption(QStringLiteral("Nome do emissor"));
    edtConfiguracaoEmissorNome->setReadOnly(true);
    edtConfiguracaoEmissorInscricao = new TmcMaskEdit(cadastro);
    edtConfiguracaoEmissorInscricao->setObjectName(QStringLiteral("edtConfiguracaoEmissorInscricao"));
    ckbConfiguracaoEmissorPessoaFisica = new QCheckBox(QStringLiteral("Pessoa física"), cadastro);
    ckbConfiguracaoEmissorPessoaFisica->setObjectName(QStringLiteral("ckbConfiguracaoEmissorPessoaFisica"));
    edtConfiguracaoClienteCnpj = new TmcMaskEdit(cadastro);
    edtConfiguracaoClienteCnpj->setObjectName(QStringLiteral("edtConfiguracaoClienteCnpj"));
    ckbConfiguracaoClientePessoaFisica = new QCheckBox(QStringLiteral("Pessoa física"), cadastro);
    ckbConfiguracaoClientePessoaFisica->setObjectName(QStringLiteral("ckbConfiguracaoClientePessoaFisica"));
    btnConfiguracaoValidar = novoBotao(QStringLiteral("Validar"), cadastro, QStringLiteral("btnConfiguracaoValidar"));
    // A CNPJ has fourteen digits and a CPF eleven, so fourteen zeros, once formatted, stand for
    // the widest inscription. The width is measured with the font of each field rather than fixed
    // in pixels.
    const QString inscricaoMaisLarga = formatarInscricao(QString(14, QLatin1Char('0')));
    for (TMcLinhaEdicao* campo : std::initializer_list<TMcLinhaEdicao*>{
             edtConfiguracaoEmissorHash, edtConfiguracaoEmissorNome, edtConfiguracaoEmissorInscricao,
             edtConfiguracaoClienteCnpj}) {
        DisposicaoCampos::reservarLargura(campo, campo->autoLabel(),
                                          DisposicaoCampos::larguraTexto(campo, inscricaoMaisLarga));
    }
    // The captions are not cells of the grid layout; they stand in the gap above their fields. The
    // same height is therefore used as the top margin, for the first row, and as the spacing
    // between the rows, for the others.
    const int espaco = DisposicaoCampos::espacoRotulo(edtConfiguracaoEmissorHash->autoLabel());
    lCadastro->setContentsMargins(9, espaco, 9, 9);
    lCadastro->setVerticalSpacing(espaco);
    // The hash and the name span columns 0 to 2, and column 2 stretches, so they grow with the
    // page while the inscriptions in column 0 keep their width. The box of additional companies
    // fills column 3 over rows 0 to 5 and stretches equally; the empty row 5 takes the spare
    // height.
    lCadastro->addWidget(edtConfiguracaoEmissorHash, 0, 0, 1, 3);
    lCadastro->addWidget(edtConfiguracaoEmissorNome, 1, 0, 1, 3);
    lCadastro->addWidget(edtConfiguracaoEmissorInscricao, 2, 0);
    lCadastro->addWidget(ckbConfiguracaoEmissorPessoaFisica, 2, 1);
    lCadastro->addWidget(edtConfiguracaoClienteCnpj, 3, 0);
    lCadastro->addWidget(ckbConfiguracaoClientePessoaFisica, 3, 1);
    lCadastro->addWidget(btnConfiguracaoValidar, 4, 0);
    lCadastro->setRowStretch(5, 1);

    auto* grpEmpresas = new QGroupBox(QStringLiteral("Empresas adicionais"), cadastro);
    auto* lEmpresas = new QVBoxLayout(grpEmpresas);
    lbxConfiguracaoEmpresasAdicionaisXml = new QListWidget(grpEmpresas);
    lbxConfiguracaoEmpresasAdicionaisXml->setObjectName(QStringLiteral("lbxConfiguracaoEmpresasAdicionaisXml"));
    btnEmpresaAdicionalIncluir = novoBotao(QStringLiteral("Incluir"), grpEmpresas, QStringLiteral("btnEmpresaAdicionalIncluir"));
    btnEmpresaAdicionalExcluir = novoBotao(QStringLiteral("Excluir"), grpEmpresas, QStringLiteral("btnEmpresaAdicionalExcluir"));
    auto* lBotoes = new QHBoxLayout;
    lBotoes->addWidget(btnEmpresaAdicionalIncluir);
    lBotoes->addWidget(btnEmpresaAdicionalExcluir);
    lEmpresas->addWidget(lbxConfiguracaoEmpresasAdicionaisXml);
    lEmpresas->addLayout(lBotoes);
    lCadastro->addWidget(grpEmpresas, 0, 3, 6, 1);
    lCadastro->setColumnStretch(2, 1);
    lCadastro->setColumnStretch(3, 1);
    pgcConfiguracao->addTab(DisposicaoCampos::rolavel(cadastro), QStringLiteral("Cadastro"));

    // "Manifesto": the manifest rows, shown by their own page
    pnlManifestoConfiguracao = new TfrmConfiguracaoManifesto(fControlador->paginaManifesto());
    pgcConfiguracao->addTab(pnlManifestoConfiguracao, QStringLiteral("Manifesto"));

    // "Gerenciamento"
    auto* gerenciamento = new QWidget;
    gerenciamento->setObjectName(QStringLiteral("tabGerenciamento"));
    auto* lGerenciamento = new QGridLayout(gerenciamento);
    lGerenciamento->setContentsMargins(9, 9, 9, 9);
    ckbConfiguracaoGerenciamentoNfe =
        new QCheckBox(QStringLiteral("Gerenciamento automático de notas (Recomendado)"), gerenciamento);
    ckbConfiguracaoGerenciamentoNfe->setObjectName(QStringLiteral("ckbConfiguracaoGerenciamentoNfe"));
    auto* btnAjuda = novoBotao(QStringLiteral("?"), gerenciamento, QStringLiteral("btnConfiguracaoGerenciamentoNfeHelp"));
    btnAjuda->setFixedWidth(28);
    edtIntervaloManifesto = new TmcSpinEdit(gerenciamento);
    edtIntervaloManifesto->setObjectName(QStringLiteral("edtIntervaloManifesto"));
    edtIntervaloManifesto->autoLabel()->setCaption(QStringLiteral(" Intervalo para o manifesto (minutos)"));
    edtIntervaloManifesto->setMinValue(1);
    edtIntervaloManifesto->setMaxValue(ConfiguracaoManifesto::INTERVALO_MAXIMO_MINUTOS);
    // As on the registration page, the row spacing is what leaves room for the caption above the
    // field.
    lGerenciamento->setVerticalSpacing(DisposicaoCampos::espacoRotulo(edtIntervaloManifesto->autoLabel()));
    DisposicaoCampos::reservarLargura(edtIntervaloManifesto, edtIntervaloManifesto->autoLabel());
    lGerenciamento->addWidget(ckbConfiguracaoGerenciamentoNfe, 0, 0);
    lGerenciamento->addWidget(btnAjuda, 0, 1, Qt::AlignLeft);
    lGerenciamento->addWidget(edtIntervaloManifesto, 1, 0);
    lGerenciamento->setRowStretch(2, 1);
    lGerenciamento->setColumnStretch(2, 1);
    pgcConfiguracao->addTab(DisposicaoCampos::rolavel(gerenciamento), QStringLiteral("Gerenciamento"));
    // the tabs hold the forms: they take the larger share of the page
    layout->addWidget(pgcConfiguracao, 2);
    return pagina;
}

// The handlers hold the controller as a raw pointer. This holds because the window owns it and the
// destructor deletes the sending widgets while it still exists.
void TFrmMainForm::conectar()
{
    TControladorJanela* c = fControlador.get();
    connect(c, &TControladorJanela::telaAlterada, this, [this] { mostrar(); });
    // The page number beside the paging buttons is read from the controller by mostrar and is not
    // part of TTela, so a reload of the sent list refreshes the window by itself.
    connect(c->modeloEnviados(), &QAbstractItemModel::modelReset, this, [this] { mostrar(); });

    connect(pnlReportarErro, &QPushButton::clicked, this, tratado([this] { pnlReportarErroClick(); }));
    connect(btnBuscarAgora, &QPushButton::clicked, this, tratado([c] { c->btnBuscarAgoraClick(); }));
    // toggled is emitted for setChecked as well as for a user's click. For this box and the next
    // one mostrar therefore has to block signals while it sets them.
    connect(ckbCancelarProximoEnvio, &QCheckBox::toggled, this,
            [c](bool marcado) { ErroAplicacao::executar([&] { c->ckbCancelarProximoEnvioClick(marcado); }); });
    connect(ckbExibirErrosLeitura, &QCheckBox::toggled, this,
            [c](bool marcado) { ErroAplicacao::executar([&] { c->ckbExibirErrosLeituraClick(marcado); }); });
    connect(btnSincronizarData, &QPushButton::clicked, this, tratado([c] { c->btnSincronizarDataClick(); }));
    connect(edtDataFiltro, &TmcDateEdit::dateChanged, this,
            [c](const QDate& data) { ErroAplicacao::executar([&] { c->edtDataFiltroChange(data); }); });
    connect(btnIniciarBusca, &QPushButton::clicked, this,
            tratado([c] { c->buscaManifesto().btnCertificadoAnteciparClick(); }));
    connect(btnInterromperBusca, &QPushButton::clicked, this,
            tratado([c] { c->buscaManifesto().btnInterromperCertificadoClick(); }));
    // the interval is taken when the user is done with it, never a number half typed
    connect(edtIntervaloManifesto, &TmcSpinEdit::valorConfirmado, this, [c](qint64 minutos) {
        ErroAplicacao::executar([&] { c->edtIntervaloManifestoChange(minutos); });
    });

    // Buttons whose handler is a controller method without parameters are connected from this
    // table; a further one needs a line here and a button created with the same object name.
    const std::pair<const char*, void (TControladorJanela::*)()> paginas[] = {
        {"lblEnviadosIndicePrimeiro", &TControladorJanela::lblEnviadosIndicePrimeiroClick},
        {"lblEnviadosIndiceAnterior", &TControladorJanela::lblEnviadosIndiceAnteriorClick},
        {"lblEnviadosIndiceProximo", &TControladorJanela::lblEnviadosIndiceProximoClick},
        {"lblEnviadosIndiceUltimo", &TControladorJanela::lblEnviadosIndiceUltimoClick},
        {"btnEnviadosAtualizar", &TControladorJanela::btnEnviadosAtualizarClick},
        {"btnAtualizarLog", &TControladorJanela::btnAtualizarLogClick},
        {"btnConfiguracaoValidar", &TControladorJanela::btnConfiguracaoValidarClick},
        {"btnConfiguracaoGerenciamentoNfeHelp", &TControladorJanela::btnConfiguracaoGerenciamentoNfeHelpClick},
    };
    for (const auto& [nome, metodo] : paginas) {
        auto* botao = findChild<QPushButton*>(QString::fromUtf8(nome));
        // A structured binding cannot be captured by a lambda in C++17, so the method pointer is
        // copied into an ordinary variable first.
        auto m = metodo;
        connect(botao, &QPushButton::clicked, this, tratado([c, m] { (c->*m)(); }));
    }

    connect(findChild<QPushButton*>(QStringLiteral("btnDiretorioSelecionar")), &QPushButton::clicked, this,
            tratado([this] {
                const QString escolhido = selecionarDiretorio(PastaPrograma::caminho());
                // An empty answer leaves the typed text as it was. A chosen folder only goes into
                // the field; it is added to the list by the button \"Adicionar\".
                if (!escolhido.isEmpty()) {
                    edtDiretorio->setText(escolhido);
                }
            }));
    connect(findChild<QPushButton*>(QStringLiteral("btnDiretorioAdd")), &QPushButton::clicked, this, tratado([this, c] {
                // Whether the folder was accepted is read from the number of rows. With 2 rows
                // before and 3 after, the field is cleared for the next folder; with 2 before and
                // 2 after, the text stays and gets the focus, so the user can correct it.
                const int antes = c->modeloDiretorios()->rowCount();
                c->btnDiretorioAddClick(edtDiretorio->text());
                if (c->modeloDiretorios()->rowCount() != antes) {
                    edtDiretorio->clear();
                } else {
                    edtDiretorio->setFocus();
                }
            }));
    connect(findChild<QPushButton*>(QStringLiteral("btnDiretorioExcluir")), &QPushButton::clicked, this,
            tratado([this, c] { c->btnDiretorioExcluirClick(grdDiretorios->currentIndex().row()); }));

    // Each change of the text goes to the controller, not just the finished inscription. mostrar
    // writes this field and the client's with signals blocked, so what it sets does not arrive
    // here as typing.
    connect(edtConfiguracaoEmissorInscricao, &QLineEdit::textChanged, this,
            [c](const QString& texto) { c->setInscricaoEmissor(texto); });
    connect(edtConfiguracaoClienteCnpj, &QLineEdit::textChanged, this,
            [c](const QString& texto) { c->setInscricaoCliente(texto); });
    connect(ckbConfiguracaoEmissorPessoaFisica, &QCheckBox::clicked, this,
            [c](bool marcado) { ErroAplicacao::executar([&] { c->ckbEmissorPessoaFisicaClick(marcado); }); });
    connect(ckbConfiguracaoClientePessoaFisica, &QCheckBox::clicked, this,
            [c](bool marcado) { ErroAplicacao::executar([&] { c->ckbClientePessoaFisicaClick(marcado); }); });
    connect(btnEmpresaAdicionalIncluir, &QPushButton::clicked, this, tratado([this, c] {
                bool ok = false;
                const QString resposta = QInputDialog::getText(this, ContaVinculo::TITULO_INCLUSAO(),
                                                               ContaVinculo::PERGUNTA_INCLUSAO(), QLineEdit::Normal,
                                                               QString(), &ok);
                // A cancelled dialog and an empty answer look the same to the controller: both
                // arrive as an empty string.
                c->btnEmpresaAdicionalIncluirClick(ok ? resposta : QString());
            }));
    connect(btnEmpresaAdicionalExcluir, &QPushButton::clicked, this, tratado([this, c] {
                QListWidgetItem* item = lbxConfiguracaoEmpresasAdicionaisXml->currentItem();
                // Without a selected company the controller is still called, with an empty string.
                c->btnEmpresaAdicionalExcluirClick(item != nullptr ? item->text() : QString());
            }));
    connect(ckbConfiguracaoGerenciamentoNfe, &QCheckBox::clicked, this,
            [c](bool marcado) { ErroAplicacao::executar([&] { c->ckbGerenciarNfeClick(marcado); }); });
}

// Meant to be called at any time and repeatedly: it reads the controller's current state and works
// out nothing from earlier calls, apart from fSelecaoMostrada and the pacing in mostrarProgresso.
// A new field of TTela has no effect on screen until it is copied here or in the two methods
// called at the end.
void TFrmMainForm::mostrar()
{
    const TTela& t = fControlador->tela();
    lblTitle->setText(t.titulo);
    pnlStatusView->setText(t.status);
    if (pnlStatusView->toolTip() != t.dicaStatus) {
        pnlStatusView->setToolTip(t.dicaStatus);
    }
    definirEstilo(pnlStatusView,
                  QStringLiteral("background: %1; color: %2;").arg(t.corStatus.name(), t.corFonteStatus.name()));
    lblTimer->setText(t.timer);
    fBandeja->setDica(t.dica);
    lblVersao->setText(t.versao);
    lblNomeCliente->setText(t.nomeCliente);
    lblNomeEmissor->setText(t.nomeEmissor);
    // The tabs are switched only when the controller has made a new selection, recognised by a
    // changed selecao. Setting the indexes at each refresh would pull the user back from a tab
    // opened by hand.
    if (t.selecao != fSelecaoMostrada) {
        fSelecaoMostrada = t.selecao;
        pagePrincipal->setCurrentIndex(t.pagina);
        pgcNotas->setCurrentIndex(t.abaPrincipal);
        pgcConfiguracao->setCurrentIndex(t.abaConfiguracao);
    }
    // a tab bar lays itself out and repaints the whole page control at each text
    // or visibility it is given, also an unchanged one

    {
        // These three fields report each change to the controller. Unblocked, a write from here
        // would come back as user input and could start another refresh within this one.
        const QSignalBlocker b1(edtConfiguracaoEmissorInscricao);
        const QSignalBlocker b2(edtConfiguracaoClienteCnpj);
        const QSignalBlocker b3(edtDataFiltro);
        if (edtConfiguracaoEmissorHash->text() != t.hash) {
            edtConfiguracaoEmissorHash->setText(t.hash);
        }
        if (edtConfiguracaoEmissorNome->text() != t.nomeEmpresa) {
            edtConfiguracaoEmissorNome->setText(t.nomeEmpresa);
        }
        // The masks are set before the texts, because QLineEdit fits a text to the mask in force.
        // Fourteen digits set while an eleven-place mask was still there would lose the last
        // three.
        const QString mascaraEmissor = mascaraQt(t.mascaraEmissor.mascara);
        if (edtConfiguracaoEmissorInscricao->inputMask() != mascaraEmissor) {
            edtConfiguracaoEmissorInscricao->setInputMask(mascaraEmissor);
        }
        const QString mascaraCliente = mascaraQt(t.mascaraCliente.mascara);
        if (edtConfiguracaoClienteCnpj->inputMask() != mascaraCliente) {
            edtConfiguracaoClienteCnpj->setInputMask(mascaraCliente);
        }
        // Equal text is not set again, as setText moves the cursor to the end and would disturb
        // someone typing in the middle of the field.
        if (edtConfiguracaoEmissorInscricao->text() != t.inscricaoEmissor) {
            edtConfiguracaoEmissorInscricao->setText(t.inscricaoEmissor);
        }
        if (edtConfiguracaoClienteCnpj->text() != t.inscricaoCliente) {
            edtConfiguracaoClienteCnpj->setText(t.inscricaoCliente);
        }
        edtConfiguracaoEmissorInscricao->autoLabel()->setCaption(t.mascaraEmissor.rotulo);
        edtConfiguracaoClienteCnpj->autoLabel()->setCaption(t.mascaraCliente.rotulo);
        // a date being typed is the user's until the field is left
        if (!edtDataFiltro->isEditando() && edtDataFiltro->date() != t.dataFiltro) {
            edtDataFiltro->setDate(t.dataFiltro);
        }
    }
    // No blocker is needed for these two boxes: they are connected through clicked, which
    // setChecked does not emit.
    ckbConfiguracaoEmissorPessoaFisica->setChecked(t.emissorPessoaFisica);
    ckbConfiguracaoClientePessoaFisica->setChecked(t.clientePessoaFisica);
    for (QWidget* w : std::initializer_list<QWidget*>{btnConfiguracaoValidar, edtConfiguracaoEmissorInscricao,
                                                      edtConfiguracaoClienteCnpj, ckbConfiguracaoEmissorPessoaFisica,
                                                      ckbConfiguracaoClientePessoaFisica}) {
        w->setEnabled(t.cadastroHabilitado);
    }
    {
        // The selected text is saved before the list is touched, since clear deletes the items.
        const QString atual = lbxConfiguracaoEmpresasAdicionaisXml->currentItem() != nullptr
                                  ? lbxConfiguracaoEmpresasAdicionaisXml->currentItem()->text()
                                  : QString();
        QStringList listadas;
        for (int i = 0; i < lbxConfiguracaoEmpresasAdicionaisXml->count(); ++i) {
            listadas << lbxConfiguracaoEmpresasAdicionaisXml->item(i)->text();
        }
        // An unchanged list is left alone, which keeps its selection and scroll position. When A,
        // B with B selected becomes A, B, C, the list is rebuilt and B is selected again; when B
        // is no longer in it, no item is reselected.
        if (listadas != t.empresasAdicionais) {
            lbxConfiguracaoEmpresasAdicionaisXml->clear();
            lbxConfiguracaoEmpresasAdicionaisXml->addItems(t.empresasAdicionais);
            const auto achados = lbxConfiguracaoEmpresasAdicionaisXml->findItems(atual, Qt::MatchExactly);
            if (!achados.isEmpty()) {
                lbxConfiguracaoEmpresasAdicionaisXml->setCurrentItem(achados.first());
            }
        }
    }
    lbxConfiguracaoEmpresasAdicionaisXml->setEnabled(t.empresasAdicionaisHabilitadas);
    btnEmpresaAdicionalIncluir->setEnabled(t.empresasAdicionaisHabilitadas);
    btnEmpresaAdicionalExcluir->setEnabled(t.empresasAdicionaisHabilitadas);

    lblDataValidacao->setText(t.validacaoData);
    definirEstilo(lblDataValidacao, QStringLiteral("color: %1;").arg(t.corValidacaoData.name()));
    {
        // Blocks the toggled signals, which would otherwise run the controller's click handlers
        // for values that came from the controller itself.
        const QSignalBlocker b1(ckbCancelarProximoEnvio);
        const QSignalBlocker b2(ckbExibirErrosLeitura);
        const QSignalBlocker b3(ckbConfiguracaoGerenciamentoNfe);
        ckbCancelarProximoEnvio->setChecked(t.cancelarProximoEnvio);
        ckbExibirErrosLeitura->setChecked(t.exibirErrosLeitura);
        ckbConfiguracaoGerenciamentoNfe->setChecked(t.gerenciarNfe);
    }
    ckbExibirErrosLeitura->setEnabled(t.exibirErrosLeituraHabilitado);
    grpDiretorio->setEnabled(t.diretoriosHabilitados);
    pnlManifestoConfiguracao->setEnabled(t.manifestoHabilitado);
    // the refresh runs every second: a number being typed is the user's until the edit is done
    if (!edtIntervaloManifesto->isEditando() && edtIntervaloManifesto->value() != t.intervaloManifesto) {
        edtIntervaloManifesto->setValue(t.intervaloManifesto);
    }
    const TBuscaManifesto& busca = fControlador->buscaManifesto();
    // The state of the search buttons comes from the manifest search directly and not from TTela,
    // so a change there needs a refresh of its own, which estadoManifestoAlterado gives.
    btnIniciarBusca->setEnabled(busca.isIniciarHabilitado());
    btnInterromperBusca->setEnabled(busca.isInterromperHabilitado());
    const bool memoVisivel = fControlador->paginaManifesto().getEstado().memoVisivel;
    if (pgcNotas->isTabVisible(TTela::abManifesto) != memoVisivel) {
        pgcNotas->setTabVisible(TTela::abManifesto, memoVisivel);
    }

    mostrarProgresso();
    lblEnviadosIndice->setText(QString::number(fControlador->getNfeIndice()));

    // Asked again at each refresh, since both the controller's permission and the presence of a
    // notification area may change while the program runs.
    fBandeja->setSistemaPodeMinimizar(podeEsconder());
    mostrarAguardando();
}

void TFrmMainForm::mostrarProgresso()
{
    const TTela& t = fControlador->tela();
    // During a cycle these texts change with every document, and each change
    // repaints the window: they are applied at most every INTERVALO_PROGRESSO_MS
    // then, the last one always. Showing or hiding the progress, and every change
    // outside a cycle, is applied at once.
    const bool mudaVisibilidade = lblProcesso->isHidden() == t.processoVisivel;
    // The clock is invalid until the first update has been applied, so the first one is not held
    // back.
    if (!mudaVisibilidade && fControlador->estado().processando && fUltimoProgresso.isValid() &&
        fUltimoProgresso.elapsed() < INTERVALO_PROGRESSO_MS) {
        if (!fTmrProgresso->isActive()) {
            // Waits just for the rest of the interval: after e milliseconds, the interval less e.
            // Further calls find the timer running and return. The timeout calls this method
            // again, which reads TTela afresh, so the texts in between are skipped and the latest
            // is shown.
            fTmrProgresso->start(static_cast<int>(INTERVALO_PROGRESSO_MS - fUltimoProgresso.elapsed()));
        }
        return;
    }
    // This update already shows the newest state, so a pending one is dropped, and the clock
    // starts again for the next.
    fTmrProgresso->stop();
    fUltimoProgresso.start();
    if (pgcNotas->tabText(TTela::abEmProcesso) != t.tituloEmProcesso) {
        pgcNotas->setTabText(TTela::abEmProcesso, t.tituloEmProcesso);
    }
    lblProcesso->setText(t.processo);
    lblProcesso->setVisible(t.processoVisivel);
    pbrProcesso->setVisible(t.processoVisivel);
    // With minimum and maximum both 0 a QProgressBar shows its endless busy animation, hence at
    // least 1. The maximum goes first because the value is capped by it, and QProgressBar ignores
    // a value above its range. A maximum of 50 with position 52 shows 50; a maximum of 0 with
    // position 3 shows 1 of 1.
    pbrProcesso->setMaximum(qMax(t.progressoMaximo, 1));
    pbrProcesso->setValue(qMin(t.progressoPosicao, pbrProcesso->maximum()));
    lblQuantidadeEnviada->setText(t.quantidadeEnviada);
    lblTempoEnvio->setText(t.tempoEnvio);
}

// The waiting window exists exactly as long as TTela asks for it: created at the first refresh
// that finds the flag set, given a new text only when the text differs, and destroyed when the
// flag is gone. Its text is set before exibir, so it does not appear empty.
void TFrmMainForm::mostrarAguardando()
{
    const TTela& t = fControlador->tela();
    if (!t.aguardando) {
        frmAguardando.reset();
        return;
    }
    if (!frmAguardando) {
        frmAguardando = std::make_unique<TfrmKestroConnectCarregando>();
        frmAguardando->setDescricao(t.textoAguardando);
        frmAguardando->exibir();
        return;
    }
    if (frmAguardando->descricao() != t.textoAguardando) {
        frmAguardando->setDescricao(t.textoAguardando);
    }
}

void TFrmMainForm::pnlReportarErroClick()
{
    const TEstadoJanela& estado = fControlador->estado();
    pintarCabecalho(COR_CINZA);
    // Restoring the colour in a destructor covers each way out of the method, also an exception
    // thrown while the form is open, which the handler around this click receives only after the
    // header is blue again.
    struct TRestaurar {
        TFrmMainForm* janela;
        ~TRestaurar() { janela->pintarCabecalho(COR_CABECALHO); }
    } restaurar{this};
    TControladorJanela* c = fControlador.get();
    // The client and issuer texts are taken from the labels as displayed. The form's waiting
    // messages go through the controller and not straight to frmAguardando, which
    // mostrarAguardando would remove at the next refresh if TTela did not ask for it.
    TfrmKestroConnectFeedback::abrir(
        this, estado.getIdOnline(), lblNomeCliente->text(), lblNomeEmissor->text(),
        [c](const QString& texto) { c->criaAguardandoConnect(texto); }, [c] { c->destroiAguardandoConnect(); });
}

bool TFrmMainForm::podeEsconder() const
{
    // without a notification area a hidden window could not be brought back:
    // it then stays shown or minimised where the desktop lists it
    return fControlador->isSistemaPodeMinimizar() && fBandeja->isDisponivel();
}

bool TFrmMainForm::isJanelaVisivel() const
{
    return isVisible();
}

bool TFrmMainForm::isBandejaVisivel() const
{
    // an icon Qt holds as shown while no notification area draws it does not count
    return fBandeja->trayIcon()->isVisible() && fBandeja->isDisponivel();
}

void TFrmMainForm::minimizar()
{
    // the program puts its window away only into the notification area: without
    // one, a window it minimised could be out of reach (a desktop with no task bar)
    if (fBandeja->isDisponivel()) {
        // The minimised flag is added to the present state, so a maximised window is still
        // maximised when it is restored.
        setWindowState(windowState() | Qt::WindowMinimized);
    }
}

void TFrmMainForm::esconderJanela()
{
    // Checks just the notification area; the controller's own permission to hide is not asked
    // here, unlike in podeEsconder.
    if (fBandeja->isDisponivel()) {
        hide();
    }
}

void TFrmMainForm::avisarConexao()
{
    fBandeja->avisarConexao();
}

void TFrmMainForm::linhaManifestoAdicionada(const QString& linha)
{
    QString texto = linha;
    // A lone carriage return inside the text would not be a line break of the memo's own kind, so
    // "a\rb" is made into two lines. Each of them counts towards the memo's line limit.
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mmManifesto->appendPlainText(texto);
}

void TFrmMainForm::estadoManifestoAlterado()
{
    mostrar();
}

void TFrmMainForm::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // each showing of the hidden window, not the system's own show events (a
    // restore from minimised); the controller does nothing once start-up began,
    // so a window shown again after an offline start tests the connection again
    if (evento->spontaneous()) {
        return;
    }
    // after the window has painted, so the waiting window and the countdown show
    QTimer::singleShot(0, this, tratado([this] {
                           fControlador->formShow();
                           mostrar();
                       }));
}

void TFrmMainForm::closeEvent(QCloseEvent* evento)
{
    // Starts as false so that an error inside formCloseQuery, which leaves the variable unset,
    // keeps the window open instead of ending the program.
    bool fechar = false;
    ErroAplicacao::executar([&] { fechar = fControlador->formCloseQuery(); });
    if (!fechar) {
        evento->ignore();
        return;
    }
    // The close may come while the main thread waits, in a nested event loop, for
    // a service request that the cycle's task waits on in turn: waiting for the
    // task here would wait for the time limit. The tasks are asked to stop, and
    // the program's body, told by `encerrada`, ends every event loop (the
    // request's wait with it) and waits for the tasks once back from the main loop.
    fControlador->interromper();
    // The waiting window and the tray icon go before encerrada is emitted, as whoever receives it
    // ends the event loops and neither should stay on screen during the wait for the tasks.
    frmAguardando.reset();
    fBandeja->trayIcon()->hide();
    evento->accept();
    emit encerrada();
}

// Installed on the window, the logo and the status label. The two double clicks are consumed by
// answering true; the activation is only observed and goes on to its normal handling.
bool TFrmMainForm::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::MouseButtonDblClick) {
        if (objeto == pnlStatusView) {
            ErroAplicacao::executar([this] {
                fControlador->pnlStatusViewDblClick();
                mostrar();
            });
            return true;
        }
        if (objeto == imgHeader) {
            ErroAplicacao::executar([this] { fControlador->imgHeaderDblClick(); });
            return true;
        }
    }
    // Qt passes the activation on to child widgets, and two of them share this filter. The test
    // for the window itself keeps formActivate from running once more for each of them.
    if (evento->type() == QEvent::WindowActivate && objeto == this) {
        fControlador->formActivate();
        fBandeja->setSistemaPodeMinimizar(podeEsconder());
    }
    return QWidget::eventFilter(objeto, evento);
}
