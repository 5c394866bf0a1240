#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Regular expressions (PCRE through QRegularExpression) with one engine per
// thread, so texts may be matched on several threads at once. Options are never
// changed from the default (case-sensitive, single-line). Replacements take
// "$1", "${1}" or "\1" group references. An invalid pattern raises EErro with the
// engine's message.
namespace Regex {

// One thread's engine: keeps the last compiled pattern.
class TMotorRegex {
public:
    const QRegularExpression& compilar(const QString& expressao);

private:
    QRegularExpression fExpressao;
    bool fCompilada = false;
};

// The first match (empty when none); with `expressaoResultado`, that match with
// every match in it replaced by `expressaoResultado` (empty when it no longer matches).
QString getString(const QString& str, const QString& expressao, const QString& expressaoResultado = {});
// Every match in order, each rewritten as in getString.
QStringList getStrings(const QString& str, const QString& expressao, const QString& expressaoResultado = {});
// Every match replaced; unchanged when nothing matches.
QString replaceAll(const QString& texto, const QString& expressao, const QString& substituirPor);
// The first match is not empty.
bool contem(const QString& texto, const QString& expressao);
// The first match is the whole text.
bool validar(const QString& texto, const QString& expressao);

// The calling thread's engine (made on first use, kept until the end of the program).
TMotorRegex& getExpressaoRegular();

// A replacement with its group references filled from one match.
QString expandirSubstituicao(const QRegularExpressionMatch& match, const QString& substituicao);

}  // namespace Regex
