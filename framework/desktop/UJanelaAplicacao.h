#pragma once

#include <utility>

#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

// The application window's operations: the window is the program's main form
// (FormPrincipal, set by the program once its main window exists).
namespace Aplicacao {

// Shown and not minimised.
bool isVisible();
// Minimised (shown or hidden).
bool isMinimized();
// The main form's native window id; 0 without a main form.
WId getHandle();
// Hides the main form; in a remote application it is minimised instead (a hidden
// remote window could not be brought back by the user).
void hide();
// Shows the main form and brings it to the front; a minimised form is restored
// to the state it had before (a maximised one stays maximised).
void show();

// The title and text of a balloon made from a tray icon's hint: the part before the
// first carriage return and the rest, or the application's title and the whole hint.
std::pair<QString, QString> textosBalao(const QString& dica);
// Shows that balloon from the icon for `timeout` ms.
void showBalloon(QSystemTrayIcon* trayIcon, QSystemTrayIcon::MessageIcon balloonFlag, int timeout);

}  // namespace Aplicacao
