/*
 * Rewrites SQL in one left-to-right scan, swapping named parameters for "?" and recording which
 * name each mark stands for. Each turn copies a stretch that must stay untouched, converts one
 * parameter or copies one character. The branch order matters: quotes and comments are tested
 * before BEGIN, so a BEGIN inside them does not end the conversion.
 */
#include "UFbParametrosSql.h"

namespace {

bool isLetraNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Whether a whole word equal to `palavra` (case ignored) starts at i.
bool palavraEm(const QString& sql, qsizetype i, QLatin1StringView palavra)
{
    // Both neighbours must be non-name characters or the edge of the text: "AS BEGIN" matches,
    // "BEGINNER" and "X_BEGIN" do not.
    if (i > 0 && isLetraNome(sql[i - 1])) {
        return false;
    }
    if (sql.size() - i < palavra.size() || sql.mid(i, palavra.size()).compare(palavra, Qt::CaseInsensitive) != 0) {
        return false;
    }
    const qsizetype fim = i + palavra.size();
    return fim >= sql.size() || !isLetraNome(sql[fim]);
}

}  // namespace

TSqlPosicional converterParametrosNomeados(const QString& sql)
{
    TSqlPosicional r;
    r.sql.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // a quoted text or name; a doubled quote stays inside
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing quote j equals n; mid() clamps the length, so the rest is copied and
            // the scan ends.
            r.sql += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            r.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            r.sql += sql.mid(i, j - i);
            i = j;
        } else if (palavraEm(sql, i, QLatin1StringView("BEGIN"))) {
            // a PSQL body: its ":variavel" are the block's own
            r.sql += sql.mid(i);
            i = n;
        } else if (c == QLatin1Char(':') && i + 1 < n && isLetraNome(sql[i + 1]) &&
                   !(i > 0 && isLetraNome(sql[i - 1]))) {
            // A colon right after a name character does not get here, so "[1:3]" passes unchanged.
            qsizetype j = i + 1;
            while (j < n && isLetraNome(sql[j])) {
                ++j;
            }
            const QString nome = sql.mid(i + 1, j - i - 1);
            qsizetype indice = -1;
            // A repeated name reuses its index, whatever its case: "A = :ID OR B = :id OR C = :X"
            // gives nomes ID, X and ocorrencias 0, 0, 1.
            for (qsizetype k = 0; k < r.nomes.size(); ++k) {
                if (r.nomes[k].compare(nome, Qt::CaseInsensitive) == 0) {
                    indice = k;
                    break;
                }
            }
            if (indice < 0) {
                indice = r.nomes.size();
                r.nomes.append(nome);
            }
            r.ocorrencias.append(static_cast<int>(indice));
            r.sql += QLatin1Char('?');
            i = j;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}
