#pragma once

#include <type_traits>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include "UTipoCampo.h"
#include "UTipos.h"
#include "UValorImplicito.h"

// Values from one form into another for the persistence layer, the dataset and
// JSON conversions and the generic views. Texts are parsed and written in the
// Brazilian formats (decimal comma, day/month/year) unless a rule says otherwise.
namespace Conversoes {

// Which character a numeric text uses as its decimal separator.
enum class TTipoSeparadorDecimal { tsdNenhum, tsdPonto, tsdVirgula };

// The value of a named type parsed from text (see the rules in the source).
TValor converter(const QString& tipoResultado, const QString& valorString,
                 TTipoSeparadorDecimal separadorDecimal = TTipoSeparadorDecimal::tsdNenhum);
// A typed value converted to another run-time type.
TValor converter(const TTipo* tipoResultado, const TValor& valor);
// The carrier as a typed value of the named default type. Besides the primitives,
// the qualified name of a registered enumeration takes its ordinal, or the name of
// one of its values (case ignored): "Valor "<texto>" inválido para <tipo>" otherwise.
TValor toTValue(const TValorImplicito& valor, const QString& tipoDefault);
QVariant toVariant(const TValorImplicito& valor);
QString toSql(const TValorImplicito& valor);
QString toSql(const QVariant& valor);
// The literals joined by ", ", within "(" and ")" when asked.
QString toSql(const QVariantList& valores, bool colocarParenteses);
TTipoCampo getTipoCampoDB(const QString& nomeTipo);
// Of a variant's type; raises for a type without a field type (Empty among them).
TTipoCampo getTipoCampoDB(const QVariant& variante);
TTipoSeparadorDecimal getSeparadorDecimal(const QString& valor);
// The date read with a format ("dd/mm/yyyy" style, "m" is the month) and a date
// separator; an empty format means "dd/mm/yyyy" with "/". 0 when it cannot be read.
TDateTime toDateTime(const QString& data, const QString& formato, QChar separador);
TDateTime toDateTime(const QVariant& data, const QString& formato, QChar separador);
TDateTime toDateTime(TDateTime data, const QString& formato, QChar separador);
int varToIntDef(const QVariant& valor, int valorPadrao);
int decimalToInt(double valor);
// The text in the ANSI code page, and back.
QByteArray toMemoryStream(const QString& texto);
QString toString(QIODevice& stream);
// A variant as text the way the framework shows it: numbers with decimal comma,
// dates "dd/mm/yyyy" (with the time when there is one), Null as empty.
QString varToStr(const QVariant& valor);

namespace detalhe {
TObject* novaCopia(const TClasse* classe, TObject* origem);
[[noreturn]] void falhaConversao(const TValorImplicito& valor, const QString& destino, const std::exception& e);
}  // namespace detalhe

// The carrier converted to T, always through the text of its plain variant, so a
// Double 3.7 to Integer gives 0 (its text "3,7" is no integer). For an object
// pointer T, a new object of T's class (the caller owns it) receives a copy of
// the source's attributes.
template <class T>
T valorPara(const TValorImplicito& valor,
            TTipoSeparadorDecimal separadorDecimal = TTipoSeparadorDecimal::tsdNenhum)
{
    const QString destino = tipoDe<T>()->getNomeQualificado();
    try {
        if constexpr (std::is_pointer_v<T>) {
            using Classe = std::remove_pointer_t<T>;
            TObject* origem = valor.asObject();
            if (!origem) {
                return nullptr;
            }
            return dynamic_cast<T>(detalhe::novaCopia(&Classe::classeEstatica(), origem));
        } else if constexpr (std::is_same_v<T, QVariant>) {
            return valor.getValorVariant();
        } else {
            return converter(destino, varToStr(valor.getValorVariant()), separadorDecimal).template como<T>();
        }
    } catch (const std::exception& e) {
        detalhe::falhaConversao(valor, destino, e);
    }
}

}  // namespace Conversoes
