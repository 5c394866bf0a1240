/*
 * Finds classes by name: an entity class gives a qualified name, a base word is spliced into it,
 * and the result is looked up among the registered classes. getTipoInstancia tries the entity's
 * candidate and then the fallback, while getTipoInstanciaConfiguracao tries a single name. Both
 * build their names through aplicarPassos.
 */
#include "UBuscaClasses.h"

#include "UColecoes.h"
#include "URtti.h"

namespace {

const QString FALLBACK = QStringLiteral("UObjeto.TObjeto");

QString aplicarPassos(const QString& palavraBase, QString nome, bool passoUnidade)
{
    // With "ControladorGrid", "Modelo.UCliente.TCliente" becomes
    // "Modelo.UCliente.TControladorGridCliente" here, and the unit step then makes it
    // "Modelo.UControladorGridCliente.TControladorGridCliente".
    nome.replace(QStringLiteral(".T"), QStringLiteral(".T") + palavraBase);
    if (passoUnidade) {
        nome.replace(QStringLiteral(".U"), QStringLiteral(".U") + palavraBase);
    }
    // A leading unit has no dot before it, so the replacement above misses it.
    if (nome.startsWith(QLatin1Char('U'))) {
        nome.insert(1, palavraBase);
    }
    return nome;
}

const TClasse* elementoLista(const TClasse* classe)
{
    if (!classe || !classe->getNome().startsWith(QStringLiteral("TList<"))) {
        return nullptr;
    }
    return Listas::getTipoObjeto(classe);
}

}  // namespace

namespace BuscaClasses {

QString getNomeEntidade(const TClasse* classeEntidade)
{
    if (!classeEntidade) {
        return {};
    }
    if (const TClasse* elemento = elementoLista(classeEntidade)) {
        return elemento->getNomeQualificado();
    }
    return classeEntidade->getNomeQualificado();
}

QString getNomeCandidato(const QString& palavraBase, const QString& nomeQualificadoEntidade)
{
    return aplicarPassos(palavraBase, nomeQualificadoEntidade, true);
}

QStringList listarCandidatos(const QString& palavraBase, const TClasse* classeEntidade)
{
    QStringList candidatos;
    const QString entidade = getNomeEntidade(classeEntidade);
    if (!entidade.isEmpty()) {
        candidatos << getNomeCandidato(palavraBase, entidade);
    }
    candidatos << aplicarPassos(palavraBase, FALLBACK, false);
    return candidatos;
}

const TClasse* getTipoInstancia(const QString& palavraBase, const TClasse* classeEntidade)
{
    for (const QString& nome : listarCandidatos(palavraBase, classeEntidade)) {
        // A class that is registered but cannot create instances is passed over, and the next name
        // is tried.
        if (const TClasse* classe = Objetos::getClasse(nome); classe && classe->temNovaInstancia()) {
            return classe;
        }
    }
    return nullptr;
}

QString getNomeCandidatoConfiguracao(const QString& palavraBase, const TClasse* classeEntidade)
{
    if (!classeEntidade) {
        return {};
    }
    QString nome;
    if (const TClasse* elemento = elementoLista(classeEntidade)) {
        nome = elemento->getNomeQualificado();
    } else {
        nome = classeEntidade->getNomeQualificado();
        const qsizetype i = nome.indexOf(QStringLiteral("Entidade"));
        if (i >= 0) {
            // 8 is the length of "Entidade". Just the first occurrence goes:
            // "UEntidadeCliente.TEntidadeCliente" becomes "UCliente.TEntidadeCliente" before the
            // base word is put in.
            nome.remove(i, 8);
        }
    }
    return getNomeCandidato(palavraBase, nome);
}

const TClasse* getTipoInstanciaConfiguracao(const QString& palavraBase, const TClasse* classeEntidade)
{
    const QString nome = getNomeCandidatoConfiguracao(palavraBase, classeEntidade);
    return nome.isEmpty() ? nullptr : Objetos::getClasse(nome);
}

}  // namespace BuscaClasses
