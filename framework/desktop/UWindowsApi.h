#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMdiArea;

// The program's windows as the window manager sees them: finding top-level windows
// by class name and title and closing them, a window's children, the per-callback
// "hook" that reports windows being shown, and the application-wide message monitor.
//
// Linux meaning of the original's window manager calls:
// - the program's own windows are its Qt widgets; a window's class name is the class
//   of its form (QMetaObject::className(), "TfrmAguardando"), its text the window title;
// - other programs' windows are X11 top-level clients listed by the window manager
//   (EWMH _NET_CLIENT_LIST_STACKING / _NET_CLIENT_LIST) with their WM_CLASS class and
//   _NET_WM_NAME (or WM_NAME); closing one sends it WM_DELETE_WINDOW. Without an X11
//   display, or with no window manager publishing the list, there are none;
// - a hook is an event filter on the application that reports every window shown on
//   the thread that installed it;
// - the message monitor is an event filter on the application that adjusts each
//   window as it is shown.
namespace WindowsApi {

enum TTipoHandle {
    thAplicacao,  // windows of this process
    thExterno,    // windows of other processes
    thTodos
};

// A window: one of this program's widgets, or an X11 window of another program.
class THandle {
public:
    THandle() = default;
    explicit THandle(QWidget* janela) : fJanela(janela) {}
    static THandle externo(quint32 idX11);

    QWidget* janela() const { return fJanela.data(); }
    quint32 idExterno() const { return fExterno; }
    bool isValido() const { return !fJanela.isNull() || fExterno != 0; }
    bool operator==(const THandle& outro) const
    {
        return fJanela.data() == outro.fJanela.data() && fExterno == outro.fExterno;
    }

private:
    QPointer<QWidget> fJanela;
    quint32 fExterno = 0;
};

// The top-level windows whose class name and title equal the given ones (case ignored;
// an empty text matches any), of the kind asked. Own windows first, in the order the
// application lists them; then other programs' windows from the top of the stacking order.
QList<THandle> getHandles(const QString& nomeClasse, const QString& titulo, TTipoHandle tipo);
// The descendants of a window whose class name is one of `nomesClasse` (";"-separated,
// case ignored; all when empty). For another program's window: its X11 children.
QList<THandle> getHandlesFilhos(const THandle& pai, const QString& nomesClasse);

// The first visible top-level window without owner of the process: for this process its
// main form when shown, else its first such form; for another, the first window in the
// stacking order whose _NET_WM_PID is the process. None when there is no such window.
THandle getMainWindowHandle(qint64 pid);

// Asks the window to close: at once and waiting for it when `aguardar`, else queued.
void fecharJanela(const THandle& janela, bool aguardar);
void fecharJanelas(const QList<THandle>& janelas, bool aguardar);
void fecharJanelasAplicacao(const QString& nomeClasse, const QString& titulo, bool aguardar);
void fecharJanelasExternas(const QString& nomeClasse, const QString& titulo, bool aguardar);

// Class name and text (at most 256 characters each).
QString getNomeClasse(const THandle& janela);
QString getTexto(const THandle& janela);
TTipoHandle getTipoHandle(const THandle& janela);
// Whether the window belongs to this process.
bool isProcessoFilho(const THandle& janela);

// Reports, to the callback, every window shown on the thread that installs it (widgets
// live on the main thread: installed elsewhere, the hook sees none). One hook per callback.
using TProcedimentoHook = void (*)(QWidget* janela);
// "Hook ja definido." when the callback has one; the hook is in place when the call returns.
void instalarHook(TProcedimentoHook procedimento);
// "Hook não encontrado." when the callback has none.
void removerHook(TProcedimentoHook procedimento);
bool getHook(TProcedimentoHook procedimento);

// Installs the message monitor on the application (once). For every window shown
// other than the main form (FormPrincipal):
// - "TfrmAguardando", "TcxSchedulerReminderForm", "TfrmDfeXmlWeb" and class names
//   containing "popup" or "customization" (case ignored) are left alone;
// - a modal window loses its minimise button;
// - a non-modal form becomes a child of the main form's MDI area, when it has one
//   (never a stay-on-top form), keeping its size;
// - in a remote application ("-rdp") file dialogs start in the remote folder.
// A failure inside is ignored: nothing reaches the event loop.
void inicializarMessageMonitor();
void finalizarMessageMonitor();
bool isMessageMonitorAtivo();

// The MDI area of the main form (the form itself or its first QMdiArea); null when none.
QMdiArea* areaMdi(QWidget* principal);
// Puts the window in the area as a sub-window, keeping its size.
void tornarFilhaMdi(QWidget* janela, QMdiArea* area);

// Registers the monitor in the framework's start-up order (Unidades).
void registrarUnidade();

}  // namespace WindowsApi
