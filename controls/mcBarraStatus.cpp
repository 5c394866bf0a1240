/*
 * Keeps status bar panels in the order they were added, so a panel's index is its place in
 * fPaineis, and remembers the program's main form for others to find.
 */
#include "mcBarraStatus.h"

#include <QLabel>
#include <QPointer>

TBarraStatus::TBarraStatus(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

int TBarraStatus::adicionarPainel(int largura)
{
    auto* rotulo = new QLabel(this);
    rotulo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // 120 gives a fixed 120 pixels; 0 or less stretches, sharing the free room with other such
    // panels.
    if (largura > 0) {
        rotulo->setFixedWidth(largura);
        addPermanentWidget(rotulo);
    } else {
        addPermanentWidget(rotulo, 1);
    }
    fPaineis.append(rotulo);
    return static_cast<int>(fPaineis.size()) - 1;
}

QLabel* TBarraStatus::painel(int indice) const
{
    return indice >= 0 && indice < fPaineis.size() ? fPaineis.at(indice) : nullptr;
}

QString TBarraStatus::textoPainel(int indice) const
{
    const QLabel* p = painel(indice);
    return p ? p->text() : QString();
}

void TBarraStatus::setTextoPainel(int indice, const QString& texto)
{
    if (QLabel* p = painel(indice)) {
        p->setText(texto);
    }
}

namespace FormPrincipal {

namespace {
// QPointer turns null when the form is destroyed, so atual() then returns null instead of a
// dangling pointer.
QPointer<QWidget>& formAtual()
{
    static QPointer<QWidget> form;
    return form;
}
}  // namespace

void definir(QWidget* form)
{
    formAtual() = form;
}

QWidget* atual()
{
    return formAtual().data();
}

}  // namespace FormPrincipal
