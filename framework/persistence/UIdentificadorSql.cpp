/*
 * Checks names character by character before they are placed in SQL text, handing accepted ones
 * back so that a call can be used inside an expression.
 */
#include "UIdentificadorSql.h"

#include "UExcecoes.h"

namespace IdentificadorSql {

namespace {

constexpr qsizetype TAMANHO_MAXIMO = 31;

// Compares plain ASCII ranges because QChar::isLetter would also accept accented letters.
bool isLetra(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

bool isValido(const QString& nome)
{
    if (nome.isEmpty() || nome.size() > TAMANHO_MAXIMO || !isLetra(nome.at(0))) {
        return false;
    }
    for (const QChar c : nome) {
        if (!isLetra(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'$') {
            return false;
        }
    }
    return true;
}

const QString& verificar(const QString& nome)
{
    if (!isValido(nome)) {
        throw EExcecao(QStringLiteral("Nome inválido para o banco de dados: \"%1\".").arg(nome));
    }
    // This is the caller's own string, not a copy, so the reference must not outlive it.
    return nome;
}

const QString& verificarQualificado(const QString& nome)
{
    const QStringList partes = nome.split(QLatin1Char('.'));
    if (partes.size() > 2) {
        throw EExcecao(QStringLiteral("Nome inválido para o banco de dados: \"%1\".").arg(nome));
    }
    // The 31-character limit applies to each part. "A." splits into "A" and an empty part, which
    // is refused.
    for (const QString& parte : partes) {
        if (!isValido(parte)) {
            throw EExcecao(QStringLiteral("Nome inválido para o banco de dados: \"%1\".").arg(nome));
        }
    }
    return nome;
}

const QStringList& verificar(const QStringList& nomes)
{
    for (const QString& nome : nomes) {
        verificar(nome);
    }
    return nomes;
}

}  // namespace IdentificadorSql
