/*
 * Checks the help button and the Qt dialog service, both for what they show and for when they show
 * it. The button tests install a dialog double that records requests, and count those requests at
 * the moment a click handler runs. The service tests open real message boxes, which hold up their
 * caller, so responderCaixa has to be called before each box to queue the inspection and the click
 * that closes it.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "AplicacaoTeste.h"
#include "UDialogosQt.h"
#include "UTarefas.h"
#include "comum/Espera.h"
#include "mcBtnHelp.h"

TEST(TmcBtnHelp, mostraAAjudaAntesDoClique)
{
    TDialogosInstalados dialogos;
    TFormTeste form;
    auto* ajuda = new TmcBtnHelp(&form);
    std::vector<std::size_t> caixasNoClique;
    // Storing the number of requests seen at each click, instead of reading it afterwards, is what
    // proves the order of box and handler.
    QObject::connect(ajuda, &QAbstractButton::clicked, &form, [&] { caixasNoClique.push_back(dialogos->pedidos().size()); });
    EXPECT_EQ(ajuda->text(), QStringLiteral("?"));
    EXPECT_EQ(ajuda->size(), QSize(21, 21));
    EXPECT_FALSE(ajuda->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(ajuda->font().bold());

    // without a text no box, but the click still runs
    ajuda->click();
    ASSERT_EQ(caixasNoClique.size(), 1u);
    EXPECT_EQ(caixasNoClique[0], 0u);

    ajuda->setProperty("Msg", QStringLiteral("Informe a pasta onde o sistema grava os XMLs."));
    ajuda->click();
    ASSERT_EQ(dialogos->pedidos().size(), 1u);
    EXPECT_EQ(dialogos->pedidos()[0].titulo, QStringLiteral("Ajuda"));
    EXPECT_EQ(dialogos->pedidos()[0].texto, QStringLiteral("Informe a pasta onde o sistema grava os XMLs."));
    EXPECT_EQ(dialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Informacao);
    ASSERT_EQ(caixasNoClique.size(), 2u);
    EXPECT_EQ(caixasNoClique[1], 1u);  // the box came first
}

namespace {

// Answers the message box that is about to open by clicking the chosen button,
// after letting the test look at it.
void responderCaixa(QMessageBox::StandardButton botao, std::function<void(QMessageBox*)> examinar)
{
    // The timer fires from the event loop that runs while the box is open, when the caller is
    // still waiting for its answer. Both arguments are copied because this function has returned
    // by then.
    QTimer::singleShot(0, [botao, examinar] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa) {
            // Queues itself again until a QMessageBox is the active modal widget.
            responderCaixa(botao, examinar);  // not shown yet
            return;
        }
        // The inspection comes first because the click closes the box. The chosen button must be
        // one the box has, since button() gives null for others.
        examinar(caixa);
        caixa->button(botao)->click();
    });
}

}  // namespace

TEST(TServicoDialogosQt, caixasComTituloIconeEBotoes)
{
    aplicacaoTeste();
    Dialogos::instalar(std::make_shared<TServicoDialogosQt>());

    bool vista = false;
    responderCaixa(QMessageBox::No, [&](QMessageBox* caixa) {
        vista = true;
        EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Kestro Connect"));
        EXPECT_EQ(caixa->text(), QStringLiteral("Tem certeza que deseja encerrar?"));
        EXPECT_EQ(caixa->icon(), QMessageBox::Question);
        // With No as the default, pressing Enter without reading does not confirm.
        EXPECT_EQ(caixa->defaultButton(), caixa->button(QMessageBox::No));
        EXPECT_EQ(caixa->button(QMessageBox::Yes)->text(), QStringLiteral("Sim"));
    });
    EXPECT_FALSE(Dialogos::confirmar(QStringLiteral("Tem certeza que deseja encerrar?")));
    // Without this flag the expectations inside the callback could be skipped unnoticed.
    EXPECT_TRUE(vista);

    responderCaixa(QMessageBox::Yes, [](QMessageBox*) {});
    EXPECT_TRUE(Dialogos::confirmar(QStringLiteral("Continuar?"), QStringLiteral("Confirmação")));

    vista = false;
    responderCaixa(QMessageBox::Ok, [&](QMessageBox* caixa) {
        vista = true;
        EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Kestro Connect"));
        EXPECT_EQ(caixa->icon(), QMessageBox::Warning);
        EXPECT_EQ(caixa->text(), QStringLiteral("Data inválida."));
    });
    Dialogos::aviso(QStringLiteral("Data inválida."));
    EXPECT_TRUE(vista);

    responderCaixa(QMessageBox::Ok, [](QMessageBox* caixa) { EXPECT_EQ(caixa->icon(), QMessageBox::Critical); });
    Dialogos::erro(QStringLiteral("Falha"));
    // The installed service is shared by the whole executable, so it is taken out again before the
    // next test.
    Dialogos::instalar(nullptr);
}

// The help text shows before the handler a form hangs on the button.
TEST(TmcBtnHelp, ajudaAntesDoManipulador)
{
    TDialogosInstalados dialogos;
    TFormTeste form;
    auto* ajuda = new TmcBtnHelp(&form);
    ajuda->setMsg(QStringLiteral("Texto de ajuda"));
    // 99 is a count the handler would not produce here, so a handler that never ran fails the
    // check too.
    std::size_t caixasNoManipulador = 99;
    ajuda->setOnClick([&](QObject* s) {
        EXPECT_EQ(s, ajuda);
        caixasNoManipulador = dialogos->pedidos().size();
    });
    ajuda->click();
    EXPECT_EQ(caixasNoManipulador, 1u);
}

// Called directly from a task, the Qt service still opens its box on the main thread.
TEST(TServicoDialogosQt, deUmaTarefaAbreACaixaNaThreadPrincipal)
{
    aplicacaoTeste();
    auto servico = std::make_shared<TServicoDialogosQt>();
    QThread* threadDaCaixa = nullptr;
    responderCaixa(QMessageBox::Yes, [&](QMessageBox* caixa) {
        threadDaCaixa = caixa->thread();
        EXPECT_EQ(caixa->text(), QStringLiteral("Gostaria de continuar o processo?"));
    });
    // Starts with an answer other than the expected one, so Sim can only come from the box.
    Dialogos::TResposta resposta = Dialogos::TResposta::Cancelar;
    auto tarefa = Tarefas::iniciar([&](TTarefa&) {
        resposta = servico->exibir(
            {Dialogos::TTipoMensagem::Pergunta, QStringLiteral("Gostaria de continuar o processo?"), {}, true});
    });
    // The main thread waits here, and both the box and the queued click need its events, so the
    // wait has to keep processing them. The variables the task writes are read only after it has
    // ended.
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    tarefa->lancarErro();
    EXPECT_EQ(resposta, Dialogos::TResposta::Sim);
    // thread() gives the thread a QObject lives in, which for this box has to be the one of the
    // application object.
    EXPECT_EQ(threadDaCaixa, QCoreApplication::instance()->thread());
}
