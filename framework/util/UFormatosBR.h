#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

// The one Brazilian formatter of the system: "DD/MM/YYYY", "hh:mm:ss", decimal
// comma and "." for thousands, fixed, independent of the machine's locale.
namespace FormatosBR {

constexpr QChar SEPARADOR_DECIMAL = QLatin1Char(',');
constexpr QChar SEPARADOR_MILHAR = QLatin1Char('.');

QString data(const QDate& d);                 // "17/12/2026"
QString hora(const QTime& t);                 // "04:05:06"
QString dataHora(const QDateTime& dt);        // "17/12/2026 04:05:06"
// In a format of Qt's letters, day and month names in Portuguese ("quinta-feira, 17 de dezembro").
QString dataHora(const QDateTime& dt, const QString& formato);

// Number with decimal comma; `casas` decimals; thousands separated when `milhar`.
QString numero(double valor, int casas = 2, bool milhar = true);
QString inteiro(qint64 valor, bool milhar = false);

// What a grid cell shows for a value: dates and times in the formats above, any
// other value as it is.
QVariant exibicao(const QVariant& valor);

// Parsing in the same formats. Dates accept "d/m/yyyy" and "dd/mm/yy"
// (two-digit years as 2000 + yy); numbers accept "." thousands and "," decimals.
// A date and time read is a wall-clock value in UTC: the machine's time zone
// neither moves it nor drops a time that its daylight saving skips.
std::optional<QDate> paraData(const QString& texto);
std::optional<QTime> paraHora(const QString& texto);
std::optional<QDateTime> paraDataHora(const QString& texto);
std::optional<double> paraNumero(const QString& texto);

}  // namespace FormatosBR
