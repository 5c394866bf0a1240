#pragma once

#include <QCheckBox>

// The check box with the red focus style; Enter moves to the next field and
// Space toggles it.
class TmcCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TmcCheckBox(QWidget* parent = nullptr);
    explicit TmcCheckBox(const QString& texto, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
