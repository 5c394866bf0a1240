#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Named parameters of a statement (":NOME") turned into the engine's positional ones.
// Text inside quotes, comments and the body of a PSQL block (from its first BEGIN on)
// is left alone.
struct TSqlPosicional {
    QString sql;            // the text with every parameter replaced by "?"
    QStringList nomes;      // distinct names, in order of first use
    QList<int> ocorrencias; // for each "?", the index of its name in `nomes`
};

TSqlPosicional converterParametrosNomeados(const QString& sql);
