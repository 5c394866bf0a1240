/*
 * Acts on the program's main window and shows tray balloons. Each window operation asks
 * FormPrincipal::atual() afresh and copes with a null answer, so it can be called before the main
 * form exists.
 */
#include "UJanelaAplicacao.h"

#include "UAplicacao.h"
#include "UDialogos.h"
#include "mcBarraStatus.h"

namespace Aplicacao {

bool isVisible()
{
    const QWidget* janela = FormPrincipal::atual();
    // Qt still counts a minimised window as visible, hence the separate test.
    return janela && janela->isVisible() && !janela->isMinimized();
}

bool isMinimized()
{
    const QWidget* janela = FormPrincipal::atual();
    return janela && janela->isMinimized();
}

WId getHandle()
{
    QWidget* janela = FormPrincipal::atual();
    // winId creates the native window if there is none yet, so this call can have that effect.
    return janela ? janela->winId() : 0;
}

void hide()
{
    QWidget* janela = FormPrincipal::atual();
    if (!janela) {
        return;
    }
    if (isRemoteApp()) {
        janela->showMinimized();
    } else {
        janela->hide();
    }
}

void show()
{
    QWidget* janela = FormPrincipal::atual();
    if (!janela) {
        return;
    }
    // restored to the state it had before it was minimised: a maximised window
    // comes back maximised
    janela->setWindowState(janela->windowState() & ~Qt::WindowMinimized);
    janela->show();
    janela->raise();
    janela->activateWindow();
}

std::pair<QString, QString> textosBalao(const QString& dica)
{
    const qsizetype quebra = dica.indexOf(QLatin1Char('\r'));
    if (quebra >= 0) {
        QString texto = dica.mid(quebra + 1);
        // A line feed right after the carriage return belongs to the same break: "Backup\r\nDone"
        // gives "Backup" and "Done". A line feed alone does not split the hint.
        if (texto.startsWith(QLatin1Char('\n'))) {
            texto.remove(0, 1);
        }
        return {dica.left(quebra), texto};
    }
    return {Dialogos::tituloAplicacao(), dica};
}

void showBalloon(QSystemTrayIcon* trayIcon, QSystemTrayIcon::MessageIcon balloonFlag, int timeout)
{
    if (!trayIcon) {
        return;
    }
    const auto [titulo, texto] = textosBalao(trayIcon->toolTip());
    trayIcon->showMessage(titulo, texto, balloonFlag, timeout);
}

}  // namespace Aplicacao
