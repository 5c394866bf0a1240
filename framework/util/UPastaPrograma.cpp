/*
 * Tells where the program lives and what its executable is called. Values set with definir come
 * first, read under the lock; while they are empty, the path of the running executable answers,
 * and restaurar returns to that state.
 */
#include "UPastaPrograma.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

std::mutex trava;
QString pastaDefinida;
QString nomeDefinido;

QString executavelReal()
{
    QString caminho = QCoreApplication::applicationFilePath();
    // Without a QCoreApplication instance Qt gives no path, but the system's link to the running
    // executable still does.
    if (caminho.isEmpty()) {
        caminho = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    }
    return caminho;
}

}  // namespace

namespace PastaPrograma {

QString caminho()
{
    {
        std::lock_guard lock(trava);
        if (!pastaDefinida.isEmpty()) {
            return pastaDefinida;
        }
    }
    return QFileInfo(executavelReal()).absolutePath();
}

QString arquivo(const QString& nome)
{
    return caminho() + QLatin1Char('/') + nome;
}

QString nomeExecutavel()
{
    {
        std::lock_guard lock(trava);
        if (!nomeDefinido.isEmpty()) {
            return nomeDefinido;
        }
    }
    return QFileInfo(executavelReal()).fileName();
}

QString caminhoExecutavel()
{
    return arquivo(nomeExecutavel());
}

void definir(const QString& pasta, const QString& nomeExecutavel)
{
    std::lock_guard lock(trava);
    // Made absolute at once, so a later change of working directory does not move the folder.
    pastaDefinida = QDir::cleanPath(QDir(pasta).absolutePath());
    nomeDefinido = nomeExecutavel;
}

void restaurar()
{
    std::lock_guard lock(trava);
    pastaDefinida.clear();
    nomeDefinido.clear();
}

}  // namespace PastaPrograma
