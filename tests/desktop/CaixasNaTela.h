#pragma once

#include <memory>
#include <mutex>

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "UDialogos.h"

// Message boxes on the screen, answered the way a user answers them.

// What the user does to answer a box: a click on one of its buttons, Enter, Esc or its close
// box, each delivered to the box's window as the window system delivers it.
enum class TEntradaCaixa { Clique, Enter, Esc, CaixaDeFechar };

const char* nomeEntrada(TEntradaCaixa entrada);

// Answers the box once with that input (Clique: on `botao`, else on its default or first button):
// true when the box went away, false when it is still there (the input never reached it).
bool responderCaixa(QMessageBox* caixa, TEntradaCaixa entrada, QMessageBox::StandardButton botao = QMessageBox::NoButton);

// Ends the box without an answer (its modal loop returns), whatever holds the input back.
void fecharCaixa(QMessageBox* caixa);

// The program's dialog service with its boxes on the screen (TServicoDialogosQt), keeping what
// each box asked, whether a wait window was up when it opened, and what the user answered.
class TDialogosNaTela : public Dialogos::IServicoDialogos {
public:
    struct TPergunta {
        Dialogos::TPedido pedido;
        bool duranteEspera = false;
        bool respondida = false;
        Dialogos::TResposta resposta = Dialogos::TResposta::Ok;
    };

    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override;
    QList<TPergunta> perguntas() const;

private:
    mutable std::mutex fTrava;
    QList<TPergunta> fPerguntas;
};

// Installs a TDialogosNaTela for one scope, then the service that was there before.
class TDialogosNaTelaInstalados {
public:
    TDialogosNaTelaInstalados();
    ~TDialogosNaTelaInstalados();
    TDialogosNaTelaInstalados(const TDialogosNaTelaInstalados&) = delete;
    TDialogosNaTelaInstalados& operator=(const TDialogosNaTelaInstalados&) = delete;

    TDialogosNaTela* operator->() const { return fServico.get(); }
    TDialogosNaTela* get() const { return fServico.get(); }

private:
    std::shared_ptr<TDialogosNaTela> fServico;
    std::shared_ptr<Dialogos::IServicoDialogos> fAnterior;
};

// While it lives, every message box that comes to the front is answered with `entrada`
// (from a timer, so also inside the modal loops and the waits it meets). A box that the input
// did not take away is told in `falhas` and then closed by code, so that whatever waits for
// it goes on and the test ends instead of hanging.
class TRespondedorCaixas : public QObject {
public:
    explicit TRespondedorCaixas(TEntradaCaixa entrada, QMessageBox::StandardButton botao = QMessageBox::NoButton);

    // The texts of the boxes answered by the input.
    const QStringList& respondidas() const { return fRespondidas; }
    const QStringList& falhas() const { return fFalhas; }

private:
    void verificar();

    TEntradaCaixa fEntrada;
    QMessageBox::StandardButton fBotao;
    QTimer fVigia;
    QStringList fRespondidas;
    QStringList fFalhas;
};
