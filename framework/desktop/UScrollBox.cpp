/*
 * Sizes the content widget by hand: a resize of the box, or a child joining or leaving the
 * content, leads to ajustarConteudo. Moving, showing or hiding a control does not, so the code
 * doing that must call it.
 */
#include "UScrollBox.h"

#include <algorithm>

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent)
{
    // Automatic resizing would let the scroll area override the size computed in ajustarConteudo.
    setWidgetResizable(false);
    auto* c = new QWidget();
    c->setObjectName(QStringLiteral("conteudo"));
    setWidget(c);
    c->installEventFilter(this);
    ajustarConteudo();
}

int TScrollBox::larguraCliente() const
{
    return contentsRect().width();
}

int TScrollBox::alturaCliente() const
{
    return contentsRect().height();
}

void TScrollBox::ajustarConteudo()
{
    QWidget* c = conteudo();
    if (!c) {
        return;
    }
    int fundo = 0;
    for (QWidget* filho : c->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!filho->isHidden()) {
            // QRect's bottom() is the last row inside, hence the 1: a control at y 280 with height
            // 20 has bottom 299 and needs 300 rows.
            fundo = std::max(fundo, filho->geometry().bottom() + 1);
        }
    }
    const QSize tamanho(larguraCliente(), std::max(alturaCliente(), fundo));
    if (c->size() != tamanho) {
        c->resize(tamanho);
    }
}

void TScrollBox::rolar(int posicoes)
{
    QScrollBar* barra = verticalScrollBar();
    // Scroll values grow downwards, so moving up subtracts: from 50, rolar(20) gives 30. The bar
    // clamps the result to its range.
    barra->setValue(barra->value() - posicoes);
}

void TScrollBox::resizeEvent(QResizeEvent* evento)
{
    QScrollArea::resizeEvent(evento);
    ajustarConteudo();
}

bool TScrollBox::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == conteudo() && (evento->type() == QEvent::ChildAdded || evento->type() == QEvent::ChildRemoved)) {
        ajustarConteudo();
    }
    return QScrollArea::eventFilter(objeto, evento);
}

void TScrollBox::wheelEvent(QWheelEvent* evento)
{
    // only the vertical wheel is the box's wheel: a sideways turn scrolls as usual
    if (fOnMouseWheel && evento->angleDelta().y() != 0) {
        bool tratado = false;
        fOnMouseWheel(this, evento->angleDelta().y(), tratado);
        if (tratado) {
            evento->accept();
            return;
        }
    }
    QScrollArea::wheelEvent(evento);
}
