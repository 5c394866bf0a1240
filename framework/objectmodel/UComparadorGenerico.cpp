#include "UComparadorGenerico.h"

#include "UStrings.h"

namespace ComparadorGenerico {

namespace {

int sinal(long double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

bool isData(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

bool isNumero(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return Variantes::isCurrency(v);
    }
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
    case QMetaType::ULongLong:
        return (long double)v.toULongLong();
    default:
        return (long double)v.toLongLong();
    }
}

double data(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return DataHora::codificar(v.toDate());
    case QMetaType::QTime:
        return DataHora::codificar(QDate(1899, 12, 30), v.toTime());
    default:
        return DataHora::codificar(v.toDateTime());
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
    if (isData(a) || isData(b)) {
        const double da = isData(a) ? data(a) : double(numero(a));
        const double db = isData(b) ? data(b) : double(numero(b));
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
