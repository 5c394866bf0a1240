#include "AplicacaoTeste.h"

QApplication& aplicacaoTeste()
{
    static int argc = 1;
    static char nome[] = "testes-controles";
    static char* argv[] = {nome, nullptr};
    static QApplication app(argc, argv);
    return app;
}
