#pragma once

#include <QPushButton>

// The push button of every form. Enter clicks it, or, with EnterTab, moves to
// the next field instead.
class TmcBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool EnterTab READ enterTab WRITE setEnterTab)

public:
    explicit TmcBtn(QWidget* parent = nullptr);
    explicit TmcBtn(const QString& texto, QWidget* parent = nullptr);

    bool enterTab() const { return fEnterTab; }
    void setEnterTab(bool valor) { fEnterTab = valor; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool fEnterTab = false;
};
