/*
 * Shows its help text in a message box, then lets the base button run the click handler, with or
 * without a text.
 */
#include "mcBtnHelp.h"

#include "UDialogos.h"

TmcBtnHelp::TmcBtnHelp(QWidget* parent) : TmcBtn(QStringLiteral("?"), parent)
{
    setFixedSize(21, 21);
    setFocusPolicy(Qt::ClickFocus);  // no tab stop
    QFont fonte = font();
    fonte.setBold(true);
    setFont(fonte);
}

void TmcBtnHelp::aoClicar()
{
    if (!fMsg.isEmpty()) {
        Dialogos::informacao(fMsg, QStringLiteral("Ajuda"));
    }
    TmcBtn::aoClicar();
}
