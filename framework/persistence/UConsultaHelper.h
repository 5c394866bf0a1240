#pragma once

#include <functional>

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "UConsulta.h"

class TFbConsulta;

// How a statement that hit a deadlock is tried again: at most `tentativas`
// runs in all, pausing `pausaInicialMs` after the first failure and twice
// as long after each further one. `aguardar` pauses (the object helper's
// wait unless replaced: tests pass one that does not sleep).
struct TTentativasDeadlock {
    int tentativas = 5;
    int pausaInicialMs = 50;
    std::function<void(int milissegundos)> aguardar;
};

// What the data-access objects do with their queries: run a statement with a
// bounded retry on deadlocks and the statement log of the debugging mode, the
// statement text with its values for that log, refresh-or-open, and parameters
// by name with a missing one tolerated.
class TConsultaHelper {
public:
    using TParametros = QList<QPair<QString, QVariant>>;

    // Runs the statement: with `executeBlockOuProcedure` it answers rows
    // (refreshed when open, else opened), otherwise it is executed. A failure
    // of the engine whose message contains "deadlock" is tried again (TTentativasDeadlock);
    // the last one reaches the caller unchanged, as does any other failure. In
    // the debugging mode each run is logged to "scripts" with getSql(true).
    static void executarScript(IConsulta& consulta, const QString& identificador, bool executeBlockOuProcedure,
                               const TTentativasDeadlock& tentativas = TTentativasDeadlock{});

    // The SQL text; with `substituirParametrosPorValor`, each ":NOME" followed
    // by a blank, a comma, a closing parenthesis or the end of the text takes
    // its value as a SQL literal, written as it is. A parameter whose name
    // marks a secret (senha, password, token, chave) shows '***' instead. Then
    // "\rscript original: " and the unchanged text.
    static QString getSql(const IConsulta& consulta, bool substituirParametrosPorValor);
    // A parameter name that marks a secret.
    static bool isParametroSecreto(const QString& nome);

    // Refreshes an open query, opens a closed one.
    static void atualizar(IConsulta& consulta);
    // Each pair's parameter takes its value, then refresh-or-open. A name the
    // query does not have is skipped unless `erroSeParametroInexistente`.
    // Failures reach the caller as "Falha ao atualizar o Dataset.\r" + message.
    static void atualizar(TFbConsulta& consulta, const TParametros& parametros, bool erroSeParametroInexistente);
    static void atualizar(TFbConsulta& consulta, const QString& parametro, const QVariant& valor,
                          bool erroSeParametroInexistente);
    // The parameters from position `indice` (0-based) on take the values in order.
    static void valorParametros(TFbConsulta& consulta, const QVariantList& valores, int indice = 0);
};
