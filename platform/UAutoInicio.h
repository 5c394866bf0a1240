#pragma once

#include <QString>

// Start with the user's session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) named after the
// application's title, whose Exec line is the program's full path, quoted.
namespace AutoInicio {

// The entry's file: the folder above and the title with every character other
// than letters, digits, "-", "_" and "." turned into "-", plus ".desktop".
QString arquivoEntrada(const QString& titulo);

// The Exec value for a program path: in double quotes, with '"', '`', '$' and
// '\' escaped and '%' doubled, as the desktop-entry format asks.
QString linhaExec(const QString& caminhoPrograma);
// The program path an Exec value names (the inverse of linhaExec; a value
// without quotes ends at the first blank).
QString programaDaLinhaExec(const QString& exec);

// With true: writes the entry (the folder is created when missing). With false:
// when the entry exists and its Exec names this program (case ignored), deletes
// it. Raises EErro when the entry cannot be written.
void autoIniciar(bool iniciar, const QString& titulo, const QString& caminhoPrograma);

// Whether the entry exists and names this program (case ignored).
bool isAutoIniciando(const QString& titulo, const QString& caminhoPrograma);

}  // namespace AutoInicio
