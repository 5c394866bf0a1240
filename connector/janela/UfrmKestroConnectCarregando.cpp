/*
 * Builds the waiting window and keeps it painted while the main thread is busy. Both exibir() and
 * setDescricao() use repaint(), which paints at once, because update() would wait for an event
 * loop that may not run until the work ends.
 */
#include "janela/UfrmKestroConnectCarregando.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmKestroConnectCarregando::TfrmKestroConnectCarregando(QWidget* pai)
    : QWidget(pai, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmKestroConnectCarregando"));
    setWindowTitle(QStringLiteral("Carregando"));
    // Showing the window does not take the keyboard focus from the one in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The # selector depends on the object name set above and keeps the blue background to this
    // window.
    setStyleSheet(QStringLiteral("#frmKestroConnectCarregando { background: #0080C0; }"
                                 "QLabel { color: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    auto* titulo = new QLabel(QStringLiteral("Kestro Connect"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont fonte = titulo->font();
    fonte.setPointSize(fonte.pointSize() + 6);
    fonte.setBold(true);
    titulo->setFont(fonte);
    lblDescricao = new QLabel(QStringLiteral("Processando informações..."), this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    auto* aviso = new QLabel(
        QStringLiteral("Por favor, aguarde alguns instantes... não feche ou finalize a aplicação."), this);
    layout->addWidget(titulo);
    layout->addWidget(lblDescricao);
    layout->addWidget(aviso);
    // Must follow the layout's last widget. The larger of each dimension wins: a hint of 500x110
    // gives 500x130. Later descriptions do not resize the window.
    setFixedSize(sizeHint().expandedTo(QSize(460, 130)));
}

void TfrmKestroConnectCarregando::setDescricao(const QString& texto)
{
    if (texto.isEmpty()) {
        return;
    }
    lblDescricao->setText(texto);
    // A hidden window needs no painting, since exibir() paints it when shown.
    if (isVisible()) {
        repaint();
    }
}

QString TfrmKestroConnectCarregando::descricao() const
{
    return lblDescricao->text();
}

void TfrmKestroConnectCarregando::exibir()
{
    if (QScreen* tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        // An available area of 1920x1040 at the origin has its centre at (959, 519), so a 460x130
        // window moves to (729, 454).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    repaint();
}
