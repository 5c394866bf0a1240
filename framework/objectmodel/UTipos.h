#pragma once

#include <vector>

#include <QMetaType>
#include <QString>
#include <QStringList>

#include "URtti.h"

// Types handled as text. Every type name is first brought to one canonical
// spelling: "System." followed by the primitive's name ("System.Integer",
// "System.string", "System.TDate"), "NULO" for no type and "BLOB" for a
// large-object column. Stateless; safe from any thread.
namespace Tipos {

inline const QString NOME_TIPO_BOOLEAN = QStringLiteral("System.Boolean");
inline const QString NOME_TIPO_VARIANT = QStringLiteral("System.Variant");
inline const QString NOME_TIPO_DATE = QStringLiteral("System.TDate");
inline const QString NOME_TIPO_DATE_TIME = QStringLiteral("System.TDateTime");
inline const QString NOME_TIPO_TIME = QStringLiteral("System.TTime");
inline const QString NOME_TIPO_INTEGER = QStringLiteral("System.Integer");
inline const QString NOME_TIPO_INT64 = QStringLiteral("System.Int64");
inline const QString NOME_TIPO_SMALLINT = QStringLiteral("System.SmallInt");
inline const QString NOME_TIPO_WORD = QStringLiteral("System.Word");
inline const QString NOME_TIPO_BYTE = QStringLiteral("System.Byte");
inline const QString NOME_TIPO_SHORTINT = QStringLiteral("System.ShortInt");
inline const QString NOME_TIPO_DOUBLE = QStringLiteral("System.Double");
inline const QString NOME_TIPO_CURRENCY = QStringLiteral("System.Currency");
inline const QString NOME_TIPO_REAL = QStringLiteral("System.Real");
inline const QString NOME_TIPO_EXTENDED = QStringLiteral("System.Extended");
inline const QString NOME_TIPO_STRING = QStringLiteral("System.string");
inline const QString NOME_TIPO_CHAR = QStringLiteral("System.Char");
inline const QString NOME_TIPO_NULO = QStringLiteral("NULO");
inline const QString NOME_TIPO_BLOB = QStringLiteral("BLOB");
// Raw bytes (blob members): held as TBytes, stored in a large-object column.
inline const QString NOME_TIPO_BYTES = QStringLiteral("System.SysUtils.TBytes");

const QStringList& TIPOS_DATA_HORA();
const QStringList& TIPOS_INTEIROS();
const QStringList& TIPOS_DECIMAIS();
const QStringList& TIPOS_NUMERICOS();
const QStringList& TIPOS_TEXTO();
const QStringList& TIPOS_PRIMITIVOS();

// The canonical name of a type name; names that are no primitive (class names,
// bare or qualified) come back untouched.
QString getNomeTipo(const QString& nomeTipo);
// The name of a variant's type: "NULO" for Null and Empty, empty for the types
// that have no name here (Single, LongWord, arrays).
QString getNomeTipo(const QVariant& variante);

bool isBoolean(const QString& nomeTipo);
bool isDataHora(const QString& nomeTipo);
bool isDecimal(const QString& nomeTipo);
bool isInteiro(const QString& nomeTipo);
bool isNumerico(const QString& nomeTipo);
bool isTexto(const QString& nomeTipo);
bool isPrimitivo(const QString& nomeTipo);
// "NULO" in any letter case (no canonical step).
bool isNulo(const QString& nomeTipo);

// The type of a name (canonical first), null when unknown.
const TTipo* getTipoRtti(const QString& nomeTipo);
// The class of a qualified name, null when unknown or not a class.
const TClasse* getClasse(const QString& nomeClasse);
// Every registered class that is `classeBase` or descends from it.
std::vector<const TClasse*> getClasses(const TClasse* classeBase);
// A generic list class: its name begins with "TList<".
bool isLista(const TClasse* classe);
// Whether a value of type `tipo2` may be passed where `tipo1` is expected.
bool isCompativel(const TTipo* tipo1, const TTipo* tipo2, bool compatibilidadeParcial = false);

template <class T>
QString getNomeTipo()
{
    return tipoDe<T>()->getNomeQualificado();
}
template <class T>
const TTipo* getTipoRtti()
{
    return tipoDe<T>();
}
template <class T>
bool isTipo(const QString& nomeTipo)
{
    return getNomeTipo(nomeTipo) == getNomeTipo<T>();
}
template <class T>
bool isBoolean()
{
    return isBoolean(getNomeTipo<T>());
}
template <class T>
bool isDecimal()
{
    return isDecimal(getNomeTipo<T>());
}
template <class T>
bool isTexto()
{
    return isTexto(getNomeTipo<T>());
}
template <class T>
bool isInteiro()
{
    return isInteiro(getNomeTipo<T>());
}
template <class T>
bool isClasse()
{
    return tipoDe<T>()->getKind() == TTipoKind::Classe;
}
// The class T; EErro when T is no class.
template <class T>
const TClasse* getClasse()
{
    const TClasse* c = tipoDe<T>()->comoClasse();
    if (!c) {
        throw EErro(QLatin1Char('"') + getNomeTipo<T>() + QStringLiteral("\" não é uma classe."));
    }
    return c;
}

}  // namespace Tipos
