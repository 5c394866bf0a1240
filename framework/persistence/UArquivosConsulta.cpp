#include "UArquivosConsulta.h"

#include <QDir>

#include "UArquivos.h"
#include "UExcecoes.h"
#include "UFbConsulta.h"

namespace Arquivos {

void compactarBlobsQuery(TFbConsulta& dataSet, const TFiltroConsulta& filtro, const QString& nomeArquivo,
                         const QString& diretorioDestino, const TCamposBlob& fieldsNomesComplementosExtensao)
{
    if (diretorioDestino.trimmed().isEmpty()) {
        throw EExcecao(QStringLiteral("Diretório exportação não informado."));
    }
    // from the first record on
    if (dataSet.isAberta()) {
        dataSet.atualizar();
    } else {
        dataSet.abrir();
    }
    if (dataSet.isEof()) {
        throw EExcecao(QStringLiteral("Não existe(m) registro(s) para exportar."));
    }
    QString entrada;
    try {
        QString pasta = diretorioDestino;
        if (!pasta.endsWith(QLatin1Char('/')) && !pasta.endsWith(QLatin1Char('\\'))) {
            pasta += QLatin1Char('/');
        }
        QDir().mkpath(pasta);
        QList<TEntradaZip> entradas;
        for (; !dataSet.isEof(); dataSet.proximo()) {
            if (filtro && !filtro(dataSet)) {
                continue;
            }
            for (const auto& [campoBlob, campoNome, complemento, extensaoInformada] : fieldsNomesComplementosExtensao) {
                if (dataSet.getValor(campoBlob).isNull()) {
                    continue;
                }
                const QString extensao = extensaoInformada.startsWith(QLatin1Char('.')) || extensaoInformada.isEmpty()
                                             ? extensaoInformada
                                             : QStringLiteral(".") + extensaoInformada;
                entrada = dataSet.getTexto(campoNome) + complemento + extensao;
                // the name comes from the data: nothing but a plain name goes into the archive
                if (!isNomeSimples(entrada)) {
                    throw EExcecao(QStringLiteral("Nome de arquivo inválido para o arquivo compactado."));
                }
                entradas.append({entrada, dataSet.getBytes(campoBlob)});
            }
        }
        compactar(pasta + nomeArquivo + QStringLiteral(".zip"), entradas);
    } catch (const std::exception& e) {
        throw EExcecao(QStringLiteral("Falha ao compactar o arquivo.\r\n") + entrada + QStringLiteral("\r\n")
                       + mensagemDe(e));
    }
}

}  // namespace Arquivos
