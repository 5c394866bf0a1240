#include "mcBtn.h"

#include <QKeyEvent>

#include "mcComportamento.h"

TmcBtn::TmcBtn(QWidget* parent) : TmcBtn(QString(), parent) {}

TmcBtn::TmcBtn(const QString& texto, QWidget* parent) : QPushButton(texto, parent)
{
    // connected first: the handler runs before the slots a form connects later
    connect(this, &QAbstractButton::clicked, this, [this] { aoClicar(); });
}

void TmcBtn::aoClicar()
{
    if (fOnClick) {
        fOnClick(this);
    }
}

void TmcBtn::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = TComportamentoMc::acaoEnter(this, e);
    if (acao == TAcaoTecla::Proximo && fEnterTab && hasFocus()) {
        TComportamentoMc::executar(this, acao);
        return;
    }
    if (acao == TAcaoTecla::Proximo) {
        // Enter clicks the focused button on every form, not only in dialogs
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}
