/*
 * Turns an identifier into a display title by rewriting the text in turn: split into words,
 * optionally drop the first, then restore the "ão" ending word by word.
 */
#include "UTitulos.h"

#include <QStringList>

#include "URegex.h"

namespace Titulos {

QString getTitulo(const QString& tituloGenerico, bool separarTitulo, bool removerPrefixo)
{
    QString titulo = tituloGenerico;
    if (separarTitulo) {
        titulo.replace(QLatin1Char('_'), QLatin1Char(' '));
        titulo = Regex::replaceAll(titulo, QStringLiteral("([a-z])([A-Z0-9])"), QStringLiteral("$1 $2"));
    }
    // Works on the blanks made above: "codigoCidade" is "codigo Cidade" by now and leaves
    // "Cidade"; a title with no blank stays whole.
    if (removerPrefixo) {
        const qsizetype espaco = titulo.indexOf(QLatin1Char(' '));
        if (espaco >= 0) {
            titulo = titulo.mid(espaco + 1);
        }
    }
    QString resultado;
    for (QString palavra : titulo.split(QLatin1Char(' '))) {
        if (palavra.size() > 2 && palavra.endsWith(QLatin1String("ao"))) {
            palavra = palavra.chopped(2) + QStringLiteral("ão");
        }
        if (resultado.isEmpty()) {
            resultado = palavra;
        } else {
            resultado += QLatin1Char(' ') + palavra;
        }
    }
    return resultado;
}

}  // namespace Titulos
