#pragma once

#include <QString>

// "The program's folder": the folder of the executable, where the program keeps
// its settings, database, "Zip", "Logs" and the rest. Tests point it at a
// temporary folder.
namespace PastaPrograma {

QString caminho();                      // without a trailing separator
QString arquivo(const QString& nome);   // caminho() + "/" + nome
QString nomeExecutavel();               // the executable's file name, e.g. "KestroConnect"
QString caminhoExecutavel();            // full path of the executable

// For tests and tools: replaces the folder (and optionally the executable's name).
void definir(const QString& pasta, const QString& nomeExecutavel = {});
void restaurar();

}  // namespace PastaPrograma
