#include "UVisualizacao.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include "UExcecoes.h"
#include "UHelpers.h"
#include "UUtilDesktop.h"
#include "UWindowsApi.h"
#include "mcBarraStatus.h"

TVisualizacaoFormulario::TVisualizacaoFormulario(QWidget* owner) : QWidget(owner, Qt::Window)
{
    fVerificacao = new QTimer(this);
    fVerificacao->setSingleShot(true);
    // the check runs after the show has finished, from the form's own event loop
    connect(fVerificacao, &QTimer::timeout, this, [this] { verificarControlador(); });
}

QString TVisualizacaoFormulario::getNomeClasse() const
{
    if (fNomeQualificado.isEmpty()) {
        return QString::fromLatin1(metaObject()->className());
    }
    return fNomeQualificado.mid(fNomeQualificado.lastIndexOf(QLatin1Char('.')) + 1);
}

bool TVisualizacaoFormulario::isFilhaMdi() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

void TVisualizacaoFormulario::abrirFormulario()
{
    QWidget* principal = FormPrincipal::atual();
    QMdiArea* area = principal && principal->isVisible() ? WindowsApi::areaMdi(principal) : nullptr;
    if (area && !isFilhaMdi()) {
        WindowsApi::tornarFilhaMdi(this, area);
    } else if (!area && isFilhaMdi()) {
        setParent(nullptr, Qt::Window);
    }
    show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->show();
    }
    raise();
}

void TVisualizacaoFormulario::abrirExclusivoFormulario()
{
    if (isFilhaMdi()) {
        // the form leaves the MDI area: a modal window is a window of its own
        QWidget* sub = parentWidget();
        setParent(nullptr, Qt::Window);
        sub->deleteLater();
    }
    Visualizacoes::exibirModal(this);
}

QTimer* TVisualizacaoFormulario::novoTimer(int intervaloMs, bool unico, const std::function<void()>& acao)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(unico);
    timer->setInterval(intervaloMs);
    connect(timer, &QTimer::timeout, this, [acao] { executar(acao); });
    timer->start();
    return timer;
}

void TVisualizacaoFormulario::executar(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (...) {
        TObjectHelper::tratarErro(std::current_exception());
    }
}

void TVisualizacaoFormulario::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    fAbrirExclusivo = windowModality() != Qt::NonModal;
    // the form's show handler runs when the form is shown, not when it comes back as it was (the
    // window system restoring it, the window that holds it shown again): a list would reload its
    // page under whatever holds its rows, a registration window list its details anew over the edit
    bool comoEstava = evento->spontaneous();
    if (!comoEstava) {
        comoEstava = fOcultaComoEstava;
        fOcultaComoEstava = false;
    }
    if (fOnShow && temControlador() && !comoEstava) {
        executar(fOnShow);
    }
    fVerificacao->start(0);
}

void TVisualizacaoFormulario::hideEvent(QHideEvent* evento)
{
    QWidget::hideEvent(evento);
    // the form's own hide (closed, hidden by the program) marks it hidden; the window system's is
    // spontaneous, one with the main form leaves it unmarked, and the MDI frame hides the form of
    // a sub-window it minimises
    const auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    fOcultaComoEstava = evento->spontaneous() || !isHidden() || (sub && sub->isMinimized());
}

void TVisualizacaoFormulario::verificarControlador()
{
    if (temControlador()) {
        return;
    }
    try {
        throw EExcecao(QStringLiteral("Controlador não informado em Visualização"));
    } catch (...) {
        TObjectHelper::tratarErro(std::current_exception());
    }
    // closed whatever became of the failure
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TVisualizacaoFormulario::pararTemporizadores()
{
    TObjectHelper::cancelarDebounce(this);
    for (QTimer* timer : findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        timer->stop();
    }
}

TTrabalhoFormulario::TTrabalhoFormulario(TVisualizacaoFormulario* formulario) : fFormulario(formulario)
{
    if (fFormulario) {
        ++fFormulario->fTrabalhos;
    }
}

TTrabalhoFormulario::~TTrabalhoFormulario()
{
    if (!fFormulario || --fFormulario->fTrabalhos > 0 || !fFormulario->fFecharAoTerminar) {
        return;
    }
    fFormulario->fFecharAoTerminar = false;
    // after the handler that ran the work has returned
    QMetaObject::invokeMethod(fFormulario.data(), &QWidget::close, Qt::QueuedConnection);
}

void TVisualizacaoFormulario::closeEvent(QCloseEvent* evento)
{
    if (fTrabalhos > 0) {
        // closing now would free (or hide) the form under its own work: the close waits for its end
        fFecharAoTerminar = true;
        evento->ignore();
        return;
    }
    // nothing the form started may run once it is closed
    pararTemporizadores();
    TAcaoFechar acao = isFilhaMdi() ? TAcaoFechar::caFree : TAcaoFechar::caHide;
    if (fOnClose) {
        try {
            fOnClose(acao);
        } catch (...) {
            TObjectHelper::tratarErro(std::current_exception());
        }
    }
    // the base decides, whatever the handler chose
    evento->accept();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The sub-window frees the form with it once the events reach it. Until then the form is
        // nobody's to show again (shown, it would be freed under its own first page load): its
        // controller makes a new window at the next opening, and the sub-window's own close takes
        // it out of the MDI area's list, where a form opened by class is looked for.
        soltarAoLiberar();
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->close();
        sub->deleteLater();
    } else {
        setAttribute(Qt::WA_DeleteOnClose, false);
        hide();
    }
}
