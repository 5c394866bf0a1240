/*
 * Compares two objects by a list of their attributes, reduced to comparing QVariants. The
 * constructor resolves the names to attribute pointers once; comparar then reads each attribute
 * from both objects, normalises texts as the options ask and hands the pair to compararVariants,
 * until the first difference decides. Results are -1, 0 or 1 throughout, so a descending order is
 * made by negating them.
 */
#include "UComparadorGenerico.h"

#include "UStrings.h"

namespace ComparadorGenerico {

namespace {

int sinal(long double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Bool counts as a number, so true and 1 compare equal: numero reads a Bool through toLongLong.
bool isNumero(const QVariant& v)
{
    const int id = v.metaType().id();
    return Variantes::isInteiro(v) || Variantes::isCurrency(v) || id == QMetaType::Bool || id == QMetaType::Double
           || id == QMetaType::Float;
}

long double numero(const QVariant& v)
{
    if (Variantes::isCurrency(v)) {
        return v.value<Currency>().paraDouble();
    }
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    // Read unsigned: a value above 9223372036854775807 does not fit the toLongLong of the default
    // case.
    case QMetaType::ULongLong:
        return (long double)v.toULongLong();
    default:
        return (long double)v.toLongLong();
    }
}

}  // namespace

int compararVariants(const QVariant& a, const QVariant& b)
{
    const bool nuloA = Variantes::isNuloOuVazio(a);
    const bool nuloB = Variantes::isNuloOuVazio(b);
    if (nuloA || nuloB) {
        return nuloA == nuloB ? 0 : (nuloA ? -1 : 1);
    }
    // One date is enough to compare both sides as day numbers. Tested before the text comparison,
    // which would order dates by their written form.
    if (Variantes::isData(a) || Variantes::isData(b)) {
        const double da = Variantes::isData(a) ? Variantes::getData(a) : double(numero(a));
        const double db = Variantes::isData(b) ? Variantes::getData(b) : double(numero(b));
        return sinal(da - db);
    }
    if (isNumero(a) && isNumero(b)) {
        const long double na = numero(a);
        const long double nb = numero(b);
        return na < nb ? -1 : (na > nb ? 1 : 0);
    }
    const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TComparacaoAtributos::TComparacaoAtributos(const QString& atributosComparar, TOpcoesString opcoes,
                                           TTipoOrdenacao ordem, const TClasse* classe)
    : fOpcoes(opcoes), fOrdem(ordem)
{
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    const QStringList nomes = atributosComparar.split(QLatin1Char(';'));
    for (const QString& nome : nomes) {
        if (const TAtributo* a = analisador->getAtributo(nome)) {
            fAtributos.push_back(a);
        }
    }
    // Names not found were skipped above, so a shorter list means that at least one is missing.
    // "nome;" splits into two names, the second one empty.
    if (fAtributos.size() < size_t(nomes.size())) {
        throw EErro(QStringLiteral("Falha ao localizar os atributos para comparar os objetos."));
    }
}

int TComparacaoAtributos::comparar(const TObject* esquerdo, const TObject* direito) const
{
    for (const TAtributo* a : fAtributos) {
        QVariant ve = a->getValorVariant(esquerdo);
        QVariant vd = a->getValorVariant(direito);
        if (a->isTipoTexto()) {
            auto preparar = [this](QVariant& v) {
                if (v.metaType().id() != QMetaType::QString) {
                    return;
                }
                QString t = v.toString();
                if (fOpcoes & tcsRemoverDiacriticos) {
                    t = Strings::removerDiacriticos(t);
                }
                if (fOpcoes & tcsInsensitiveCase) {
                    t = t.toLower();
                }
                v = t;
            };
            preparar(ve);
            preparar(vd);
        }
        int r = compararVariants(ve, vd);
        // Also moves the Nulls: before the values when ascending, after them when descending.
        if (fOrdem == TTipoOrdenacao::toDecrescente) {
            r = -r;
        }
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

}  // namespace ComparadorGenerico
