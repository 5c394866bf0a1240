/*
 * Finds, extracts, tests and replaces text with Qt regular expressions, keeping one engine per
 * thread. The search functions get their thread's engine from getExpressaoRegular, have compilar
 * set the pattern and then match with it. Engines are added to a shared map and not removed here,
 * so a reference to one stays valid after the lock is released. Replacement texts are expanded by
 * expandirSubstituicao for each match.
 */
#include "URegex.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "UExcecoes.h"

namespace {

// The engines of every thread that used one, by thread id as decimal text.
// Made before first use; only read under the read lock, changed under the write lock.
struct MapaExpressoes {
    std::shared_mutex sincronizador;
    std::map<QString, std::unique_ptr<Regex::TMotorRegex>> mapaExpressoes;
};

MapaExpressoes& mapa()
{
    static MapaExpressoes instancia;
    return instancia;
}

// Every match of `expressao` in `texto` replaced by `substituicao`.
QString substituirTodos(const QRegularExpression& expressao, const QString& texto, const QString& substituicao)
{
    QString resultado;
    // End of the previous match: the text between it and the next match is copied unchanged, so
    // "a1b22" with "\d+" and "#" gives "a#b#".
    qsizetype ultimo = 0;
    auto it = expressao.globalMatch(texto);
    bool achou = false;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        achou = true;
        resultado += QStringView(texto).mid(ultimo, m.capturedStart(0) - ultimo);
        resultado += Regex::expandirSubstituicao(m, substituicao);
        ultimo = m.capturedEnd(0);
    }
    if (!achou) {
        return texto;
    }
    resultado += QStringView(texto).mid(ultimo);
    return resultado;
}

// The match rewritten by the replacement, matched again with the same pattern.
QString reescrever(const QRegularExpression& expressao, const QString& trecho, const QString& expressaoResultado)
{
    // The piece is matched without its surroundings, so a pattern that depends on them may no
    // longer hold: "(?<=a)\d" finds "5" in "a5" but not in "5" alone, and the result is then
    // empty.
    if (!expressao.match(trecho).hasMatch()) {
        return {};
    }
    return substituirTodos(expressao, trecho, expressaoResultado);
}

}  // namespace

namespace Regex {

// Sets the pattern only when it differs from the last one. The reference is to the engine's own
// expression, so the next call on the same thread with another pattern changes it.
const QRegularExpression& TMotorRegex::compilar(const QString& expressao)
{
    if (!fCompilada || fExpressao.pattern() != expressao) {
        fExpressao.setPattern(expressao);
        fCompilada = true;
    }
    // Checked on each call, so a bad pattern raises again when it is repeated.
    if (!fExpressao.isValid()) {
        throw EErro(fExpressao.errorString() + QStringLiteral(" (posição ") +
                    QString::number(fExpressao.patternErrorOffset()) + QLatin1Char(')'));
    }
    return fExpressao;
}

TMotorRegex& getExpressaoRegular()
{
    // The system may reuse the id of a finished thread; the new thread then takes over that
    // engine, which is harmless because compilar compares the pattern.
    const QString chave = QString::number(static_cast<qint64>(gettid()));
    auto& m = mapa();
    {
        std::shared_lock leitura(m.sincronizador);
        const auto it = m.mapaExpressoes.find(chave);
        if (it != m.mapaExpressoes.end()) {
            // The map holds pointers, so engines added by other threads do not move this one.
            return *it->second;
        }
    }
    std::unique_lock escrita(m.sincronizador);
    auto& motor = m.mapaExpressoes[chave];
    if (!motor) {
        motor = std::make_unique<TMotorRegex>();
    }
    return *motor;
}

// Works on the first match only: "x 12-34" with "(\d+)-(\d+)" and "$2/$1" gives "34/12". No match
// gives an empty text.
QString getString(const QString& str, const QString& expressao, const QString& expressaoResultado)
{
    const QRegularExpression& re = getExpressaoRegular().compilar(expressao);
    const QRegularExpressionMatch m = re.match(str);
    if (!m.hasMatch()) {
        return {};
    }
    if (expressaoResultado.isEmpty()) {
        return m.captured(0);
    }
    return reescrever(re, m.captured(0), expressaoResultado);
}

QStringList getStrings(const QString& str, const QString& expressao, const QString& expressaoResultado)
{
    const QRegularExpression& re = getExpressaoRegular().compilar(expressao);
    QStringList resultado;
    auto it = re.globalMatch(str);
    while (it.hasNext()) {
        const QString trecho = it.next().captured(0);
        // A match that cannot be rewritten adds an empty text, so the list has one entry per
        // match.
        resultado.append(expressaoResultado.isEmpty() ? trecho : reescrever(re, trecho, expressaoResultado));
    }
    return resultado;
}

QString replaceAll(const QString& texto, const QString& expressao, const QString& substituirPor)
{
    return substituirTodos(getExpressaoRegular().compilar(expressao), texto, substituirPor);
}

bool contem(const QString& texto, const QString& expressao)
{
    const QRegularExpressionMatch m = getExpressaoRegular().compilar(expressao).match(texto);
    // An empty first match does not count: "\d*" matches "abc" with nothing, and the result is
    // false.
    return m.hasMatch() && !m.captured(0).isEmpty();
}

bool validar(const QString& texto, const QString& expressao)
{
    const QRegularExpressionMatch m = getExpressaoRegular().compilar(expressao).match(texto);
    // The first match must be the whole text, so no anchors are needed. The order of alternatives
    // matters: "a|ab" takes only "a" from "ab" and fails.
    return m.hasMatch() && m.captured(0) == texto;
}

QString expandirSubstituicao(const QRegularExpressionMatch& match, const QString& substituicao)
{
    // The last group that captured something in this match, which can be lower than the number of
    // groups in the pattern.
    const int grupos = match.lastCapturedIndex();
    QString r;
    for (qsizetype i = 0; i < substituicao.size(); ++i) {
        const QChar c = substituicao[i];
        const bool temProximo = i + 1 < substituicao.size();
        if (c == QLatin1Char('$') && temProximo && substituicao[i + 1] == QLatin1Char('{')) {
            const qsizetype fecha = substituicao.indexOf(QLatin1Char('}'), i + 2);
            // Needs a closing brace and a name between the two; otherwise the "$" and what follows
            // are copied as plain text.
            if (fecha > i + 2) {
                const QString nome = substituicao.mid(i + 2, fecha - i - 2);
                bool numero = false;
                const int n = nome.toInt(&numero);
                r += numero ? match.captured(n) : match.captured(nome);
                i = fecha;
                continue;
            }
        } else if (c == QLatin1Char('$') && temProximo && substituicao[i + 1] == QLatin1Char('&')) {
            r += match.captured(0);
            ++i;
            continue;
        } else if ((c == QLatin1Char('$') || c == QLatin1Char('\\')) && temProximo && substituicao[i + 1].isDigit()) {
            // "$12" is group 12 when it exists, else group 1 followed by "2".
            int n = substituicao[i + 1].digitValue();
            qsizetype usados = 1;
            // Only "$" takes a second digit: "\12" is group 1 followed by "2".
            if (c == QLatin1Char('$') && i + 2 < substituicao.size() && substituicao[i + 2].isDigit()) {
                const int dois = n * 10 + substituicao[i + 2].digitValue();
                if (dois <= grupos) {
                    n = dois;
                    usados = 2;
                }
            }
            // A group that does not exist or took no part adds nothing.
            r += match.captured(n);
            i += usados;
            continue;
        }
        r += c;
    }
    return r;
}

}  // namespace Regex
