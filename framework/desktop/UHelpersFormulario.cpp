/*
 * Shows messages, turns failures into a focused field, and finds, focuses, enables or disables
 * widgets across tab pages. Messages go through mostrarMensagem, which moves the focus before the
 * silent abort ends the caller's operation, so code after such a call must not count on running.
 * Focus requests pass through isFocavel, getTabSheet and focarTab before setFocus, and the page
 * tests rest on how QTabWidget nests its pages. State lives outside the helper classes: a registry
 * entry per window, ensured by interceptarDestroy, and a tab-order list stored as a child of the
 * control asked about.
 */
#include "UHelpersFormulario.h"

#include <QFrame>
#include <QGroupBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "UAnalisadorObjeto.h"
#include "UDialogos.h"
#include "UEstilosGrade.h"
#include "UExcecoes.h"
#include "UHelpersRegistro.h"
#include "mcEdicao.h"

namespace {

// Only the bits under 0xF0 choose the kind, so 0x34 counts as 0x30. The names shift: MB_ALERTA
// (0x30) becomes Aviso, while MB_AVISO (0x40) matches no case and falls to Informacao, as an
// unknown kind does.
Dialogos::TTipoMensagem tipoDoFlag(int tipo)
{
    switch (tipo & 0xF0) {
    case TFormHelper::MB_ERRO:
        return Dialogos::TTipoMensagem::Erro;
    case TFormHelper::MB_ALERTA:
        return Dialogos::TTipoMensagem::Aviso;
    default:
        return Dialogos::TTipoMensagem::Informacao;
    }
}

// Shared by tratarExcecao and validar, so a missing field reads the same whether it is found on
// saving or on checking.
QString textoObrigatorio(const QString& titulo)
{
    return QStringLiteral("O campo \"%1\" é obrigatório.").arg(titulo);
}

// The exact class, as the original compared class names (descendants do not count).
bool isClasseExata(const QWidget* w, const QMetaObject& classe)
{
    // Comparing meta-object pointers shuts out descendants, but a subclass declared without
    // Q_OBJECT reports its base's meta-object and passes as the base. Null gives false.
    return w && w->metaObject() == &classe;
}

// Group boxes, page controls, tab sheets and panels: left as they are by the
// enable pass and never the control that takes the focus. A plain QWidget only
// holds a layout, as a borderless panel does.
bool isClasseProtegida(const QWidget* w)
{
    // The stack between a QTabWidget and its pages is included because disabling it would disable
    // the pages inside it.
    return TControlHelper::isContainer(w) || qobject_cast<const QStackedWidget*>(w) != nullptr
        || isClasseExata(w, QWidget::staticMetaObject);
}

// The tab bar is the page control's own part: disabling it would lock the pages.
bool isParteDoContainer(const QWidget* w)
{
    // The parent test limits this to the bar of a QTabWidget; a free-standing QTabBar is handled
    // as an ordinary control.
    return qobject_cast<const QTabBar*>(w) != nullptr && qobject_cast<const QTabWidget*>(w->parentWidget()) != nullptr;
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the page control is the page's
// grandparent. Null comes back when there is none; a caller may skip that check only after
// isTabSheet has held.
QTabWidget* paginasDe(const QWidget* aba)
{
    if (!aba || !aba->parentWidget()) {
        return nullptr;
    }
    return qobject_cast<QTabWidget*>(aba->parentWidget()->parentWidget());
}

// A control may be passed through on the way to the focus.
bool permiteFoco(QWidget* w)
{
    const bool aba = TControlHelper::isTabSheet(w);
    if (!aba) {
        // its own visibility: a field on a page not shown now is still visible
        return !w->isHidden() && w->isEnabled();
    }
    // The stack hides the pages that are not in front, so isHidden would reject a page that focar
    // can still open. A page passes when its tab is visible or when it is the current one.
    QTabWidget* paginas = paginasDe(w);
    const int indice = paginas->indexOf(w);
    return paginas->isTabVisible(indice) || paginas->currentWidget() == w;
}

// The cached tab-order list of a control, kept as its child so that it goes with it.
class TListaOrdemTab : public QObject {
public:
    // The object name is the key getTabOrderList searches by, so both places must use the same
    // text.
    explicit TListaOrdemTab(QObject* dono) : QObject(dono) { setObjectName(QStringLiteral("TabOrderList")); }
    // Guarded pointers: a widget deleted after the list was filled reads as null and is skipped
    // instead of followed.
    QList<QPointer<QWidget>> controles;
};

// Works down the tree, parent before children. Containers keep their state because Qt holds a
// child disabled while an ancestor is, and desabilitarControlesExceto could then not bring back a
// single field inside a disabled panel.
void tratar(QWidget* w, bool habilitar)
{
    if (isParteDoContainer(w)) {
        return;
    }
    if (!isClasseProtegida(w) && !TControlHelper::isTabSheet(w)) {
        w->setEnabled(habilitar);
    }
    const auto filhos = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* filho : filhos) {
        tratar(filho, habilitar);
    }
}

}  // namespace

// --- TFormHelper -------------------------------------------------------------------

void TFormHelper::mostrarMensagem(QWidget* form, const QString& mensagem, int tipo, const QString& titulo,
                                  QWidget* controleFoco, bool abortar)
{
    Q_UNUSED(form);  // the service owns the box by the active window, which is the form
    Dialogos::TPedido pedido;
    pedido.tipo = tipoDoFlag(tipo);
    pedido.texto = mensagem;
    pedido.titulo = titulo.isEmpty() ? Dialogos::tituloAplicacao() : titulo;
    Dialogos::exibir(pedido);
    // The focus has to move first, since nothing after the abort runs. A control that cannot take
    // the focus is left alone by focar, but the abort still follows, whatever `abortar` says.
    if (controleFoco) {
        TWinControlHelper::focar(controleFoco);
        abortarSilenciosamente();
    }
    if (abortar) {
        abortarSilenciosamente();
    }
}

// With a false condition there is neither box nor abort, so several of these calls can stand in a
// row as guards; the first that holds and has a control ends the sequence.
void TFormHelper::mensagemAlerta(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                                 QWidget* controleFoco)
{
    if (condicao) {
        mostrarMensagem(form, mensagem, MB_ALERTA, titulo, controleFoco, false);
    }
}

void TFormHelper::mensagemAlerta(QWidget* form, const QString& mensagem, QWidget* controleFoco)
{
    mensagemAlerta(form, true, mensagem, {}, controleFoco);
}

void TFormHelper::mensagemAviso(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                                QWidget* controleFoco)
{
    if (condicao) {
        mostrarMensagem(form, mensagem, MB_AVISO, titulo, controleFoco, false);
    }
}

void TFormHelper::mensagemAviso(QWidget* form, const QString& mensagem, QWidget* controleFoco)
{
    mensagemAviso(form, true, mensagem, {}, controleFoco);
}

void TFormHelper::mensagemErro(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                               QWidget* controleFoco)
{
    if (condicao) {
        mostrarMensagem(form, mensagem, MB_ERRO, titulo, controleFoco, false);
    }
}

void TFormHelper::mensagemErro(QWidget* form, const QString& mensagem, QWidget* controleFoco)
{
    mensagemErro(form, true, mensagem, QString(), controleFoco);
}

// No control is passed on, so here `abortar` alone decides whether the call returns.
void TFormHelper::mensagemErro(QWidget* form, bool condicao, const QString& mensagem, const QString& titulo,
                               bool abortar)
{
    if (condicao) {
        mostrarMensagem(form, mensagem, MB_ERRO, titulo, nullptr, abortar);
    }
}

void TFormHelper::mensagemErro(QWidget* form, const QString& mensagem, bool abortar)
{
    mensagemErro(form, true, mensagem, QString(), abortar);
}

void TFormHelper::mensagemErro(QWidget* form, bool condicao, const QString& mensagem, bool abortar)
{
    mensagemErro(form, condicao, mensagem, QString(), abortar);
}

bool TFormHelper::confirmar(QWidget* form, const QString& mensagem, QWidget* controleFoco, const QString& titulo)
{
    Q_UNUSED(form);
    // only an explicit Yes confirms: Escape, closing the box and a box that could
    // not be shown are all the safe answer
    if (Dialogos::confirmar(mensagem, titulo)) {
        return true;
    }
    // With a control given, the caller never sees false: a No leaves through the abort even when
    // the control cannot be focused. Without one, the caller must test the result.
    if (controleFoco) {
        if (TWinControlHelper::isFocavel(controleFoco)) {
            TWinControlHelper::focar(controleFoco);
        }
        abortarSilenciosamente();
    }
    return false;
}

bool TFormHelper::confirmarExclusao(QWidget* form, QWidget* controleFoco)
{
    return confirmar(form, QStringLiteral("Deseja excluir o registro selecionado?"), controleFoco,
                     QStringLiteral("Confirmação de Exclusão"));
}

// `excecao` must hold an exception, as rethrowing a null pointer is undefined. It is rethrown to
// sort it by type, and the specific handlers stand before the std::exception one, which would take
// any type derived from it. An abort raised inside a handler is not caught by its sibling
// handlers, so it leaves the function.
void TFormHelper::tratarExcecao(QWidget* form, std::exception_ptr excecao, bool abortar)
{
    try {
        std::rethrow_exception(excecao);
    } catch (const EAbort&) {
        // A silent abort is passed on even when `abortar` is false, and without a box.
        abortarSilenciosamente();
    } catch (const ECampoObrigatorio& e) {
        QWidget* candidato = nullptr;
        const TAtributo* atributo = nullptr;
        const auto componentes = form ? form->findChildren<QWidget*>() : QList<QWidget*>();
        for (QWidget* c : componentes) {
            const std::shared_ptr<TDados> dados = THelpers::lerDados(c);
            if (!dados || !dados->atributo) {
                continue;
            }
            const TAtributo* a = dados->atributo;
            if (!a->isNome(e.getNomeAtributo())) {
                continue;
            }
            // A match by attribute name is kept as a fallback while the search goes on for one
            // whose class matches too. If two fields are bound to the same attribute name and the
            // second has the failing class, the second wins; if neither has it, the last one found
            // is used.
            candidato = c;
            atributo = a;
            if (a->getClasse() && a->getClasse()->getNomeQualificado() == e.getNomeClasse()) {
                break;
            }
        }
        if (candidato) {
            mensagemAlerta(form, textoObrigatorio(atributo->getTitulo()));
            TWinControlHelper::focar(candidato);
            abortarSilenciosamente();
        }
        // Reached when no widget is bound to the attribute, or when the form is null and the list
        // was empty. The final true aborts whatever the caller asked for.
        mensagemErro(form,
                     QStringLiteral("O atributo \"%1\" não foi informado e não foi possível localizar o campo na "
                                    "tela para preenchimento, entre em contato com o suporte!.")
                         .arg(e.getNomeAtributo()),
                     true);
    } catch (const std::exception& e) {
        // Shown without an abort of its own, so that the test after the handlers applies the
        // caller's choice.
        mostrarMensagem(form,
                        QStringLiteral("Ocorreu um erro ao realizar a tarefa solicitada.\r\rErro: ") + mensagemDe(e),
                        MB_ERRO, {}, nullptr, false);
    } catch (...) {
        mostrarMensagem(form, QStringLiteral("Ocorreu um erro ao realizar a tarefa solicitada.\r\rErro: "), MB_ERRO,
                        {}, nullptr, false);
    }
    if (abortar) {
        abortarSilenciosamente();
    }
}

// Visibility and enabling are tested for the requested page only; the outer pages are opened
// without asking. False means that no page was changed.
bool TFormHelper::focarTab(QWidget* tabPai, bool focarSeInvisivel, bool focarSeDesabilitada)
{
    QTabWidget* paginas = paginasDe(tabPai);
    if (!tabPai || !paginas) {
        return false;
    }
    const int indice = paginas->indexOf(tabPai);
    if (!paginas->isTabVisible(indice) && !focarSeInvisivel) {
        return false;
    }
    if (!paginas->isTabEnabled(indice) && !focarSeDesabilitada) {
        return false;
    }
    // Goes from the inside out: for a page P2 whose page control sits on page P1, P2 is made
    // current first and then P1. getTabSheet starts at the parent, so each turn moves outward and
    // the loop ends.
    for (QWidget* aba = tabPai; aba; aba = TControlHelper::getTabSheet(paginasDe(aba))) {
        paginasDe(aba)->setCurrentWidget(aba);
    }
    return true;
}

// An existing registry entry counts as already hooked, which keeps repeated calls from connecting
// the handler twice. That makes it cheap to call from getTabOrderList and getDados each time.
void TFormHelper::interceptarDestroy(QWidget* form)
{
    if (!form) {
        return;
    }
    const QString hash = THelpers::getHash(form);
    if (THelpers::getControle(hash)) {
        return;
    }
    // connected before the entry exists, so that it runs before the registry's own
    // clean-up of the form and still finds the saved handler; no context object:
    // it runs while the form is being destroyed
    QObject::connect(form, &QObject::destroyed, [](QObject* f) { onDestroyForm(f); });
    TControle controle;
    controle.inicializar();
    THelpers::setControle(form, {}, controle);
}

// By the time the signal arrives the form's own class has already been torn down, so a saved
// handler must not use members of that class. Without an entry or a handler nothing happens.
void TFormHelper::onDestroyForm(QObject* form)
{
    const QString hash = THelpers::getHash(form);
    if (const auto controle = THelpers::getControle(hash); controle && controle->onDestroy) {
        controle->onDestroy(form);
    }
    // the entries of the form and of its widgets are not removed here: every object
    // that writes an entry is watched by the registry, which removes them when it ends
}

void TFormHelper::ajustarCorGrid(QTableView* tableview)
{
    if (tableview) {
        EstilosGrade::MudaCorGrid(tableview);
    }
}

void TFormHelper::ajustarCorGrids(QWidget* form)
{
    for (QTableView* grade : getComponentes<QTableView>(form)) {
        ajustarCorGrid(grade);
    }
}

// --- TControlHelper ----------------------------------------------------------------

QWidget* TControlHelper::getParent(QWidget* controle, const QMetaObject& classe, bool ignorarProprioComponente)
{
    // The climb does not stop at the window: a dialog's parent widget is followed too, so the
    // result may lie in the window that owns the dialog.
    for (QWidget* w = ignorarProprioComponente && controle ? controle->parentWidget() : controle; w;
         w = w->parentWidget()) {
        if (w->metaObject()->inherits(&classe)) {
            return w;
        }
    }
    return nullptr;
}

// Exact classes matter here because views and labels descend from QFrame and would otherwise pass
// for panels. A tab sheet is recognised by its position, whatever its class.
bool TControlHelper::isContainer(const QWidget* controle)
{
    return isClasseExata(controle, QGroupBox::staticMetaObject) || isClasseExata(controle, QTabWidget::staticMetaObject)
        || isClasseExata(controle, QFrame::staticMetaObject) || isTabSheet(controle);
}

bool TControlHelper::isTabSheet(const QWidget* controle)
{
    // Both tests are needed: a button inside the tab bar also has the QTabWidget as grandparent,
    // but its parent is not the stack.
    return paginasDe(controle) != nullptr && qobject_cast<QStackedWidget*>(controle->parentWidget()) != nullptr;
}

QWidget* TControlHelper::getTabSheet(const QWidget* controle)
{
    for (QWidget* w = controle ? controle->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (isTabSheet(w)) {
            return w;
        }
    }
    return nullptr;
}

// --- TWinControlHelper -------------------------------------------------------------

bool TWinControlHelper::isFocavel(QWidget* controle)
{
    if (!controle) {
        return false;
    }
    QWidget* janela = controle->window();
    if (janela && !janela->isVisible()) {
        return false;
    }
    for (QWidget* w = controle; w && w != janela; w = w->parentWidget()) {
        if (!permiteFoco(w)) {
            return false;
        }
    }
    return true;
}

void TWinControlHelper::focar(QWidget* controle)
{
    if (!isFocavel(controle)) {
        return;
    }
    // The page is opened before setFocus because a widget on a hidden page cannot hold the
    // keyboard focus.
    if (QWidget* aba = TControlHelper::getTabSheet(controle)) {
        TFormHelper::focarTab(aba, false, false);
    }
    controle->setFocus(Qt::OtherFocusReason);
}

void TWinControlHelper::focarPrimeiroComponente(QWidget* controle)
{
    // With no focusable control the search gives null, which focar ignores.
    focar(getControleFoco(controle, TipoOrdemFoco::toPrimeiro));
}

QWidget* TWinControlHelper::getControleFoco(QWidget* controle, TipoOrdemFoco ordem)
{
    if (!controle) {
        return nullptr;
    }
    // The search stays on the page it starts from. Started on a form outside any page, this is
    // null, and the first ordinary widget found on a page ends the search.
    const QWidget* abaInicial = TControlHelper::isTabSheet(controle) ? controle : TControlHelper::getTabSheet(controle);
    QWidget* candidato = nullptr;
    for (QWidget* w : getTabOrderList(controle, true)) {
        // Containers are passed over before the page test, so meeting one neither ends the search
        // nor makes it a candidate.
        if (isClasseProtegida(w) || TControlHelper::isTabSheet(w)) {
            continue;
        }
        if (TControlHelper::getTabSheet(w) != abaInicial) {
            break;
        }
        // Controls that take the focus by click only are not counted. toPrimeiro returns at the
        // first hit, while toUltimo keeps overwriting the candidate until the loop ends.
        if ((w->focusPolicy() & Qt::TabFocus) && isFocavel(w)) {
            candidato = w;
            if (ordem == TipoOrdemFoco::toPrimeiro) {
                return candidato;
            }
        }
    }
    return candidato;
}

QList<QWidget*> TWinControlHelper::getTabOrderList(QWidget* controle, bool atualizarLista)
{
    QList<QWidget*> resultado;
    if (!controle) {
        return resultado;
    }
    TFormHelper::interceptarDestroy(controle->window());
    auto* lista = controle->findChild<TListaOrdemTab*>(QStringLiteral("TabOrderList"), Qt::FindDirectChildrenOnly);
    const bool nova = lista == nullptr;
    if (nova) {
        lista = new TListaOrdemTab(controle);
    }
    // Without `atualizarLista` a stored list is returned as it was filled, so widgets added or
    // reordered since are not seen. getControleFoco asks for a refill for that reason.
    if (nova || atualizarLista) {
        lista->controles.clear();
        // the focus chain is the window's tab order; the widgets inside the control, in it
        for (QWidget* w = controle->nextInFocusChain(); w && w != controle; w = w->nextInFocusChain()) {
            if (controle->isAncestorOf(w) && !lista->controles.contains(w)) {
                lista->controles.append(w);
            }
        }
    }
    for (const auto& w : lista->controles) {
        if (w) {
            resultado.append(w);
        }
    }
    return resultado;
}

// The control must not be null, as its meta-object is read directly.
QString TWinControlHelper::getIdentificador(const QObject* controle)
{
    return THelpers::getHash(controle) + QLatin1Char('*') + QString::fromLatin1(controle->metaObject()->className());
}

// The control itself is not changed. It is used only to list its children when `controles` is
// empty; null entries in a given list are skipped.
void TWinControlHelper::habilitarControles(QWidget* controle, const QList<QWidget*>& controles, bool habilitar)
{
    const QList<QWidget*> alvos =
        controles.isEmpty() ? controle->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : controles;
    for (QWidget* w : alvos) {
        if (w) {
            tratar(w, habilitar);
        }
    }
    // no processEvents here: typing or clicks waiting in the queue would run on a
    // half-enabled form; the event loop repaints once the caller returns to it
}

void TWinControlHelper::desabilitarControles(QWidget* controle, const QList<QWidget*>& controles)
{
    // An empty list means all children to habilitarControles, so without this test a request to
    // disable nothing would disable everything.
    if (!controles.isEmpty()) {
        habilitarControles(controle, controles, false);
    }
}

// The order matters: everything is disabled, then the exceptions are enabled along with their
// children, including children that were disabled before. An exception inside an ordinary control
// stays disabled, because that parent is.
void TWinControlHelper::desabilitarControlesExceto(QWidget* controle, const QList<QWidget*>& excecoes)
{
    habilitarControles(controle, {}, false);
    if (!excecoes.isEmpty()) {
        habilitarControles(controle, excecoes, true);
    }
}

// --- TComponentHelper ----------------------------------------------------------------

std::shared_ptr<TDados> TComponentHelper::getDados(QObject* componente)
{
    if (auto* w = qobject_cast<QWidget*>(componente)) {
        TFormHelper::interceptarDestroy(w->window());
    } else if (auto* dono = qobject_cast<QWidget*>(componente->parent())) {
        TFormHelper::interceptarDestroy(dono->window());
    }
    return THelpers::getDados(componente);
}

// --- TCustomEditHelper -------------------------------------------------------------

namespace {

// Goes by part of the class name, case-sensitive, so QGroupBox matches as well as any class with a
// prefix or suffix around these words.
bool isListaOuGrupo(const QWidget* controle)
{
    const QString classe = QString::fromLatin1(controle->metaObject()->className());
    return classe.contains(QLatin1String("CheckListBox")) || classe.contains(QLatin1String("GroupBox"));
}

}  // namespace

QString TCustomEditHelper::getTitulo(QWidget* controle)
{
    if (TEdicaoMc* edicao = Mc::edicao(controle)) {
        return edicao->caption();
    }
    const QVariant caption = controle->property("Caption");
    // A control without that property gives an invalid variant, which becomes an empty title.
    return caption.isValid() ? caption.toString() : QString();
}

bool TCustomEditHelper::isEmpty(QWidget* controle, bool aceitaValorZero)
{
    if (isListaOuGrupo(controle)) {
        return true;
    }
    TEdicaoMc* edicao = Mc::edicao(controle);
    // A control with neither an editor nor an EditValue property yields an invalid variant, which
    // is null and so counts as empty.
    const QVariant valor = edicao ? edicao->editValue() : controle->property("EditValue");
    if (valor.isNull() || valor.toString().trimmed().isEmpty()) {
        return true;
    }
    // The type decides, not the look: the integer 0 is empty, while the text "0" and a Boolean
    // false count as filled.
    if (!aceitaValorZero) {
        const int tipo = valor.typeId();
        const bool numerico = tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Double
            || tipo == QMetaType::UInt || tipo == QMetaType::ULongLong || tipo == QMetaType::Float;
        if (numerico && valor.toDouble() == 0.0) {
            return true;
        }
    }
    return false;
}

bool TCustomEditHelper::validar(QWidget* controle, bool aceitaValorZero, const QString& descricao, bool interromper,
                                QWidget* controleFoco)
{
    // Answers before isEmpty is asked, since that would call these controls empty and make them
    // fail as required fields.
    if (isListaOuGrupo(controle)) {
        return true;
    }
    // the field being typed in is left first, so that its typed text becomes its value
    if (QWidget* focado = controle->window()->focusWidget()) {
        focado->clearFocus();
    }
    // Read only after the focus has left the field; earlier it would judge the old value.
    const bool vazio = isEmpty(controle, aceitaValorZero);
    if (vazio && interromper) {
        static const QRegularExpression marcador(QStringLiteral("\\[\\.\\.\\.\\]"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // The "[...]" marker is cut from either source of the title: "Cliente [...]" is shown as
        // "Cliente".
        QString titulo = descricao.isEmpty() ? getTitulo(controle) : descricao;
        titulo = titulo.remove(marcador).trimmed();
        // Neither a control nor the abort flag is passed, so the call returns and the focus can go
        // to the chosen control below.
        TFormHelper::mostrarMensagem(controle->window(), textoObrigatorio(titulo), TFormHelper::MB_ALERTA, {}, nullptr,
                                     false);
        TWinControlHelper::focar(controleFoco ? controleFoco : controle);
        abortarSilenciosamente();
    }
    // False reaches the caller only when `interromper` is false; otherwise an empty field has
    // already ended the operation.
    return !vazio;
}
