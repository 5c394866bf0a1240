#pragma once

#include <QPlainTextEdit>

#include "mcControle.h"

// The captioned multi-line edit. Up and Down move inside the text; Enter moves
// to the next field only with EnterTab.
class TmcMemo : public TMcControle<QPlainTextEdit> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    Q_PROPERTY(bool EnterTab READ enterTab WRITE setEnterTab)
    MC_PROPRIEDADES_EDICAO
    MC_PROPRIEDADE_DENTRO

public:
    explicit TmcMemo(QWidget* parent = nullptr);

    bool enterTab() const { return fEnterTab; }
    void setEnterTab(bool valor) { fEnterTab = valor; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool fEnterTab = false;
};
