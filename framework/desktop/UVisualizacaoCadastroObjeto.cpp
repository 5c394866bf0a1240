/*
 * Edit form for one object, whose fields are generated at run time when the window is generic. On
 * showing, FormShow builds and wires the fields once, then loads the object and its details into
 * the controls. Edits travel the other way: a changed control reaches onEditValueChanged, which
 * writes the object through escreverValor and refreshes the form through mostrarObjeto. Both
 * directions share fAbrindoTela, which keeps values being loaded from being written back. Handlers
 * that the controls had before wiring are kept in fMapaEventos and run after the form's own.
 * Saving validates the master and the line details before the controller stores them; cancelling
 * takes the object from the controller and closes.
 */
#include "UVisualizacaoCadastroObjeto.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableView>

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UCadastros.h"
#include "UColecoes.h"
#include "UComponentes.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UCopiaEdicao.h"
#include "URegistroVisualizacoes.h"
#include "UDialogos.h"
#include "UExcecoes.h"
#include "UGrids.h"
#include "UHelpers.h"
#include "UHelpersFormulario.h"
#include "UHelpersRegistro.h"
#include "UImageList.h"
#include "UObjectHelper.h"
#include "UScrollBox.h"
#include "USessao.h"
#include "UUtilDesktop.h"
#include "mcBtn.h"
#include "mcCheckListBox.h"
#include "mcEdicao.h"
#include "mcLookupComboBox.h"
#include "mcRadioGroup.h"

namespace {

// Compared with getNomeClasse() in isVisualizacaoGenerica, so it has to stay equal to the class
// name.
const QString NOME_GENERICO = QStringLiteral("TVisualizacaoCadastroObjeto");
// The class information that asks a designed window for generated fields.
const char* const ANOTACAO_CRIAR_CAMPOS = "CriarCampos";
// Scroll positions per wheel turn in a scroll box of the form.
constexpr int PASSOS_RODA = 3;

}  // namespace

TVisualizacaoCadastroObjeto::TVisualizacaoCadastroObjeto(QWidget* owner) : TVisualizacaoCadastro<TObject>(owner)
{
    setObjectName(QStringLiteral("VisualizacaoCadastroObjeto"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // posicionarBotoes subtracts this same size, so the two places must change together.
    resize(744, 364);
    btnGravar = new TmcBtn(QStringLiteral("Salvar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new TmcBtn(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (TmcBtn* b : {btnGravar, btnCancelar}) {
        b->resize(75, 25);
    }
    setTabOrder(btnGravar, btnCancelar);
    posicionarBotoes();
    btnGravar->setOnClick([this](QObject*) { executar([this] { btnGravarClick(); }); });
    btnCancelar->setOnClick([this](QObject*) { executar([this] { btnCancelarClick(); }); });
    // The fields are not built here but at the first showing, because criarCampos needs the
    // controller, which the constructor does not receive.
    setOnShow([this] { FormShow(); });
    // the close box cancels as Cancelar does: the controller lets go of the object
    setOnClose([this](TAcaoFechar&) {
        // An object already saved is left with the controller. After Cancelar the object has been
        // cleared before the close begins.
        if (getControlador() && !getControlador()->isSalvo()) {
            getControlador()->setObjeto(nullptr);
        }
    });
}

TVisualizacaoCadastroObjeto::~TVisualizacaoCadastroObjeto() = default;

void TVisualizacaoCadastroObjeto::registrar()
{
    // the registry hands the window the configuration of its class
    RegistroVisualizacoes::registrar<TVisualizacaoCadastroObjeto>(
        QStringLiteral("UVisualizacaoCadastroObjeto.TVisualizacaoCadastroObjeto"));
}

// At the designed width of 744, Salvar starts at x = 580 and Cancelar at 661, which leaves 8
// pixels free on the right of a 75 pixel button. At a width of 800 both move 56 to the right, to
// 636 and 717. The height works the same way from y = 331.
void TVisualizacaoCadastroObjeto::posicionarBotoes()
{
    // anchored to the right and bottom edges, as designed on a 744 x 364 client area
    btnGravar->move(width() - 744 + 580, height() - 364 + 331);
    btnCancelar->move(width() - 744 + 661, height() - 364 + 331);
}

// The constructor resizes the window before the buttons exist. Qt holds back the resize event of a
// hidden widget until it is shown, so both pointers are set when this runs.
void TVisualizacaoCadastroObjeto::resizeEvent(QResizeEvent* evento)
{
    TVisualizacaoCadastro<TObject>::resizeEvent(evento);
    posicionarBotoes();
}

// Qt looks up class information in the base classes too, so a window derived from an annotated one
// also counts as generic. FormShow does nothing for the others.
bool TVisualizacaoCadastroObjeto::isVisualizacaoGenerica() const
{
    // the window class's own name and annotation, not the entity's
    return getNomeClasse() == NOME_GENERICO || metaObject()->indexOfClassInfo(ANOTACAO_CRIAR_CAMPOS) >= 0;
}

// Gives null when the class is null, when there is no controller or when the master has no detail
// of that class. Callers pass the class of a control straight in and test only the result.
TControladorGrid<TObject>* TVisualizacaoCadastroObjeto::getDetalhe(const TClasse* classe) const
{
    if (!classe || !getControlador()) {
        return nullptr;
    }
    const auto* detalhe = getControlador()->getDetalhe(classe);
    return detalhe ? detalhe->controlador : nullptr;
}

void TVisualizacaoCadastroObjeto::FormShow()
{
    // Leaving here also skips configurarComponentes, so a window that is not generic gets none of
    // the event handlers set below.
    if (!isVisualizacaoGenerica()) {
        return;
    }
    TControladorCadastro<TObject>* controlador = getControlador();
    // Filling the controls fires their change events. While this is true, escreverValor does not
    // write to the object, and both the normal and the failing exit lower it again.
    fAbrindoTela = true;
    try {
        if (controlador->temDetalhes()) {
            controlador->listarDetalhes();
        }
        // Fields are built and wired at the first showing only; later showings just reload the
        // values. The flag is set after the wiring, so a build that throws is tried again next
        // time.
        if (!fCriadoCampos) {
            setWindowTitle(QStringLiteral("Cadastro de ") + getAnalisador()->getTitulo());
            criarCampos(controlador);
            // the fields come after the form was shown: each is shown unless the builder hid it;
            // windows among the children (drop-down lists, calendar menus) open only when asked
            for (QWidget* filho : findChildren<QWidget*>()) {
                if (!filho->isWindow() && !filho->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                    filho->setVisible(true);
                }
            }
            Visualizacoes::definirIcone16(ImageList::icConfirmar, btnGravar);
            Visualizacoes::definirIcone16(ImageList::icCancelar, btnCancelar);
            // The generated fields are created after the buttons and would be stacked above them,
            // so the buttons are brought to the front.
            btnGravar->raise();
            btnCancelar->raise();
            posicionarBotoes();
            // Has to follow criarCampos, since it wires the controls it finds among the children
            // at this moment.
            configurarComponentes();
            fCriadoCampos = true;
            Visualizacoes::centralizar(this);
        }
        if (controlador->isBloquearEdicao()) {
            TWinControlHelper::desabilitarControlesExceto(this, {btnCancelar});
        } else {
            // Enables the controls in general, so the locks for default and company attributes
            // below must come after it.
            TWinControlHelper::habilitarControles(this, true);
        }
        TObject* objeto = controlador->getObjeto();
        // An attribute with a default value is locked while inserting. While editing it is locked
        // only if the object still holds that default: with a default of 5, an object holding 5
        // has the field locked and one holding 7 can be changed.
        for (const TAtributoPadrao& padrao : controlador->getAtributosPadrao()) {
            QWidget* controle = getComponente(padrao.atributo->getNome(), nullptr);
            if (controle && (controlador->isModoInclusao() ||
                             padrao.atributo->getValorVariant(objeto) == padrao.valorAtributo.getValorVariant())) {
                controle->setEnabled(false);
            }
        }
        // When the annotation also serves as a default attribute, the company field is locked in
        // both insert and edit mode.
        const auto* empresa = getAnalisador()->getAnotacao<FiltrarEmpresaSelecionada>();
        if (empresa && empresa->isUtilizarComoAtributoPadrao()) {
            if (QWidget* controle = getComponente(empresa->getNomeAtributoEmpresa(), nullptr)) {
                controle->setEnabled(false);
            }
        }
        // Called before the values are loaded, while onAfterInsert and onAfterEdit are called once
        // the master and its details are in the controls.
        if (configuracao) {
            configuracao->onPrepareEdition(controlador->isModoInclusao());
        }
        Componentes::atualizarFormulario(objeto, this);
        for (TControladorGrid<TObject>* detalhe : controlador->getDetalhes()) {
            // A detail in line mode has its fields directly on this form and shows one object; the
            // others show their whole list in a grid. getTableViewDetalhe throws for line mode, so
            // the two must be told apart first.
            if (detalhe->isModoLinha()) {
                Componentes::atualizarFormulario(getObjetoPrincipalDetalhe(detalhe), this);
            } else {
                QTableView* grade = getTableViewDetalhe(detalhe);
                detalhe->criarObjeto();
                const auto& itens = detalhe->getObjeto()->itens();
                Grids::preencher(*static_cast<Grids::TModeloGrade*>(grade->model()),
                                 QList<TObject*>(itens.begin(), itens.end()), detalhe->getTipoParametrizadoObjeto(),
                                 grade);
            }
        }
        if (configuracao) {
            if (controlador->isModoInclusao()) {
                configuracao->onAfterInsert();
            } else {
                configuracao->onAfterEdit();
            }
        }
        // Comes after the loading because the chosen item and the ticks decide which pages show,
        // and the row counts of the grids decide which buttons are enabled.
        verificarAbasCondicionais();
        habilitarBotoes();
    } catch (...) {
        fAbrindoTela = false;
        throw;
    }
    fAbrindoTela = false;
}

void TVisualizacaoCadastroObjeto::criarCampos(TControladorCadastro<TObject>* controlador)
{
    // This is a copy of the list, so the children added by the build do not appear in it and can
    // be told apart afterwards.
    const QObjectList anteriores = children();
    try {
        Cadastros::criarCampos(controlador);
    } catch (...) {
        // a build that stops half-way leaves nothing behind: the next showing builds from scratch
        // a control takes its caption label with it: each goes once, if still there
        QList<QPointer<QObject>> novos;
        // The new children are gathered first and deleted in a second loop, since deleting a child
        // changes children() while it is being walked.
        for (QObject* filho : children()) {
            if (!anteriores.contains(filho)) {
                novos.append(filho);
            }
        }
        for (const QPointer<QObject>& filho : novos) {
            delete filho.data();
        }
        throw;
    }
}

// Puts the form's handlers on the controls and keeps each handler it replaces for
// executarAnterior. It must run once per control: a second run would store the form's own handler
// as the previous one, and that handler would then call itself without end.
void TVisualizacaoCadastroObjeto::configurarComponentes()
{
    const QList<QObject*> componentes = findChildren<QObject*>();
    for (QObject* componente : componentes) {
        if (auto* botao = qobject_cast<TmcBtn*>(componente)) {
            // These two got their handlers in the constructor and have no earlier one to chain.
            if (botao == btnGravar || botao == btnCancelar) {
                continue;
            }
            if (botao->onClick()) {
                fMapaEventos[botao] = botao->onClick();
            }
            const QString nome = botao->objectName();
            // The button's role is read from its object name and the first match wins, so a name
            // with both Pesquisa and Inclusao acts as a search button. A button that matches none
            // of these keeps its own click handler.
            if (nome.contains(QStringLiteral("Pesquisa"))) {
                botao->setOnClick([this](QObject* s) { executar([this, s] { onClickPesquisa(s); }); });
            } else if (nome.contains(QStringLiteral("Inclusao"))) {
                botao->setOnClick([this](QObject* s) { executar([this, s] { onClickDetalhe(s, true); }); });
            } else if (nome.contains(QStringLiteral("Alteracao"))) {
                botao->setOnClick([this](QObject* s) { executar([this, s] { onClickDetalhe(s, false); }); });
            } else if (nome.contains(QStringLiteral("Exclusao"))) {
                botao->setOnClick([this](QObject* s) { executar([this, s] { onClickExclusaoDetalhe(s); }); });
            } else if (nome.contains(QStringLiteral("btnLista"))) {
                botao->setOnClick([this](QObject* s) { executar([this, s] { onClickListaDetalhe(s); }); });
            }
        } else if (auto* radio = qobject_cast<TmcRadioGroup*>(componente)) {
            if (radio->onEditValueChanged()) {
                fMapaEventos[radio] = radio->onEditValueChanged();
            }
            radio->setOnEditValueChanged(
                [this](QObject* s) { executar([this, s] { onEditValueChangedRadioGroupCondicional(s); }); });
        } else if (auto* lista = qobject_cast<TmcCheckListBox*>(componente)) {
            if (lista->onClickCheck()) {
                fMapaEventos[lista] = lista->onClickCheck();
            }
            lista->setOnClickCheck([this](QObject* s) { executar([this, s] { OnClickCheckCondicional(s); }); });
        } else if (auto* caixa = qobject_cast<TScrollBox*>(componente);
                   caixa && caixa->metaObject() == &TScrollBox::staticMetaObject) {
            caixa->setOnMouseWheel([this](QObject* s, int delta, bool& tratado) {
                executar([this, s, delta, &tratado] { onMouseWheelScrollBox(s, delta, tratado); });
            });
        } else if (TEdicaoMc* edicao = Mc::edicao(componente)) {
            // The map is keyed by the component and not by its editing interface, because
            // onEditValueChanged looks the handler up by the sender object.
            if (edicao->onEditValueChanged()) {
                fMapaEventos[componente] = edicao->onEditValueChanged();
            }
            edicao->setOnEditValueChanged([this](QObject* s) { executar([this, s] { onEditValueChanged(s); }); });
        }
    }
    // the form sees Esc first, wherever the focus is
    for (QWidget* filho : findChildren<QWidget*>()) {
        filho->installEventFilter(this);
    }
}

// Runs the handler the control had before configurarComponentes replaced it, and does nothing if
// it had none. Using find avoids adding an empty entry for such controls.
void TVisualizacaoCadastroObjeto::executarAnterior(QObject* controle, QObject* sender)
{
    const auto it = fMapaEventos.find(controle);
    if (it != fMapaEventos.end() && it->second) {
        it->second(sender);
    }
}

// Writes one control to the object, tells the configuration and then refreshes the form. During
// loading only the middle step runs, so the configuration hears of loaded values as well.
void TVisualizacaoCadastroObjeto::escreverValor(TControladorCadastro<TObject>* controlador, QObject* componente)
{
    if (!fAbrindoTela) {
        Cadastros::atualizarObjeto(controlador, componente);
    }
    if (configuracao) {
        const TAtributo* atributo = Componentes::getAtributo(componente);
        const std::shared_ptr<TDados> dados = THelpers::getDados(componente);
        TEdicaoMc* edicao = Mc::edicao(componente);
        // The object's value is read after the write above, so it is the value now held and not
        // the one before the edit. It is an empty QVariant when the control has no attribute or
        // the controller has no object.
        configuracao->onEditValueChanged(dados.get(),
                                         atributo && controlador->getObjeto()
                                             ? atributo->getValorVariant(controlador->getObjeto())
                                             : QVariant(),
                                         edicao ? edicao->editValue() : QVariant());
    }
    // The refresh comes last, so that changes the configuration made to the object also reach the
    // controls.
    if (!fAbrindoTela) {
        mostrarObjeto(controlador->getObjeto());
    }
}

void TVisualizacaoCadastroObjeto::mostrarObjeto(TObject* objeto)
{
    // the class the user chose for a single-choice conditional attribute that holds no object
    // yet (nothing typed in its page) stays chosen: the refresh alone would go back to the first
    std::vector<std::pair<QPointer<TmcRadioGroup>, int>> escolhas;
    // The choices must be read before the refresh that may reset them. A radio group deleted in
    // the meantime leaves a null QPointer, gets an empty name below and is skipped.
    for (TmcRadioGroup* radio : findChildren<TmcRadioGroup*>()) {
        escolhas.emplace_back(radio, radio->itemIndex());
    }
    // refreshing the controls announces their values: nothing of that is written back
    fAbrindoTela = true;
    try {
        Componentes::atualizarFormulario(objeto, this);
        // The analyser is taken from the object's own class, because this method is also called
        // with the object of a line detail.
        const TAnalisador* analisador = objeto ? TAnalisador::getInstancia(&objeto->getClasse()) : nullptr;
        for (const auto& [radio, indice] : escolhas) {
            const QString nome = radio ? radio->objectName() : QString();
            if (!analisador || !nome.startsWith(QStringLiteral("rdg")) ||
                !nome.endsWith(QStringLiteral("Condicional"))) {
                continue;
            }
            // The attribute name lies between the prefix and the suffix: rdgEnderecoCondicional
            // has 22 characters, so mid(3, 22 - 3 - 11) gives the 8 characters of Endereco.
            const TAtributo* atributo =
                analisador->getAtributo(nome.mid(3, nome.size() - 3 - int(qstrlen("Condicional"))));
            // The remembered choice is put back only where the attribute holds no object; where it
            // holds one, the item set by the refresh stands.
            if (atributo && atributo->temAnotacao<TipoCondicional>() && !atributo->getValorObjeto(objeto)) {
                radio->setItemIndex(indice);
            }
        }
        verificarAbasCondicionais();
    } catch (...) {
        fAbrindoTela = false;
        throw;
    }
    // The flag is lowered, not restored to its earlier value, so this method must not be called
    // while FormShow is loading. escreverValor and OnClickCheckCondicional test the flag before
    // they get here.
    fAbrindoTela = false;
}

// Finds the object behind the changed control by class: the master's, or that of a detail in line
// mode. For any other class only the earlier handler runs. A failed write is kept and thrown at
// the end, so that the earlier handler and the focus are dealt with first.
void TVisualizacaoCadastroObjeto::onEditValueChanged(QObject* sender)
{
    // Remembered because the refresh or the earlier handler may move the focus away from the field
    // the user is in.
    QWidget* ativo = QApplication::focusWidget();
    std::exception_ptr falha;
    try {
        TControladorCadastro<TObject>* controlador = getControlador();
        const TClasse* classe = Componentes::getClasse(sender);
        if (classe && controlador && classe == controlador->getTipoParametrizadoObjeto()) {
            escreverValor(controlador, sender);
        } else if (TControladorGrid<TObject>* detalhe = getDetalhe(classe); detalhe && detalhe->isModoLinha()) {
            TObject* objetoDetalhe = getObjetoPrincipalDetalhe(detalhe);
            TControladorCadastro<TObject>* cadastroDetalhe = detalhe->getControladorCadastro();
            // The detail's own controller must hold the object shown in the line before
            // escreverValor uses it, since both the write and the refresh work on the controller's
            // object.
            cadastroDetalhe->setObjeto(objetoDetalhe);
            escreverValor(cadastroDetalhe, sender);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    executarAnterior(sender, sender);
    if (ativo && ativo != QApplication::focusWidget() && ativo->isVisible()) {
        ativo->setFocus();
    }
    if (falha) {
        std::rethrow_exception(falha);
    }
}

// Only switches the page; the object itself is not touched here.
void TVisualizacaoCadastroObjeto::onEditValueChangedRadioGroupCondicional(QObject* sender)
{
    verificarAbasCondicionais();
    executarAnterior(sender, sender);
}

void TVisualizacaoCadastroObjeto::OnClickCheckCondicional(QObject* sender)
{
    auto* lista = qobject_cast<TmcCheckListBox*>(sender);
    if (!lista) {
        return;
    }
    // Read before anything is refreshed, so that it still points to the row that was clicked.
    const int indice = lista->currentRow();
    verificarAbasCondicionais();
    TControladorCadastro<TObject>* controlador = getControlador();
    const QString nome = lista->objectName();
    // The attribute name is cut out as for the radio groups, with a prefix of 5:
    // ckLstContatoCondicional has 23 characters and 23 - 5 - 11 leaves the 7 of Contato. While the
    // form is loading no attribute is looked up, so ticks set by a refresh create or release
    // nothing.
    const TAtributo* atributo =
        controlador && !fAbrindoTela && nome.startsWith(QStringLiteral("ckLst")) &&
                nome.endsWith(QStringLiteral("Condicional"))
            ? getAnalisador()->getAtributo(nome.mid(5, nome.size() - 5 - int(qstrlen("Condicional"))))
            : nullptr;
    const auto* anotacao = atributo ? atributo->getAnotacao<TipoCondicionalMultiplo>() : nullptr;
    std::exception_ptr falha;
    if (anotacao && controlador->temObjeto()) {
        try {
            const std::vector<const TClasse*> classes = anotacao->getClasses();
            // Row i of the list stands for classes[i], so the list must keep the order of the
            // annotation. A row of -1, with no current item, is left out.
            if (indice >= 0 && indice < int(classes.size())) {
                if (lista->isMarcado(indice)) {
                    // The fields are written to the object only if an object for the ticked class
                    // was obtained; otherwise the refresh below takes the tick back.
                    if (Cadastros::obterObjetoCondicional(controlador, atributo, classes[size_t(indice)])) {
                        Cadastros::atualizarObjetoFormulario(controlador, this);
                    }
                } else {
                    Cadastros::liberarCondicionalMultiplo(controlador, atributo, classes[size_t(indice)]);
                }
            }
            // the fields of a class no longer held are emptied (a later whole-form write would bring
            // the object back), and a tick that changed nothing is undone
            mostrarObjeto(controlador->getObjeto());
            verificarAbasCondicionais();
        } catch (...) {
            falha = std::current_exception();
        }
    }
    // Runs even when the change failed; the error is thrown on only afterwards.
    executarAnterior(sender, sender);
    if (falha) {
        std::rethrow_exception(falha);
    }
}

void TVisualizacaoCadastroObjeto::onMouseWheelScrollBox(QObject* sender, int delta, bool& tratado)
{
    // a scroll box of exactly this class moves by fixed steps per wheel turn
    auto* caixa = qobject_cast<TScrollBox*>(sender);
    if (!caixa || caixa->metaObject() != &TScrollBox::staticMetaObject) {
        return;
    }
    // Only the sign of delta counts: 120 and 240 both move by 3, and -120 moves by -3.
    caixa->rolar(delta > 0 ? PASSOS_RODA : -PASSOS_RODA);
    tratado = true;
}

// Opens the selection window for the class the button's attribute refers to, then reloads the list
// control named in the button's data and picks the chosen object in it. If nothing was chosen, the
// former value is kept as far as the list still has it.
void TVisualizacaoCadastroObjeto::onClickPesquisa(QObject* sender)
{
    const std::shared_ptr<TDados> dados = THelpers::getDados(sender);
    if (!dados || !dados->atributo) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    const TClasse* referenciada = dados->atributo->getTipoObjeto();
    // The chosen object belongs to this method and is freed at its end, so only its key is passed
    // on to the controls.
    std::unique_ptr<TObject> escolhido = getControlador()->visualizarSelecao(referenciada);
    QObject* controle = Visualizacoes::getComponente(this, dados->nomeComponenteLista);
    if (auto* lookup = qobject_cast<TmcLookupComboBox*>(controle)) {
        // Must be read before the reload, which may change the current value.
        const QVariant anterior = lookup->editValue();
        // the main context's cached list, which the selection has just brought up to date
        Componentes::carregarListaLookup(lookup);
        if (escolhido) {
            lookup->setEditValue(Componentes::valorChave(escolhido.get()));
        } else {
            // kept when it is still in the list, otherwise emptied
            lookup->setEditValue(anterior);
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(controle)) {
        // the item's object may go with the reload: its key is what is remembered
        const QVariant anterior = Componentes::valorChave(Componentes::getObjetoItem(combo, combo->currentIndex()));
        Componentes::carregarListaCombo(combo);
        const QVariant procurada = escolhido ? Componentes::valorChave(escolhido.get()) : anterior;
        int indice = -1;
        // The search stops at the first item with the same key. A null key is not searched for at
        // all, and the index then stays -1, which leaves the combo box without a selection.
        for (int i = 0; !procurada.isNull() && i < combo->count() && indice < 0; ++i) {
            if (Componentes::valorChave(Componentes::getObjetoItem(combo, i)) == procurada) {
                indice = i;
            }
        }
        combo->setCurrentIndex(indice);
    }
    if (auto* campo = qobject_cast<QWidget*>(controle)) {
        TWinControlHelper::focar(campo);
    }
    executarAnterior(sender, sender);
}

// Finds the grid by its name, TableView followed by the class name of the detail. It throws rather
// than return null, also when the grid has no model yet, so callers use the grid and its model
// without testing them.
QTableView* TVisualizacaoCadastroObjeto::getTableViewDetalhe(TControladorGrid<TObject>* detalhe)
{
    if (detalhe->isModoLinha()) {
        throw EExcecao(QStringLiteral("Operação não suportada para detalhe em modo linha"));
    }
    auto* grade = qobject_cast<QTableView*>(Visualizacoes::getComponente(
        this, QStringLiteral("TableView") + detalhe->getTipoParametrizadoObjeto()->getNome()));
    if (!grade || !grade->model()) {
        throw EExcecao(QStringLiteral("View não encontrado."));
    }
    return grade;
}

TObject* TVisualizacaoCadastroObjeto::getObjetoSelecionadoDetalhe(TControladorGrid<TObject>* detalhe)
{
    QTableView* grade = getTableViewDetalhe(detalhe);
    auto* modelo = static_cast<TControladorDados*>(grade->model());
    const QModelIndex atual = grade->currentIndex();
    // The current row is checked against the list as well, since an index past its end would name
    // no object. Callers get null when nothing is selected.
    if (!atual.isValid() || atual.row() >= modelo->getLista().size()) {
        return nullptr;
    }
    return modelo->getObjeto(atual.row());
}

// Gives the one object a line detail shows and does not return null: the main object if there is
// one, otherwise the first of the list, otherwise a new one. Calling it on an empty list therefore
// adds an object, which btnGravarClick and onClickListaDetalhe take out again if its fields were
// left empty.
TObject* TVisualizacaoCadastroObjeto::getObjetoPrincipalDetalhe(TControladorGrid<TObject>* detalhe)
{
    detalhe->criarObjeto();
    TList<TObject*>* lista = detalhe->getObjeto();
    if (lista->count() > 0) {
        TObject* principal = nullptr;
        try {
            // A failure to determine the main object is not an error here; it leads to the first
            // item of the list.
            principal = Listas::getObjetoPrincipal(detalhe->getTipoParametrizadoObjeto(), lista);
        } catch (const std::exception&) {
            principal = nullptr;
        }
        return principal ? principal : (*lista)[0];
    }
    TObject* novo = Objetos::criar(detalhe->getTipoParametrizadoObjeto());
    lista->adicionar(novo);
    // The new object is tied to the master now, because it did not come from the detail's own
    // window.
    TControladorGrid<TObject>::vincularMestre(novo, getControlador()->getTipoParametrizadoObjeto(),
                                              getControlador()->getObjeto());
    return novo;
}

void TVisualizacaoCadastroObjeto::onClickDetalhe(QObject* sender, bool incluir)
{
    TControladorGrid<TObject>* detalhe = getDetalhe(Componentes::getClasse(sender));
    if (!detalhe) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    std::unique_ptr<TObject> objeto;
    TObject* selecionado = nullptr;
    if (incluir) {
        objeto.reset(Objetos::criar(detalhe->getTipoParametrizadoObjeto()));
    } else if ((selecionado = getObjetoSelecionadoDetalhe(detalhe))) {
        // The window edits a copy, so that giving up leaves the listed object as it was. With no
        // row selected there is no copy, and the window is not opened.
        objeto.reset(CopiasEdicao::criar(selecionado));
    }
    if (objeto && detalhe->visualizarCadastro(objeto.get(), false, selecionado)) {
        // the list holds its own object now (a copy, or the listed one the copy was made from, updated)
        QTableView* grade = getTableViewDetalhe(detalhe);
        const auto& itens = detalhe->getObjeto()->itens();
        Grids::preencher(*static_cast<Grids::TModeloGrade*>(grade->model()),
                         QList<TObject*>(itens.begin(), itens.end()), detalhe->getTipoParametrizadoObjeto(), grade);
    }
    executarAnterior(sender, sender);
    habilitarBotoes();
}

void TVisualizacaoCadastroObjeto::onClickExclusaoDetalhe(QObject* sender)
{
    const TTrabalhoFormulario trabalho(this);
    TControladorGrid<TObject>* detalhe = getDetalhe(Componentes::getClasse(sender));
    // the item's own window not yet answered: its save writes back into the row asked about
    if (!detalhe || detalhe->isCadastroAberto() ||
        !Dialogos::confirmar(QStringLiteral("Deseja excluir o registro selecionado?"))) {
        return;
    }
    TObject* selecionado = getObjetoSelecionadoDetalhe(detalhe);
    // Reached when the user confirmed but the grid has no current row.
    if (!selecionado) {
        return;
    }
    // The row is noted before the grid is filled again, which may lose the current index.
    const int linha = getTableViewDetalhe(detalhe)->currentIndex().row();
    // in detail mode the object waits, owned, for the master's update
    detalhe->excluir(selecionado);
    QTableView* grade = getTableViewDetalhe(detalhe);
    const auto& itens = detalhe->getObjeto()->itens();
    auto* modelo = static_cast<Grids::TModeloGrade*>(grade->model());
    Grids::preencher(*modelo, QList<TObject*>(itens.begin(), itens.end()), detalhe->getTipoParametrizadoObjeto(),
                     grade);
    if (modelo->getRecordCount() > 0) {
        // The row that moved up is selected, or the new last one. Deleting row 4 of five leaves
        // four rows, so min(4, 3) selects row 3; deleting row 1 selects row 1 again.
        grade->setCurrentIndex(modelo->index(std::min(linha, modelo->getRecordCount() - 1), 0));
    }
    habilitarBotoes();
}

void TVisualizacaoCadastroObjeto::onClickListaDetalhe(QObject* sender)
{
    TControladorGrid<TObject>* detalhe = getDetalhe(Componentes::getClasse(sender));
    if (!detalhe) {
        return;
    }
    const TTrabalhoFormulario trabalho(this);
    detalhe->criarObjeto();
    TList<TObject*>* lista = detalhe->getObjeto();
    if (lista->count() == 1 && !Cadastros::preencheuCampos(this, detalhe->getTipoParametrizadoObjeto())) {
        // the empty line the fields showed is no detail
        TObject* vazio = (*lista)[0];
        // The pointer is taken before the list is emptied, and the delete that follows relies on
        // limpar leaving the object itself alive.
        lista->limpar();
        delete vazio;
    }
    detalhe->visualizarLista();
    // If the list window left the list empty, this call creates a new line for the fields to show.
    mostrarObjeto(getObjetoPrincipalDetalhe(detalhe));
    executarAnterior(sender, sender);
}

// Matches each conditional selector with its page control by name: rdgEnderecoCondicional and
// ckLstEnderecoCondicional both lead to pgcEnderecoCondicional. Page order must follow item order,
// since the item's index is used as the page's index.
void TVisualizacaoCadastroObjeto::verificarAbasCondicionais()
{
    for (TmcRadioGroup* radio : findChildren<TmcRadioGroup*>()) {
        const QString nome = radio->objectName();
        if (!nome.startsWith(QStringLiteral("rdg")) || !nome.endsWith(QStringLiteral("Condicional"))) {
            continue;
        }
        if (auto* paginas = findChild<QTabWidget*>(QStringLiteral("pgc") + nome.mid(3))) {
            paginas->setCurrentIndex(radio->itemIndex());
        }
    }
    for (TmcCheckListBox* lista : findChildren<TmcCheckListBox*>()) {
        const QString nome = lista->objectName();
        if (!nome.startsWith(QStringLiteral("ckLst")) || !nome.endsWith(QStringLiteral("Condicional"))) {
            continue;
        }
        if (auto* paginas = findChild<QTabWidget*>(QStringLiteral("pgc") + nome.mid(5))) {
            int primeira = -1;
            for (int i = 0; i < paginas->count(); ++i) {
                // A page with no matching item in the list counts as unticked and is hidden.
                const bool marcado = i < lista->count() && lista->isMarcado(i);
                paginas->widget(i)->setVisible(marcado);
                paginas->setTabVisible(i, marcado);
                if (marcado && primeira < 0) {
                    primeira = i;
                }
            }
            // The first ticked page comes to the front. With no tick the current index is left
            // alone, as there is no visible page to choose.
            if (primeira >= 0) {
                paginas->setCurrentIndex(primeira);
            }
        }
    }
}

// Edit and delete buttons need a row to work on, so they are enabled only while their grid has
// one. It has to be called after each change to the rows.
void TVisualizacaoCadastroObjeto::habilitarBotoes()
{
    for (TmcBtn* botao : findChildren<TmcBtn*>()) {
        const QString nome = botao->objectName();
        if (!nome.contains(QStringLiteral("Alteracao")) && !nome.contains(QStringLiteral("Exclusao"))) {
            continue;
        }
        TControladorGrid<TObject>* detalhe = getDetalhe(Componentes::getClasse(botao));
        // Line details are left out because getTableViewDetalhe throws for them.
        if (detalhe && !detalhe->isModoLinha()) {
            botao->setEnabled(getTableViewDetalhe(detalhe)->model()->rowCount() > 0);
        }
    }
}

// Confirms pending input first and only then checks the object, so that the check sees what was
// typed last. A missing required field gives a warning, moves the focus to it and stops the
// caller.
void TVisualizacaoCadastroObjeto::ValidarLancamento(TObject* objeto)
{
    if (QWidget* lista = QApplication::activePopupWidget(); lista && lista->parentWidget() &&
                                                            lista->parentWidget()->window() == this) {
        // an open drop-down list holds the focus that its field gets back on closing
        lista->close();
    }
    if (QWidget* ativo = focusWidget()) {
        // leaving the field confirms what was typed in it
        ativo->clearFocus();
    }
    if (!objeto) {
        return;
    }
    try {
        TAnalisador::getInstancia(&objeto->getClasse())->verificarGravacao(objeto);
    } catch (const ECampoObrigatorio& e) {
        Dialogos::aviso(e.mensagem());
        // The control is looked up by the analyser's name plus the attribute: for Cliente and Nome
        // it is ClienteNome. If no such control exists, only the warning is given.
        const QString nome = TAnalisador::getInstancia(&objeto->getClasse())->getNome() + e.getNomeAtributo();
        if (auto* campo = qobject_cast<QWidget*>(Visualizacoes::getComponente(this, nome))) {
            TWinControlHelper::focar(campo);
        }
        // Leaves btnGravarClick before it stores anything or closes, so the user can fill in the
        // field.
        throw EAbort();
    }
}

void TVisualizacaoCadastroObjeto::btnGravarClick()
{
    {
        // a warning's own window may let events through
        const TTrabalhoFormulario trabalho(this);
        TControladorCadastro<TObject>* controlador = getControlador();
        // The master is checked before the details, and nothing is stored until all the checks
        // have passed.
        ValidarLancamento(controlador->getObjeto());
        for (TControladorGrid<TObject>* detalhe : controlador->getDetalhes()) {
            if (!detalhe->temObjeto() || !detalhe->isModoLinha()) {
                continue;
            }
            // Asked of the fields on the form and not of the list, because the list may hold an
            // object that was created only to show an empty line.
            if (Cadastros::preencheuCampos(this, detalhe->getTipoParametrizadoObjeto())) {
                ValidarLancamento(getObjetoPrincipalDetalhe(detalhe));
            } else if (detalhe->getObjeto()->count() > 0) {
                // an empty line is not stored (a stored one is deleted with the master's update)
                detalhe->excluir(getObjetoPrincipalDetalhe(detalhe));
            }
        }
        if (controlador->isModoInclusao()) {
            controlador->incluir();
        } else {
            controlador->alterar();
        }
    }
    // Outside the block, so trabalho has ended before the window closes. An exception from the
    // checks or from the controller skips this line and the form stays open with its data.
    close();
}

void TVisualizacaoCadastroObjeto::btnCancelarClick()
{
    // The object is let go before closing, so no edit made in the form is stored.
    getControlador()->setObjeto(nullptr);
    close();
}

bool TVisualizacaoCadastroObjeto::eventFilter(QObject* objeto, QEvent* evento)
{
    // Esc in an open drop-down list closes that list, not the form
    const auto* widget = qobject_cast<QWidget*>(objeto);
    // A drop-down list is a window of its own, so its window() differs from this form and the key
    // passes on to it.
    if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape
        && (!widget || widget->window() == this)) {
        executar([this] { btnCancelarClick(); });
        // Consumes the key, so the focused control does not act on Esc as well.
        return true;
    }
    return TVisualizacaoCadastro<TObject>::eventFilter(objeto, evento);
}

// Handles Esc when the form itself has the focus: configurarComponentes puts the event filter on
// the children only.
void TVisualizacaoCadastroObjeto::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Escape) {
        executar([this] { btnCancelarClick(); });
        return;
    }
    TVisualizacaoCadastro<TObject>::keyPressEvent(evento);
}
