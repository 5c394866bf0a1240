#pragma once

#include <concepts>
#include <cstddef>
#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

#include "URtti.h"

// The one value type the framework passes around: attribute values, condition
// parameters, values of generated SQL, auxiliary values, service-hook
// arguments. It holds one typed value (copied on assignment; an object inside is
// only referenced), converts implicitly from each kind of source value, and
// renders itself as a variant or as a SQL literal for Firebird.
//
// A string literal becomes a text, never a Boolean; a char is refused (say
// QChar or QString); a null object pointer gives the absent value ("NULO").
class TValorImplicito {
public:
    TValorImplicito() = default;
    TValorImplicito(std::nullptr_t) {}
    TValorImplicito(const QVariant& valor);
    TValorImplicito(const TValor& valor) : fValor(valor) {}
    TValorImplicito(TDate valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(TTime valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(TDateTime valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(long double valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(double valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(Real valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(float valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(Currency valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(qint64 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(long valor) : fValor(TValor::de(qint64(valor))) {}
    TValorImplicito(quint64 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(unsigned long valor) : fValor(TValor::de(quint64(valor))) {}
    TValorImplicito(qint32 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(quint32 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(qint16 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(qint8 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(quint8 valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(quint16 valor) : fValor(TValor::de(valor)) {}
    template <class B>
        requires std::same_as<B, bool>
    TValorImplicito(B valor) : fValor(TValor::de(bool(valor)))
    {}
    TValorImplicito(char) = delete;
    TValorImplicito(QChar valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(const QString& valor) : fValor(TValor::de(valor)) {}
    TValorImplicito(const char* valor) : fValor(TValor::de(QString::fromUtf8(valor))) {}
    template <class T>
        requires std::derived_from<T, TObject>
    TValorImplicito(T* objeto) : fValor(TValor::deObjeto(objeto))
    {}
    TValorImplicito(const TClasse* classe);
    // An array of variants, held as ArrayVariant.
    TValorImplicito(const QVariantList& valores) : fValor(TValor::de(valores)) {}

    // The held typed value (a copy).
    TValor getValor() const { return fValor; }
    // The held object; null for the absent value.
    TObject* asObject() const { return fValor.getObjeto(); }
    // The held value is an object; the absent value counts as one.
    bool isObject() const;
    // "NULO", or the canonical name of the held type ("System.Integer", "TDocumento").
    QString getTipoString() const;
    // The value as a variant; with `formatoSql`, a variant holding the SQL literal text.
    QVariant getValorVariant(bool formatoSql = false) const;
    QString getValorSql() const;
    bool isNullOrDefaultValue() const;
    // The held value cast to T (the absent value gives T's default; an
    // impossible cast raises EConversaoInvalida).
    template <class T>
    T AsType() const
    {
        return fValor.como<T>();
    }

    // The default value of a canonical type name (exact, case-sensitive), or the
    // absent value when it has none.
    static TValorImplicito getValorPadrao(const QString& tipo);
    // The defaults in the order they were filled.
    static const std::vector<std::pair<QString, TValorImplicito>>& getMapaValoresPadrao();

private:
    static std::vector<std::pair<QString, TValorImplicito>> mapearValoresPadrao();
    // The variant of an object: the value of its first primary-key attribute on
    // the default configuration; Null when that cannot be read.
    static QVariant valorChaveObjeto(TObject* objeto);
    TValor fValor;
};
