/*
 * Classifies types by their textual names and links those names to the runtime type registry. The
 * predicates that take a name, apart from the one for "NULO", first turn it into its canonical
 * spelling and then compare it with a constant or search one of the static lists. Registry lookups
 * go through the same step, so a short or differently cased primitive name reaches the same entry.
 * The compatibility check compares type kinds first and falls back on these name groups when the
 * kinds differ.
 */
#include "UTipos.h"

#include <QDateTime>
#include <QHash>

namespace Tipos {

const QStringList& TIPOS_DATA_HORA()
{
    static const QStringList l{NOME_TIPO_DATE, NOME_TIPO_DATE_TIME, NOME_TIPO_TIME};
    return l;
}

const QStringList& TIPOS_INTEIROS()
{
    static const QStringList l{NOME_TIPO_INTEGER, NOME_TIPO_INT64, NOME_TIPO_SMALLINT,
                               NOME_TIPO_WORD,    NOME_TIPO_BYTE,  NOME_TIPO_SHORTINT};
    return l;
}

const QStringList& TIPOS_DECIMAIS()
{
    static const QStringList l{NOME_TIPO_DOUBLE, NOME_TIPO_CURRENCY, NOME_TIPO_REAL, NOME_TIPO_EXTENDED,
                               QStringLiteral("System.Single")};
    return l;
}

const QStringList& TIPOS_NUMERICOS()
{
    // Joined on the first call. Calling the two functions, rather than reading globals, guarantees
    // that their lists exist by then.
    static const QStringList l = TIPOS_INTEIROS() + TIPOS_DECIMAIS();
    return l;
}

const QStringList& TIPOS_TEXTO()
{
    static const QStringList l{NOME_TIPO_STRING, NOME_TIPO_CHAR};
    return l;
}

const QStringList& TIPOS_PRIMITIVOS()
{
    static const QStringList l = QStringList{NOME_TIPO_BOOLEAN, NOME_TIPO_VARIANT} + TIPOS_DATA_HORA()
                                 + TIPOS_NUMERICOS() + TIPOS_TEXTO();
    return l;
}

QString getNomeTipo(const QString& nomeTipo)
{
    // An exact canonical name leaves here without the lower-casing below.
    if (TIPOS_PRIMITIVOS().contains(nomeTipo)) {
        return nomeTipo;
    }
    // asked for each value read or written: the primitives' lower-case names are made once
    static const QHash<QString, QString> porNomeMinusculo = [] {
        QHash<QString, QString> r;
        for (const QString& p : TIPOS_PRIMITIVOS()) {
            r.insert(p.toLower(), p);
        }
        return r;
    }();
    QString baixo = nomeTipo.toLower();
    // "integer" becomes "system.integer" and is found as "System.Integer"; "SYSTEM.INTEGER"
    // already has the prefix. No primitive's bare name begins with "system", so testing without
    // the dot loses none.
    if (!baixo.startsWith(u"system")) {
        baixo.prepend(QStringLiteral("system."));
    }
    // The fallback is the name as received, not its lower-case form, so class names keep their
    // spelling.
    return porNomeMinusculo.value(baixo, nomeTipo);
}

QString getNomeTipo(const QVariant& variante)
{
    if (Variantes::isNuloOuVazio(variante)) {
        return NOME_TIPO_NULO;
    }
    // Currency is a custom metatype whose id is not a compile-time constant, so it cannot be a
    // case label below.
    if (Variantes::isCurrency(variante)) {
        return NOME_TIPO_CURRENCY;
    }
    switch (variante.metaType().id()) {
    case QMetaType::Short:
        return NOME_TIPO_SMALLINT;
    case QMetaType::Int:
        return NOME_TIPO_INTEGER;
    case QMetaType::Double:
        return NOME_TIPO_DOUBLE;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        // A QDate or a QTime is also reported as date and time, never as TDate or TTime.
        return NOME_TIPO_DATE_TIME;
    case QMetaType::QString:
    case QMetaType::QChar:
        return NOME_TIPO_STRING;
    case QMetaType::Bool:
        return NOME_TIPO_BOOLEAN;
    case QMetaType::SChar:
        return NOME_TIPO_SHORTINT;
    case QMetaType::UChar:
        return NOME_TIPO_BYTE;
    case QMetaType::UShort:
        return NOME_TIPO_WORD;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return NOME_TIPO_INT64;
    default:
        return {};
    }
}

bool isBoolean(const QString& nomeTipo) { return getNomeTipo(nomeTipo) == NOME_TIPO_BOOLEAN; }
bool isDataHora(const QString& nomeTipo) { return TIPOS_DATA_HORA().contains(getNomeTipo(nomeTipo)); }
bool isDecimal(const QString& nomeTipo) { return TIPOS_DECIMAIS().contains(getNomeTipo(nomeTipo)); }
bool isInteiro(const QString& nomeTipo) { return TIPOS_INTEIROS().contains(getNomeTipo(nomeTipo)); }
bool isNumerico(const QString& nomeTipo) { return TIPOS_NUMERICOS().contains(getNomeTipo(nomeTipo)); }
bool isTexto(const QString& nomeTipo) { return TIPOS_TEXTO().contains(getNomeTipo(nomeTipo)); }
bool isPrimitivo(const QString& nomeTipo) { return TIPOS_PRIMITIVOS().contains(getNomeTipo(nomeTipo)); }
// The canonical step would leave "nulo" as it is, since it is no primitive; upper-casing is what
// makes the match ignore case.
bool isNulo(const QString& nomeTipo) { return nomeTipo.toUpper() == NOME_TIPO_NULO; }

const TTipo* getTipoRtti(const QString& nomeTipo)
{
    return Rtti::getTipo(getNomeTipo(nomeTipo));
}

const TClasse* getClasse(const QString& nomeClasse)
{
    const TTipo* t = getTipoRtti(nomeClasse);
    return t ? t->comoClasse() : nullptr;
}

std::vector<const TClasse*> getClasses(const TClasse* classeBase)
{
    std::vector<const TClasse*> r;
    for (const TClasse* c : Rtti::listarClasses()) {
        // A null base filters nothing and returns all the listed classes.
        if (!classeBase || c->herdaDe(classeBase)) {
            r.push_back(c);
        }
    }
    return r;
}

bool isLista(const TClasse* classe)
{
    return classe && classe->getNome().startsWith(u"TList<");
}

bool isCompativel(const TTipo* tipo1, const TTipo* tipo2, bool compatibilidadeParcial)
{
    // Also covers two null types, which count as compatible; after the next test both pointers can
    // be used.
    if (tipo1 == tipo2) {
        return true;
    }
    if (!tipo1 || !tipo2) {
        return false;
    }
    // Equal kinds are enough: neither names nor descent are compared.
    if (tipo1->getKind() == tipo2->getKind()) {
        return true;
    }
    const QString& n1 = tipo1->getNome();
    const QString& n2 = tipo2->getNome();
    // One direction only: an expected enumeration takes a number, but this rule does not let an
    // expected number take an enumeration.
    if (tipo1->getKind() == TTipoKind::Enumeracao && isNumerico(n2)) {
        return true;
    }
    if (isDataHora(n1) && isDataHora(n2)) {
        return true;
    }
    if (compatibilidadeParcial) {
        if (isNumerico(n1) && isNumerico(n2)) {
            return true;
        }
        // A date is stored as a number of days, which is why partial mode lets it stand in for a
        // number and the reverse.
        if ((isNumerico(n1) && isDataHora(n2)) || (isDataHora(n1) && isNumerico(n2))) {
            return true;
        }
    }
    return false;
}

}  // namespace Tipos
