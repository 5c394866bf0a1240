#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Downloads of texts and files over HTTP(S) (plain GET on THttp). An HTTP error status
// is a failure; a file is written under a temporary name and renamed only when
// complete, so a failed download never leaves a file behind.
namespace Internet {

// Into memory: true and the bytes on success; false and empty otherwise (never raises).
bool baixarArquivo(const QString& url, QByteArray& conteudo);
// Onto disk (the folder is created): true on success.
bool baixarArquivo(const QString& url, const QString& nomeArquivo);
// With `descompactar` the archive is unpacked into the file's folder; the file itself is
// written when `manterZip` is set or unpacking is off.
bool baixarArquivo(const QString& url, const QString& nomeArquivo, bool descompactar, bool manterZip);
// A path without extension is a folder: the archive becomes <folder>/arquivo.zip and is
// unpacked there; it is kept only with `manterZip`.
bool baixarArquivoZip(const QString& url, const QString& arquivoOuPasta, bool manterZip);
// The page's text, each line ended by "\r\n"; raises EErro "Falha ao obter o html.".
QString get(const QString& url);
// The texts of the ".xml" entries of a remote archive, in archive order; empty on failure.
QStringList getXmlsFromZip(const QString& url);

// Limits of every download (tests shorten them).
struct TLimites {
    int conexaoMs = 30000;          // connecting
    int velocidadeBaixaSegundos = 60;  // aborted when below 1 byte/s for this long
    int totalMs = 0;                // whole transfer; 0: no limit
};
void setLimites(const TLimites& limites);
TLimites getLimites();

}  // namespace Internet
