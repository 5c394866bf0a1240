/*
 * Keeps radio buttons and their values in two parallel lists, where an item's position is also its
 * id in the button group, so the checked id serves directly as the index. Checking a button, by
 * the user or by code, passes through idToggled, which announces the index and calls
 * verificarValor(). The group filters the events of its buttons: border, hint, navigation and the
 * read-only rule are handled in eventFilter() rather than in the buttons.
 */
#include "mcRadioGroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "mcComportamento.h"

namespace {

const QString ESTILO = QStringLiteral(
    "QGroupBox { border: %1; margin-top: 8px; padding-top: 4px; }"
    " QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");

}  // namespace

TmcRadioGroup::TmcRadioGroup(QWidget* parent) : TmcRadioGroup(QString(), parent) {}

TmcRadioGroup::TmcRadioGroup(const QString& titulo, QWidget* parent) : QGroupBox(titulo, parent)
{
    fPropriedades = new TPropriedadesEdicao(*this, this);
    fGrupo = new QButtonGroup(this);
    fGrupo->setExclusive(true);
    // A change of choice toggles two buttons, the old one off and the new one on; only the second
    // counts, so one change is announced once.
    connect(fGrupo, &QButtonGroup::idToggled, this, [this](int id, bool marcado) {
        if (marcado) {
            emit itemIndexChanged(id);
            verificarValor();
        }
    });
    // items share the group's height evenly with small margins, so that two or three
    // choices fit the short groups of the generated forms
    auto* disposicao = new QVBoxLayout(this);
    disposicao->setContentsMargins(6, 2, 6, 2);
    disposicao->setSpacing(0);
    pintarBorda(false);
}

QStringList TmcRadioGroup::items() const
{
    QStringList itens;
    for (const QRadioButton* b : fBotoes) {
        itens << b->text();
    }
    return itens;
}

void TmcRadioGroup::setItems(const QStringList& itens)
{
    // A deleted button leaves the button group and the layout by itself; both lists are cleared
    // together so that ids start again at 0.
    qDeleteAll(fBotoes);
    fBotoes.clear();
    fValores.clear();
    for (const QString& texto : itens) {
        adicionarItem(texto);
    }
    // the choice went with the old buttons
    verificarValor();
}

int TmcRadioGroup::adicionarItem(const QString& caption, const QVariant& valor)
{
    auto* b = new QRadioButton(caption, this);
    b->installEventFilter(this);
    const int indice = static_cast<int>(fBotoes.size());
    fGrupo->addButton(b, indice);
    layout()->addWidget(b);
    fBotoes.append(b);
    fValores.append(valor);
    return indice;
}

QVariant TmcRadioGroup::valorItem(int indice) const
{
    return fValores.value(indice);
}

void TmcRadioGroup::setValorItem(int indice, const QVariant& valor)
{
    if (indice >= 0 && indice < fValores.size()) {
        fValores[indice] = valor;
    }
}

QVariant TmcRadioGroup::valorEfetivo(int indice) const
{
    if (indice < 0 || indice >= fValores.size()) {
        return {};
    }
    // Items with the values "A", Null and "C" answer "A", 1 and "C".
    return fValores.at(indice).isNull() ? QVariant(indice) : fValores.at(indice);
}

QVariant TmcRadioGroup::editValue() const
{
    return valorEfetivo(itemIndex());
}

void TmcRadioGroup::setEditValue(const QVariant& valor)
{
    int escolhido = -1;
    // The first match wins when two items share a value; Null skips the loop and leaves -1, which
    // clears the choice.
    for (int i = 0; !valor.isNull() && i < fValores.size() && escolhido < 0; ++i) {
        if (Mc::mesmoValor(valorEfetivo(i), valor)) {
            escolhido = i;
        }
    }
    setItemIndex(escolhido);
    verificarValor();
}

void TmcRadioGroup::setReadOnly(bool valor)
{
    fReadOnly = valor;
}

int TmcRadioGroup::itemIndex() const
{
    return fGrupo->checkedId();
}

void TmcRadioGroup::setItemIndex(int indice)
{
    if (QRadioButton* b = botao(indice)) {
        b->setChecked(true);
    } else if (QAbstractButton* marcado = fGrupo->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that step. The idToggled handler ignores unchecking, hence the call to
        // verificarValor() here.
        fGrupo->setExclusive(false);
        marcado->setChecked(false);
        fGrupo->setExclusive(true);
        verificarValor();
    }
}

QRadioButton* TmcRadioGroup::botao(int indice) const
{
    return indice >= 0 && indice < fBotoes.size() ? fBotoes.at(indice) : nullptr;
}

void TmcRadioGroup::pintarBorda(bool focado)
{
    setStyleSheet(ESTILO.arg(focado ? QStringLiteral("2px solid #ff0000") : QStringLiteral("1px solid #7a7a7a")));
}

void TmcRadioGroup::sairDoGrupo(bool proximo)
{
    QWidget* form = TComportamentoMc::formulario(this);
    QWidget* w = this;
    // The focus chain is a ring, so coming back to the group means that no other field can take
    // the focus, and the focus stays.
    while (true) {
        w = proximo ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == this) {
            return;
        }
        const bool dentro = isAncestorOf(w);
        if (!dentro && form && form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled()) {
            w->setFocus(proximo ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TmcRadioGroup::moverEntreBotoes(QRadioButton* atual, int passo)
{
    const qsizetype indice = fBotoes.indexOf(atual);
    // A step past either end gives no button, so the choice does not wrap around; a disabled
    // neighbour also stops the move instead of being skipped.
    QRadioButton* destino = indice < 0 ? nullptr : botao(static_cast<int>(indice) + passo);
    if (destino && destino->isEnabled()) {
        destino->setFocus(Qt::TabFocusReason);
        destino->setChecked(true);
    }
}

bool TmcRadioGroup::eventFilter(QObject* objeto, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (fReadOnly) {
            return true;  // the choice stays
        }
        break;
    case QEvent::FocusIn:
        pintarBorda(true);
        TComportamentoMc::escreverHint(toolTip());
        break;
    case QEvent::FocusOut: {
        // Qt has already set the new focus widget when FocusOut arrives, so a move between two
        // buttons of the group keeps the red border.
        const QWidget* novo = QApplication::focusWidget();
        if (TComportamentoMc::isMudancaDeCampo(static_cast<QFocusEvent*>(e)) && !(novo && isAncestorOf(novo))) {
            pintarBorda(false);
            TComportamentoMc::escreverHint(QString());
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto* tecla = static_cast<QKeyEvent*>(e);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (enter || tecla->key() == Qt::Key_Down || tecla->key() == Qt::Key_Up) {
            if (parentWidget()) {
                sairDoGrupo(tecla->key() != Qt::Key_Up);
            }
            return true;
        }
        if (tecla->key() == Qt::Key_Left || tecla->key() == Qt::Key_Right) {
            if (!fReadOnly) {
                moverEntreBotoes(static_cast<QRadioButton*>(objeto), tecla->key() == Qt::Key_Right ? 1 : -1);
            }
            // The arrow is consumed even when nothing moves; otherwise QRadioButton's own arrow
            // handling could change the choice of a read-only group.
            return true;
        }
        if (fReadOnly && tecla->key() == Qt::Key_Space) {
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QGroupBox::eventFilter(objeto, e);
}
