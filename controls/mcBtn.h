#pragma once

#include <QPushButton>

#include "mcEdicao.h"

// The push button of every form. Enter clicks it, or, with EnterTab, moves to
// the next field instead. Its click handler (OnClick) can be read and replaced
// by a form that takes the click over and then calls the previous handler.
class TmcBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool EnterTab READ enterTab WRITE setEnterTab)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(TNotifyEvent OnClick READ onClick WRITE setOnClick)

public:
    explicit TmcBtn(QWidget* parent = nullptr);
    explicit TmcBtn(const QString& texto, QWidget* parent = nullptr);

    bool enterTab() const { return fEnterTab; }
    void setEnterTab(bool valor) { fEnterTab = valor; }
    TNotifyEvent onClick() const { return fOnClick; }
    void setOnClick(TNotifyEvent manipulador) { fOnClick = std::move(manipulador); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The click: runs OnClick. Members put their own work in front of it.
    virtual void aoClicar();

private:
    bool fEnterTab = false;
    TNotifyEvent fOnClick;
};
