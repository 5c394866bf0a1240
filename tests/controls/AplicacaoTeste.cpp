#include "AplicacaoTeste.h"

#include <QTest>

QApplication& aplicacaoTeste()
{
    static int argc = 1;
    static char nome[] = "testes-controles";
    static char* argv[] = {nome, nullptr};
    // never destroyed: tearing the application down among the other statics at exit crashes under xcb
    static auto* app = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro Connect"));
    return *app;
}

Dialogos::TResposta TDialogosTeste::exibir(const Dialogos::TPedido& pedido)
{
    pedidos.push_back(pedido);
    return resposta;
}

TDialogosInstalados::TDialogosInstalados() : fServico(std::make_shared<TDialogosTeste>())
{
    Dialogos::instalar(fServico);
}

TDialogosInstalados::~TDialogosInstalados()
{
    Dialogos::instalar(nullptr);
}

TFormTeste::TFormTeste()
{
    resize(640, 480);
}

bool TFormTeste::exibir()
{
    show();
    activateWindow();
    return QTest::qWaitForWindowActive(this);
}

QWidget* focado()
{
    return QApplication::focusWidget();
}
