#pragma once

#include "mcBtn.h"

// The small "?" button that shows its help text (Msg) under "Ajuda".
class TmcBtnHelp : public TmcBtn {
    Q_OBJECT
    Q_PROPERTY(QString Msg READ msg WRITE setMsg)

public:
    explicit TmcBtnHelp(QWidget* parent = nullptr);

    QString msg() const { return fMsg; }
    void setMsg(const QString& texto) { fMsg = texto; }

protected:
    // The help text is shown before the button's own click handler runs.
    void aoClicar() override;

private:
    QString fMsg;
};
