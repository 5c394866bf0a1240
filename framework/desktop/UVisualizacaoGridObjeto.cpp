/*
 * Runs a list window over one page of objects held by its list controller. Opening the window
 * builds the grid model once and loads page 1; a load empties the grid, asks the controller for
 * the page, narrows it by the search text and refreshes the page bar. Toolbar, keyboard and mouse
 * input goes through a guard that drops it while another handler works, and failures end in the
 * application's error handler. The grid and the search subset hold bare pointers into the
 * controller's page, so they must let go of an object before it is freed.
 */
#include "UVisualizacaoGridObjeto.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "UAnalisadorObjeto.h"
#include "UControladorGrid.h"
#include "UCopiaEdicao.h"
#include "URegistroVisualizacoes.h"
#include "UExcecoes.h"
#include "UGrids.h"
#include "UHelpers.h"
#include "UHelpersFormulario.h"
#include "UImageList.h"
#include "UObjectHelper.h"
#include "UUtilDesktop.h"
#include "mcBtn.h"
#include "mcEdit.h"

namespace {

// The button takes no focus, so a click leaves the keyboard where it was, for instance in the
// search box. The toolbar is its parent and deletes it.
QToolButton* novoBotao(QToolBar* barra, const QString& nome, const QString& texto, int icone)
{
    auto* botao = new QToolButton(barra);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setToolTip(texto);
    botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    botao->setFocusPolicy(Qt::NoFocus);
    Visualizacoes::definirIcone16(icone, botao);
    barra->addWidget(botao);
    return botao;
}

TmcBtn* novoBotaoPagina(QWidget* pai, const QString& nome, QStyle::StandardPixmap icone)
{
    auto* botao = new TmcBtn(pai);
    botao->setObjectName(nome);
    botao->setFlat(true);
    botao->setFixedSize(27, 19);
    botao->setFocusPolicy(Qt::NoFocus);
    botao->setIcon(pai->style()->standardIcon(icone));
    return botao;
}

}  // namespace

// The grid model is not built here: its columns depend on the controller's class, which is first
// asked for when the window is shown.
TVisualizacaoGridObjeto::TVisualizacaoGridObjeto(QWidget* owner) : TVisualizacaoGrid<TObject>(owner)
{
    setObjectName(QStringLiteral("VisualizacaoGridObjeto"));
    criarComponentes();
    setOnShow([this] { FormShow(); });
}

// Nothing is deleted by hand: the widgets are Qt children of the window, directly or through a
// panel or toolbar, and go with it. The listed objects are not the window's to free here.
TVisualizacaoGridObjeto::~TVisualizacaoGridObjeto() = default;

void TVisualizacaoGridObjeto::registrar()
{
    RegistroVisualizacoes::registrar<TVisualizacaoGridObjeto>(
        QStringLiteral("UVisualizacaoGridObjeto.TVisualizacaoGridObjeto"));
}

// Builds the fixed controls and wires them. The grid gets its view here but no model yet, so the
// methods that may run before the first showing test gridVisualizacaoTableView for null.
void TVisualizacaoGridObjeto::criarComponentes()
{
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(714, 361);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* barras = new QHBoxLayout();
    barras->setSpacing(0);
    dxBarManager1Bar1 = new QToolBar(QStringLiteral("Edicao"), this);
    dxBarManager1Bar1->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    dxBarManager1Bar1->setMovable(false);
    btnIncluir = novoBotao(dxBarManager1Bar1, QStringLiteral("btnIncluir"), QStringLiteral("Incluir [F2]"), ImageList::icIncluir);
    dxBarManager1Bar1->addSeparator();
    btnAlterar = novoBotao(dxBarManager1Bar1, QStringLiteral("btnAlterar"), QStringLiteral("Alterar [F3]"), ImageList::icAlterar);
    dxBarManager1Bar1->addSeparator();
    btnExcluir = novoBotao(dxBarManager1Bar1, QStringLiteral("btnExcluir"), QStringLiteral("Excluir [F4]"), ImageList::icExcluir);
    dxBarManager1Bar2 = new QToolBar(QStringLiteral("Custom 1"), this);
    dxBarManager1Bar2->setObjectName(QStringLiteral("dxBarManager1Bar2"));
    dxBarManager1Bar2->setMovable(false);
    btnVisualizar = novoBotao(dxBarManager1Bar2, QStringLiteral("btnVisualizar"), QStringLiteral("Visualizar"),
                              ImageList::icVisualizar);
    dxBarManager1Bar2->addSeparator();
    btnFechar = novoBotao(dxBarManager1Bar2, QStringLiteral("btnFechar"), QStringLiteral("Fechar [Esc]"),
                          ImageList::icFechar);
    barras->addWidget(dxBarManager1Bar1);
    barras->addWidget(dxBarManager1Bar2);
    barras->addStretch();
    layout->addLayout(barras);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(45);
    edtBusca = new TmcEdit(Panel1);
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    edtBusca->setAutoLabelSpacing(0);
    edtBusca->setCaption(QStringLiteral("Busca"));
    edtBusca->setGeometry(8, 18, 417, edtBusca->sizeHint().height());
    layout->addWidget(Panel1);

    gridVisualizacao = GradeTabela::novaVisao(this, QStringLiteral("gridVisualizacao"));
    layout->addWidget(gridVisualizacao, 1);

    pnlPaginacao = new QWidget(this);
    pnlPaginacao->setObjectName(QStringLiteral("pnlPaginacao"));
    pnlPaginacao->setFixedHeight(20);
    auto* paginacao = new QHBoxLayout(pnlPaginacao);
    paginacao->setContentsMargins(0, 0, 0, 0);
    paginacao->setSpacing(6);
    lblDadosPaginas = new QLabel(QStringLiteral("Página X de Y"), pnlPaginacao);
    lblDadosPaginas->setObjectName(QStringLiteral("lblDadosPaginas"));
    lblDadosPaginas->setAlignment(Qt::AlignCenter);
    QFont negrito = lblDadosPaginas->font();
    negrito.setBold(true);
    lblDadosPaginas->setFont(negrito);
    lblDadosPaginas->setCursor(Qt::PointingHandCursor);
    paginacao->addWidget(lblDadosPaginas, 1);
    btnPrimeiraPagina = novoBotaoPagina(pnlPaginacao, QStringLiteral("btnPrimeiraPagina"), QStyle::SP_MediaSkipBackward);
    btnPaginaAnterior = novoBotaoPagina(pnlPaginacao, QStringLiteral("btnPaginaAnterior"), QStyle::SP_MediaSeekBackward);
    btnProximaPagina = novoBotaoPagina(pnlPaginacao, QStringLiteral("btnProximaPagina"), QStyle::SP_MediaSeekForward);
    btnUltimaPagina = novoBotaoPagina(pnlPaginacao, QStringLiteral("btnUltimaPagina"), QStyle::SP_MediaSkipForward);
    for (TmcBtn* b : {btnPrimeiraPagina, btnPaginaAnterior, btnProximaPagina, btnUltimaPagina}) {
        paginacao->addWidget(b);
    }
    layout->addWidget(pnlPaginacao);
    // Hidden until a load reports more than one page; atualizarDadosPaginacao decides from then
    // on.
    pnlPaginacao->setVisible(false);

    connect(btnIncluir, &QToolButton::clicked, this, [this] { executar([this] { btnIncluirClick(); }); });
    connect(btnAlterar, &QToolButton::clicked, this, [this] { executar([this] { btnAlterarClick(); }); });
    connect(btnExcluir, &QToolButton::clicked, this, [this] { executar([this] { btnExcluirClick(); }); });
    connect(btnVisualizar, &QToolButton::clicked, this,
            [this] { executar([this] { btnVisualizarClick(); }); });
    connect(btnFechar, &QToolButton::clicked, this, [this] { executar([this] { btnFecharClick(); }); });
    // The target page is worked out at the click, not when the button is wired: on page 3 of 5,
    // back asks for 2 and forward for 4. There is no range check here; atualizarDadosPaginacao
    // keeps the buttons disabled at the ends.
    btnPrimeiraPagina->setOnClick([this](QObject*) { executar([this] { mudarPagina(1); }); });
    btnPaginaAnterior->setOnClick([this](QObject*) {
        executar([this] { mudarPagina(getControlador()->getDadosListagem().ultimaPaginaListada - 1); });
    });
    btnProximaPagina->setOnClick([this](QObject*) {
        executar([this] { mudarPagina(getControlador()->getDadosListagem().ultimaPaginaListada + 1); });
    });
    btnUltimaPagina->setOnClick(
        [this](QObject*) { executar([this] { mudarPagina(getControlador()->getDadosListagem().quantidadePaginas); }); });
    // Typing does not pass through executar: a change made while the window works still starts the
    // delay, and the delayed call decides whether to filter.
    connect(edtBusca, &QLineEdit::textChanged, this, [this] { edtBuscaPropertiesChange(); });
    connect(gridVisualizacao, &QTableView::doubleClicked, this,
            [this] { executar([this] { gridVisualizacaoTableViewCellDblClick(); }); });

    // the form previews the keys of its fields
    for (QWidget* filho : findChildren<QWidget*>()) {
        // This must come after every control has been created, since findChildren returns only the
        // widgets that exist at this moment; one added later would not pass its keys through
        // eventFilter.
        filho->installEventFilter(this);
    }
}

// The guard for user input. The handlers mark the window as working with a TTrabalhoFormulario of
// their own, so the test has to come before the action starts.
void TVisualizacaoGridObjeto::executar(const std::function<void()>& acao)
{
    if (fListando || isTrabalhando()) {
        // what the user did while a page loads (the wait window lets it through), or while another
        // handler of the window waits (its registration window, its question, a click that lands as
        // they close), is dropped: it would run inside that handler, on the page it holds
        return;
    }
    executarSempre(acao);
}

// Runs the action without the busy test, for work that is allowed while a handler waits. Qt does
// not support exceptions leaving a slot or event handler, so each one is caught here and handed to
// the common error handler.
void TVisualizacaoGridObjeto::executarSempre(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (...) {
        // the waits the handler began have ended with it (Visualizacoes::TEspera): an end here would
        // end a wait it did not begin (an outer one, when the handler ran inside another window's wait)
        TObjectHelper::tratarErro(std::current_exception());
    }
}

// Runs at each showing: the model is built only once, but the first page is loaded anew every
// time.
void TVisualizacaoGridObjeto::FormShow()
{
    Visualizacoes::centralizar(this);
    setWindowTitle(QStringLiteral("Lista de ") + getAnalisador()->getTitulo());
    if (!fCriadoGrid) {
        TControladorGrid<TObject>* controlador = getControlador();
        // Only a detail list names its master's class to the model; an ordinary list passes null.
        const TClasse* classeExcecao = controlador->isModoDetalhe() ? controlador->getClasseMestre() : nullptr;
        gridVisualizacaoTableView = new Grids::TModeloGrade(QStringLiteral("gridVisualizacaoTableView"),
                                                            controlador->getTipoParametrizadoObjeto(), classeExcecao,
                                                            this);
        gridVisualizacaoTableView->aplicar(gridVisualizacao);
        // Set last, so that a failure while the model is built leaves the flag off and the next
        // showing builds it again.
        fCriadoGrid = true;
    }
    listar(1);
    habilitarBotoes();
    textoPesquisaAnterior.clear();
}

void TVisualizacaoGridObjeto::listar(int pagina)
{
    listar(pagina, false);
}

void TVisualizacaoGridObjeto::mudarPagina(int pagina)
{
    listar(pagina, true);
}

// Both public ways of loading end here. `mesmaListagem` picks the controller call: true moves
// within the current listing, false starts the listing over.
void TVisualizacaoGridObjeto::listar(int pagina, bool mesmaListagem)
{
    const TTrabalhoFormulario trabalho(this);
    // Read before the grid is emptied, because afterwards no row is focused and the position could
    // not be restored below.
    const int linha = getLinhaFocada();
    // the controller frees the old page: no row may still show one of its objects, and no input
    // reaches the window until the new page is shown
    fListando = true;
    if (gridVisualizacaoTableView) {
        preencherGrade({});
    }
    Visualizacoes::TEspera espera(QStringLiteral("Buscando dados..."), false, false);
    try {
        // a detail list shows what its master's form holds in memory, never the stored rows
        if (!getControlador()->isModoDetalhe()) {
            if (mesmaListagem) {
                getControlador()->mudarPagina(pagina);
            } else {
                getControlador()->listar(pagina);
            }
        }
        // Passing true forces the refill: the text is usually the same as before the load, and the
        // grid was emptied above.
        filtrar(true);
        atualizarDadosPaginacao();
    } catch (...) {
        // The flag must be lowered on failure too, or executar would drop all later input, Fechar
        // included. The exception then goes on to the caller.
        fListando = false;
        espera.encerrar();
        // a failed load shows nothing: the page bar follows the controller's figures, as the grid did
        atualizarDadosPaginacao();
        throw;
    }
    fListando = false;
    espera.encerrar();
    // Returns to the same row position, not the same object. With row 7 focused before and 5
    // records now, min(7, 4) focuses row 4; an empty page focuses nothing.
    if (linha >= 0 && gridVisualizacaoTableView && gridVisualizacaoTableView->getRecordCount() > 0) {
        gridVisualizacao->setCurrentIndex(
            gridVisualizacaoTableView->index(std::min(linha, gridVisualizacaoTableView->getRecordCount() - 1), 0));
    }
}

void TVisualizacaoGridObjeto::filtrar(bool listando)
{
    const QString texto = edtBusca->text();
    // Typing a letter and erasing it within the delay ends with the text already applied, so the
    // grid is left as it is.
    if (!listando && texto == textoPesquisaAnterior) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    // inside a page load it goes on under the load's wait, which ends that one
    Visualizacoes::TEspera espera(QStringLiteral("Atualizando Lista..."), true);
    try {
        preencherGrade(getListaPesquisa(texto));
        // Remembered only once the grid is filled: after a failure, the same text is still seen as
        // a change and can be tried again.
        textoPesquisaAnterior = texto;
    } catch (...) {
        espera.encerrar();
        edtBusca->setFocus();
        throw;
    }
    espera.encerrar();
    edtBusca->setFocus();
}

// The result has the page's own objects, not copies, so it is good only while the controller keeps
// that page. No list in the controller gives an empty result.
QList<TObject*> TVisualizacaoGridObjeto::getListaPesquisa(const QString& textoPesquisa)
{
    QList<TObject*> pagina;
    if (TList<TObject*>* lista = getControlador()->getObjeto()) {
        pagina = QList<TObject*>(lista->begin(), lista->end());
    }
    if (textoPesquisa.isEmpty()) {
        return pagina;
    }
    listaPesquisa.clear();
    for (TObject* objeto : pagina) {
        if (TObjectHelperRtti::isCorrespondentePesquisa(objeto, textoPesquisa)) {
            listaPesquisa.append(objeto);
        }
    }
    return listaPesquisa;
}

void TVisualizacaoGridObjeto::preencherGrade(const QList<TObject*>& lista, TObject* focado)
{
    // Taken before the refill, which replaces the rows. If row 4 was focused and 3 records remain,
    // min(4, 2) focuses row 2; with none left the result is -1 and no row is focused.
    const int linhaAnterior = getLinhaFocada();
    Grids::preencher(*gridVisualizacaoTableView, lista, getControlador()->getTipoParametrizadoObjeto(),
                     gridVisualizacao);
    int linha = focado ? static_cast<int>(lista.indexOf(focado)) : -1;
    // When a requested object is not in the list, for instance because the search hides it, no row
    // is chosen in its place.
    if (linha < 0 && !focado && linhaAnterior >= 0) {
        linha = std::min(linhaAnterior, gridVisualizacaoTableView->getRecordCount() - 1);
    }
    if (linha >= 0) {
        gridVisualizacao->setCurrentIndex(gridVisualizacaoTableView->index(linha, 0));
    }
    habilitarBotoes();
}

// On page 2 of 3 all four buttons work; on page 3 of 3 only first and previous do. With one page
// or none the whole bar is hidden.
void TVisualizacaoGridObjeto::atualizarDadosPaginacao()
{
    const TDadosListagem& dados = getControlador()->getDadosListagem();
    pnlPaginacao->setVisible(dados.quantidadePaginas > 1);
    lblDadosPaginas->setText(QStringLiteral("Página %1 de %2").arg(dados.ultimaPaginaListada).arg(dados.quantidadePaginas));
    btnPrimeiraPagina->setEnabled(dados.ultimaPaginaListada != 1);
    btnPaginaAnterior->setEnabled(dados.ultimaPaginaListada != 1);
    btnProximaPagina->setEnabled(dados.ultimaPaginaListada < dados.quantidadePaginas);
    btnUltimaPagina->setEnabled(dados.ultimaPaginaListada < dados.quantidadePaginas);
}

// Visualizar is left out: it stays enabled on an empty grid, where getCopiaSelecionado gives it
// nothing to open.
void TVisualizacaoGridObjeto::habilitarBotoes()
{
    const bool temLinhas = gridVisualizacaoTableView && gridVisualizacaoTableView->getRecordCount() > 0;
    btnAlterar->setEnabled(temLinhas);
    btnExcluir->setEnabled(temLinhas);
}

int TVisualizacaoGridObjeto::getLinhaFocada() const
{
    if (!gridVisualizacaoTableView || gridVisualizacaoTableView->getRecordCount() == 0) {
        return -1;
    }
    const QModelIndex atual = gridVisualizacao->currentIndex();
    return atual.isValid() ? atual.row() : -1;
}

// Returns the listed object itself, still owned elsewhere, or null when no row is focused or the
// row lies beyond the model's list.
TObject* TVisualizacaoGridObjeto::getObjetoFocado() const
{
    const int linha = getLinhaFocada();
    if (linha < 0 || linha >= gridVisualizacaoTableView->getLista().size()) {
        return nullptr;
    }
    return gridVisualizacaoTableView->getObjeto(linha);
}

TObject* TVisualizacaoGridObjeto::getObjetoSelecionado() const
{
    // While the window is still visible the focused row counts even before a choice; once it is
    // hidden, only a confirmed choice does.
    if (isModoSelecao() && !isSelecionado() && !isVisible()) {
        return nullptr;
    }
    return getObjetoFocado();
}

std::unique_ptr<TObject> TVisualizacaoGridObjeto::getCopiaSelecionado(TObject*& selecionado) const
{
    // The button's state is the gate, so F3, a double click and Visualizar obey the same rule as a
    // click on Alterar.
    selecionado = btnAlterar->isEnabled() ? getObjetoFocado() : nullptr;
    return std::unique_ptr<TObject>(selecionado ? CopiasEdicao::criar(selecionado) : nullptr);
}

void TVisualizacaoGridObjeto::btnIncluirClick()
{
    const TTrabalhoFormulario trabalho(this);
    TObject* incluido = getControlador()->visualizarCadastro();
    if (incluido) {
        // the controller put the new object into the page: the grid follows the page,
        // narrowed by the search that is on, so that rows and objects stay in step
        preencherGrade(getListaPesquisa(textoPesquisaAnterior), incluido);
    }
    habilitarBotoes();
}

void TVisualizacaoGridObjeto::btnAlterarClick()
{
    TObject* selecionado = nullptr;
    std::unique_ptr<TObject> copia = getCopiaSelecionado(selecionado);
    if (!copia) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    // The controller gets both the copy to edit and the listed object it came from. A null answer
    // leaves the grid untouched. The copy lives until this handler ends, so it outlasts the call.
    if (TObject* alterado = getControlador()->visualizarCadastro(copia.get(), false, selecionado)) {
        if (Grids::getIndex(*gridVisualizacaoTableView, alterado) >= 0) {
            Grids::atualizar(*gridVisualizacaoTableView, alterado, gridVisualizacao);
        } else {
            // not shown (the search no longer matches it): the grid follows the page
            preencherGrade(getListaPesquisa(textoPesquisaAnterior));
        }
    }
    habilitarBotoes();
}

void TVisualizacaoGridObjeto::btnVisualizarClick()
{
    TObject* selecionado = nullptr;
    std::unique_ptr<TObject> copia = getCopiaSelecionado(selecionado);
    if (!copia) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    // The second argument is true here and false in btnAlterarClick. The result is ignored, since
    // the grid has nothing to refresh.
    getControlador()->visualizarCadastro(copia.get(), true, selecionado);
    habilitarBotoes();
}

void TVisualizacaoGridObjeto::btnExcluirClick()
{
    // F4 arrives here without a click, so the disabled state has to be tested by hand. Nothing is
    // deleted while a registration window is open either.
    if (!btnExcluir->isEnabled() || getControlador()->isCadastroAberto()) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    TControladorGrid<TObject>* controlador = getControlador();
    // the row asked about is the row deleted, whatever page loads while the question is up
    const TControladorGrid<TObject>::TEmprestimoPagina emprestimo(controlador);
    TObject* selecionado = getObjetoFocado();
    if (!selecionado || !TFormHelper::confirmar(this, QStringLiteral("Deseja excluir o registro selecionado?"))) {
        return;
    }
    // Comes before any change to the lists: if it throws, the object stays in the page and in the
    // grid.
    controlador->excluir(selecionado);
    // out of the page and out of the search subset, and freed once: a detail list's
    // controller keeps the object for its master's update, any other page owns it
    listaPesquisa.removeAll(selecionado);
    bool liberar = false;
    if (TList<TObject*>* pagina = controlador->getObjeto()) {
        auto& itens = pagina->itens();
        const auto it = std::find(itens.begin(), itens.end(), selecionado);
        if (it != itens.end()) {
            itens.erase(it);
            // Freed only if it was really found in the page, and never for a detail list.
            liberar = !controlador->isModoDetalhe();
        }
    }
    preencherGrade(getListaPesquisa(textoPesquisaAnterior));
    if (liberar) {
        // Only after the refill, so that no row points to the object when it is freed.
        delete selecionado;
    }
    habilitarBotoes();
}

void TVisualizacaoGridObjeto::soltarAoLiberar()
{
    // preencherGrade needs both the model and the controller, hence the test, and the grid must be
    // emptied before the base class does its own release.
    if (gridVisualizacaoTableView && getControlador()) {
        preencherGrade({});
    }
    listaPesquisa.clear();
    TVisualizacaoGrid<TObject>::soltarAoLiberar();
}

void TVisualizacaoGridObjeto::btnFecharClick()
{
    close();
}

void TVisualizacaoGridObjeto::edtBuscaPropertiesChange()
{
    // only the last change of a burst filters (not during a page load, which filters itself; the
    // filter shows the page held, so it may run while a handler waits); a closed window drops it
    TObjectHelper::debounce(
        this,
        [this] {
            // Tested when the delay ends, not when the key was typed, as a load may have begun in
            // between.
            if (!fListando) {
                executarSempre([this] { filtrar(false); });
            }
        },
        fAtrasoBusca);
}

void TVisualizacaoGridObjeto::gridVisualizacaoTableViewCellDblClick()
{
    if (isModoSelecao()) {
        // an empty grid has nothing to choose
        if (!getObjetoFocado()) {
            return;
        }
        // Must precede close(): a hidden window in selection mode without this mark reports no
        // object.
        setSelecionado(true);
        close();
        return;
    }
    btnAlterarClick();
}

void TVisualizacaoGridObjeto::gridVisualizacaoTableViewKeyDown()
{
    gridVisualizacaoTableViewCellDblClick();
}

// Tells whether the key belongs to the window. It answers true even when executar drops the
// action, so the key does not reach the focused control.
bool TVisualizacaoGridObjeto::FormKeyDown(int tecla)
{
    switch (tecla) {
    case Qt::Key_F2:
        executar([this] { btnIncluirClick(); });
        return true;
    case Qt::Key_F3:
        executar([this] { btnAlterarClick(); });
        return true;
    case Qt::Key_F4:
        executar([this] { btnExcluirClick(); });
        return true;
    case Qt::Key_Escape:
        executar([this] { btnFecharClick(); });
        return true;
    default:
        return false;
    }
}

bool TVisualizacaoGridObjeto::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // The keypad's Enter carries KeypadModifier, so it is accepted beside plain keys;
        // combinations with Ctrl, Alt or Shift go on to the control.
        if (tecla->modifiers() == Qt::NoModifier || tecla->modifiers() == Qt::KeypadModifier) {
            if (FormKeyDown(tecla->key())) {
                return true;
            }
            // Enter counts only with the grid as the receiver; in the search box it keeps its
            // usual effect.
            if (objeto == gridVisualizacao && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
                executar([this] { gridVisualizacaoTableViewKeyDown(); });
                return true;
            }
        }
    }
    return TVisualizacaoGrid<TObject>::eventFilter(objeto, evento);
}

// Takes the keys that reach the window itself, which the filter on its children does not see.
void TVisualizacaoGridObjeto::keyPressEvent(QKeyEvent* evento)
{
    if (evento->modifiers() == Qt::NoModifier && FormKeyDown(evento->key())) {
        evento->accept();
        return;
    }
    TVisualizacaoGrid<TObject>::keyPressEvent(evento);
}
