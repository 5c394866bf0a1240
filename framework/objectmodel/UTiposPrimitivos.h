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

// A double under a type of its own, so that overloads and the registry tell
// these kinds apart; compared by value.
template <class Proprio>
struct TNumeroTipado {
    double valor = 0;
    constexpr TNumeroTipado() = default;
    constexpr explicit TNumeroTipado(double v) : valor(v) {}
    friend constexpr bool operator==(Proprio a, Proprio b) { return a.valor == b.valor; }
};

struct TDateTime : TNumeroTipado<TDateTime> {
    using TNumeroTipado::TNumeroTipado;
    constexpr TDateTime() = default;
    explicit TDateTime(const QDateTime& dt);
    QDateTime paraQDateTime() const;
};

struct TDate : TNumeroTipado<TDate> {
    using TNumeroTipado::TNumeroTipado;
    constexpr TDate() = default;
    explicit TDate(const QDate& d);
    QDate paraQDate() const;
};

struct TTime : TNumeroTipado<TTime> {
    using TNumeroTipado::TNumeroTipado;
    constexpr TTime() = default;
    explicit TTime(const QTime& t);
    QTime paraQTime() const;
};

// Money with four decimals, kept as the value times 10000.
struct Currency {
    // The largest amount (the smallest is its negative); beyond it a value is no Currency.
    static constexpr double MAXIMO = 922337203685477.5807;
    qint64 escalado = 0;
    constexpr Currency() = default;
    // Rounded to four decimals; a value beyond MAXIMO is held as the limit.
    static Currency deDouble(double v);
    // The exact amount, its decimals without trailing zeros: 10, 0.1, -1234.5678.
    QString texto(QChar separadorDecimal) const;
    double paraDouble() const { return double(escalado) / 10000.0; }
    friend constexpr bool operator==(Currency a, Currency b) { return a.escalado == b.escalado; }
};

struct Real : TNumeroTipado<Real> {
    using TNumeroTipado::TNumeroTipado;
};

Q_DECLARE_METATYPE(Currency)

// Date and time as the days-and-fraction number above. Negative values lie before
// the zero date: their whole part counts the days back and the fraction is still
// the time of day. The number is a wall-clock reading: it never passes through
// the machine's time zone. A QDateTime made from it is in UTC (so a midnight
// that daylight saving skips locally stays that midnight); a QDateTime read into
// it counts by its own date() and time(), whatever its zone.
namespace DataHora {

double codificar(const QDate& data, const QTime& hora = QTime(0, 0));
double codificar(const QDateTime& dataHora);
QDate getData(double valor);
QTime getHora(double valor);
QDateTime paraQDateTime(double valor);
// An ISO 8601 text read as Qt reads it (Qt::ISODateWithMs), but a fraction finer than a
// millisecond is cut, never rounded: "2026-12-17T23:59:59.9999" stays on the 17th.
// Invalid when the text is not one.
QDateTime deIso8601(const QString& texto);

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
