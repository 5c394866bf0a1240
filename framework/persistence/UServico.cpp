#include "UServico.h"

#include <QRegularExpression>

#include "UAnalisadorObjeto.h"

namespace Servicos {

QStringList getNomesCandidatos(const TClasse* classeEntidade, const QString& palavraBase)
{
    QString tipo = TAnalisador::getInstancia(classeEntidade)->getTipoQualificado();
    const qsizetype lista = tipo.indexOf(QLatin1String("TList<"));
    if (lista >= 0) {
        // the element type of a list: its first type parameter
        tipo = tipo.mid(lista + 6);
        tipo = tipo.left(tipo.indexOf(QRegularExpression(QStringLiteral("[,>]"))));
    } else {
        tipo.remove(QStringLiteral("Entidade"));
    }
    const auto reescrever = [&palavraBase](QString nome) {
        nome.replace(QStringLiteral(".T"), QStringLiteral(".T") + palavraBase);
        nome.replace(QStringLiteral(".U"), QStringLiteral(".U") + palavraBase);
        if (nome.startsWith(QLatin1Char('U'))) {
            nome = QStringLiteral("U") + palavraBase + nome.mid(1);
        }
        return nome;
    };
    return {reescrever(tipo), reescrever(QStringLiteral("UObjeto.TObjeto"))};
}

const TClasse* getTipoInstancia(const TClasse* classeEntidade)
{
    for (const QString& nome : getNomesCandidatos(classeEntidade)) {
        if (const TClasse* classe = Rtti::getClasse(nome)) {
            return classe;
        }
    }
    return nullptr;
}

}  // namespace Servicos
