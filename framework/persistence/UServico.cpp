/*
 * Finds by name the service class for an entity class through BuscaClasses, as the whole candidate
 * list or the first match, and raises EExcecao for a found class that is not a service.
 */
#include "UServico.h"

#include "UBuscaClasses.h"
#include "UExcecoes.h"

namespace Servicos {

QStringList getNomesCandidatos(const TClasse* classeEntidade, const QString& palavraBase)
{
    return BuscaClasses::listarCandidatos(palavraBase, classeEntidade, BuscaClasses::TRemoverEntidade::todas);
}

const TClasse* getTipoInstancia(const TClasse* classeEntidade)
{
    return BuscaClasses::getTipoInstancia(QStringLiteral("Servico"), classeEntidade,
                                          BuscaClasses::TRemoverEntidade::todas);
}

void recusarClasse(const TClasse* classe)
{
    throw EExcecao(QStringLiteral("A classe \"%1\" não é um serviço.").arg(classe->getNomeQualificado()));
}

}  // namespace Servicos
