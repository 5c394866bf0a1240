/*
 * Builds a QCoreApplication only when none exists; its arguments are static because Qt keeps
 * references to them.
 */
#include "AplicacaoTeste.h"

#include <QCoreApplication>

void AmbienteAplicacaoTeste::SetUp()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char nome[] = "kestro-teste";
        static char* argv[] = {nome, nullptr};
        new QCoreApplication(argc, argv);
    }
}
