#pragma once

#include <QListWidget>

#include "mcControle.h"

// A plain list with a caption. Enter moves to the next field; Up and Down
// stay with the list.
class TmcListBox : public TMcControle<QListWidget> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO

public:
    explicit TmcListBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
