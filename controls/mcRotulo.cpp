/*
 * Works out where a caption stands beside its control and turns a left click on a caption label
 * into a signal.
 */
#include "mcRotulo.h"

#include <QMouseEvent>

namespace Mc {

QPoint posicaoRotulo(const QRect& controle, const QSize& rotulo, TLabelPosition posicao, int espaco)
{
    const int l = controle.x();
    const int t = controle.y();
    // integer division truncating toward zero, as the form files were laid out with
    const int meio = (controle.height() - rotulo.height()) / 2;
    switch (posicao) {
    case lpBelow:
        return {l, t + controle.height() + espaco};
    // A control 21 high with a caption 13 high gives meio 4, so the caption starts 4 below the
    // control's top.
    case lpLeft:
        return {l - rotulo.width() - espaco, t + meio};
    case lpRight:
        return {l + controle.width() + espaco, t + meio};
    case lpAbove:
        break;
    }
    return {l, t - rotulo.height() - espaco};
}

}  // namespace Mc

TBoundLabel::TBoundLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("SubLabel"));
}

void TBoundLabel::setCaption(const QString& texto)
{
    setText(texto);
    adjustSize();
    emit captionAlterado();
}

void TBoundLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // The release must fall inside the label, so dragging off it before letting go cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        emit clicado(this);
    }
}
