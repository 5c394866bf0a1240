#pragma once

#include <QByteArray>
#include <QString>

// Whole files for the tests of this folder.

// Writes the bytes, creating the folder; a file that cannot be opened fails the test.
void gravarArquivo(const QString& nome, const QByteArray& conteudo);
// The file's bytes; empty when it cannot be read.
QByteArray lerArquivo(const QString& nome);
