#pragma once

#include <QString>

// The framework's diagnostic log: text files (Windows-1252, CRLF), one line per entry,
// written by one background writer (Arquivos::incluir) so that callers never wait for
// the disk. A name without extension gets ".txt"; a name without folder goes to
// <program folder>/Logs/<program>/<year>/<month name>/.
namespace Sistema {

// Indentation instruction of a line.
enum TTipoDeslocamento {
    tdDireita,   // the following lines one level further in
    tdEsquerda,  // this line and the following ones one level less
    tdDetectar   // " fim" ends a level before the line, " início"/" inicio" opens one after it
};

void salvarLog(const QString& identificadorOuNomeArquivo, const QString& log,
               TTipoDeslocamento tipoDeslocamento = tdDetectar, bool salvarDataHoraSistema = true);
// On the program's own log: "<program file name>.txt" in the log folder.
void salvarLog(const QString& log, TTipoDeslocamento tipoDeslocamento = tdDetectar,
               bool salvarDataHoraSistema = true);

// Only in debugging mode (setModoDepuracao): tdDetectar, stamped.
void salvarLogDepuracao(const QString& log);
void salvarLogDepuracao(const QString& identificadorOuNomeArquivo, const QString& log);
// Only when isModoDebug(verificacaoAlternativa): tdDetectar, stamped.
void salvarLogDebug(const QString& log, bool verificacaoAlternativa);
void salvarLogDebug(const QString& identificadorOuNomeArquivo, const QString& log, bool verificacaoAlternativa);

// A debugger is attached; else, with `verificacaoAlternativa`, a file "modoDebug" exists
// in the program's folder.
bool isModoDebug(bool verificacaoAlternativa);
bool isModoDepuracao();
// Stores the switch; a change is announced with "Modo depuração ativado." /
// "Modo depuração desativado.".
void setModoDepuracao(bool valor);

// The program's folder, with a trailing separator.
QString getDiretorioRaiz();
// The program's file name without folder (without its extension when `retornarExtensao` is false).
QString getNomeExecutavel(bool retornarExtensao);
// The current month's log folder, with a trailing separator.
QString getDiretorioLog();
// The full file name a log identifier resolves to.
QString resolverNomeLog(const QString& identificadorOuNomeArquivo);

// Opens the resolved log file with the desktop's viewer, when it exists.
void abrirLog(const QString& identificadorOuNomeArquivo);
// Deletes the resolved log file, when it exists.
void deleteLog(const QString& identificadorOuNomeArquivo);
// Queues each "\r"-separated segment for the standard output, without stamp.
void mensagemConsole(const QString& mensagem);

// Portuguese name of the month (1 = "Janeiro").
QString nomeMes(int mes);

}  // namespace Sistema
