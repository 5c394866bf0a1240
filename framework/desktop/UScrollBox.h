#pragma once

#include <functional>

#include <QScrollArea>

class QEvent;
class QWheelEvent;

// The scroll box of the generated forms: controls are placed at fixed positions in its
// content, which is as wide as the box's client area and as tall as its lowest control
// (at least the client area), so the box scrolls vertically when the controls do not fit.
class TScrollBox : public QScrollArea {
    Q_OBJECT

public:
    // The vertical wheel turned over the box: the sender, the wheel delta (positive: away from
    // the user) and whether the handler took care of it (otherwise the box scrolls as usual).
    using TManipuladorRoda = std::function<void(QObject* sender, int delta, bool& tratado)>;

    explicit TScrollBox(QWidget* parent = nullptr);

    // The widget that holds the controls.
    QWidget* conteudo() const { return widget(); }
    // The client area inside the frame (the scroll bars left out).
    int larguraCliente() const;
    int alturaCliente() const;
    // The content follows the client width and the lowest control; called after controls move.
    void ajustarConteudo();
    // Moves the vertical scroll position by that many positions (positive: up).
    void rolar(int posicoes);

    TManipuladorRoda onMouseWheel() const { return fOnMouseWheel; }
    void setOnMouseWheel(TManipuladorRoda manipulador) { fOnMouseWheel = std::move(manipulador); }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void wheelEvent(QWheelEvent* evento) override;

private:
    TManipuladorRoda fOnMouseWheel;
};
