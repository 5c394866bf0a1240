#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "UExcecoes.h"

// A failure reported by the database engine or its client library. The message is the
// engine's own text; `codigo` is the first error code of its status (0 when none), `codigos`
// every error code of it, in order (the cause often follows a general first one).
class EBancoDados : public EErro {
public:
    explicit EBancoDados(const QString& mensagem, long codigo = 0, QList<long> codigos = {})
        : EErro(mensagem), fCodigo(codigo), fCodigos(std::move(codigos))
    {
    }
    long getCodigo() const { return fCodigo; }
    bool temCodigo(long codigo) const { return fCodigo == codigo || fCodigos.contains(codigo); }

private:
    long fCodigo;
    QList<long> fCodigos;
};

// What statement execution and the statement text need of a query: its SQL text, its
// named parameters in order of first use with their values, and the three ways of
// running it. The data-access layer's queries implement it.
class IConsulta {
public:
    virtual ~IConsulta() = default;

    virtual QString getTextoSql() const = 0;
    // Distinct parameter names, in order of first use in the text.
    virtual QStringList listarParametros() const = 0;
    virtual QVariant getValorParametro(const QString& nome) const = 0;

    virtual bool isAberta() const = 0;
    // Runs a statement that answers rows and positions on the first one.
    virtual void abrir() = 0;
    // Runs an open statement again, with the current parameter values.
    virtual void atualizar() = 0;
    // Runs a statement that answers no rows.
    virtual void executar() = 0;

    // Identifies the connection the query runs on (for diagnostics).
    virtual quintptr getIdentificadorConexao() const = 0;
};
