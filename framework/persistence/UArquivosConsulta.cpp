#include "UArquivosConsulta.h"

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
    QString pasta = diretorioDestino;
    if (!pasta.endsWith(QLatin1Char('/')) && !pasta.endsWith(QLatin1Char('\\'))) {
        pasta += QLatin1Char('/');
    }
    QString entrada;
    QList<TEntradaZip> entradas;
    try {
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
                const QString valorNome = dataSet.getValor(campoNome).isNull() ? QString() : dataSet.getTexto(campoNome);
                entrada = valorNome + complemento + extensao;
                // the name comes from the data: nothing but a plain name goes into the archive,
                // and a record without a name would be a file named by its extension alone
                if (valorNome.trimmed().isEmpty() || !isNomeSimples(entrada)) {
                    throw EExcecao(QStringLiteral("Nome de arquivo inválido para o arquivo compactado."));
                }
                entradas.append({entrada, dataSet.getBytes(campoBlob)});
            }
        }
    } catch (const std::exception& e) {
        throw EExcecao(QStringLiteral("Falha ao compactar o arquivo.\r\n") + entrada + QStringLiteral("\r\n")
                       + mensagemDe(e));
    }
    // the writer's own failures (two records of one entry name among them) already say
    // "Falha ao compactar o arquivo." and name the entry
    try {
        compactar(pasta + nomeArquivo + QStringLiteral(".zip"), entradas);
    } catch (const EMensagem& e) {
        throw EExcecao(e.mensagem());
    }
}

}  // namespace Arquivos
