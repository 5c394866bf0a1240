/*
 * Builds the feedback dialog and passes its input to a TFeedback, which does the validation and
 * the sending. The entry point is abrir(): it refuses a user without an online id, then creates
 * the form, fills in the labels and the waiting callbacks and runs it modally. The picture path is
 * stored as soon as the user picks a file, whereas type and text stay in the controls until
 * lerControles() copies them just before sending.
 */
#include "janela/UfrmKestroConnectFeedback.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "UDialogos.h"

namespace {
// Shared by the constructor, showEvent() and the double-click, so the label reads the same
// whenever no picture is chosen.
const QString kSemImagem = QStringLiteral("Nenhuma imagem (captura de tela) selecionada...");
}

TfrmKestroConnectFeedback::TfrmKestroConnectFeedback(QWidget* pai)
    : QDialog(pai)
{
    setWindowTitle(QStringLiteral("Feedback"));
    auto* layout = new QVBoxLayout(this);

    auto* grupoTipo = new QGroupBox(QStringLiteral("Sobre o que você gostaria de falar?"), this);
    auto* layoutTipo = new QHBoxLayout(grupoTipo);
    rdgTipo = new QButtonGroup(this);
    rdgTipo->setObjectName(QStringLiteral("rdgTipo"));
    const QStringList itens{QStringLiteral("Não informado"), QStringLiteral("Reportar erro"), QStringLiteral("Sugestão")};
    // The index becomes the button id, and lerControles() stores that id as the type. The order of
    // the items must therefore match TTipo: index 2, "Sugestão", is tpSugestao.
    for (int i = 0; i < itens.size(); ++i) {
        auto* item = new QRadioButton(itens.at(i), grupoTipo);
        item->setObjectName(QStringLiteral("rdgTipo%1").arg(i));
        rdgTipo->addButton(item, i);
        layoutTipo->addWidget(item);
    }
    // Starts on the one item that validation rejects, so the user has to make a choice.
    rdgTipo->button(TFeedback::tpNaoInformado)->setChecked(true);
    layout->addWidget(grupoTipo);

    auto* grupoTexto = new QGroupBox(QStringLiteral("Escreva em até 255 caracteres a seu relato "), this);
    auto* layoutTexto = new QVBoxLayout(grupoTexto);
    mmTexto = new QPlainTextEdit(grupoTexto);
    mmTexto->setObjectName(QStringLiteral("mmTexto"));
    layoutTexto->addWidget(mmTexto);
    layoutTexto->addWidget(new QLabel(QStringLiteral("Informe seu e-mail / telefone caso deseje um futuro retorno da nossa equipe"), grupoTexto));
    layout->addWidget(grupoTexto);

    auto* linhaImagem = new QHBoxLayout();
    lblFilePath = new QLabel(kSemImagem, this);
    lblFilePath->setObjectName(QStringLiteral("lblFilePath"));
    // QLabel has no double-click signal, so its events are watched through eventFilter().
    lblFilePath->installEventFilter(this);
    btnCarregarArquivo = new QPushButton(QStringLiteral("Carregar imagem"), this);
    btnCarregarArquivo->setObjectName(QStringLiteral("btnCarregarArquivo"));
    linhaImagem->addWidget(lblFilePath, 1);
    linhaImagem->addWidget(btnCarregarArquivo);
    layout->addLayout(linhaImagem);

    auto* linhaBotoes = new QHBoxLayout();
    pnlCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    pnlCancelar->setObjectName(QStringLiteral("pnlCancelar"));
    pnlEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    pnlEnviar->setObjectName(QStringLiteral("pnlEnviar"));
    linhaBotoes->addStretch(1);
    linhaBotoes->addWidget(pnlCancelar);
    linhaBotoes->addWidget(pnlEnviar);
    layout->addLayout(linhaBotoes);

    connect(btnCarregarArquivo, &QPushButton::clicked, this, [this] { btnCarregarArquivoClick(); });
    connect(pnlCancelar, &QPushButton::clicked, this, [this] { pnlCancelarClick(); });
    connect(pnlEnviar, &QPushButton::clicked, this, [this] { pnlEnviarClick(); });
}

void TfrmKestroConnectFeedback::setDadosCliente(const QString& dadosCliente)
{
    fFeedback.dadosCliente = dadosCliente;
}

void TfrmKestroConnectFeedback::setDadosEmissor(const QString& dadosEmissor)
{
    fFeedback.dadosEmissor = dadosEmissor;
}

void TfrmKestroConnectFeedback::showEvent(QShowEvent* evento)
{
    // a showing of the form, not the window system showing it again after a minimise: the picture
    // the user chose stays
    if (!evento->spontaneous()) {
        // Path and label change together, so the label does not name a picture that would not be
        // sent. The chosen type and the text are left as they are.
        fFeedback.caminhoImagem.clear();
        lblFilePath->setText(kSemImagem);
    }
    QDialog::showEvent(evento);
}

bool TfrmKestroConnectFeedback::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == lblFilePath && evento->type() == QEvent::MouseButtonDblClick) {
        lblFilePathDblClick();
        // True ends the handling here, and the label does not get the double-click; other events
        // go on to the base class.
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmKestroConnectFeedback::carregarImagem(const QString& caminho)
{
    // A cancelled file dialog gives an empty path, and the earlier choice then stays in place.
    if (caminho.isEmpty() || !QFileInfo::exists(caminho)) {
        return;
    }
    fFeedback.caminhoImagem = caminho;
    // The label shows the bare file name, while the full path is kept for reading the file when
    // the mail is built.
    lblFilePath->setText(QFileInfo(caminho).fileName() + QStringLiteral(" (Duplo-clique para apagar)"));
}

void TfrmKestroConnectFeedback::lblFilePathDblClick()
{
    // With an empty path, montarMensagem() adds no attachment.
    fFeedback.caminhoImagem.clear();
    lblFilePath->setText(kSemImagem);
}

void TfrmKestroConnectFeedback::btnCarregarArquivoClick()
{
    carregarImagem(QFileDialog::getOpenFileName(
        this, QStringLiteral("Selecione uma imagem"), {},
        QStringLiteral("Imagens JPG (*.jpg);;Imagens PNG (*.png);;Imagens JPEG (*.jpeg);;Imagens Bitmap (*.bmp)")));
}

void TfrmKestroConnectFeedback::pnlCancelarClick()
{
    // Closes without reading the controls, so nothing is validated or sent.
    reject();
}

void TfrmKestroConnectFeedback::lerControles()
{
    // checkedId() is -1 when no button is checked; it is mapped to tpNaoInformado so that
    // validation reports it.
    fFeedback.tipo = rdgTipo->checkedId() < 0 ? TFeedback::tpNaoInformado : rdgTipo->checkedId();
    fFeedback.texto = mmTexto->toPlainText();
}

void TfrmKestroConnectFeedback::pnlEnviarClick()
{
    // Must come before enviar(), which looks at fFeedback and not at the controls.
    lerControles();
    // After a failed validation or sending the form stays open with its contents, so the user can
    // correct them and try again.
    if (fFeedback.enviar()) {
        accept();
    }
}

bool TfrmKestroConnectFeedback::abrir(QWidget* pai, const QString& idOnline, const QString& dadosCliente,
                                      const QString& dadosEmissor, const std::function<void(const QString&)>& mostrarAguarde,
                                      const std::function<void()>& fecharAguarde)
{
    // Checked before the form is built, so an unregistered user does not write a text that could
    // not be sent.
    if (idOnline.isEmpty()) {
        Dialogos::aviso(QStringLiteral("É necessário estar registrado para encaminhar um Feedback!"), QStringLiteral("Feedback!"));
        return false;
    }
    TfrmKestroConnectFeedback form(pai);
    form.setDadosCliente(dadosCliente);
    form.setDadosEmissor(dadosEmissor);
    // Either callback may be empty, as enviar() tests each one before calling it.
    form.feedback().mostrarAguarde = mostrarAguarde;
    form.feedback().fecharAguarde = fecharAguarde;
    // Blocks until the form closes, so the form can live on the stack. The dialog result is not
    // used.
    form.exec();
    // True means that the form was shown, not that the feedback was sent: cancelling gives true as
    // well.
    return true;
}
