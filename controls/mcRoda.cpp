#include "mcRoda.h"

#include <QEvent>
#include <QObject>
#include <QWheelEvent>
#include <QWidget>

namespace {

// The wheel of a plain Qt field, filtered before the field sees it.
class TFiltroRoda : public QObject {
public:
    explicit TFiltroRoda(QWidget* campo) : QObject(campo), fCampo(campo) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto == fCampo && evento->type() == QEvent::Wheel &&
            !RodaMc::aceitar(fCampo, static_cast<QWheelEvent*>(evento))) {
            // filtered and ignored: the application hands the turn on to the parent
            return true;
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    QWidget* fCampo;
};

}  // namespace

namespace RodaMc {

void semFocoPelaRoda(QWidget* campo)
{
    if (campo->focusPolicy() == Qt::WheelFocus) {
        campo->setFocusPolicy(Qt::StrongFocus);
    }
}

bool aceitar(const QWidget* campo, QWheelEvent* evento)
{
    if (campo->hasFocus()) {
        return true;
    }
    evento->ignore();
    return false;
}

void aplicar(QWidget* campo)
{
    semFocoPelaRoda(campo);
    campo->installEventFilter(new TFiltroRoda(campo));
}

}  // namespace RodaMc
