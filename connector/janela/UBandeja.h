#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

// The program in the notification area: the icon with its menu ("Abrir",
// "Encerrar"), the state balloons, and hiding/showing the main window.

enum class TIconeBalao { Informacao, Aviso, Erro };

struct TMensagemBalao {
    QString titulo;
    QString texto;
    TIconeBalao icone = TIconeBalao::Informacao;
    bool operator==(const TMensagemBalao&) const = default;
};

// The state the balloons tell.
struct TEstadoBandeja {
    bool reconectando = false;   // the reconnect countdown runs
    bool sistemaOnline = false;
};

namespace Bandeja {
// The balloon of a state: offline first, then sending off, else working.
TMensagemBalao mensagemBalao(const TEstadoBandeja& estado);
}

// The icon of the main window. The icon is visible exactly while the window is
// hidden by the program; minimising hides the window. Without a notification
// area (a desktop with a task bar only, or no panel at all) nothing is hidden,
// since a hidden window could not be brought back: the window stays where the
// user put it; and when the area goes away while the window is hidden, the window
// comes back shown (a minimised one would be out of reach without a task bar).
class TBandeja : public QObject {
    Q_OBJECT
public:
    // How often, while the window is hidden, the notification area is looked for.
    static constexpr int INTERVALO_VERIFICACAO_MS = 2000;

    // `estado` is asked each time a balloon is shown.
    TBandeja(QWidget* janela, std::function<TEstadoBandeja()> estado, QObject* pai = nullptr);
    ~TBandeja() override;

    // Whether the desktop has a notification area: by default what Qt reports
    // (QSystemTrayIcon::isSystemTrayAvailable); tests give their own answer.
    void setDisponibilidade(std::function<bool()> disponivel);
    bool isDisponivel() const;
    // While the icon is shown: when the notification area is gone, the icon is
    // hidden and a hidden window is shown again. Run every
    // INTERVALO_VERIFICACAO_MS while the icon is shown.
    void verificarDisponibilidade();

    QSystemTrayIcon* trayIcon() const { return fTrayIcon; }
    QMenu* menu() const { return fMenu; }

    // While clear, minimising keeps the window (start-up, dialogs).
    void setSistemaPodeMinimizar(bool pode) { fSistemaPodeMinimizar = pode; }
    bool sistemaPodeMinimizar() const { return fSistemaPodeMinimizar; }

    // The hint, rewritten every second by the send countdown.
    void setDica(const QString& dica);

    // Hides the icon, shows the window in its normal state.
    void abrirJanela();
    // On minimising: shows the icon, hides the window, shows the state balloon.
    // Without a notification area it does nothing: the window stays minimised.
    void fecharJanela();
    // Sets and shows the balloon of the current state.
    void carregarMensagensBalao();
    // When the offline countdown starts or the connection returns: the balloon,
    // only while the icon is visible.
    void avisarConexao();

    void trayIconDblClick() { abrirJanela(); }
    void Abrir1Click() { abrirJanela(); }
    // Shows the window and closes it (the window asks for confirmation).
    void Encerrar1Click();

    // The balloon as last set: title "Kestro Connect" and text "Nada informado no
    // momento." until the first state balloon.
    TMensagemBalao ultimoBalao() const { return fUltimoBalao; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QPointer<QWidget> fJanela;
    std::function<TEstadoBandeja()> fEstado;
    QSystemTrayIcon* fTrayIcon;
    QMenu* fMenu;
    QTimer* fVerificacao;
    std::function<bool()> fDisponivel;
    bool fSistemaPodeMinimizar = true;
    TMensagemBalao fUltimoBalao{QStringLiteral("Kestro Connect"), QStringLiteral("Nada informado no momento."),
                                TIconeBalao::Informacao};
};
