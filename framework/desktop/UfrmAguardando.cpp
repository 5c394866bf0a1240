/*
 * Builds the wait window by hand at fixed positions and keeps its size in step with the message.
 * SetMensagem is the way to change the text after construction: it measures the label before and
 * after, then resizes the window and the panel together. The constructor must set
 * LarguraPadraoJanela last, since later messages shrink the window back towards it. Esc only
 * raises Cancelou, which the running work has to read.
 */
#include "UfrmAguardando.h"

#include <algorithm>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

#include "UDialogos.h"
#include "UEstilosGrade.h"

// Null until the wait window is made, so users must test it first.
TfrmAguardando* frmAguardando = nullptr;

namespace {
// The designed layout (pixels).
constexpr int LARGURA_DESENHO = 420;
constexpr int ALTURA_DESENHO = 118;
constexpr int ESQUERDA_TEXTO = 60;
}  // namespace

TfrmAguardando::TfrmAguardando(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAguardando"));
    resize(LARGURA_DESENHO, ALTURA_DESENHO);
    // the notice below the message, and the keys of the whole window, come here first
    setFocusPolicy(Qt::StrongFocus);

    pnlAguardando = new QFrame(this);
    pnlAguardando->setObjectName(QStringLiteral("pnlAguardando"));
    pnlAguardando->setFrameShape(QFrame::Box);
    pnlAguardando->setGeometry(0, 0, LARGURA_DESENHO, ALTURA_DESENHO);
    pnlAguardando->setAutoFillBackground(true);
    QPalette paleta = pnlAguardando->palette();
    paleta.setColor(QPalette::Window, EstilosGrade::CorFundo());
    pnlAguardando->setPalette(paleta);

    imgAplicacao = new QLabel(pnlAguardando);
    imgAplicacao->setObjectName(QStringLiteral("imgAplicacao"));
    imgAplicacao->setGeometry(12, 12, 36, 36);
    const QIcon icone = QApplication::windowIcon();
    if (!icone.isNull()) {
        imgAplicacao->setPixmap(icone.pixmap(32, 32));
    }

    lblAplicacao = new QLabel(Dialogos::tituloAplicacao(), pnlAguardando);
    lblAplicacao->setObjectName(QStringLiteral("lblAplicacao"));
    lblAplicacao->move(ESQUERDA_TEXTO, 12);
    lblAplicacao->adjustSize();

    lblMensagem = new QLabel(QStringLiteral("Aguarde por favor..."), pnlAguardando);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    QFont negrito = lblMensagem->font();
    negrito.setBold(true);
    lblMensagem->setFont(negrito);
    lblMensagem->move(ESQUERDA_TEXTO, 40);
    lblMensagem->adjustSize();

    lblInformacao = new QLabel(
        QStringLiteral("Este processo pode demorar alguns segundos, não feche nem finalize a aplicação."),
        pnlAguardando);
    lblInformacao->setObjectName(QStringLiteral("lblInformacao"));
    lblInformacao->setWordWrap(true);
    // The notice wraps within 420 - 60 - 12 = 348 pixels, the room left between the text column
    // and the right margin.
    lblInformacao->setGeometry(ESQUERDA_TEXTO, 70, LARGURA_DESENHO - ESQUERDA_TEXTO - LarguraBordas, 40);

    Cancelou = false;
    // Read after resize, so it holds the design width of 420.
    LarguraPadraoJanela = width();
}

QString TfrmAguardando::GetMensagem() const
{
    return lblMensagem->text();
}

void TfrmAguardando::SetMensagem(const QString& texto)
{
    // The old size must be read before the text changes, because both adjustments work from the
    // difference.
    const QSize antes = lblMensagem->size();
    lblMensagem->setText(texto);
    lblMensagem->adjustSize();
    const QSize depois = lblMensagem->size();
    int largura = width();
    int altura = height();
    if (depois.width() != antes.width()) {
        // With the label at x = 60, a text of 400 needs 60 + 400 + 12 = 472 and widens a 420
        // window. A later text of 380 brings it to 452, and one of 200, which needs 272, stops at
        // 420.
        const int borda = lblMensagem->x() + depois.width() + LarguraBordas;
        if (borda > largura) {
            largura = borda;
        } else if (largura != LarguraPadraoJanela) {
            // back towards the design width, but never narrower than the text needs
            largura = std::max(LarguraPadraoJanela, borda);
        }
    }
    if (depois.height() != antes.height()) {
        const int diferenca = depois.height() - antes.height();
        altura += diferenca;
        // The notice moves by the same amount, so a message that grows by a line does not cover
        // it.
        lblInformacao->move(lblInformacao->x(), lblInformacao->y() + diferenca);
    }
    if (largura != width() || altura != height()) {
        resize(largura, altura);
        // The panel is in no layout and would otherwise keep its old size inside the resized
        // window.
        pnlAguardando->resize(largura, altura);
    }
}

void TfrmAguardando::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Escape) {
        Cancelou = true;
        // Returning without the base handler ends the event here.
        evento->accept();
        return;
    }
    QWidget::keyPressEvent(evento);
}
