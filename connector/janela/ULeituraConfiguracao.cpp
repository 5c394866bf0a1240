/*
 * Finds out whether a settings file is readable by reading it, and wraps the failure in a text for
 * the user. An empty string means no problem throughout, so callers test isEmpty().
 */
#include "janela/ULeituraConfiguracao.h"

#include "UArquivos.h"
#include "UExcecoes.h"
#include "UInstalacao.h"

namespace LeituraConfiguracao {

QString motivoIlegivel(const QString& caminho)
{
    // The bytes are discarded; what counts is whether the read throws. Exceptions other than EErro
    // pass on to the caller.
    try {
        (void)Arquivos::lerBytesSeExistir(caminho);
    } catch (const EErro& e) {
        return e.mensagem();
    }
    return {};
}

QString verificarInstalacao()
{
    const QString motivo = motivoIlegivel(Instalacao::caminhoArquivo());
    if (motivo.isEmpty()) {
        return {};
    }
    return QStringLiteral("O Kestro Connect não funciona sem as configurações da instalação: ") + motivo +
           QStringLiteral(". Corrija o arquivo e abra o Kestro Connect novamente.");
}

QString TITULO_INSTALACAO_ILEGIVEL()
{
    return QStringLiteral("Kestro Connect - ") + Instalacao::NOME_ARQUIVO() + QStringLiteral(" ilegível");
}

QString verificarPrograma(const QString& arquivo)
{
    const QString motivo = motivoIlegivel(arquivo);
    if (motivo.isEmpty()) {
        return {};
    }
    // The reason goes last, and the full stop is added here.
    return QStringLiteral("As configurações do Kestro Connect não puderam ser lidas e valem as padrão; o que for "
                          "alterado não será gravado: ") +
           motivo + QLatin1Char('.');
}

}  // namespace LeituraConfiguracao
