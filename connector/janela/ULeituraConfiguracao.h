#pragma once

#include <QString>

// The program's settings files ("instalacao.ini" and "kestroconnect.ini") that are
// there but cannot be read: a folder at their path, no permission to read them, a
// read error. The INI reader takes such a file for an empty one and never writes
// it back, so without this the installation file's missing service address would
// pass for a network outage, and the program's own settings for their defaults.
namespace LeituraConfiguracao {

// Why the file at `caminho` cannot be read (its path and the system's reason);
// empty when it can, or when it is not there (nothing configured yet).
QString motivoIlegivel(const QString& caminho);

// The installation file, when it cannot be read: the text the user and the log
// get; empty when it can.
QString verificarInstalacao();
// The title the window shows meanwhile: "Kestro Connect - instalacao.ini ilegível".
QString TITULO_INSTALACAO_ILEGIVEL();

// The program's own settings file (`arquivo`), when it cannot be read: the text
// the user and the log get; empty when it can.
QString verificarPrograma(const QString& arquivo);

}  // namespace LeituraConfiguracao
