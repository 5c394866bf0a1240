/*
 * Finds, describes and closes windows, and reacts to windows as they are shown. A THandle carries
 * either a tracked pointer to a widget of this program or an X11 id, and the functions that take
 * one try the widget first and fall back to the id. Hooks and the message monitor are event
 * filters on the application object, created and deleted through executarMetodoSincronizado. A
 * hook reports a shown window to its callback, while the monitor changes the window itself, for
 * example by moving a form into the MDI area.
 */
#include "UWindowsApi.h"

#include <unistd.h>

#include <map>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QThread>
#include <QWindow>

#include "UAplicacao.h"
#include "UExcecoes.h"
#include "UHelpers.h"
#include "UJanelasX11.h"
#include "UUnidades.h"
#include "mcBarraStatus.h"

namespace WindowsApi {

// Leaves the widget pointer null, which is what sends the other functions down their X11 branch.
// An id of 0 gives a handle that isValido refuses.
THandle THandle::externo(quint32 idX11)
{
    THandle h;
    h.fExterno = idX11;
    return h;
}

namespace {

// A class without Q_OBJECT reports the name of its nearest base that has it, so searches by class
// name depend on that macro.
QString nomeClasse(const QObject* objeto)
{
    return QString::fromLatin1(objeto->metaObject()->className()).left(256);
}

bool combina(const QString& valor, const QString& procurado)
{
    return procurado.isEmpty() || valor.compare(procurado, Qt::CaseInsensitive) == 0;
}

// ---- hooks ----

class TFiltroHook : public QObject {
public:
    TFiltroHook(TProcedimentoHook procedimento, QThread* thread) : fProcedimento(procedimento), fThread(thread) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // The filter sees the events of every object on the application's thread. The isWidgetType
        // test is what makes the static_cast below valid, and isWindow then drops the child
        // widgets, which get Show events too.
        if (evento->type() == QEvent::Show && objeto->isWidgetType() && objeto->thread() == fThread) {
            auto* janela = static_cast<QWidget*>(objeto);
            if (janela->isWindow()) {
                // Exceptions must not pass through Qt's event dispatch, so a failing callback is
                // handed to tratarErro and the window is still shown.
                try {
                    fProcedimento(janela);
                } catch (...) {
                    TObjectHelper::tratarErro(std::current_exception());
                }
            }
        }
        return false;
    }

private:
    TProcedimentoHook fProcedimento;
    QThread* fThread;
};

// Used from one thread at a time, as the hooks of the presence test are.
std::map<TProcedimentoHook, TFiltroHook*>& mapaHook()
{
    static std::map<TProcedimentoHook, TFiltroHook*> mapa;
    return mapa;
}

// ---- message monitor ----

bool isExcluida(const QString& classe)
{
    // The listed names must match in full and in case, while the two fragments below match
    // anywhere in any case: "TMeuPopup" is excluded, "tfrmaguardando" is not.
    static const QStringList exatas{QStringLiteral("TfrmAguardando"), QStringLiteral("TcxSchedulerReminderForm"),
                                    QStringLiteral("TfrmDfeXmlWeb")};
    return exatas.contains(classe) || classe.contains(QStringLiteral("popup"), Qt::CaseInsensitive) ||
           classe.contains(QStringLiteral("customization"), Qt::CaseInsensitive);
}

bool isForm(const QWidget* janela)
{
    // windowType is one value of a mask, not a set of flags, so popups, tool windows, tool tips
    // and splash screens fail both comparisons.
    const Qt::WindowType tipo = janela->windowType();
    return tipo == Qt::Window || tipo == Qt::Dialog;
}

void removerMinimizar(QWidget* janela)
{
    const Qt::WindowFlags atuais = janela->windowFlags();
    if (!atuais.testFlag(Qt::WindowMinimizeButtonHint)) {
        return;
    }
    // without CustomizeWindowHint Qt would give the button back
    const Qt::WindowFlags novas = (atuais | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint;
    // changed in place: setWindowFlags would hide the window while it is being shown
    janela->overrideWindowFlags(novas);
    // overrideWindowFlags changes only the widget's own record. The native window, when it has
    // already been created, must be told separately.
    if (QWindow* w = janela->windowHandle()) {
        w->setFlags(novas);
    }
}

}  // namespace

void tornarFilhaMdi(QWidget* janela, QMdiArea* area)
{
    // Taken before addSubWindow, since the area may resize the form. A form of 400 by 300 with
    // margins of 4 at the left, right and bottom and 24 at the top gives a sub-window of 408 by
    // 328.
    const QSize tamanho = janela->size();
    QMdiSubWindow* sub = area->addSubWindow(janela);
    sub->show();
    janela->show();
    // the frame and title bar are the sub-window's contents margins once it is shown
    sub->resize(tamanho.grownBy(sub->contentsMargins()));
}

QMdiArea* areaMdi(QWidget* principal)
{
    if (!principal) {
        return nullptr;
    }
    if (auto* area = qobject_cast<QMdiArea*>(principal)) {
        return area;
    }
    return principal->findChild<QMdiArea*>();
}

namespace {

class TMonitor : public QObject {
protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // fAjustando stops recursion: tornarFilhaMdi shows the sub-window and the form, and those
        // Show events come back to this filter while the first one is still being handled.
        if (evento->type() != QEvent::Show || !objeto->isWidgetType() || fAjustando) {
            return false;
        }
        auto* janela = static_cast<QWidget*>(objeto);
        QWidget* principal = FormPrincipal::atual();
        if (!janela->isWindow() || janela == principal) {
            return false;
        }
        fAjustando = true;
        try {
            ajustar(janela, principal);
        } catch (...) {
            // the monitor never stops a window from being shown
        }
        // Reached after a failure too, because the catch above swallows it; otherwise one
        // exception would switch the monitor off for the rest of the run.
        fAjustando = false;
        return false;
    }

private:
    static void ajustar(QWidget* janela, QWidget* principal)
    {
        // Comes before everything else, so an excluded window also keeps its file dialogs as they
        // are.
        if (isExcluida(nomeClasse(janela))) {
            return;
        }
        if (janela->isModal()) {
            removerMinimizar(janela);
        } else if (QMdiArea* area = areaMdi(principal);
                   area && isForm(janela) && !janela->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
                   !qobject_cast<QMdiSubWindow*>(janela)) {
            tornarFilhaMdi(janela, area);
        }
        if (Aplicacao::isRemoteApp()) {
            const QString remota = Aplicacao::DIRETORIO_INICIAL_REMOTE_APP();
            if (auto* dialogo = qobject_cast<QFileDialog*>(janela)) {
                dialogo->setDirectory(remota);
            }
            // Reaches dialogs owned by the window that have not been shown yet, besides the case
            // where the window is itself the dialog.
            for (QFileDialog* dialogo : janela->findChildren<QFileDialog*>()) {
                dialogo->setDirectory(remota);
            }
        }
    }

    bool fAjustando = false;
};

QPointer<TMonitor>& monitor()
{
    // The QPointer turns null when the monitor is deleted, by finalizarMessageMonitor or by the
    // application that owns it, so the state never needs to be cleared by hand.
    static QPointer<TMonitor> m;
    return m;
}

}  // namespace

QList<THandle> getHandles(const QString& nomeClasse_, const QString& titulo, TTipoHandle tipo)
{
    QList<THandle> encontradas;
    // Each half excludes only the opposite kind, so thTodos passes both tests. The cast to
    // QApplication fails in a program without a graphical application, where there are no widgets
    // to list.
    if (tipo != thExterno && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (janela->isWindow() && combina(nomeClasse(janela), nomeClasse_) &&
                combina(janela->windowTitle().left(256), titulo)) {
                encontradas.append(THandle(janela));
            }
        }
    }
    if (tipo != thAplicacao) {
        for (quint32 id : JanelasX11::janelas()) {
            // this program's own windows are its widgets, listed above
            if (JanelasX11::pid(id) != getpid() && combina(JanelasX11::classe(id), nomeClasse_) &&
                combina(JanelasX11::titulo(id), titulo)) {
                encontradas.append(THandle::externo(id));
            }
        }
    }
    return encontradas;
}

THandle getMainWindowHandle(qint64 pid)
{
    if (pid == getpid()) {
        QWidget* principal = FormPrincipal::atual();
        // The main form wins when visible, whatever its window type; the search below also asks
        // for no parent and a form type, which leaves out owned dialogs and popups.
        if (principal && principal->isVisible()) {
            return THandle(principal);
        }
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* janela : QApplication::topLevelWidgets()) {
                if (janela->isWindow() && janela->isVisible() && !janela->parentWidget() && isForm(janela)) {
                    return THandle(janela);
                }
            }
        }
        return {};
    }
    for (quint32 id : JanelasX11::janelas()) {
        if (JanelasX11::pid(id) == pid) {
            return THandle::externo(id);
        }
    }
    return {};
}

QList<THandle> getHandlesFilhos(const THandle& pai, const QString& nomesClasse)
{
    // Empty parts are skipped, so both "" and ";" give an empty list, which accepts every class;
    // "TEdit;TLabel" accepts those two.
    const QStringList classes = nomesClasse.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto aceita = [&](const QString& classe) {
        return classes.isEmpty() || classes.contains(classe, Qt::CaseInsensitive);
    };
    QList<THandle> filhos;
    if (QWidget* janela = pai.janela()) {
        for (QWidget* filho : janela->findChildren<QWidget*>()) {
            if (aceita(nomeClasse(filho))) {
                filhos.append(THandle(filho));
            }
        }
    } else if (pai.idExterno() != 0) {
        for (quint32 id : JanelasX11::filhos(pai.idExterno())) {
            if (aceita(JanelasX11::classe(id))) {
                filhos.append(THandle::externo(id));
            }
        }
    }
    return filhos;
}

// The result of close() is not looked at, so a window that refuses to close stays open without
// notice. A handle whose widget has been destroyed, or an empty one, does nothing.
void fecharJanela(const THandle& janela, bool aguardar)
{
    if (QWidget* w = janela.janela()) {
        if (aguardar) {
            TObjectHelper::executarMetodoSincronizado([w] { w->close(); });
        } else {
            // Runs when the widget's thread returns to its event loop. Qt drops the queued call if
            // the widget is destroyed first.
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        }
    } else if (janela.idExterno() != 0) {
        JanelasX11::fechar(janela.idExterno(), aguardar);
    }
}

void fecharJanelas(const QList<THandle>& janelas, bool aguardar)
{
    // Closing one window may destroy another in the list; its handle then holds a null pointer and
    // fecharJanela passes over it.
    for (const THandle& janela : janelas) {
        fecharJanela(janela, aguardar);
    }
}

void fecharJanelasAplicacao(const QString& nomeClasse_, const QString& titulo, bool aguardar)
{
    fecharJanelas(getHandles(nomeClasse_, titulo, thAplicacao), aguardar);
}

void fecharJanelasExternas(const QString& nomeClasse_, const QString& titulo, bool aguardar)
{
    fecharJanelas(getHandles(nomeClasse_, titulo, thExterno), aguardar);
}

QString getNomeClasse(const THandle& janela)
{
    if (QWidget* w = janela.janela()) {
        return nomeClasse(w);
    }
    return janela.idExterno() ? JanelasX11::classe(janela.idExterno()) : QString();
}

QString getTexto(const THandle& janela)
{
    if (QWidget* w = janela.janela()) {
        return w->windowTitle().left(256);
    }
    return janela.idExterno() ? JanelasX11::titulo(janela.idExterno()) : QString();
}

TTipoHandle getTipoHandle(const THandle& janela)
{
    // The answer is one of two kinds and never thTodos; an empty handle counts as thExterno.
    return isProcessoFilho(janela) ? thAplicacao : thExterno;
}

bool isProcessoFilho(const THandle& janela)
{
    return janela.janela() != nullptr || (janela.idExterno() != 0 && JanelasX11::pid(janela.idExterno()) == getpid());
}

void instalarHook(TProcedimentoHook procedimento)
{
    auto& mapa = mapaHook();
    if (mapa.count(procedimento)) {
        throw EExcecao(QStringLiteral("Hook ja definido."));
    }
    auto* app = QCoreApplication::instance();
    // Read here and not inside the lambda, which may run on another thread: the hook must watch
    // the thread of the caller.
    QThread* thread = QThread::currentThread();
    TFiltroHook* filtro = nullptr;
    // the filter lives on the application's thread, which delivers the events it watches
    TObjectHelper::executarMetodoSincronizado([&] {
        filtro = new TFiltroHook(procedimento, thread);
        if (app) {
            filtro->setParent(app);
            app->installEventFilter(filtro);
        }
    });
    // Entered in the map only after the filter has been created, so a failure there leaves the
    // callback free to be installed again.
    mapa[procedimento] = filtro;
}

void removerHook(TProcedimentoHook procedimento)
{
    auto& mapa = mapaHook();
    const auto it = mapa.find(procedimento);
    if (it == mapa.end()) {
        throw EExcecao(QStringLiteral("Hook não encontrado."));
    }
    TFiltroHook* filtro = it->second;
    mapa.erase(it);
    // Deleting a QObject also takes it out of the application's list of filters, so no separate
    // removal is needed.
    TObjectHelper::executarMetodoSincronizado([filtro] { delete filtro; });
}

bool getHook(TProcedimentoHook procedimento)
{
    return mapaHook().count(procedimento) != 0;
}

void inicializarMessageMonitor()
{
    auto* app = QCoreApplication::instance();
    // A second call finds the monitor and leaves, so windows are not adjusted twice.
    if (!app || monitor()) {
        return;
    }
    TObjectHelper::executarMetodoSincronizado([app] {
        auto* m = new TMonitor;
        m->setParent(app);
        app->installEventFilter(m);
        monitor() = m;
    });
}

void finalizarMessageMonitor()
{
    if (TMonitor* m = monitor()) {
        TObjectHelper::executarMetodoSincronizado([m] { delete m; });
    }
}

bool isMessageMonitorAtivo()
{
    return !monitor().isNull();
}

void registrarUnidade()
{
    Unidades::registrarInicio(Unidades::TInicio::WindowsApi, [] { inicializarMessageMonitor(); });
    Unidades::registrarFim(Unidades::TFim::Estado, [] { finalizarMessageMonitor(); });
}

}  // namespace WindowsApi
