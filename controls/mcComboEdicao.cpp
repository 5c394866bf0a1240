/*
 * Makes a drop-down control obey read-only and a length limit: the popup and the wheel are refused
 * here, typed text is held back in the line editor, and isTeclaBloqueada tells derived classes
 * which keys to drop.
 */
#include "mcComboEdicao.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include "mcRoda.h"

TMcComboEdicao::TMcComboEdicao(QWidget* parent) : TMcControleEdicao<QComboBox>(TRecursosMc{}, parent)
{
    RodaMc::semFocoPelaRoda(this);
}

void TMcComboEdicao::setReadOnly(bool valor)
{
    fReadOnly = valor;
    // An open list would still let the user pick another item.
    if (valor) {
        hidePopup();
    }
    aplicarAoEditor();
}

void TMcComboEdicao::setMaxLength(int tamanho)
{
    fMaxLength = tamanho > 0 ? tamanho : 0;
    aplicarAoEditor();
}

void TMcComboEdicao::aplicarAoEditor()
{
    // Only an editable combo has a line editor; until there is one, the stored values wait for the
    // next call.
    if (QLineEdit* editor = lineEdit()) {
        editor->setReadOnly(fReadOnly);
        editor->setMaxLength(Mc::limiteTexto(fMaxLength));
    }
}

bool TMcComboEdicao::isDropDownAberto() const
{
    return view() && view()->isVisible();
}

void TMcComboEdicao::showPopup()
{
    if (!fReadOnly) {
        QComboBox::showPopup();
    }
}

void TMcComboEdicao::wheelEvent(QWheelEvent* e)
{
    if (fReadOnly) {
        e->ignore();
        return;
    }
    if (!RodaMc::aceitar(this, e)) {
        return;
    }
    QComboBox::wheelEvent(e);
}

bool TMcComboEdicao::isTeclaBloqueada(const QKeyEvent* e) const
{
    if (!fReadOnly) {
        return false;
    }
    const int tecla = e->key();
    return tecla != Qt::Key_Return && tecla != Qt::Key_Enter && tecla != Qt::Key_Tab && tecla != Qt::Key_Backtab;
}
