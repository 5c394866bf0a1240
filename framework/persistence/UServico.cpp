#include "UServico.h"

#include "UBuscaClasses.h"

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

}  // namespace Servicos
