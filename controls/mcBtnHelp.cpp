#include "mcBtnHelp.h"

#include "UDialogos.h"

TmcBtnHelp::TmcBtnHelp(QWidget* parent) : TmcBtn(QStringLiteral("?"), parent)
{
    setFixedSize(21, 21);
    setFocusPolicy(Qt::ClickFocus);  // no tab stop
    QFont fonte = font();
    fonte.setBold(true);
    setFont(fonte);
    // connected first, so the help shows before the form's own click handlers run
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!fMsg.isEmpty()) {
            Dialogos::informacao(fMsg, QStringLiteral("Ajuda"));
        }
    });
}
