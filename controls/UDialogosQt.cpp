/*
 * Shows message boxes and file or folder pickers with Qt widgets, each owned by the active window.
 * A message request from another thread is passed to the main thread and the caller gets the
 * answer from there; the two pickers make no such handover, so they must be called on the main
 * thread. All three wait for the user, and the pickers report a choice through their reference
 * argument and a bool.
 */
#include "UDialogosQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "UHelpers.h"

Dialogos::TResposta TServicoDialogosQt::exibir(const Dialogos::TPedido& pedido)
{
    // a message box exists only on the main thread: a task's request is handed over there
    if (!TObjectHelper::isThreadPrincipal()) {
        auto resposta = Dialogos::TResposta::Ok;
        // The lambda writes a local and reads pedido by reference, so this call must return only
        // after the box has closed. On the main thread the test above is false, so the second
        // exibir goes straight to the box.
        TObjectHelper::executarMetodoSincronizado([&] { resposta = exibir(pedido); });
        return resposta;
    }
    using Dialogos::TTipoMensagem;
    QMessageBox::Icon icone = QMessageBox::Information;
    switch (pedido.tipo) {
    case TTipoMensagem::Aviso:
        icone = QMessageBox::Warning;
        break;
    case TTipoMensagem::Erro:
        icone = QMessageBox::Critical;
        break;
    case TTipoMensagem::Pergunta:
        icone = QMessageBox::Question;
        break;
    case TTipoMensagem::Simples:
        icone = QMessageBox::NoIcon;
        break;
    case TTipoMensagem::Informacao:
        break;
    }
    const QString titulo = pedido.titulo.isEmpty() ? Dialogos::tituloAplicacao() : pedido.titulo;
    QMessageBox caixa(icone, titulo, pedido.texto, QMessageBox::NoButton, QApplication::activeWindow());
    if (pedido.confirmacao) {
        caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter pressed at once, Escape and closing the box all answer No, so a yes needs a
        // deliberate Sim.
        caixa.setDefaultButton(QMessageBox::No);
        caixa.setEscapeButton(QMessageBox::No);
        // button() finds these two only after setStandardButtons has made them.
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("Não"));
        return caixa.exec() == QMessageBox::Yes ? Dialogos::TResposta::Sim : Dialogos::TResposta::Nao;
    }
    caixa.setStandardButtons(QMessageBox::Ok);
    caixa.exec();
    return Dialogos::TResposta::Ok;
}

bool TServicoDialogosQt::selecionarArquivo(QString& caminho, const QString& diretorioInicial)
{
    QFileDialog dialogo(QApplication::activeWindow(), QString(), diretorioInicial);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setOption(QFileDialog::ReadOnly, false);
    dialogo.setSizeGripEnabled(true);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
        return false;
    }
    // Written only after acceptance: on cancel the caller's path keeps its old value.
    caminho = dialogo.selectedFiles().constFirst();
    return true;
}

bool TServicoDialogosQt::selecionarDiretorio(QString& diretorio, const QString& diretorioInicial,
                                             bool janelaReduzida)
{
    QFileDialog dialogo(QApplication::activeWindow(), QString(), diretorioInicial);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly, true);
    // the compact picker is Qt's own dialog; the other is the desktop's
    dialogo.setOption(QFileDialog::DontUseNativeDialog, janelaReduzida);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
        return false;
    }
    diretorio = dialogo.selectedFiles().constFirst();
    return true;
}
