#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>
#include <QVariant>

// The primitive value types the framework tells apart by name although C++ has
// no separate type for them: the three date types (days since 30/12/1899 plus the
// fraction of the day, so that 0 is the "zero date" and a value without a date
// part is a time of day), Currency (four fixed decimals) and Real.

struct TDateTime {
    double valor = 0;
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double v) : valor(v) {}
    explicit TDateTime(const QDateTime& dt);
    QDateTime paraQDateTime() const;
    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.valor == b.valor; }
};

struct TDate {
    double valor = 0;
    constexpr TDate() = default;
    constexpr explicit TDate(double v) : valor(v) {}
    explicit TDate(const QDate& d);
    QDate paraQDate() const;
    friend constexpr bool operator==(TDate a, TDate b) { return a.valor == b.valor; }
};

struct TTime {
    double valor = 0;
    constexpr TTime() = default;
    constexpr explicit TTime(double v) : valor(v) {}
    explicit TTime(const QTime& t);
    QTime paraQTime() const;
    friend constexpr bool operator==(TTime a, TTime b) { return a.valor == b.valor; }
};

// Money with four decimals, kept as the value times 10000.
struct Currency {
    qint64 escalado = 0;
    constexpr Currency() = default;
    static Currency deDouble(double v);
    double paraDouble() const { return double(escalado) / 10000.0; }
    friend constexpr bool operator==(Currency a, Currency b) { return a.escalado == b.escalado; }
};

struct Real {
    double valor = 0;
    constexpr Real() = default;
    constexpr explicit Real(double v) : valor(v) {}
    friend constexpr bool operator==(Real a, Real b) { return a.valor == b.valor; }
};

Q_DECLARE_METATYPE(Currency)

// Date and time as the days-and-fraction number above. Negative values lie before
// the zero date: their whole part counts the days back and the fraction is still
// the time of day.
namespace DataHora {

double codificar(const QDate& data, const QTime& hora = QTime(0, 0));
double codificar(const QDateTime& dataHora);
QDate getData(double valor);
QTime getHora(double valor);
QDateTime paraQDateTime(double valor);

}  // namespace DataHora

// The two empty states a variant has: Null (a value known to be absent) and
// Empty (never assigned, the invalid QVariant).
namespace Variantes {

QVariant nulo();
bool isNulo(const QVariant& v);
bool isVazio(const QVariant& v);
// Null or Empty.
bool isNuloOuVazio(const QVariant& v);
QVariant deCurrency(Currency c);
bool isCurrency(const QVariant& v);
// Integer variants of any width.
bool isInteiro(const QVariant& v);
// Date variants (QDateTime, QDate, QTime) and their value as days and fraction.
bool isData(const QVariant& v);
double getData(const QVariant& v);
// A number as the framework writes it: up to 15 significant digits, decimal comma.
QString textoNumero(double valor);

}  // namespace Variantes
