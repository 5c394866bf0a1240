#include "UTiposPrimitivos.h"

#include <cmath>
#include <limits>

#include <QRegularExpression>

namespace {

const QDate& dataZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

constexpr double MS_DIA = 86400000.0;

}  // namespace

TDateTime::TDateTime(const QDateTime& dt) : TNumeroTipado(DataHora::codificar(dt)) {}
QDateTime TDateTime::paraQDateTime() const { return DataHora::paraQDateTime(valor); }

TDate::TDate(const QDate& d) : TNumeroTipado(DataHora::codificar(d)) {}
QDate TDate::paraQDate() const { return DataHora::getData(valor); }

TTime::TTime(const QTime& t) : TNumeroTipado(DataHora::codificar(dataZero(), t)) {}
QTime TTime::paraQTime() const { return DataHora::getHora(valor); }

Currency Currency::deDouble(double v)
{
    // 2^63: the first scaled value that no longer fits (llround would be undefined there)
    constexpr double limite = 9223372036854775808.0;
    const double escalado = std::round(v * 10000.0);
    Currency c;
    if (escalado >= limite) {
        c.escalado = std::numeric_limits<qint64>::max();
    } else if (escalado < -limite) {
        c.escalado = std::numeric_limits<qint64>::min();
    } else {
        c.escalado = qint64(escalado);
    }
    return c;
}

QString Currency::texto(QChar separadorDecimal) const
{
    const quint64 absoluto = escalado < 0 ? quint64(0) - quint64(escalado) : quint64(escalado);
    QString r = QString::number(absoluto / 10000);
    if (const quint64 decimais = absoluto % 10000) {
        QString d = QString::number(decimais).rightJustified(4, QLatin1Char('0'));
        while (d.endsWith(QLatin1Char('0'))) {
            d.chop(1);
        }
        r += separadorDecimal + d;
    }
    return escalado < 0 ? QLatin1Char('-') + r : r;
}

namespace DataHora {

double codificar(const QDate& data, const QTime& hora)
{
    if (!data.isValid()) {
        return 0;
    }
    const double dias = double(dataZero().daysTo(data));
    const double fracao = hora.isValid() ? hora.msecsSinceStartOfDay() / MS_DIA : 0.0;
    return dias >= 0 ? dias + fracao : dias - fracao;
}

double codificar(const QDateTime& dataHora)
{
    return dataHora.isValid() ? codificar(dataHora.date(), dataHora.time()) : 0;
}

QDate getData(double valor)
{
    return dataZero().addDays(qint64(std::trunc(valor)));
}

QTime getHora(double valor)
{
    const double fracao = std::fabs(valor - std::trunc(valor));
    qint64 ms = std::llround(fracao * MS_DIA);
    if (ms >= qint64(MS_DIA)) {
        ms = qint64(MS_DIA) - 1;
    }
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime paraQDateTime(double valor)
{
    // A wall-clock value held in UTC: no zone has a gap or a repeated hour
    // there, so a midnight that the machine's zone skips stays a midnight.
    return QDateTime(getData(valor), getHora(valor), Qt::UTC);
}

QDateTime deIso8601(const QString& texto)
{
    // Qt rounds a fraction to milliseconds, and a time a moment before midnight then
    // becomes the next day. The fraction of the last part written (hours, minutes or
    // seconds) is turned here into the parts below it down to the milliseconds, cut,
    // not rounded: "T23.99999999" is 23:59:59.999.
    static const QRegularExpression fracao(QStringLiteral(R"([T ](\d{2})(?::(\d{2})(?::(\d{2}))?)?[.,](\d+))"));
    const QRegularExpressionMatch m = fracao.match(texto);
    if (!m.hasMatch()) {
        return QDateTime::fromString(texto, Qt::ISODateWithMs);
    }
    const bool comMinutos = m.hasCaptured(2);
    const bool comSegundos = m.hasCaptured(3);
    const qint64 unidade = comSegundos ? 1000 : (comMinutos ? 60000 : 3600000);
    // ten digits are finer than a millisecond of an hour; the rest would only be cut
    const QString digitos = m.captured(4).left(10);
    qint64 escala = 1;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        escala *= 10;
    }
    const qint64 ms = digitos.toLongLong() * unidade / escala;  // below one `unidade`
    const qint64 minutos = comMinutos ? m.captured(2).toLongLong() : ms / 60000;
    const qint64 segundos = comSegundos ? m.captured(3).toLongLong() : (ms % 60000) / 1000;
    const QString hora = QStringLiteral("%1:%2:%3.%4")
                             .arg(m.captured(1))
                             .arg(minutos, 2, 10, QLatin1Char('0'))
                             .arg(segundos, 2, 10, QLatin1Char('0'))
                             .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    QString cortado = texto;
    cortado.replace(m.capturedStart(1), m.capturedEnd(4) - m.capturedStart(1), hora);
    return QDateTime::fromString(cortado, Qt::ISODateWithMs);
}

}  // namespace DataHora

namespace Variantes {

QVariant nulo() { return QVariant::fromValue(nullptr); }
bool isNulo(const QVariant& v) { return v.metaType() == QMetaType::fromType<std::nullptr_t>(); }
bool isVazio(const QVariant& v) { return !v.isValid(); }
bool isNuloOuVazio(const QVariant& v) { return isVazio(v) || isNulo(v); }
QVariant deCurrency(Currency c) { return QVariant::fromValue(c); }
bool isCurrency(const QVariant& v) { return v.metaType() == QMetaType::fromType<Currency>(); }

bool isInteiro(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isData(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

double getData(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return DataHora::codificar(v.toDate());
    case QMetaType::QTime:
        return DataHora::codificar(dataZero(), v.toTime());
    default:
        return DataHora::codificar(v.toDateTime());
    }
}

QString textoNumero(double valor)
{
    QString s = QString::number(valor, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

}  // namespace Variantes
