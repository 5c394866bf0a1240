#include "mcEdicao.h"


#include <QWidget>

void TEdicaoMc::focar()
{
    if (QWidget* w = widgetEdicao(); w && w->isEnabled()) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

void TEdicaoMc::verificarValor()
{
    const QVariant atual = editValue();
    if (Mc::mesmoValor(atual, fValorAnunciado)) {
        return;
    }
    // announced before the handler runs: a handler that sets the value again is told once more
    fValorAnunciado = atual;
    if (fOnEditValueChanged) {
        fOnEditValueChanged(widgetEdicao());
    }
}

namespace Mc {

TEdicaoMc* edicao(QObject* objeto)
{
    return dynamic_cast<TEdicaoMc*>(objeto);
}

bool mesmoValor(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull()) {
        return a.isNull() == b.isNull();
    }
    return a == b;
}

int limiteTexto(int tamanho)
{
    // QLineEdit's own default is its largest limit
    constexpr int SEM_LIMITE = 32767;
    return tamanho <= 0 || tamanho > SEM_LIMITE ? SEM_LIMITE : tamanho;
}

int tamanhoDoLimite(int limite)
{
    return limite >= 32767 ? 0 : limite;
}

}  // namespace Mc
