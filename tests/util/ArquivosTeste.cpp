/*
 * Writes and reads whole files for tests; writing replaces earlier content, and each QFile is
 * closed when its function returns.
 */
#include "ArquivosTeste.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

void gravarArquivo(const QString& nome, const QByteArray& conteudo)
{
    QDir().mkpath(QFileInfo(nome).absolutePath());
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << nome.toStdString();
    f.write(conteudo);
}

QByteArray lerArquivo(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
