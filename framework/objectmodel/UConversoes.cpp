/*
 * Converts values between text, QVariant, TValor, SQL literals and field types. Text is the common
 * ground: varToStr writes a variant in the Brazilian form and the converter that takes a type name
 * parses that form back, which is how valorPara and, through it, toTValue reach most target types.
 * The two functions must therefore agree on decimal comma, date layout and Boolean words; a change
 * in one needs the same change in the other. The converter that takes a TTipo works on typed
 * values instead and falls back on text only for some targets. Numbers that cannot be read become
 * 0, while an unreadable date or an unknown type raises EErro.
 */
#include "UConversoes.h"

#include <algorithm>
#include <cmath>


#include "UCodificacao.h"
#include "UFormatosBR.h"

namespace Conversoes {

namespace {

// An ISO 8601 text ("2026-12-15", "2026-12-15T10:30:00-03:00"). A date-only
// target keeps the date as written: the offset must not move it to another day.
// A text with an offset names an instant and is read as the local time of it; a
// text without one is the wall-clock reading as written, whatever the machine's
// zone (read as UTC, so an hour that daylight saving skips is kept, not moved).
double lerIso8601(const QString& texto, bool somenteData)
{
    const QString limpo = texto.trimmed();
    QDateTime dt = DataHora::deIso8601(limpo);
    // LocalTime here means that the text had no offset. It is parsed again with "Z" added, so that
    // the clock reading stays as written; a text that still fails may be a bare date and is taken
    // at midnight.
    if (!dt.isValid() || dt.timeSpec() == Qt::LocalTime) {
        dt = DataHora::deIso8601(limpo + QLatin1Char('Z'));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(limpo, Qt::ISODate);
            if (d.isValid()) {
                dt = QDateTime(d, QTime(0, 0), Qt::UTC);
            }
        }
    } else {
        dt = dt.toLocalTime();
    }
    if (!dt.isValid()) {
        throw EErro(QStringLiteral("\"%1\" não é uma data ISO 8601 válida.").arg(texto));
    }
    // The first ten characters are the date as written: "2026-12-15T23:30:00-03:00" gives
    // 2026-12-15 in every machine zone, where dt could already be on the 16th. dt serves only when
    // those characters are no date.
    if (somenteData) {
        const QDate escrita = QDate::fromString(limpo.left(10), QStringLiteral("yyyy-MM-dd"));
        return DataHora::codificar(escrita.isValid() ? escrita : dt.date());
    }
    return DataHora::codificar(dt);
}

// A registered enumeration's value from its ordinal as text (what a control
// holds) or from the name of one of its values, case ignored.
TValor valorEnumeracao(const TEnumeracao& tipo, const QString& texto)
{
    const QString limpo = texto.trimmed();
    bool numero = false;
    qint64 ordinal = limpo.toLongLong(&numero);
    // The number is tried first, so "2" is ordinal 2 and only a text that is no integer is looked
    // up as a name. Both ways end in the same range test: with three values, "3" raises.
    if (!numero) {
        ordinal = tipo.getOrdinal(limpo);
    }
    if (ordinal < 0 || ordinal >= tipo.getQuantidade()) {
        throw EErro(QStringLiteral("Valor \"%1\" inválido para %2").arg(texto, tipo.getNomeQualificado()));
    }
    return TValor(&tipo, ordinal);
}

}  // namespace

QString varToStr(const QVariant& valor)
{
    if (Variantes::isNuloOuVazio(valor)) {
        return {};
    }
    if (Variantes::isCurrency(valor)) {
        return valor.value<Currency>().texto(QLatin1Char(','));
    }
    switch (valor.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Variantes::textoNumero(valor.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        const double d = DataHora::codificar(dt);
        // Day number 0 is 1899-12-30, the date that a bare time carries, so such a value is shown
        // as a time alone: 0.4375 is 10:30. On other days a time of midnight is left out and only
        // the date is written.
        if (std::trunc(d) == 0) {
            return FormatosBR::hora(dt.time());
        }
        return dt.time() == QTime(0, 0) ? FormatosBR::data(dt.date()) : FormatosBR::dataHora(dt);
    }
    case QMetaType::QDate:
        return FormatosBR::data(valor.toDate());
    case QMetaType::QTime:
        return FormatosBR::hora(valor.toTime());
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return valor.toString();
    }
}

// Picks the parser by type name. An integer type gives a qint64 and a decimal type a double,
// whichever width was named, so the caller converts the result to its own type, as valorPara does
// with como.
TValor converter(const QString& tipoResultado, const QString& valorString, TTipoSeparadorDecimal separadorDecimal)
{
    if (Tipos::isTexto(tipoResultado)) {
        return TValor::de(valorString);
    }
    if (Tipos::isNumerico(tipoResultado)) {
        QString texto = valorString;
        // Brings the text to one form, without thousands separators and with a decimal comma. By
        // default "1.234,56" becomes "1234,56"; with tsdPonto "1,234.56" becomes the same. The
        // default takes a point for a thousands separator, so "1.5" is read as 15 unless the
        // caller passes tsdPonto.
        switch (separadorDecimal) {
        case TTipoSeparadorDecimal::tsdNenhum:
        case TTipoSeparadorDecimal::tsdVirgula:
            texto.remove(QLatin1Char('.'));
            break;
        case TTipoSeparadorDecimal::tsdPonto:
            texto.remove(QLatin1Char(','));
            texto.replace(QLatin1Char('.'), QLatin1Char(','));
            break;
        default:
            throw EErro(QStringLiteral("Separador decimal inválido"));
        }
        // A fraction is not cut off: "3,7" is no integer and gives 0, as does an empty text.
        if (Tipos::TIPOS_INTEIROS().contains(tipoResultado)) {
            bool ok = false;
            const qint64 n = texto.trimmed().toLongLong(&ok);
            return TValor::de(ok ? n : qint64(0));
        }
        if (Tipos::TIPOS_DECIMAIS().contains(tipoResultado)) {
            texto.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double d = texto.trimmed().toDouble(&ok);
            return TValor::de(ok ? d : 0.0);
        }
        return TValor();
    }
    // The Brazilian format is tried first and ISO 8601 only when it fails, so an ISO text needs no
    // option from the caller. A text that is neither raises in lerIso8601.
    if (tipoResultado == Tipos::NOME_TIPO_DATE) {
        const auto d = FormatosBR::paraData(valorString);
        return TValor::de(TDate(d ? DataHora::codificar(*d) : lerIso8601(valorString, true)));
    }
    if (tipoResultado == Tipos::NOME_TIPO_DATE_TIME) {
        const auto d = FormatosBR::paraDataHora(valorString);
        return TValor::de(TDateTime(d ? DataHora::codificar(*d) : lerIso8601(valorString, false)));
    }
    // The time is put on day number 0, leaving only the fraction of the day. Unlike the dates, an
    // unreadable time does not raise and gives 0.
    if (tipoResultado == Tipos::NOME_TIPO_TIME) {
        const auto h = FormatosBR::paraHora(valorString);
        return TValor::de(TTime(h ? DataHora::codificar(QDate(1899, 12, 30), *h) : 0.0));
    }
    // Only "1" and "true" in any letter case count as true; other texts, the empty one included,
    // are false. The "True" written by varToStr is read back here.
    if (tipoResultado == Tipos::NOME_TIPO_BOOLEAN) {
        const QString baixo = valorString.toLower();
        return TValor::de(baixo == u"1" || baixo == u"true");
    }
    if (tipoResultado == Tipos::NOME_TIPO_VARIANT) {
        return TValor::de(valorString);
    }
    throw EErro(QStringLiteral("Tipo de Dados não previsto"));
}

// A null target or one equal to the value's own type returns the value untouched. For the rest,
// the kind of the target selects the route, and a pair with no route ends in the error at the
// bottom.
TValor converter(const TTipo* tipoResultado, const TValor& valor)
{
    if (!tipoResultado || valor.getTipo() == tipoResultado) {
        return valor;
    }
    const TTipo* origem = valor.getTipo();
    const bool origemOrdinal = origem && origem->getKind() == TTipoKind::Enumeracao;
    try {
        switch (tipoResultado->getKind()) {
        case TTipoKind::Inteiro:
        case TTipoKind::Inteiro64:
            // An enumeration value is first relabelled as Int64 with its ordinal, so that
            // converterPara works from a number and not from an enumeration.
            if (origemOrdinal) {
                return TValor(Rtti::primitivo("Int64"), valor.getInt64()).converterPara(tipoResultado);
            }
            return valor.converterPara(tipoResultado);
        // Only the first character is kept; an empty text gives character 0.
        case TTipoKind::Caractere: {
            const QString texto = valor.toString();
            return TValor(tipoResultado, QString(texto.isEmpty() ? QChar(0) : texto.at(0)));
        }
        case TTipoKind::Enumeracao:
            // Only a number or another enumeration is accepted, by ordinal. A text breaks out of
            // the switch to the error below; names are resolved in toTValue, not here.
            if (origemOrdinal || (origem && (origem->getKind() == TTipoKind::Inteiro
                                             || origem->getKind() == TTipoKind::Inteiro64))) {
                return TValor(tipoResultado, valor.getInt64());
            }
            break;
        case TTipoKind::Texto:
            return TValor(tipoResultado, valor.toString());
        case TTipoKind::Variant:
            return TValorImplicito(valor.converterPara(tipoResultado).getVariant()).getValor();
        case TTipoKind::Flutuante:
            // A text bound for TDateTime is parsed by the date rules of this unit, Brazilian first
            // and then ISO 8601, instead of by converterPara.
            if (tipoResultado->getNome() == u"TDateTime" && origem && origem->getKind() == TTipoKind::Texto) {
                return TValor::de(valorPara<TDateTime>(TValorImplicito(valor)));
            }
            return valor.converterPara(tipoResultado);
        default:
            return valor.converterPara(tipoResultado);
        }
    } catch (const EConversaoInvalida&) {
    }
    throw EErro(QStringLiteral("Conversão não suportada: %1 ? %2")
                    .arg(origem ? origem->getNome() : QString(), tipoResultado->getNome()));
}

// The order of the tests matters: objects pass through, then values already of the wanted type,
// then empty ones get the type's default, and only a non-empty text is parsed. A registered
// enumeration is looked up last, after the built-in names.
TValor toTValue(const TValorImplicito& valor, const QString& tipoDefault)
{
    if (valor.isObject()) {
        return valor.getValor();
    }
    const QString tipo = Tipos::getNomeTipo(tipoDefault);
    const QVariant variante = valor.getValorVariant();
    const QString texto = varToStr(variante);
    const QString nomeCurto = valor.getValor().getTipo()->getNome();
    // With no default type the carrier's own value is kept even when empty. With one, an empty
    // value must not leave here, because it has to become that type's default below.
    if (tipo.isEmpty() || (!texto.isEmpty() && tipo.endsWith(nomeCurto))) {
        return valor.getValor();
    }
    if (texto.isEmpty()) {
        return TValorImplicito::getValorPadrao(tipo).getValor();
    }
    const TValorImplicito origem(variante);
    if (tipo == Tipos::NOME_TIPO_BOOLEAN) return TValor::de(valorPara<bool>(origem));
    if (tipo == Tipos::NOME_TIPO_DATE_TIME) return TValor::de(valorPara<TDateTime>(origem));
    if (tipo == Tipos::NOME_TIPO_DATE) return TValor::de(valorPara<TDate>(origem));
    if (tipo == Tipos::NOME_TIPO_TIME) return TValor::de(valorPara<TTime>(origem));
    if (tipo == Tipos::NOME_TIPO_STRING) return TValor::de(valorPara<QString>(origem));
    if (tipo == Tipos::NOME_TIPO_SMALLINT) return TValor::de(valorPara<qint16>(origem));
    if (tipo == Tipos::NOME_TIPO_INTEGER) return TValor::de(valorPara<qint32>(origem));
    if (tipo == Tipos::NOME_TIPO_INT64) return TValor::de(valorPara<qint64>(origem));
    if (tipo == Tipos::NOME_TIPO_DOUBLE) return TValor::de(valorPara<double>(origem));
    if (tipo == Tipos::NOME_TIPO_CURRENCY) return TValor::de(valorPara<Currency>(origem));
    if (tipo == Tipos::NOME_TIPO_REAL) return TValor::de(valorPara<Real>(origem));
    if (tipo == Tipos::NOME_TIPO_VARIANT) return TValor::de(valorPara<QVariant>(origem));
    if (tipo == Tipos::NOME_TIPO_BYTE) return TValor::de(valorPara<quint8>(origem));
    if (const TTipo* registrado = Rtti::getTipo(tipo); registrado && registrado->comoEnumeracao()) {
        return valorEnumeracao(*registrado->comoEnumeracao(), texto);
    }
    throw EErro(QStringLiteral("Tipo de Dados não previsto"));
}

QVariant toVariant(const TValorImplicito& valor)
{
    return valor.getValorVariant();
}

QString toSql(const TValorImplicito& valor)
{
    return valor.getValorSql();
}

QString toSql(const QVariant& valor)
{
    return TValorImplicito(valor).getValorSql();
}

// Each value becomes a literal on its own, so 1 and 2 give "(1, 2)" with parentheses and "1, 2"
// without. An empty list gives "()" or an empty text.
QString toSql(const QVariantList& valores, bool colocarParenteses)
{
    QStringList literais;
    for (const QVariant& v : valores) {
        literais << toSql(v);
    }
    const QString texto = literais.join(QStringLiteral(", "));
    return colocarParenteses ? QLatin1Char('(') + texto + QLatin1Char(')') : texto;
}

TTipoCampo getTipoCampoDB(const QString& nomeTipo)
{
    const QString tipo = Tipos::getNomeTipo(nomeTipo);
    if (tipo == Tipos::NOME_TIPO_BOOLEAN) {
        return TTipoCampo::Inteiro;  // Booleans are stored as integers
    }
    if (Tipos::isDataHora(tipo)) {
        return TTipoCampo::DataHora;
    }
    if (Tipos::isTexto(tipo) || tipo == Tipos::NOME_TIPO_VARIANT) {
        return TTipoCampo::Texto;
    }
    if (Tipos::isDecimal(tipo)) {
        return TTipoCampo::Decimal;
    }
    if (tipo.toUpper() == Tipos::NOME_TIPO_BLOB || tipo == Tipos::NOME_TIPO_BYTES) {
        return TTipoCampo::Blob;
    }
    // Every name not matched above is stored as an integer; no name raises here, unlike in the
    // overload for variants.
    return TTipoCampo::Inteiro;
}

// Works from the value held and not from a declared type, so a Bool gives Booleano here while the
// Boolean type name gives Inteiro. A Null has no type to go by and counts as text.
TTipoCampo getTipoCampoDB(const QVariant& variante)
{
    if (Variantes::isNulo(variante)) {
        return TTipoCampo::Texto;
    }
    if (Variantes::isCurrency(variante)) {
        return TTipoCampo::Decimal;
    }
    if (Variantes::isInteiro(variante)) {
        return TTipoCampo::Inteiro;
    }
    if (Variantes::isData(variante)) {
        return TTipoCampo::DataHora;
    }
    switch (variante.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return TTipoCampo::Texto;
    case QMetaType::Float:
    case QMetaType::Double:
        return TTipoCampo::Decimal;
    case QMetaType::Bool:
        return TTipoCampo::Booleano;
    default:
        throw EErro(QStringLiteral("Falha na conversão, tipo não previsto."));
    }
}

TTipoSeparadorDecimal getSeparadorDecimal(const QString& valor)
{
    const qsizetype ponto = valor.lastIndexOf(QLatin1Char('.'));
    const qsizetype virgula = valor.lastIndexOf(QLatin1Char(','));
    if (ponto < 0 && virgula < 0) {
        return TTipoSeparadorDecimal::tsdNenhum;
    }
    // The separator furthest to the right is the decimal one: "1.234,56" has its comma at 5 and
    // its point at 1, so tsdVirgula. A lone separator is also taken as decimal, so "1.234" gives
    // tsdPonto.
    return ponto > virgula ? TTipoSeparadorDecimal::tsdPonto : TTipoSeparadorDecimal::tsdVirgula;
}

TDateTime toDateTime(const QString& data, const QString& formato, QChar separador)
{
    const QString texto = data.trimmed();
    if (texto.isEmpty()) {
        return TDateTime(0);
    }
    QString f = formato;
    if (f.isEmpty()) {
        f = QStringLiteral("dd/mm/yyyy");
        separador = QLatin1Char('/');
    }
    // the order of day, month and year as the format gives them
    QString ordem;
    // Only the first appearance of each letter counts: "dd/mm/yyyy" gives "dmy" and "yyyy-mm-dd"
    // gives "ymd". The separator is not taken from the format; it comes from the caller.
    for (const QChar c : f.toLower()) {
        if ((c == u'd' || c == u'm' || c == u'y') && !ordem.contains(c)) {
            ordem += c;
        }
    }
    // What follows the first blank is the time; only the part before it is split into day, month
    // and year.
    const qsizetype espaco = texto.indexOf(QLatin1Char(' '));
    const QStringList partes = texto.left(espaco < 0 ? texto.size() : espaco).split(separador);
    if (ordem.size() != 3 || partes.size() != 3) {
        return TDateTime(0);
    }
    int dia = 0, mes = 0, ano = 0;
    for (int i = 0; i < 3; ++i) {
        // digits only, blanks around them allowed: a sign is no part of a date ("17/12/-5")
        const QString parte = partes.at(i).trimmed();
        const bool digitos = !parte.isEmpty() && std::all_of(parte.cbegin(), parte.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        bool ok = false;
        const int n = parte.toInt(&ok);
        if (!digitos || !ok) {
            return TDateTime(0);
        }
        if (ordem.at(i) == u'd') {
            dia = n;
        } else if (ordem.at(i) == u'm') {
            mes = n;
        } else {
            // Years of one or two digits belong to the 2000s: "25" is 2025 and "99" is 2099. The
            // length of the text decides, not the number, so "0025" stays year 25.
            ano = parte.size() <= 2 ? 2000 + n : n;
        }
    }
    const QDate d(ano, mes, dia);
    if (!d.isValid()) {
        return TDateTime(0);
    }
    QTime hora(0, 0);
    if (espaco >= 0) {
        const auto h = FormatosBR::paraHora(texto.mid(espaco + 1));
        // An unreadable time discards the date too, so the result is 0 and not the date at
        // midnight.
        if (!h) {
            return TDateTime(0);
        }
        hora = *h;
    }
    return TDateTime(DataHora::codificar(d, hora));
}

// A text goes straight to the parser; another type is taken as a day number and reaches it through
// the TDateTime overload.
TDateTime toDateTime(const QVariant& data, const QString& formato, QChar separador)
{
    if (data.metaType().id() == QMetaType::QString) {
        return toDateTime(data.toString(), formato, separador);
    }
    const TValorImplicito v(data);
    return toDateTime(TDateTime(v.getValor().getDouble()), formato, separador);
}

TDateTime toDateTime(TDateTime data, const QString& formato, QChar separador)
{
    return toDateTime(varToStr(QVariant(DataHora::paraQDateTime(data.valor))), formato, separador);
}

// Reads the value as varToStr shows it, so a Double 3.7 ("3,7"), a Null (empty) and a Bool
// ("True") all give valorPadrao.
int varToIntDef(const QVariant& valor, int valorPadrao)
{
    bool ok = false;
    const int n = varToStr(valor).trimmed().toInt(&ok);
    return ok ? n : valorPadrao;
}

// Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. The result must fit an int, as C++ leaves the
// cast undefined otherwise.
int decimalToInt(double valor)
{
    return int(std::trunc(valor));
}

QByteArray toMemoryStream(const QString& texto)
{
    return Codificacao::paraWindows1252(texto);
}

QString toString(QIODevice& stream)
{
    // A device with random access is read from its start, wherever its position was. A sequential
    // one cannot seek and gives only what is still to be read.
    if (stream.isSequential() == false) {
        stream.seek(0);
    }
    return Codificacao::deWindows1252(stream.readAll());
}

namespace detalhe {

// Walks from classe up through its parents and copies the fields of each level that origem is also
// an instance of. When the two classes differ, only the fields of their common ancestors are
// copied and the rest stay as novaInstancia left them. origem must not be null; valorPara tests
// that before the call.
TObject* novaCopia(const TClasse* classe, TObject* origem)
{
    TObject* copia = classe->novaInstancia();
    try {
        for (const TClasse* c = classe; c; c = c->getPai()) {
            if (!c->isInstancia(origem)) {
                continue;
            }
            for (const TCampo& campo : c->getCampos()) {
                campo.setValor(copia, campo.getValor(origem));
            }
        }
    } catch (...) {
        // The caller has not received the copy yet, so a failure in a field must free it here.
        delete copia;
        throw;
    }
    return copia;
}

// Called from the catch of valorPara. The message of the first error is kept after the "\r", so
// the cause still shows beneath the two type names.
void falhaConversao(const TValorImplicito& valor, const QString& destino, const std::exception& e)
{
    const TTipo* tipo = valor.getValor().getTipo();
    throw EErro(QStringLiteral("Falha na conversão do tipo \"%1\" para o tipo \"%2\".\r%3")
                    .arg(tipo ? tipo->getNome() : QString(), destino, mensagemDe(e)));
}

}  // namespace detalhe

}  // namespace Conversoes
