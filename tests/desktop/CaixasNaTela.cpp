#include "CaixasNaTela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include "UDialogosQt.h"
#include "UfrmAguardando.h"

const char* nomeEntrada(TEntradaCaixa entrada)
{
    switch (entrada) {
    case TEntradaCaixa::Clique:
        return "o clique";
    case TEntradaCaixa::Enter:
        return "Enter";
    case TEntradaCaixa::Esc:
        return "Esc";
    case TEntradaCaixa::CaixaDeFechar:
        return "a caixa de fechar";
    }
    return "";
}

namespace {

// Input as the window system delivers it: to the box's window, handled at once, and nothing else
// of the event loop run on the way (QTest's own functions process the pending events after each
// press and release, which would run the test's next timers inside this answer).
void teclar(QWindow* janela, Qt::Key tecla)
{
    const QPointer<QWindow> guarda(janela);
    qt_handleKeyEvent(janela, QEvent::KeyPress, tecla, Qt::NoModifier);
    if (guarda) {
        qt_handleKeyEvent(janela, QEvent::KeyRelease, tecla, Qt::NoModifier);
    }
}

void clicar(QWindow* janela, QPoint ponto)
{
    const QPointF global = janela->mapToGlobal(ponto);
    const QPointer<QWindow> guarda(janela);
    // QTest's clock of the mouse, moved on as its clicks do so that no two make a double click
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    qt_handleMouseEvent(janela, ponto, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, QTest::lastMouseTimestamp);
    if (guarda) {
        qt_handleMouseEvent(janela, ponto, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, ++QTest::lastMouseTimestamp);
    }
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

}  // namespace

bool responderCaixa(QMessageBox* caixa, TEntradaCaixa entrada, QMessageBox::StandardButton botao)
{
    const QPointer<QMessageBox> guarda(caixa);
    QWindow* janela = caixa->windowHandle();
    if (!janela) {
        return false;
    }
    switch (entrada) {
    case TEntradaCaixa::Clique: {
        QAbstractButton* alvo = caixa->defaultButton();
        if (botao != QMessageBox::NoButton) {
            alvo = caixa->button(botao);
        } else if (!alvo && !caixa->buttons().isEmpty()) {
            alvo = caixa->buttons().constFirst();
        }
        if (!alvo) {
            return false;
        }
        clicar(janela, alvo->mapTo(caixa, alvo->rect().center()));
        break;
    }
    case TEntradaCaixa::Enter:
        teclar(janela, Qt::Key_Return);
        break;
    case TEntradaCaixa::Esc:
        teclar(janela, Qt::Key_Escape);
        break;
    case TEntradaCaixa::CaixaDeFechar: {
        // what the window system sends when the user clicks the close box of the frame (sendEvent
        // would take its spontaneity away)
        QCloseEvent fechar;
        QSpontaneKeyEvent::setSpontaneous(&fechar);
        QCoreApplication::instance()->notify(janela, &fechar);
        break;
    }
    }
    return !guarda || !guarda->isVisible();
}

void fecharCaixa(QMessageBox* caixa)
{
    // hidden, not closed: a close, also one asked for by code, comes to a top-level window through
    // the window system and would meet whatever held the input back
    caixa->hide();
}

Dialogos::TResposta TDialogosNaTela::exibir(const Dialogos::TPedido& pedido)
{
    qsizetype indice = 0;
    {
        std::lock_guard lock(fTrava);
        fPerguntas.append({pedido, frmAguardando != nullptr});
        indice = fPerguntas.size() - 1;
    }
    const Dialogos::TResposta resposta = TServicoDialogosQt().exibir(pedido);
    std::lock_guard lock(fTrava);
    fPerguntas[indice].respondida = true;
    fPerguntas[indice].resposta = resposta;
    return resposta;
}

QList<TDialogosNaTela::TPergunta> TDialogosNaTela::perguntas() const
{
    std::lock_guard lock(fTrava);
    return fPerguntas;
}

TDialogosNaTelaInstalados::TDialogosNaTelaInstalados()
    : fServico(std::make_shared<TDialogosNaTela>()), fAnterior(Dialogos::servico())
{
    Dialogos::instalar(fServico);
}

TDialogosNaTelaInstalados::~TDialogosNaTelaInstalados()
{
    Dialogos::instalar(fAnterior);
}

TRespondedorCaixas::TRespondedorCaixas(TEntradaCaixa entrada, QMessageBox::StandardButton botao)
    : fEntrada(entrada), fBotao(botao)
{
    fVigia.setInterval(10);
    connect(&fVigia, &QTimer::timeout, this, [this] { verificar(); });
    fVigia.start();
}

void TRespondedorCaixas::verificar()
{
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!caixa || !caixa->isVisible()) {
        return;
    }
    const QString texto = caixa->text();
    if (responderCaixa(caixa, fEntrada, fBotao)) {
        fRespondidas << texto;
        return;
    }
    fFalhas << QStringLiteral("a caixa \"%1\" ficou aberta depois de %2").arg(texto, QLatin1String(nomeEntrada(fEntrada)));
    fecharCaixa(caixa);
}
