/*
 * Wraps a value taken from a variant or a class in a typed TValor and gives it back as a variant
 * or as an SQL literal. The constructor picks the framework type, splitting dates into date, time
 * or both by their numeric value. Reading back works in two stages: the type's kind selects a
 * variant, then the SQL form, when asked for, turns that variant into text. An object is
 * represented by its primary key value. A shared table, built on first use, supplies default
 * values by canonical type name.
 */
#include "UValorImplicito.h"

#include <climits>
#include <cmath>


#include "UAnalisadorObjeto.h"
#include "UCodificacao.h"
#include "UFormatosBR.h"
#include "UTipos.h"

namespace {

// Bytes of a variant as text: a byte-order mark selects the
// encoding, otherwise the ANSI code page.
QString textoDeBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        // The length is in 16-bit units after the two mark bytes, so an odd last byte is dropped:
        // five bytes after the mark give two units.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        // The swap works on a separate array, leaving the caller's bytes alone. Each pair is
        // reversed because the units are then read in the order of a little-endian machine; the
        // loop bound skips an unpaired last byte.
        QByteArray troca = bytes.mid(2);
        for (qsizetype i = 0; i + 1 < troca.size(); i += 2) {
            std::swap(troca[i], troca[i + 1]);
        }
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(troca.constData()), troca.size() / 2);
    }
    return Codificacao::deWindows1252(bytes);
}

// The variant's text as the SQL rules read it (empty for Null and Empty).
QString textoVariant(const QVariant& v)
{
    if (Variantes::isNuloOuVazio(v)) {
        return {};
    }
    if (Variantes::isCurrency(v)) {
        return v.value<Currency>().texto(QLatin1Char('.'));
    }
    if (Variantes::isData(v)) {
        // Only has to be non-empty, so that the caller does not take the date for NULL.
        return QStringLiteral("data");  // dates are written from the value below
    }
    if (v.metaType().id() == QMetaType::QVariantList) {
        // An empty list thus becomes NULL in SQL, while a filled one passes the emptiness test and
        // ends in the unsupported-format error.
        return v.toList().isEmpty() ? QString() : QStringLiteral("array");
    }
    return v.toString();
}

// A text literal: quotes doubled. A NUL character cannot travel inside the text
// of a statement (the client library reads it as its end), so it is written as
// ASCII_CHAR(0) joined to the pieces around it.
QString literalTexto(const QString& texto)
{
    // Takes its text by value because replace changes it in place. The text d'água becomes
    // 'd''água'.
    auto aspas = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    if (!texto.contains(QChar(0))) {
        return aspas(texto);
    }
    QStringList partes;
    // Splitting keeps empty pieces, so a NUL at either end still has a '' operand beside it. The
    // letters a and b around a NUL give ('a' || ASCII_CHAR(0) || 'b'); the parentheses keep this a
    // single operand in a larger expression.
    for (const QString& parte : texto.split(QChar(0))) {
        partes << aspas(parte);
    }
    return QLatin1Char('(') + partes.join(QStringLiteral(" || ASCII_CHAR(0) || ")) + QLatin1Char(')');
}

// A date value written as 'yyyy-mm-dd', with ' hh:mm:ss' when it has a time, or
// as 'hh:mm:ss' for a time alone; straight from the value, whatever the locale.
QString literalData(double valor)
{
    // Must come before the test for a time alone, which zero would also pass.
    if (valor == 0) {
        return QStringLiteral("NULL");
    }
    const QDate data = DataHora::getData(valor);
    const QTime hora = DataHora::getHora(valor);
    // No whole days means a time of day: 0.5 is written as '12:00:00'.
    if (std::trunc(valor) == 0) {
        return QLatin1Char('\'') + FormatosBR::hora(hora) + QLatin1Char('\'');
    }
    QString texto = data.toString(QStringLiteral("yyyy-MM-dd"));
    // 1.5 gives '1899-12-31 12:00:00', while 1.0 gives the date alone. Values before the zero date
    // are written without a time.
    if (valor > 0 && hora != QTime(0, 0)) {
        texto += QLatin1Char(' ') + FormatosBR::hora(hora);
    }
    return QLatin1Char('\'') + texto + QLatin1Char('\'');
}

QString textoDecimal(double d)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3. The decimal
    // separator is a point in any locale.
    return QString::number(d, 'g', 15);
}

}  // namespace

TValorImplicito::TValorImplicito(const QVariant& valor)
{
    const auto ehData = [&](double d) {
        // The whole-number test comes first, so 45000.0 is a date, 0.25 a time and 45000.25 both.
        // A QDateTime at midnight therefore becomes a TDate, and so does zero.
        if (d == std::trunc(d)) {
            fValor = TValor::de(TDate(d));
        } else if (std::trunc(d) == 0) {
            fValor = TValor::de(TTime(d));
        } else {
            fValor = TValor::de(TDateTime(d));
        }
    };
    if (Variantes::isCurrency(valor)) {
        fValor = TValor::de(valor.value<Currency>());
        return;
    }
    switch (valor.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        // The narrower integer types are widened to 32 bits here, so their original width is not
        // kept.
        fValor = TValor::de(qint32(valor.toInt()));
        return;
    case QMetaType::LongLong:
    case QMetaType::Long:
        fValor = TValor::de(qint64(valor.toLongLong()));
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        fValor = TValor::de(quint64(valor.toULongLong()));
        return;
    case QMetaType::Double:
        fValor = TValor::de(valor.toDouble());
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        ehData(Variantes::getData(valor));
        return;
    case QMetaType::QString:
    case QMetaType::QChar:
        fValor = TValor::de(valor.toString());
        return;
    case QMetaType::Bool:
        fValor = TValor::de(valor.toBool());
        return;
    case QMetaType::QByteArray:
        fValor = TValor::de(textoDeBytes(valor.toByteArray()));
        return;
    default:
        // Null, Empty and every other variant stay a variant
        fValor = TValor::de(valor);
        return;
    }
}

TValorImplicito::TValorImplicito(const TClasse* classe)
{
    // A null class leaves the value empty, which reads back as type "NULO" and still counts as an
    // object.
    if (classe) {
        fValor = TValor::de(classe);
    }
}

bool TValorImplicito::isObject() const
{
    return fValor.isVazio() || fValor.getTipo()->getKind() == TTipoKind::Classe;
}

QString TValorImplicito::getTipoString() const
{
    return fValor.isVazio() ? Tipos::NOME_TIPO_NULO : Tipos::getNomeTipo(fValor.getTipo()->getNome());
}

QVariant TValorImplicito::getValorVariant(bool formatoSql) const
{
    QVariant v;
    const TTipo* tipo = fValor.getTipo();
    if (!tipo) {
        v = Variantes::nulo();
    } else {
        switch (tipo->getKind()) {
        case TTipoKind::Inteiro:
            // A value outside the int range, such as 3000000000, goes out as a 64-bit variant
            // instead of being cut.
            v = (fValor.getInt64() >= INT_MIN && fValor.getInt64() <= INT_MAX) ? QVariant(int(fValor.getInt64()))
                                                                              : QVariant(qlonglong(fValor.getInt64()));
            break;
        case TTipoKind::Enumeracao:
        case TTipoKind::Inteiro64:
            v = QVariant(qlonglong(fValor.getInt64()));
            break;
        case TTipoKind::Caractere:
        case TTipoKind::Texto:
            v = QVariant(fValor.getTexto());
            break;
        case TTipoKind::Flutuante: {
            const QString nome = getTipoString();
            const double d = fValor.getDouble();
            if (nome == Tipos::NOME_TIPO_DATE) {
                // Cutting the fraction makes a TDate come out at midnight even if its number
                // carries a time.
                v = QVariant(DataHora::paraQDateTime(std::trunc(d)));
            } else if (nome == Tipos::NOME_TIPO_DATE_TIME) {
                v = QVariant(DataHora::paraQDateTime(d));
            } else if (nome == Tipos::NOME_TIPO_CURRENCY) {
                v = Variantes::deCurrency(Currency::deDouble(d));
            } else {
                // TTime also ends here as a plain double; the SQL stage recognises it later by its
                // type name.
                v = QVariant(d);
            }
            break;
        }
        case TTipoKind::Classe:
            v = valorChaveObjeto(fValor.getObjeto());
            break;
        case TTipoKind::Variant:
            v = fValor.getVariant();
            break;
        case TTipoKind::Array:
            v = QVariant(fValor.getArray());
            break;
        case TTipoKind::Bytes:
            v = QVariant(fValor.getBytes());
            break;
        default:
            v = Variantes::nulo();
            break;
        }
    }
    if (!formatoSql) {
        // Callers of the plain form get Null for a missing value, never the Empty variant.
        return Variantes::isVazio(v) ? Variantes::nulo() : v;
    }

    // Runs before the type tests, so an empty string is written as NULL. Spaces are not trimmed: a
    // text of one blank stays a literal.
    if (textoVariant(v).isEmpty()) {
        return QStringLiteral("NULL");
    }
    if (Variantes::isCurrency(v)) {
        return textoVariant(v);
    }
    if (Variantes::isData(v)) {
        return literalData(Variantes::getData(v));
    }
    if (Variantes::isInteiro(v)) {
        return v.toString();
    }
    switch (v.metaType().id()) {
    case QMetaType::Float:
    case QMetaType::Double:
        // Midnight held as TTime is 0 and is written as '00:00:00', unlike a zero date variant,
        // which becomes NULL.
        if (getTipoString() == Tipos::NOME_TIPO_TIME) {
            return QLatin1Char('\'') + FormatosBR::hora(DataHora::getHora(v.toDouble())) + QLatin1Char('\'');
        }
        return textoDecimal(v.toDouble());
    case QMetaType::QString:
    case QMetaType::QChar:
        return literalTexto(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        throw EErro(QStringLiteral("Formato Sql não previsto."));
    }
}

QString TValorImplicito::getValorSql() const
{
    // The SQL form is already text inside the variant, so this only unwraps it.
    return getValorVariant(true).toString();
}

bool TValorImplicito::isNullOrDefaultValue() const
{
    const QString nome = getTipoString();
    // An empty value returns here, which keeps the type pointer used at the end from being null.
    if (Tipos::isNulo(nome)) {
        return true;
    }
    if (Tipos::isTexto(nome)) {
        return fValor.getTexto().trimmed().isEmpty();
    }
    // Must precede the numeric test, whose list also contains the integers: they are compared as
    // 64-bit integers and only decimals and dates as doubles.
    if (Tipos::isInteiro(nome)) {
        return fValor.getInt64() == 0;
    }
    if (Tipos::isNumerico(nome) || Tipos::isDataHora(nome)) {
        return fValor.getDouble() == 0;
    }
    // Types outside the groups above, Boolean among them, are never a default unless they are a
    // class type with a null reference.
    return fValor.getTipo()->getKind() == TTipoKind::Classe && fValor.getObjeto() == nullptr;
}

std::vector<std::pair<QString, TValorImplicito>> TValorImplicito::mapearValoresPadrao()
{
    return {
        {Tipos::NOME_TIPO_BOOLEAN, TValor::de(false)},
        {Tipos::NOME_TIPO_DATE_TIME, TValor::de(TDateTime(0))},
        {Tipos::NOME_TIPO_DATE, TValor::de(TDate(0))},
        {Tipos::NOME_TIPO_TIME, TValor::de(TTime(0))},
        {Tipos::NOME_TIPO_STRING, TValor::de(QString())},
        {Tipos::NOME_TIPO_SMALLINT, TValor::de(qint16(0))},
        {Tipos::NOME_TIPO_INTEGER, TValor::de(qint32(0))},
        {Tipos::NOME_TIPO_INT64, TValor::de(qint64(0))},
        {Tipos::NOME_TIPO_DOUBLE, TValor::de(0.0)},
        {Tipos::NOME_TIPO_CURRENCY, TValor::de(Currency())},
        {Tipos::NOME_TIPO_REAL, TValor::de(Real(0))},
        {Tipos::NOME_TIPO_VARIANT, TValor::de(Variantes::nulo())},
    };
}

const std::vector<std::pair<QString, TValorImplicito>>& TValorImplicito::getMapaValoresPadrao()
{
    static const std::vector<std::pair<QString, TValorImplicito>> mapa = mapearValoresPadrao();
    return mapa;
}

TValorImplicito TValorImplicito::getValorPadrao(const QString& tipo)
{
    // Names are compared exactly, so the caller must pass the canonical spelling: "integer" finds
    // nothing. A type without an entry, such as "System.Word", gives an empty value.
    for (const auto& [nome, valor] : getMapaValoresPadrao()) {
        if (nome == tipo) {
            return valor;
        }
    }
    return {};
}

QVariant TValorImplicito::valorChaveObjeto(TObject* objeto)
{
    if (!objeto) {
        return Variantes::nulo();
    }
    try {
        const TAnalisador* analisador = TAnalisador::getInstancia(&objeto->getClasse());
        // Only the first listed key attribute is read, even when the key has several.
        return analisador->listarAtributosChavePrimaria().front()->getValorVariant(objeto);
    } catch (const std::exception&) {
        // A standard exception from the analyser lookup or from reading the key is reported as
        // Null, so the caller cannot tell it from a null object.
        return Variantes::nulo();
    }
}
