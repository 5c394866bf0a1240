#pragma once

#include <QMainWindow>

class TBarraStatus;

// A window that shows every control of the family with its caption, as a form
// of the system lays them out; used for the screenshot of the documentation.
class TGaleriaControles : public QMainWindow {
public:
    explicit TGaleriaControles(QWidget* parent = nullptr);

    TBarraStatus* barra() const { return fBarra; }
    QWidget* area() const { return centralWidget(); }
    // The field that starts with the focus.
    QWidget* campoInicial() const { return fInicial; }

private:
    TBarraStatus* fBarra = nullptr;
    QWidget* fInicial = nullptr;
};
