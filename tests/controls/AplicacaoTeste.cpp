#include "AplicacaoTeste.h"

#include <QTest>

#include "comum/Espera.h"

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

TFormTeste::TFormTeste()
{
    resize(640, 480);
}

bool TFormTeste::exibir()
{
    show();
    activateWindow();
    return QTest::qWaitForWindowActive(this, Espera::LIMITE_MS);
}

QWidget* focado()
{
    return QApplication::focusWidget();
}
