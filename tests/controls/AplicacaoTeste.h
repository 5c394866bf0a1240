#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "comum/DialogosTeste.h"

// The one QApplication of a test executable, created on first use, titled
// "Kestro Connect" as the program is.
QApplication& aplicacaoTeste();

// Makes the QApplication exist before any widget of the object deriving from it.
struct TComAplicacao {
    TComAplicacao() { aplicacaoTeste(); }
};

// A shown and active window for controls that need the focus.
class TFormTeste : private TComAplicacao, public QWidget {
public:
    TFormTeste();
    // Shows the window and waits until it is active; false when it never was.
    bool exibir();
};

// The widget that has the keyboard focus now.
QWidget* focado();

// Readable texts in the failure messages of the tests.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}
