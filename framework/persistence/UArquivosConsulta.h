#pragma once

#include <array>
#include <functional>

#include <QList>
#include <QString>

class TFbConsulta;

namespace Arquivos {

// Which record of a query goes into the archive (none: every record).
using TFiltroConsulta = std::function<bool(const TFbConsulta& registro)>;
// Per element: the blob column, the column whose value names the entry, a text appended
// to that value, and the extension ("." added when missing).
using TCamposBlob = QList<std::array<QString, 4>>;

// One archive "<diretorioDestino>/<nomeArquivo>.zip" (replaced when it exists) with the
// non-null blobs of the records that pass the filter, read from the query's first record.
// An entry name that is no plain file name (a separator, ".."), or a record whose naming
// value is null or empty, is refused, and then no archive is written: "Nome de arquivo
// inválido para o arquivo compactado."; so is a second entry of one name (two records
// naming their files alike): "Nome de arquivo duplicado no arquivo compactado.".
// "Diretório exportação não informado." without a folder; "Não existe(m) registro(s) para
// exportar." without records; any other failure as "Falha ao compactar o arquivo.", the
// entry being written and the failure's message, each on its own line.
void compactarBlobsQuery(TFbConsulta& dataSet, const TFiltroConsulta& filtro, const QString& nomeArquivo,
                         const QString& diretorioDestino, const TCamposBlob& fieldsNomesComplementosExtensao);

}  // namespace Arquivos
