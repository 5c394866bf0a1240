/*
 * Turns dates, times and numbers into Brazilian text and reads such text back. The writers give an
 * empty text for an invalid date or time, and exibicao picks among them by the variant's type. The
 * readers match the whole text against a pattern before converting it, then let the Qt type refuse
 * impossible values, and answer nullopt instead of raising. A text with date and time is split at
 * its first blank and handed to the two simpler readers.
 */
#include "UFormatosBR.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QLocale& localeBR()
{
    // Built on the first call and reused; naming language and country keeps QLocale's default out
    // of the results.
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br;
}

}  // namespace

namespace FormatosBR {

QString data(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString hora(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString dataHora(const QDateTime& dt)
{
    return dt.isValid() ? data(dt.date()) + QLatin1Char(' ') + hora(dt.time()) : QString();
}

QString dataHora(const QDateTime& dt, const QString& formato)
{
    return dt.isValid() ? localeBR().toString(dt, formato) : QString();
}

QString numero(double valor, int casas, bool milhar)
{
    QString texto = localeBR().toString(valor, 'f', casas);
    if (!milhar) {
        // The decimal mark is a comma, so removing every dot touches the grouping only: 1234.5
        // with two decimals goes from "1.234,50" to "1234,50".
        texto.remove(SEPARADOR_MILHAR);
    }
    return texto;
}

QString inteiro(qint64 valor, bool milhar)
{
    QString texto = localeBR().toString(valor);
    if (!milhar) {
        texto.remove(SEPARADOR_MILHAR);
    }
    return texto;
}

std::optional<QDate> paraData(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})\s*$)"));
    const auto m = re.match(texto);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    int ano = m.captured(3).toInt();
    if (m.captured(3).size() == 2) {
        ano += 2000;
    }
    const QDate d(ano, m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern lets "31/02/2024" through; QDate is what finds that the day doesn't exist.
    if (!d.isValid()) {
        return std::nullopt;
    }
    return d;
}

std::optional<QTime> paraHora(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    const auto m = re.match(texto);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!t.isValid()) {
        return std::nullopt;
    }
    return t;
}

std::optional<QDateTime> paraDataHora(const QString& texto)
{
    const QString limpo = texto.trimmed();
    const qsizetype espaco = limpo.indexOf(QLatin1Char(' '));
    if (espaco < 0) {
        const auto d = paraData(limpo);
        return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0), Qt::UTC)) : std::nullopt;
    }
    const auto d = paraData(limpo.left(espaco));
    // Further blanks between date and time stay in this part, where paraHora's pattern skips them.
    const auto t = paraHora(limpo.mid(espaco + 1));
    if (!d || !t) {
        return std::nullopt;
    }
    return QDateTime(*d, *t, Qt::UTC);
}

std::optional<double> paraNumero(const QString& texto)
{
    // Dots count only as complete groups of three: "1.500" is read as 1500, while "1.5" and
    // "12.34" are refused rather than taken for decimals.
    static const QRegularExpression re(QStringLiteral(R"(^\s*[-+]?(\d{1,3}(\.\d{3})+|\d+)(,\d+)?\s*$)"));
    if (!re.match(texto).hasMatch()) {
        return std::nullopt;
    }
    QString normal = texto.trimmed();
    normal.remove(SEPARADOR_MILHAR);
    normal.replace(SEPARADOR_DECIMAL, QLatin1Char('.'));
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

QVariant exibicao(const QVariant& valor)
{
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return data(valor.toDate());
    case QMetaType::QTime:
        return hora(valor.toTime());
    case QMetaType::QDateTime:
        return dataHora(valor.toDateTime());
    default:
        return valor;
    }
}

}  // namespace FormatosBR
