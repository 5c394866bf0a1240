/*
 * Shows the text files of a log folder in a dialog, with the names in a list and the chosen file's
 * text beside it. The constructor builds the widgets, ties the button to atualizar and a click on
 * the list to exibirArquivo, then fills the list once; both methods ask pasta() for the folder.
 */
#include "UVisualizadorLogs.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "UArquivos.h"
#include "UExcecoes.h"
#include "ULog.h"

namespace Sistema {

QStringList listarArquivosLog(const QString& pasta)
{
    const QDir dir(pasta);
    // QDir reads an empty path as the current directory, so the existence test alone would list
    // whatever folder the program runs in.
    if (pasta.isEmpty() || !dir.exists()) {
        return {};
    }
    return dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDir::Name);
}

void mostrarLogs()
{
    TfrmVisualizadorLogs janela;
    janela.exec();
}

}  // namespace Sistema

TfrmVisualizadorLogs::TfrmVisualizadorLogs(const QString& pasta, QWidget* parent) : QDialog(parent), fPasta(pasta)
{
    setWindowTitle(QStringLiteral("Visualizador de Logs"));
    resize(800, 600);

    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("pnlTopo"));
    painel->setFixedHeight(40);
    auto* btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), painel);
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    btnAtualizar->move(10, 8);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    fLista = new QListWidget(divisor);
    fLista->setObjectName(QStringLiteral("lstArquivos"));
    fMemo = new QPlainTextEdit(divisor);
    fMemo->setObjectName(QStringLiteral("memLog"));
    fMemo->setReadOnly(true);
    fMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    fMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    divisor->addWidget(fLista);
    divisor->addWidget(fMemo);
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({200, 600});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(painel);
    layout->addWidget(divisor, 1);

    connect(btnAtualizar, &QPushButton::clicked, this, [this] { atualizar(); });
    connect(fLista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item) {
            exibirArquivo(item->text());
        }
    });

    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        // An 800 by 600 window has its centre at (399, 299); on a free area of 1920 by 1040 at the
        // origin, with centre (959, 519), it moves to (560, 220).
        move(tela->availableGeometry().center() - rect().center());
    }
    atualizar();
}

QString TfrmVisualizadorLogs::pasta() const
{
    // Worked out at each call, not stored when the window is created.
    return fPasta.isEmpty() ? Sistema::getDiretorioLog() : fPasta;
}

void TfrmVisualizadorLogs::atualizar()
{
    // addItems appends, so without this a refresh would repeat the names. The memo keeps its text.
    fLista->clear();
    fLista->addItems(Sistema::listarArquivosLog(pasta()));
}

void TfrmVisualizadorLogs::exibirArquivo(const QString& nome)
{
    // This runs from a click, and an exception must not cross Qt's event loop, so the failure's
    // message is shown in place of the file.
    try {
        fMemo->setPlainText(Arquivos::getText(QDir(pasta()).filePath(nome)));
    } catch (const std::exception& e) {
        fMemo->setPlainText(mensagemDe(e));
    }
}
