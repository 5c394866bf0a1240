#pragma once

#include <sys/types.h>

#include <QList>
#include <QString>

// Other programs' top-level windows on an X11 display, through the properties a
// window manager publishes (EWMH) and the ones every client sets (ICCCM). Used by
// WindowsApi; empty without an X11 display (the offscreen platform, Wayland).
namespace JanelasX11 {

// Whether the application runs on an X11 display that could be opened.
bool disponivel();
// The managed top-level windows, top of the stacking order first (_NET_CLIENT_LIST_STACKING,
// else _NET_CLIENT_LIST); empty when no window manager publishes them.
QList<quint32> janelas();
QList<quint32> filhos(quint32 janela);
// The class part of WM_CLASS; _NET_WM_NAME (UTF-8), else WM_NAME; _NET_WM_PID (0 when unset).
QString classe(quint32 janela);
QString titulo(quint32 janela);
pid_t pid(quint32 janela);
// Sends WM_DELETE_WINDOW when the window takes it, else asks the window manager
// (_NET_CLOSE_WINDOW); flushes, and with `aguardar` waits for the server to have sent it.
void fechar(quint32 janela, bool aguardar);

}  // namespace JanelasX11
