#include "URegistroPersistencia.h"

#include "UAcessoDados.h"
#include "UBancoDados.h"
#include "UCondicao.h"
#include "UCtr.h"
#include "UFbCliente.h"
#include "ULog.h"
#include "USessao.h"
#include "UUnidades.h"

bool prepararClienteBanco(const char* localidade)
{
    if (FbCliente::prepararNomesArquivoUtf8(localidade)) {
        return true;
    }
    Sistema::salvarLog(QStringLiteral("Não foi possível usar a localidade \"%1\" (UTF-8) para os nomes de arquivo "
                                      "dos bancos de dados: um banco numa pasta com acentos não será alcançado.")
                           .arg(QString::fromUtf8(localidade)));
    return false;
}

void registrarClassesPersistencia()
{
    Rtti::registrarClasses<TParametro>();
}

void registrarUnidadePersistencia()
{
    // a context's cached objects may have been read through a registered controller's
    // connection: the contexts go first
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { TSessao::liberarInstancias(); });
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { TCtrRegistro::liberarInstancias(); });
    // the statement builders close and free their own connections while the connection
    // registry still lists them; then the registry frees what is left
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { TAcessoDadosEstatico::liberarInstancias(); });
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { BancoDados::finalizar(); });
}
