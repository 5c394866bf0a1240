#include "UBuscaClasses.h"

#include "UColecoes.h"
#include "URtti.h"

namespace {

const QString FALLBACK = QStringLiteral("UObjeto.TObjeto");
const QString ENTIDADE = QStringLiteral("Entidade");

// With "Servico", "Modelo.UCliente.TCliente" becomes "Modelo.UServicoCliente.TServicoCliente". The
// last step serves names that begin with the unit, since ".U" needs a dot before it.
QString aplicarPassos(const QString& palavraBase, QString nome, bool passoUnidade)
{
    nome.replace(QStringLiteral(".T"), QStringLiteral(".T") + palavraBase);
    if (passoUnidade) {
        nome.replace(QStringLiteral(".U"), QStringLiteral(".U") + palavraBase);
    }
    if (nome.startsWith(QLatin1Char('U'))) {
        nome.insert(1, palavraBase);
    }
    return nome;
}

}  // namespace

namespace BuscaClasses {

QString getNomeEntidade(const TClasse* classeEntidade, TRemoverEntidade remover)
{
    if (!classeEntidade) {
        return {};
    }
    if (const TClasse* elemento = Listas::getTipoObjeto(classeEntidade)) {
        return elemento->getNomeQualificado();
    }
    QString nome = classeEntidade->getNomeQualificado();
    if (remover == TRemoverEntidade::todas) {
        nome.remove(ENTIDADE);
    } else if (remover == TRemoverEntidade::primeira) {
        // Unit and class name are one string here, so "UEntidadeCliente.TEntidadeCliente" becomes
        // "UCliente.TEntidadeCliente".
        const qsizetype i = nome.indexOf(ENTIDADE);
        if (i >= 0) {
            nome.remove(i, ENTIDADE.size());
        }
    }
    return nome;
}

QString getNomeCandidato(const QString& palavraBase, const QString& nomeQualificadoEntidade)
{
    return aplicarPassos(palavraBase, nomeQualificadoEntidade, true);
}

QStringList listarCandidatos(const QString& palavraBase, const TClasse* classeEntidade, TRemoverEntidade remover)
{
    QStringList candidatos;
    const QString entidade = getNomeEntidade(classeEntidade, remover);
    if (!entidade.isEmpty()) {
        candidatos << getNomeCandidato(palavraBase, entidade);
    }
    // Without an entity this is the only candidate, so the list is never empty.
    candidatos << aplicarPassos(palavraBase, FALLBACK, false);
    return candidatos;
}

const TClasse* getTipoInstancia(const QString& palavraBase, const TClasse* classeEntidade, TRemoverEntidade remover)
{
    for (const QString& nome : listarCandidatos(palavraBase, classeEntidade, remover)) {
        // A registered class that cannot be made is passed over, and the fallback still gets its
        // turn.
        if (const TClasse* classe = Objetos::getClasse(nome); classe && classe->temNovaInstancia()) {
            return classe;
        }
    }
    return nullptr;
}

QString getNomeCandidatoConfiguracao(const QString& palavraBase, const TClasse* classeEntidade)
{
    const QString nome = getNomeEntidade(classeEntidade, TRemoverEntidade::primeira);
    return nome.isEmpty() ? QString() : getNomeCandidato(palavraBase, nome);
}

// Unlike getTipoInstancia, this does not ask temNovaInstancia, so the caller must not assume the
// class can be made.
const TClasse* getTipoInstanciaConfiguracao(const QString& palavraBase, const TClasse* classeEntidade)
{
    const QString nome = getNomeCandidatoConfiguracao(palavraBase, classeEntidade);
    return nome.isEmpty() ? nullptr : Objetos::getClasse(nome);
}

}  // namespace BuscaClasses
