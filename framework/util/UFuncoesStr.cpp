/*
 * Formats, strips and converts short texts, keeping nothing between calls. FormataStr looks its
 * mask up in a table, and StrToVar tries a chain of readers in which the first success decides the
 * type of the result. Text that fits no mask or reader comes back unchanged; the one failure
 * raised directly here is stringReplaceGroup's, for a list of values that is too short.
 */
#include "UFuncoesStr.h"

#include <QDate>
#include <QRegularExpression>

#include "UExcecoes.h"
#include "UFormatosBR.h"
#include "UStrings.h"

namespace {

struct Mascara {
    TFormatoStr formato;
    const char* forma;  // each '9' takes one character of the input, in order
};

constexpr Mascara kMascaras[] = {
    {TFormatoStr::tfsCNPJ, "99.999.999/9999-99"},
    {TFormatoStr::tfsCPF, "999.999.999-99"},
    {TFormatoStr::tfsCEP, "99.999-999"},
    {TFormatoStr::tfsCNAE, "9999-9/99"},
    {TFormatoStr::tfsPIS, "999.99999.99/9"},
    {TFormatoStr::tfsProtocoloSuporte, "9999.9999.9999"},
    {TFormatoStr::tfsCAEPF, "999.999.999/999-99"},
};

// A currency amount as the process's format settings write it: optional sign,
// digits and an optional decimal comma (no thousands separator).
bool paraMoeda(const QString& texto, double& valor)
{
    // One digit is needed on at least one side of the comma: "12,5" and ",5" pass, "," and
    // "1.234,00" don't. On a refusal here `valor` keeps what it had.
    static const QRegularExpression kMoeda(QStringLiteral("^\\s*[+-]?(\\d+(,\\d*)?|,\\d+)\\s*$"));
    if (!kMoeda.match(texto).hasMatch()) {
        return false;
    }
    bool ok = false;
    valor = texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

}  // namespace

QString FormataStr(const QString& Str, TFormatoStr Formato)
{
    for (const auto& m : kMascaras) {
        if (m.formato != Formato) {
            continue;
        }
        const QString forma = QString::fromLatin1(m.forma);
        // Keeps Str.at(i++) within the text, as each '9' consumes one character. Only the length
        // is checked, so letters are placed in the mask just like digits.
        if (Str.size() != forma.count(QLatin1Char('9'))) {
            return Str;
        }
        QString resultado;
        resultado.reserve(forma.size());
        qsizetype i = 0;
        for (const QChar c : forma) {
            resultado += c == QLatin1Char('9') ? Str.at(i++) : c;
        }
        return resultado;
    }
    return Str;
}

QString PadronizaVersao(const QString& Versao)
{
    // Splitting an empty text gives one empty part, which would come out as "0000".
    if (Versao.isEmpty()) {
        return {};
    }
    QString resultado;
    for (const QString& parte : Versao.split(QLatin1Char('.'))) {
        // A part longer than four characters keeps its first four; an empty one, as in "3..1",
        // becomes "0000".
        resultado += parte.trimmed().left(4).rightJustified(4, QLatin1Char('0'));
    }
    return resultado;
}

QString SomenteNumeros(const QString& texto)
{
    QString resultado;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            resultado += c;
        }
    }
    return resultado;
}

QString RemoveCaracter(const QString& Str, const QString& Masc)
{
    QString resultado;
    for (const QChar c : Str) {
        if (!Masc.contains(c)) {
            resultado += c;
        }
    }
    return resultado;
}

QVariant StrToVar(const QString& texto)
{
    if (texto.isEmpty()) {
        return {};
    }
    qint32 inteiro = 0;
    // Must come before the amount, whose pattern accepts plain digits too: "10" stays an integer,
    // "10,5" becomes a double.
    if (Strings::paraInteiro(texto, inteiro)) {
        return QVariant(inteiro);
    }
    double moeda = 0;
    if (paraMoeda(texto, moeda)) {
        return QVariant(moeda);
    }
    if (const auto data = FormatosBR::paraData(texto.trimmed())) {
        return QVariant(*data);
    }
    const QString limpo = texto.trimmed();
    if (limpo.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return QVariant(true);
    }
    if (limpo.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return QVariant(false);
    }
    // Trimming served the tests only; the text goes back with its own blanks.
    return QVariant(texto);
}

QString stringReplaceGroup(const QString& aTexto, const QStringList& aStringSubstituidos,
                           const QStringList& aStringSubstitutos, bool isIgnoreCase)
{
    // Checked before any replacement, so the loop can index both lists; values beyond the last
    // placeholder are ignored.
    if (aStringSubstitutos.size() < aStringSubstituidos.size()) {
        throw EErro(QStringLiteral("Quantidade de valores menor que a de marcadores na substituição."));
    }
    QString resultado = aTexto;
    const Qt::CaseSensitivity cs = isIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype i = 0; i < aStringSubstituidos.size(); ++i) {
        // An empty placeholder would put the value between every character.
        if (!aStringSubstituidos[i].isEmpty()) {
            resultado.replace(aStringSubstituidos[i], aStringSubstitutos[i], cs);
        }
    }
    return resultado;
}
