#include "UDialogosQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "UHelpers.h"

Dialogos::TResposta TServicoDialogosQt::exibir(const Dialogos::TPedido& pedido)
{
    // a message box exists only on the main thread: a task's request is handed over there
    if (!TObjectHelper::isThreadPrincipal()) {
        auto resposta = Dialogos::TResposta::Ok;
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
    case TTipoMensagem::Informacao:
        break;
    }
    const QString titulo = pedido.titulo.isEmpty() ? Dialogos::tituloAplicacao() : pedido.titulo;
    QMessageBox caixa(icone, titulo, pedido.texto, QMessageBox::NoButton, QApplication::activeWindow());
    if (pedido.confirmacao) {
        caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        caixa.setDefaultButton(QMessageBox::No);
        caixa.setEscapeButton(QMessageBox::No);
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("Não"));
        return caixa.exec() == QMessageBox::Yes ? Dialogos::TResposta::Sim : Dialogos::TResposta::Nao;
    }
    caixa.setStandardButtons(QMessageBox::Ok);
    caixa.exec();
    return Dialogos::TResposta::Ok;
}
