#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// The small wait window of the framework: borderless, centred on the screen, with
// the application's icon and title, a bold message and a fixed notice. The Esc key
// sets Cancelou; the window stays and the caller looks at the flag.
class TfrmAguardando : public QWidget {
    Q_OBJECT

public:
    // The margin kept right of the message.
    static constexpr int LarguraBordas = 12;

    explicit TfrmAguardando(QWidget* parent = nullptr);

    QString GetMensagem() const;
    // A message wider than the window widens it to the label's right edge plus the
    // margin; one that fits again brings a widened window back, never below its
    // design width; a change of the label's height changes the window's by as much.
    void SetMensagem(const QString& texto);

    bool Cancelou = false;
    int LarguraPadraoJanela = 0;

    QFrame* pnlAguardando = nullptr;
    QLabel* imgAplicacao = nullptr;
    QLabel* lblAplicacao = nullptr;
    QLabel* lblMensagem = nullptr;
    QLabel* lblInformacao = nullptr;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
};

// The one application-wide wait window (Visualizacoes::criaAguardando makes it).
extern TfrmAguardando* frmAguardando;
