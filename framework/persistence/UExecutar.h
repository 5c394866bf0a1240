#pragma once

#include <QString>

// Console commands and facts about a file.

// Time limit of CmdExec: the child is killed past it.
inline constexpr int LIMITE_CMD_EXEC_MS = 120000;

// Runs a command line (through the shell, the job here is running a command line) and
// answers everything it wrote to its standard output and error (UTF-8, else Windows-1252);
// empty when it could not start. The main thread keeps processing events meanwhile.
QString CmdExec(const QString& Cmd, int limiteMs = LIMITE_CMD_EXEC_MS);
// The same, handing back the process identifier.
QString CmdExec(const QString& Cmd, qint64& IDProcess, int limiteMs = LIMITE_CMD_EXEC_MS);

// MD5 of the file as 32 upper-case hexadecimal digits, or empty when it does not exist.
QString ChecksumArquivo(const QString& Caminho);

// The version recorded in the file, `tamanhoMascara` parts joined by "." (parts after the
// fourth are "0"); empty for 0 or less, or when the file has no version.
QString VersaoArquivo(const QString& Caminho, int tamanhoMascara);

// Whether the operating system is of the NT family (never, here).
bool IsWinNT();
