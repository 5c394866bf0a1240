/*
 * Turns a comma-separated list of class names into metaclasses and finds the display title of an
 * enumeration ordinal. The class list is resolved on demand and then served from a cache whose
 * mutex covers both the check and the fill. The title lookup keeps no state.
 */
#include "UAnotacao.h"

#include <mutex>

#include "UTitulos.h"

struct TipoCondicional::Cache {
    std::mutex trava;
    bool resolvida = false;
    std::vector<const TClasse*> classes;
};

TipoCondicional::TipoCondicional(const QString& nomeClasses)
    : fNomeClasses(nomeClasses), fCache(std::make_shared<Cache>())
{}

std::vector<const TClasse*> TipoCondicional::getClasses() const
{
    // Held during the lookups too, so simultaneous first callers resolve the list once; a throw
    // releases it.
    std::lock_guard trava(fCache->trava);
    if (fCache->resolvida) {
        return fCache->classes;
    }
    std::vector<const TClasse*> classes;
    for (const QString& nome : fNomeClasses.split(QLatin1Char(','))) {
        const TClasse* c = Rtti::getClasse(nome);
        if (!c) {
            // nothing is kept: a class registered later resolves on the next call
            throw EErro(QStringLiteral("Classe inválida em anotação \"Tipo Condicional\""));
        }
        classes.push_back(c);
    }
    fCache->classes = classes;
    fCache->resolvida = true;
    return classes;
}

namespace Anotacoes {

QString getTituloEnumeracao(const TEnumeracao& enumeracao, qint64 ordinal)
{
    const Titulo* escolhido = nullptr;
    for (const auto& a : enumeracao.getAnotacoes()) {
        const auto* t = dynamic_cast<const Titulo*>(a.get());
        // isEnum() matters for ordinal 0: a Titulo without a value also stores 0 and would match.
        if (t && t->isEnum() && t->getValor() == ordinal) {
            escolhido = t;
        }
    }
    if (escolhido) {
        return escolhido->getTitulo();
    }
    return Titulos::getTitulo(enumeracao.getNome(ordinal), true, true);
}

}  // namespace Anotacoes
