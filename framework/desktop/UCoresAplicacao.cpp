#include "UCoresAplicacao.h"

#include "UArquivoIni.h"
#include "UArquivosIni.h"
#include "UBancoDados.h"
#include "UDialogos.h"
#include "UPastaPrograma.h"

namespace {

// The plain key, then the key behind `prefixo` with the plain key's value as its default.
qint64 lerComPrefixo(const QString& arquivo, const QString& chave, const QString& prefixo, qint64 padrao)
{
    const TArquivoIni ini(arquivo);
    const QString secao = Dialogos::tituloAplicacao();
    const qint64 simples = ini.lerInteiro(secao, chave, padrao);
    if (prefixo.isEmpty()) {
        return simples;
    }
    return ini.lerInteiro(secao, prefixo + chave, simples);
}

}  // namespace

namespace CoresAplicacao {

int IDCorAplicacao()
{
    const QString chave = QString::fromLatin1(CHAVE_COR);
    const QString nomeConfiguracao = BancoDados::getNomeConfiguracao();
    qint64 id = lerComPrefixo(ArquivosIni::getCaminhoIniAplicacao(), chave,
                              nomeConfiguracao.isEmpty() ? QString() : nomeConfiguracao + QLatin1Char('.'), -1);
    if (id < 0) {
        id = lerComPrefixo(PastaPrograma::arquivo(QString::fromLatin1(ARQUIVO_LAYOUT)), chave,
                           getPrefixoIdentificador(), -1);
    }
    // The table of titles of other programs of the framework is not part of this
    // installation: every title gets the plain scheme; an installation that wants
    // another sets "IDCorAplicacao".
    return id >= 0 ? int(id) : 0;
}

QString getPrefixoIdentificador()
{
    return ArquivosIni::getPrefixoInstancia();
}

int getTamanhoJanelas()
{
    return int(lerComPrefixo(PastaPrograma::arquivo(QString::fromLatin1(ARQUIVO_LAYOUT)),
                             QString::fromLatin1(CHAVE_TAMANHO_JANELAS), getPrefixoIdentificador(), 0));
}

}  // namespace CoresAplicacao
