#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

// Types shared by the captioned controls.
namespace Mc {
Q_NAMESPACE

// Side of the control on which the caption stands.
enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
Q_ENUM_NS(TLabelPosition)

// Where a caption of size `rotulo` stands beside a control whose geometry (in its
// parent) is `controle`; a negative spacing moves it toward and over the control.
QPoint posicaoRotulo(const QRect& controle, const QSize& rotulo, TLabelPosition posicao, int espaco);

}  // namespace Mc

// The caption label that belongs to a control: a sibling of the control in the
// same parent, named "SubLabel". Its click (and F9 on a control with AltCad)
// is what the form hangs the registration-change action on.
class TBoundLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)

public:
    explicit TBoundLabel(QWidget* parent = nullptr);

    QString caption() const { return text(); }
    // Sets the text and resizes the label to it.
    void setCaption(const QString& texto);

signals:
    // The caption was clicked, or F9 was released on its control (then the sender is the control).
    void clicado(QObject* sender);
    void captionAlterado();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};
