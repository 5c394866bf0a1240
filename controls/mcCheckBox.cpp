#include "mcCheckBox.h"

#include <QKeyEvent>

#include "mcComportamento.h"

TmcCheckBox::TmcCheckBox(QWidget* parent) : TmcCheckBox(QString(), parent) {}

TmcCheckBox::TmcCheckBox(const QString& texto, QWidget* parent) : QCheckBox(texto, parent)
{
    setStyleSheet(QStringLiteral("QCheckBox { border: 2px solid transparent; }"
                                 " QCheckBox:focus { border: 2px solid #ff0000; color: #ff0000; }"));
}

void TmcCheckBox::keyPressEvent(QKeyEvent* e)
{
    if (!TComportamentoMc::executar(this, TComportamentoMc::acaoEnter(this, e))) {
        QCheckBox::keyPressEvent(e);
    }
}
