/*
 * Swaps the main window for a notification-area icon and back, and words the balloon that goes
 * with it. Minimising reaches the event filter, which defers to fecharJanela; that shows the icon,
 * starts the availability timer, hides the window and asks the caller's state function for the
 * balloon. The way back is abrirJanela, from the menu or a double click, or
 * verificarDisponibilidade once the area has gone; both stop the timer and hide the icon. The
 * icon's visibility is the sign the methods share for being in the tray.
 */
#include "janela/UBandeja.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace Bandeja {

TMensagemBalao mensagemBalao(const TEstadoBandeja& estado)
{
    // Tested first, so a state with both flags set still gets the offline balloon: the reconnect
    // countdown outweighs sistemaOnline.
    if (estado.reconectando) {
        return {QStringLiteral("Kestro Connect - Sem Conexão"),
                QStringLiteral("O Kestro Connect NÃO está em funcionamento devido a problemas de conexão com a internet. "
                               "Estamos tentando reconectar e voltaremos as atividades assim que possível."),
                TIconeBalao::Erro};
    }
    if (!estado.sistemaOnline) {
        return {QStringLiteral("Kestro Connect - Desativado"),
                QStringLiteral("O Kestro Connect NÃO está em funcionamento, acesse a aba de configurações para verificar esta ocorrência."),
                TIconeBalao::Aviso};
    }
    return {QStringLiteral("Kestro Connect - Ativado"),
            QStringLiteral("O Kestro Connect continuará trabalhando para enviar as suas notas em XML para a nuvem enquanto você "
                           "pode utilizar o computador normalmente."),
            TIconeBalao::Informacao};
}

}  // namespace Bandeja

TBandeja::TBandeja(QWidget* janela, std::function<TEstadoBandeja()> estado, QObject* pai)
    : QObject(pai)
    , fJanela(janela)
    , fEstado(std::move(estado))
    , fTrayIcon(new QSystemTrayIcon(this))
    , fMenu(new QMenu())
    , fVerificacao(new QTimer(this))
    , fDisponivel([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    fVerificacao->setInterval(INTERVALO_VERIFICACAO_MS);
    connect(fVerificacao, &QTimer::timeout, this, [this] { verificarDisponibilidade(); });
    QIcon icone = QApplication::windowIcon();
    // Without a window icon the style's computer picture stands in, since an icon without a
    // picture leaves nothing to click.
    if (icone.isNull()) {
        icone = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    fTrayIcon->setIcon(icone);
    fTrayIcon->setToolTip(QStringLiteral("Kestro Connect"));
    QAction* abrir = fMenu->addAction(QStringLiteral("Abrir"));
    abrir->setObjectName(QStringLiteral("Abrir1"));
    QAction* encerrar = fMenu->addAction(QStringLiteral("Encerrar"));
    encerrar->setObjectName(QStringLiteral("Encerrar1"));
    fTrayIcon->setContextMenu(fMenu);

    connect(abrir, &QAction::triggered, this, [this] { Abrir1Click(); });
    connect(encerrar, &QAction::triggered, this, [this] { Encerrar1Click(); });
    connect(fTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
        if (motivo == QSystemTrayIcon::DoubleClick) {
            trayIconDblClick();
        }
    });
    if (fJanela != nullptr) {
        fJanela->installEventFilter(this);
    }
}

TBandeja::~TBandeja()
{
    // A QMenu takes only a widget as parent, so the menu has none and is freed here; the icon and
    // the timer are children of this object and go with it.
    delete fMenu;
}

void TBandeja::setDica(const QString& dica)
{
    fTrayIcon->setToolTip(dica);
}

void TBandeja::setDisponibilidade(std::function<bool()> disponivel)
{
    fDisponivel = std::move(disponivel);
}

bool TBandeja::isDisponivel() const
{
    // An empty function counts as no notification area, so fecharJanela then hides nothing.
    return fDisponivel && fDisponivel();
}

void TBandeja::verificarDisponibilidade()
{
    if (!fTrayIcon->isVisible() || isDisponivel()) {
        return;
    }
    fVerificacao->stop();
    fTrayIcon->hide();
    // shown, not minimised: a desktop without a task bar would not list a minimised window
    if (fJanela != nullptr && fJanela->isHidden()) {
        fJanela->showNormal();
    }
}

void TBandeja::abrirJanela()
{
    fVerificacao->stop();
    fTrayIcon->hide();
    if (fJanela != nullptr) {
        fJanela->show();
        // Clears just the minimised bit: a window minimised while maximised comes back maximised.
        fJanela->setWindowState((fJanela->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        fJanela->raise();
        fJanela->activateWindow();
    }
}

void TBandeja::fecharJanela()
{
    // no icon to click: a hidden window would be out of reach
    if (!isDisponivel()) {
        return;
    }
    // The icon appears before the window goes, so there is a way back at each moment.
    fTrayIcon->show();
    fVerificacao->start();
    // Qt counts a minimised window as visible, so isVisible lets it through; a cleared
    // fSistemaPodeMinimizar keeps the window but still shows the icon and the balloon.
    if (fJanela != nullptr && fJanela->isVisible() && fSistemaPodeMinimizar) {
        fJanela->hide();
    }
    carregarMensagensBalao();
}

void TBandeja::carregarMensagensBalao()
{
    // Without a state function the default state applies, whose sistemaOnline is false: the
    // "Desativado" balloon with the warning icon.
    fUltimoBalao = Bandeja::mensagemBalao(fEstado ? fEstado() : TEstadoBandeja{});
    QSystemTrayIcon::MessageIcon icone = QSystemTrayIcon::Information;
    if (fUltimoBalao.icone == TIconeBalao::Aviso) {
        icone = QSystemTrayIcon::Warning;
    } else if (fUltimoBalao.icone == TIconeBalao::Erro) {
        icone = QSystemTrayIcon::Critical;
    }
    fTrayIcon->showMessage(fUltimoBalao.titulo, fUltimoBalao.texto, icone);
}

void TBandeja::avisarConexao()
{
    if (fTrayIcon->isVisible()) {
        carregarMensagensBalao();
    }
}

void TBandeja::Encerrar1Click()
{
    // Shown before closing, so that a question asked on close has a visible window behind it; if
    // the close is refused, the window stays open.
    abrirJanela();
    if (fJanela != nullptr) {
        fJanela->close();
    }
}

bool TBandeja::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == fJanela && evento->type() == QEvent::WindowStateChange && fJanela->isMinimized()) {
        // hidden after the state change has finished
        QTimer::singleShot(0, this, [this] {
            // Asked again because the window may have been restored or destroyed before the timer
            // ran; the QPointer is null in the latter case.
            if (fJanela != nullptr && fJanela->isMinimized()) {
                fecharJanela();
            }
        });
    }
    return QObject::eventFilter(objeto, evento);
}
