#pragma once

#include <QString>
#include <QStringList>

// The recursive scan of the send cycle for fiscal XML files.
namespace Varredura {

// listarArquivos: appends to `arquivos` every file under `diretorio` (given
// without a trailing separator) whose upper-cased name contains ".XML" anywhere
// ("nota.xml.bak" too), as the folder path, "/" and the name. Entries are taken
// in name order; subfolders are scanned at once, where they stand in that order.
// A link to a folder is not followed, so a link loop cannot hang the scan. Only
// regular files are taken (a link counts as what it points to): a FIFO, socket or
// device named "*.xml" and a broken link are passed over. A folder that cannot be
// read adds nothing.
void listarArquivos(const QString& diretorio, QStringList& arquivos);

// A configured folder as the scan takes it: one trailing separator removed.
QString semBarraFinal(const QString& diretorio);

}  // namespace Varredura
