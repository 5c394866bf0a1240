#include <cmath>

#include <gtest/gtest.h>

#include "UConversoes.h"
#include "UFormatosBR.h"
#include "UTiposPrimitivos.h"
#include "UValorImplicito.h"

// The date table runs under the machine's zone and again, through CTest, under
// America/Sao_Paulo and UTC. Sao Paulo began daylight saving at 00:00 up to
// 2018-11-04: that midnight and the half hour after it do not exist there in
// local time, and 2019-02-16 23:30 happened twice.

namespace {

enum class TTipoData { Data, Hora, DataHora };

struct TCasoData {
    TTipoData tipo;
    QDate data;
    QTime hora;
    const char* texto;  // the framework's text of the value
    const char* sql;    // its SQL literal
};

const TCasoData CASOS[] = {
    {TTipoData::Data, QDate(2018, 11, 4), QTime(0, 0), "04/11/2018", "'2018-11-04'"},
    {TTipoData::DataHora, QDate(2018, 11, 4), QTime(0, 0), "04/11/2018", "'2018-11-04'"},
    {TTipoData::DataHora, QDate(2018, 11, 4), QTime(0, 30, 15), "04/11/2018 00:30:15", "'2018-11-04 00:30:15'"},
    {TTipoData::Data, QDate(2016, 10, 16), QTime(0, 0), "16/10/2016", "'2016-10-16'"},
    {TTipoData::DataHora, QDate(2016, 10, 16), QTime(0, 59, 59), "16/10/2016 00:59:59", "'2016-10-16 00:59:59'"},
    {TTipoData::DataHora, QDate(2019, 2, 16), QTime(23, 30), "16/02/2019 23:30:00", "'2019-02-16 23:30:00'"},
    {TTipoData::DataHora, QDate(2026, 12, 15), QTime(14, 30, 5), "15/12/2026 14:30:05", "'2026-12-15 14:30:05'"},
    {TTipoData::Hora, QDate(1899, 12, 30), QTime(0, 30), "00:30:00", "'00:30:00'"},
    {TTipoData::Hora, QDate(1899, 12, 30), QTime(23, 59, 59), "23:59:59", "'23:59:59'"},
};

const char* nomeTipo(TTipoData t)
{
    switch (t) {
    case TTipoData::Data:
        return "System.TDate";
    case TTipoData::Hora:
        return "System.TTime";
    default:
        return "System.TDateTime";
    }
}

TValorImplicito carregador(const TCasoData& c)
{
    switch (c.tipo) {
    case TTipoData::Data:
        return TDate(c.data);
    case TTipoData::Hora:
        return TTime(c.hora);
    default:
        return TDateTime(DataHora::codificar(c.data, c.hora));
    }
}

QString descricao(const TCasoData& c)
{
    return QStringLiteral("%1 %2 (TZ=%3)").arg(QString::fromUtf8(nomeTipo(c.tipo)), QString::fromUtf8(c.texto),
                                              QString::fromLocal8Bit(qgetenv("TZ")));
}

}  // namespace

TEST(DatasSemFusoHorario, OFusoPedidoEstaEmVigor)
{
    // proves that the zone CTest sets reaches the program, so the table below
    // is run against a real gap
    if (qgetenv("TZ") == "America/Sao_Paulo") {
        const QDateTime local(QDate(2018, 11, 4), QTime(0, 0));
        EXPECT_FALSE(local.isValid() && local.time() == QTime(0, 0)) << "no gap: is tzdata installed?";
        EXPECT_EQ(QDateTime(QDate(2026, 12, 15), QTime(12, 0)).offsetFromUtc(), -3 * 3600);
    } else if (qgetenv("TZ") == "UTC") {
        EXPECT_EQ(QDateTime(QDate(2026, 12, 15), QTime(12, 0)).offsetFromUtc(), 0);
    } else {
        GTEST_SKIP() << "the machine's own zone: the zone checks run in the TZ registrations";
    }
}

TEST(DatasSemFusoHorario, NumeroDeDiasIdaEVolta)
{
    for (const TCasoData& c : CASOS) {
        const double valor = DataHora::codificar(c.data, c.hora);
        EXPECT_EQ(DataHora::getData(valor), c.data) << qPrintable(descricao(c));
        EXPECT_EQ(DataHora::getHora(valor), c.hora) << qPrintable(descricao(c));
        const QDateTime dt = DataHora::paraQDateTime(valor);
        ASSERT_TRUE(dt.isValid()) << qPrintable(descricao(c));
        EXPECT_EQ(dt.date(), c.data) << qPrintable(descricao(c));
        EXPECT_EQ(dt.time(), c.hora) << qPrintable(descricao(c));
        EXPECT_EQ(DataHora::codificar(dt), valor) << qPrintable(descricao(c));
        // one day later is the same time of day, whatever daylight saving did between
        EXPECT_EQ(DataHora::paraQDateTime(valor + 1).time(), c.hora) << qPrintable(descricao(c));
    }
}

TEST(DatasSemFusoHorario, FormasDeTextoVariantESql)
{
    for (const TCasoData& c : CASOS) {
        const QString quem = descricao(c);
        const TValorImplicito v = carregador(c);
        const double valor = v.getValor().getDouble();
        EXPECT_EQ(v.getTipoString(), QString::fromUtf8(nomeTipo(c.tipo))) << qPrintable(quem);

        // text
        EXPECT_EQ(v.getValor().toString(), QString::fromUtf8(c.texto)) << qPrintable(quem);
        // SQL
        EXPECT_EQ(v.getValorSql(), QString::fromUtf8(c.sql)) << qPrintable(quem);

        // variant: dates as date variants, a time alone as a number
        const QVariant plano = v.getValorVariant();
        if (c.tipo == TTipoData::Hora) {
            EXPECT_DOUBLE_EQ(plano.toDouble(), valor) << qPrintable(quem);
        } else {
            ASSERT_TRUE(Variantes::isData(plano)) << qPrintable(quem);
            EXPECT_EQ(plano.toDateTime().date(), c.data) << qPrintable(quem);
            EXPECT_EQ(plano.toDateTime().time(), c.tipo == TTipoData::Data ? QTime(0, 0) : c.hora) << qPrintable(quem);
            EXPECT_EQ(Variantes::getData(plano), valor) << qPrintable(quem);
            EXPECT_EQ(Conversoes::varToStr(plano), QString::fromUtf8(c.texto)) << qPrintable(quem);
            // back into a carrier: a midnight is a TDate, a time of day a TDateTime
            const TValorImplicito deVolta(plano);
            EXPECT_EQ(deVolta.getValor().getDouble(), valor) << qPrintable(quem);
            EXPECT_EQ(deVolta.getTipoString(), c.hora == QTime(0, 0) ? QStringLiteral("System.TDate")
                                                                      : QStringLiteral("System.TDateTime"))
                << qPrintable(quem);
            EXPECT_EQ(deVolta.getValorSql(), QString::fromUtf8(c.sql)) << qPrintable(quem);
        }
        // the SQL form of a date variant from elsewhere (a date-time in UTC, a QDate)
        if (c.tipo != TTipoData::Hora) {
            const QVariant utc(QDateTime(c.data, c.hora, Qt::UTC));
            EXPECT_EQ(TValorImplicito(utc).getValor().getDouble(), valor) << qPrintable(quem);
        }
        if (c.tipo == TTipoData::Data) {
            EXPECT_EQ(TValorImplicito(QVariant(c.data)).getValorSql(), QString::fromUtf8(c.sql)) << qPrintable(quem);
        }
    }
}

TEST(DatasSemFusoHorario, TextoLidoDeVolta)
{
    for (const TCasoData& c : CASOS) {
        const QString quem = descricao(c);
        const double valor = carregador(c).getValor().getDouble();
        const QString texto = QString::fromUtf8(c.texto);
        const QString tipo = QString::fromUtf8(nomeTipo(c.tipo));
        EXPECT_EQ(Conversoes::converter(tipo, texto).getDouble(), valor) << qPrintable(quem);
        if (c.tipo == TTipoData::Hora) {
            EXPECT_EQ(FormatosBR::paraHora(texto), c.hora) << qPrintable(quem);
            continue;
        }
        EXPECT_EQ(Conversoes::valorPara<TDateTime>(carregador(c)).valor, valor) << qPrintable(quem);
        const auto lido = FormatosBR::paraDataHora(texto);
        ASSERT_TRUE(lido.has_value()) << qPrintable(quem);
        EXPECT_EQ(lido->date(), c.data) << qPrintable(quem);
        EXPECT_EQ(lido->time(), c.tipo == TTipoData::Data ? QTime(0, 0) : c.hora) << qPrintable(quem);
        EXPECT_EQ(FormatosBR::dataHora(*lido).left(texto.size()), texto) << qPrintable(quem);
        EXPECT_EQ(Conversoes::toDateTime(texto.left(10), QString(), QLatin1Char('/')).valor, std::trunc(valor))
            << qPrintable(quem);

        // ISO 8601 without an offset is the wall-clock reading as written
        const QString iso = c.data.toString(Qt::ISODate) + QLatin1Char('T') + c.hora.toString(Qt::ISODate);
        EXPECT_EQ(Conversoes::converter(QStringLiteral("System.TDateTime"), iso).getDouble(),
                  DataHora::codificar(c.data, c.hora))
            << qPrintable(quem);
        EXPECT_EQ(Conversoes::converter(QStringLiteral("System.TDate"), c.data.toString(Qt::ISODate)).getDouble(),
                  DataHora::codificar(c.data))
            << qPrintable(quem);
    }
}

TEST(DatasSemFusoHorario, IsoComDeslocamentoViraHoraLocal)
{
    // an instant with its offset is shown as the machine's local time of that instant
    const QDateTime instante(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    const QDateTime local = instante.toLocalTime();
    const double lido = Conversoes::converter(QStringLiteral("System.TDateTime"), QStringLiteral("2026-12-15T12:00:00Z"))
                            .getDouble();
    EXPECT_EQ(lido, DataHora::codificar(local.date(), local.time()));
}
