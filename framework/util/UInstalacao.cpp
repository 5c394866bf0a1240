/*
 * Reads, tests and writes one key at a time in a single section of the settings file; each of
 * these calls builds its own TArquivoIni from the path, so nothing is cached here between calls.
 */
#include "UInstalacao.h"

#include "UArquivoIni.h"
#include "UPastaPrograma.h"

namespace {
const QString kSecao = QStringLiteral("Instalacao");
}

namespace Instalacao {

QString NOME_ARQUIVO()
{
    return QStringLiteral("instalacao.ini");
}

QString caminhoArquivo()
{
    return PastaPrograma::arquivo(NOME_ARQUIVO());
}

QString valor(const char* chave, const QString& padrao)
{
    return TArquivoIni(caminhoArquivo()).lerTexto(kSecao, QString::fromLatin1(chave), padrao);
}

bool temValor(const char* chave)
{
    return TArquivoIni(caminhoArquivo()).temChave(kSecao, QString::fromLatin1(chave));
}

void gravar(const char* chave, const QString& valor)
{
    TArquivoIni ini(caminhoArquivo());
    ini.escreverTexto(kSecao, QString::fromLatin1(chave), valor);
    ini.salvar(true);
}

}  // namespace Instalacao
