#pragma once

#include <QString>

class TInstanciaUnica;

// The program body: the application object, its title, the single instance,
// the main window and the message loop.
namespace Programa {

QString TITULO();   // "Kestro Connect"

// A second start: beeps, shows "Já há outra instância do Kestro Connect aberta,
// ..." under "Outro processo já executando!" and answers false, so that the
// program ends without showing its window. True for the first instance.
bool verificarInstancia(const TInstanciaUnica& instancia);

// Registers the start-up and tear-down steps of every layer the program uses, so that
// the framework's process-wide state is set up and torn down in its one order.
void registrarUnidades();

// Runs the program; answers its exit code.
int executar(int argc, char** argv);

}  // namespace Programa
