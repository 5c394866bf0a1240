#include "envio/UVarredura.h"

#include <QDir>
#include <QFileInfo>

namespace Varredura {

void listarArquivos(const QString& diretorio, QStringList& arquivos)
{
    const QFileInfoList entradas =
        QDir(diretorio).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    for (const QFileInfo& entrada : entradas) {
        const QString caminho = diretorio + QLatin1Char('/') + entrada.fileName();
        if (entrada.isDir()) {
            if (!entrada.isSymLink()) {
                listarArquivos(caminho, arquivos);
            }
        } else if (entrada.isFile() && entrada.fileName().toUpper().contains(QLatin1String(".XML"))) {
            // isFile: a regular file, also through a link; reading a FIFO, a socket or
            // a device would wait for good or never end
            arquivos.append(caminho);
        }
    }
}

QString semBarraFinal(const QString& diretorio)
{
    if (diretorio.size() > 1 && (diretorio.endsWith(QLatin1Char('/')) || diretorio.endsWith(QLatin1Char('\\')))) {
        return diretorio.left(diretorio.size() - 1);
    }
    return diretorio;
}

}  // namespace Varredura
