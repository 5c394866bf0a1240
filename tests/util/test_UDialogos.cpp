#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QThread>

#include "UDialogos.h"
#include "UExcecoes.h"
#include "UTarefas.h"
#include "comum/Espera.h"

namespace {

// A dialog service that notes the thread each dialog was shown on.
class TDialogosComThread : public Dialogos::IServicoDialogos {
public:
    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override
    {
        threads.append(QThread::currentThread());
        if (pedido.texto == QStringLiteral("falhe")) {
            throw EErro(QStringLiteral("O serviço falhou."));
        }
        return pedido.confirmacao ? Dialogos::TResposta::Sim : Dialogos::TResposta::Ok;
    }
    QList<QThread*> threads;  // written on the main thread only
};

}  // namespace

// A task asks; the main thread shows the dialog and the task gets the answer.
TEST(Dialogos, deUmaTarefaExibidoNaThreadPrincipal)
{
    auto servico = std::make_shared<TDialogosComThread>();
    Dialogos::instalar(servico);
    bool resposta = false;
    QThread* threadTarefa = nullptr;
    QString erro;
    auto tarefa = Tarefas::iniciar([&](TTarefa&) {
        threadTarefa = QThread::currentThread();
        Dialogos::aviso(QStringLiteral("Certificado vencido."));
        resposta = Dialogos::confirmar(QStringLiteral("Continuar?"));
        try {
            Dialogos::erro(QStringLiteral("falhe"));
        } catch (const EErro& e) {
            erro = e.mensagem();
        }
    });
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    tarefa->lancarErro();
    Dialogos::instalar(nullptr);

    ASSERT_NE(threadTarefa, nullptr);
    EXPECT_NE(threadTarefa, QThread::currentThread());
    ASSERT_EQ(servico->threads.size(), 3);
    for (QThread* t : servico->threads) {
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
    }
    EXPECT_TRUE(resposta);
    EXPECT_EQ(erro, QStringLiteral("O serviço falhou."));  // the failure reaches the task that asked
}


// With no service installed nothing is shown: a confirmation is answered No.
TEST(Dialogos, semServicoInstaladoNaoPergunta)
{
    Dialogos::instalar(nullptr);
    EXPECT_FALSE(Dialogos::confirmar(QStringLiteral("Excluir?")));
    EXPECT_EQ(Dialogos::exibir({Dialogos::TTipoMensagem::Aviso, QStringLiteral("x"), {}, false}), Dialogos::TResposta::Ok);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
