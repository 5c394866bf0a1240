/*
 * Offers each key to the family's Enter handling first, and to QListWidget only when that declines
 * it.
 */
#include "mcListBox.h"

TmcListBox::TmcListBox(QWidget* parent) : TMcControle<QListWidget>(TRecursosMc{}, parent) {}

void TmcListBox::keyPressEvent(QKeyEvent* e)
{
    if (!TComportamentoMc::executar(this, fMc.acaoEnter(e))) {
        QListWidget::keyPressEvent(e);
    }
}
