/*
 * Gives an edit control its shared looks and keys: a caption label beside it, a red focus style, a
 * hint in the main form's status bar, and Enter or arrow keys that move between fields. The
 * control is expected to forward its events: aposEvento keeps the caption in step, entrar and sair
 * follow the focus. Keys take two steps: an acao method only decides, and executar then carries
 * the decision out and tells whether the key is spent. Caption and placeholder may both be absent,
 * so the code tests for them before use.
 */
#include "mcComportamento.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "mcBarraStatus.h"

namespace {

// The caption lies over the control when the placeholder takes its place.
constexpr int ESPACO_ROTULO_DENTRO = -19;
constexpr auto MARCA_ALTCAD = "[...]";
constexpr auto HINT_ALTCAD = "[F9] - Alteração Cadastral";

bool isEnter(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

}  // namespace

TComportamentoMc::TComportamentoMc(QWidget* controle, const char* classeEstilo, TRecursosMc recursos)
    : fControle(controle), fRecursos(recursos)
{
    if (fRecursos.estiloFoco) {
        // flat look; a thick red border while the control has the focus; greyed when disabled,
        // so that an empty field that cannot be edited does not look like one that can
        const QString classe = QString::fromLatin1(classeEstilo);
        // Border plus padding is 2 pixels in both states (1 + 1, then 2 + 0), so the text does not
        // shift when the focus comes.
        fControle->setStyleSheet(QStringLiteral("%1 { border: 1px solid #7a7a7a; padding: 1px; }"
                                                " %1:focus { border: 2px solid #ff0000; padding: 0px; }"
                                                " %1:disabled { background-color: #f0f0f0; color: #808080; }")
                                     .arg(classe));
    }
    if (fRecursos.rotulo) {
        fRotulo = new TBoundLabel(fControle->parentWidget());
        fRotulo->setCaption(fControle->objectName());
        QObject::connect(fRotulo.data(), &TBoundLabel::captionAlterado, fControle, [this] { posicionarRotulo(); });
        acompanharPai();
    }
}

TComportamentoMc::~TComportamentoMc()
{
    // the caption is a sibling of the control: it goes with it
    delete fRotulo.data();
}

void TComportamentoMc::setPosicao(Mc::TLabelPosition posicao)
{
    if (!fRotulo) {
        return;
    }
    fPosicao = posicao;
    posicionarRotulo();
}

void TComportamentoMc::setEspaco(int espaco)
{
    fEspaco = espaco;
    posicionarRotulo();
}

void TComportamentoMc::setSempreEnabled(bool valor)
{
    fSempreEnabled = valor;
    atualizarEnabled();
}

void TComportamentoMc::posicionarRotulo()
{
    if (!fRotulo) {
        return;
    }
    // geometry() is in the parent's coordinates, which fit the label only while both have the same
    // parent; acompanharPai sees to that.
    fRotulo->move(Mc::posicaoRotulo(fControle->geometry(), fRotulo->size(), fPosicao, fEspaco));
}

// A Qt child widget also counts as hidden before it is first shown. The second test tells that
// case from an explicit hide(), so the caption does not stay hidden just because the form is not
// up yet.
bool TComportamentoMc::ocultoExplicitamente() const
{
    return fControle->isHidden() && fControle->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void TComportamentoMc::acompanharPai()
{
    if (!fRotulo) {
        return;
    }
    QWidget* pai = fControle->parentWidget();
    if (fRotulo->parentWidget() != pai) {
        // setParent hides a widget, so the visibility has to be set after this.
        fRotulo->setParent(pai);
    }
    // a control without a parent is no field of a form: its caption never becomes a window of its own
    fRotulo->setVisible(pai && !ocultoExplicitamente());
    fRotulo->setLayoutDirection(fControle->layoutDirection());
    atualizarEnabled();
    posicionarRotulo();
}

void TComportamentoMc::atualizarEnabled()
{
    if (fRotulo) {
        fRotulo->setEnabled(fSempreEnabled || fControle->isEnabled());
    }
}

// Reads geometry, parent and enabled state back from the control, so it must be called after the
// control has taken the event.
void TComportamentoMc::aposEvento(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Move:
        posicionarRotulo();
        break;
    case QEvent::Resize:
        posicionarRotulo();
        posicionarPlaceholder();
        break;
    case QEvent::ParentChange:
        acompanharPai();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (fRotulo) {
            fRotulo->setVisible(fControle->parentWidget() && !ocultoExplicitamente());
        }
        atualizarPlaceholder();
        break;
    case QEvent::EnabledChange:
        atualizarEnabled();
        break;
    case QEvent::LayoutDirectionChange:
        if (fRotulo) {
            fRotulo->setLayoutDirection(fControle->layoutDirection());
        }
        break;
    default:
        break;
    }
}

void TComportamentoMc::pintarRotulo(QLabel* rotulo, bool focado)
{
    if (!rotulo) {
        return;
    }
    QPalette paleta = rotulo->palette();
    paleta.setColor(QPalette::WindowText,
                    focado ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
    rotulo->setPalette(paleta);
}

void TComportamentoMc::entrar()
{
    pintarRotulo(fRotulo, true);
    if (fRecursos.hint) {
        escreverHint(fControle->toolTip());
    }
    if (fLabelDentro && fPlaceholder) {
        fPlaceholder->hide();
    }
}

void TComportamentoMc::sair()
{
    pintarRotulo(fRotulo, false);
    if (fRecursos.hint) {
        escreverHint(QString());
    }
    // Needs hasFocus() to be false already, or the placeholder stays hidden.
    atualizarPlaceholder();
}

void TComportamentoMc::escreverHint(const QString& texto)
{
    QWidget* form = FormPrincipal::atual();
    if (!form) {
        return;
    }
    // Looked up on each call, so the bar may be missing or be created later. With 3 panels the
    // hint goes to index 2.
    auto* barra = qobject_cast<TBarraStatus*>(form->findChild<QObject*>(QStringLiteral("StatusBar")));
    if (barra && barra->quantidadePaineis() > 0) {
        barra->setTextoPainel(barra->quantidadePaineis() - 1, texto);
    }
}

TAcaoTecla TComportamentoMc::acaoNavegacao(const QKeyEvent* e) const
{
    const int tecla = e->key();
    if (isEnter(tecla) || tecla == Qt::Key_Down || tecla == Qt::Key_Up) {
        // With no parent there is no next field, so the key is swallowed.
        if (!fControle->parentWidget()) {
            return TAcaoTecla::Consumir;
        }
        return tecla == Qt::Key_Up ? TAcaoTecla::Anterior : TAcaoTecla::Proximo;
    }
    return TAcaoTecla::Passar;
}

// For controls that keep Up and Down for themselves. Unlike in acaoNavegacao, Enter without a
// parent is passed on to the control.
TAcaoTecla TComportamentoMc::acaoEnter(const QWidget* controle, const QKeyEvent* e)
{
    return isEnter(e->key()) && controle->parentWidget() ? TAcaoTecla::Proximo : TAcaoTecla::Passar;
}

// An open list keeps Enter and the arrows for picking an item, so they pass. With setas false the
// arrows pass while it is closed too. AbrirDropDown leaves opening the list to the caller, since
// executar returns false for it.
TAcaoTecla TComportamentoMc::acaoDropDown(const QKeyEvent* e, bool aberto, bool setas) const
{
    const int tecla = e->key();
    if (isEnter(tecla) && !aberto && fControle->parentWidget()) {
        return TAcaoTecla::Proximo;
    }
    if ((tecla == Qt::Key_Up || tecla == Qt::Key_Down) && setas && !aberto) {
        return TAcaoTecla::AbrirDropDown;
    }
    return TAcaoTecla::Passar;
}

// Opening the list takes the focus from the control with PopupFocusReason, which isMudancaDeCampo
// does not count as leaving. If the focus then goes from the list straight to another field, the
// control gets no second FocusOut; this waits for that moment and sends it one.
void TComportamentoMc::aguardarSaidaDoPopup()
{
    // Drops an earlier wait, so one departure is not told twice.
    QObject::disconnect(fSaidaPopup);
    fSaidaPopup = QObject::connect(qApp, &QApplication::focusChanged, fControle, [this](QWidget*, QWidget* agora) {
        if (agora && agora->window()->windowType() == Qt::Popup) {
            return;  // still in the list (or another popup)
        }
        QObject::disconnect(fSaidaPopup);
        if (!agora || agora == fControle || fControle->isAncestorOf(agora) || !fControle->isVisible()) {
            return;  // back in the field, or the window went
        }
        // OtherFocusReason makes isMudancaDeCampo answer true for this event.
        QFocusEvent saida(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(fControle, &saida);
    });
}

bool TComportamentoMc::isMudancaDeCampo(const QFocusEvent* e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

bool TComportamentoMc::executar(QWidget* controle, TAcaoTecla acao)
{
    switch (acao) {
    case TAcaoTecla::Passar:
    case TAcaoTecla::AbrirDropDown:
        return false;
    case TAcaoTecla::Consumir:
        return true;
    case TAcaoTecla::Proximo:
    case TAcaoTecla::Anterior:
        break;
    }
    // the form moves the focus as for Tab (Shift+Tab for the previous field); an
    // MDI child is a form of its own, so the focus stays among its fields
    QWidget* form = formulario(controle);
    // When the control is itself the form there is no field to move to, yet the key still counts
    // as spent.
    if (form && form != controle) {
        const bool proximo = acao == TAcaoTecla::Proximo;
        QKeyEvent tab(QEvent::KeyPress, proximo ? Qt::Key_Tab : Qt::Key_Backtab,
                      proximo ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(form, &tab);
    }
    return true;
}

// Climbs to the nearest window or MDI subwindow, the control itself included; null when the chain
// ends without one.
QWidget* TComportamentoMc::formulario(QWidget* controle)
{
    QWidget* w = controle;
    while (w && !w->isWindow() && w->windowType() != Qt::SubWindow) {
        w = w->parentWidget();
    }
    return w;
}

void TComportamentoMc::soltarTecla(const QKeyEvent* e)
{
    if (fAltCad && e->key() == Qt::Key_F9 && fRotulo) {
        emit fRotulo->clicado(fControle);
    }
}

void TComportamentoMc::setAltCad(bool valor)
{
    fAltCad = valor;
    if (!fRotulo) {
        return;
    }
    const QString marca = QString::fromLatin1(MARCA_ALTCAD);
    QString texto = fRotulo->caption();
    if (valor) {
        // Tested so that a second call does not add the mark twice: "Cliente" becomes "Cliente
        // [...]" once.
        if (!texto.endsWith(marca)) {
            texto += QLatin1Char(' ') + marca;
        }
        fRotulo->setCursor(Qt::PointingHandCursor);
        fRotulo->setToolTip(QString::fromUtf8(HINT_ALTCAD));
    } else {
        if (texto.endsWith(marca)) {
            // Takes off the mark and the space before it: 5 + 1 characters.
            texto.chop(marca.size() + 1);
        }
        fRotulo->unsetCursor();
        fRotulo->setToolTip(QString());
    }
    fRotulo->setCaption(texto);
}

void TComportamentoMc::setLabelDentro(bool valor)
{
    fLabelDentro = valor;
    if (!valor || fPlaceholder || !fRotulo) {
        // switched off, the placeholder stays where it is, no longer updated
        return;
    }
    auto* p = new QLabel(fControle);
    p->setObjectName(QStringLiteral("LabelDentro"));
    // Must read the caption before it is emptied below: "Nome" is shown as "(Nome)".
    p->setText(QStringLiteral("(%1)").arg(fRotulo->caption()));
    // a style sheet, since the control's own style sheet reaches its children
    p->setStyleSheet(QStringLiteral("color: #808080; background: transparent;"));
    p->setFont(fRotulo->font());
    p->setAttribute(Qt::WA_TransparentForMouseEvents);  // a click on it reaches the control
    p->setCursor(Qt::IBeamCursor);
    p->adjustSize();
    fPlaceholder = p;
    posicionarPlaceholder();

    // the caption moves over the control and gives its text to the hint
    fPosicao = Mc::lpAbove;
    fEspaco = ESPACO_ROTULO_DENTRO;
    if (fControle->toolTip().isEmpty()) {
        fControle->setToolTip(fRotulo->caption());
    }
    fRotulo->setCaption(QString());
    posicionarRotulo();
    atualizarPlaceholder();
}

void TComportamentoMc::posicionarPlaceholder()
{
    if (fPlaceholder) {
        // Centred in height: a 25 pixel control and a 15 pixel label give 5.
        fPlaceholder->move(1, (fControle->height() - fPlaceholder->height()) / 2);
    }
}

void TComportamentoMc::atualizarPlaceholder()
{
    if (!fLabelDentro || !fPlaceholder) {
        return;
    }
    // Until a test for empty text is supplied the field counts as filled, and the placeholder
    // stays hidden.
    const bool vazio = fTextoVazio ? fTextoVazio() : false;
    fPlaceholder->setVisible(vazio && !fControle->hasFocus());
}
