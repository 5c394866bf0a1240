#pragma once

#include <QScrollArea>

class QEvent;

// The scroll box of the generated forms: controls are placed at fixed positions in its
// content, which is as wide as the box's client area and as tall as its lowest control
// (at least the client area), so the box scrolls vertically when the controls do not fit.
class TScrollBox : public QScrollArea {
    Q_OBJECT

public:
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

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};
