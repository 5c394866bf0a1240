/*
 * Writes a number according to a textual format with sections for positive, negative and zero
 * values. formatar picks the section from the sign of the value after rounding, lerSecao breaks
 * that section into literal text and digit counts, and aplicar puts the number between the two
 * texts. The sign is settled in formatar, so aplicar is given zero or a positive value there.
 */
#include "mcFormatoExibicao.h"

#include <cmath>

#include <QStringList>

#include "UFormatosBR.h"

namespace {

// One section split into the text before the number, the number's pattern and the text after it.
struct TSecao {
    QString antes;
    QString depois;
    int casasMinimas = 0;   // "0" after the point
    int casasMaximas = 0;   // "0" and "#" after the point
    bool milhar = false;
    bool temNumero = false;
};

bool isCaractereNumero(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// The first literal after the number closes it: from then on "0", "#", "," and "." are ordinary
// text and go to depois.
TSecao lerSecao(const QString& texto)
{
    TSecao secao;
    bool depoisDoPonto = false;
    bool terminouNumero = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote that is never closed takes the rest of the section as literal text and ends
            // the loop; otherwise i stops on the closing quote and the loop steps past it.
            const qsizetype fim = texto.indexOf(c, i + 1);
            const QString literal = texto.mid(i + 1, fim < 0 ? -1 : fim - i - 1);
            (secao.temNumero ? secao.depois : secao.antes) += literal;
            if (secao.temNumero) {
                terminouNumero = true;
            }
            i = fim < 0 ? texto.size() : fim;
            continue;
        }
        if (!terminouNumero && isCaractereNumero(c)) {
            secao.temNumero = true;
            if (c == QLatin1Char(',')) {
                secao.milhar = true;
            } else if (c == QLatin1Char('.')) {
                depoisDoPonto = true;
            } else if (depoisDoPonto) {
                ++secao.casasMaximas;
                if (c == QLatin1Char('0')) {
                    // The last "0" sets the minimum, whatever stands before it: ".0#" gives 1 to 2
                    // decimals, ".#0" gives exactly 2.
                    secao.casasMinimas = secao.casasMaximas;
                }
            }
            continue;
        }
        if (secao.temNumero) {
            terminouNumero = true;
            secao.depois += c;
        } else {
            secao.antes += c;
        }
    }
    return secao;
}

QString aplicar(const TSecao& secao, double valor)
{
    if (!secao.temNumero) {
        return secao.antes + secao.depois;
    }
    QString numero = FormatosBR::numero(valor, secao.casasMaximas, secao.milhar);
    // optional decimals ("#") are dropped when they are zeros
    if (secao.casasMaximas > secao.casasMinimas) {
        const qsizetype separador = numero.indexOf(FormatosBR::SEPARADOR_DECIMAL);
        qsizetype fim = numero.size();
        // With "0.##", "12,50" loses one zero and becomes "12,5"; "12,00" loses both, and then the
        // separator too, leaving "12".
        while (fim - separador - 1 > secao.casasMinimas && numero.at(fim - 1) == QLatin1Char('0')) {
            --fim;
        }
        if (fim - separador - 1 == 0) {
            --fim;
        }
        numero.truncate(fim);
    }
    return secao.antes + numero + secao.depois;
}

}  // namespace

namespace FormatoExibicao {

QString formatar(double valor, const QString& formato)
{
    const QStringList secoes = formato.split(QLatin1Char(';'));
    const TSecao positiva = lerSecao(secoes.value(0));
    // The first section's decimals decide what counts as zero, even if another section has a
    // different number: with 2 decimals, -0.004 becomes round(0.4) / 100 = 0 and takes the zero
    // branch.
    const int casas = positiva.casasMaximas;
    // a number that rounds to zero in the format is a zero, never "-0,00"
    const double arredondado = std::round(std::fabs(valor) * std::pow(10.0, casas)) / std::pow(10.0, casas);
    if (arredondado == 0.0) {
        // A third section that is absent or empty leaves zero to the first one.
        return secoes.size() > 2 && !secoes.at(2).isEmpty() ? aplicar(lerSecao(secoes.at(2)), 0.0)
                                                            : aplicar(positiva, 0.0);
    }
    if (valor > 0) {
        return aplicar(positiva, valor);
    }
    if (secoes.size() > 1 && !secoes.at(1).isEmpty()) {
        return aplicar(lerSecao(secoes.at(1)), -valor);
    }
    return QLatin1Char('-') + aplicar(positiva, -valor);
}

QString formatoMoeda(int casas)
{
    const QString decimais = casas > 0 ? QLatin1Char('.') + QString(casas, QLatin1Char('0')) : QString();
    // Both places marked %1 receive the same decimals; with 0 decimals the result is ",0;(,0)".
    return QStringLiteral(",0%1;(,0%1)").arg(decimais);
}

}  // namespace FormatoExibicao
