#include "mcMemo.h"

TmcMemo::TmcMemo(QWidget* parent) : TMcControle<QPlainTextEdit>(TRecursosMc{}, parent)
{
    // Tab leaves the memo, as in every other field
    setTabChangesFocus(true);
    fMc.setTextoVazio([this] { return toPlainText().isEmpty(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fMc.atualizarPlaceholder(); });
}

void TmcMemo::keyPressEvent(QKeyEvent* e)
{
    if (!(fEnterTab && TComportamentoMc::executar(this, fMc.acaoEnter(e)))) {
        QPlainTextEdit::keyPressEvent(e);
    }
}
