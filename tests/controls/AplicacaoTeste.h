#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "UDialogos.h"

// The one QApplication of a test executable, created on first use, titled
// "Kestro Connect" as the program is.
QApplication& aplicacaoTeste();

// Dialog service of the tests: records every request and answers with `resposta`.
class TDialogosTeste : public Dialogos::IServicoDialogos {
public:
    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override;

    std::vector<Dialogos::TPedido> pedidos;
    Dialogos::TResposta resposta = Dialogos::TResposta::Ok;
};

// Installs a recording dialog service for the life of the object.
class TDialogosInstalados {
public:
    TDialogosInstalados();
    ~TDialogosInstalados();
    TDialogosTeste& operator*() const { return *fServico; }
    TDialogosTeste* operator->() const { return fServico.get(); }

private:
    std::shared_ptr<TDialogosTeste> fServico;
};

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
