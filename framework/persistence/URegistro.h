#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "UCondicao.h"
#include "UObjetoInterface.h"
#include "USql.h"

class TFbConexao;
class TFbConsulta;

// One row of a table written and read by column names, without an entity class
// (TSql::newRegistro). Values are bound as parameters; a column written again
// replaces its value. The statements come from the TSql of the configuration that
// matches the connection (none: the default configuration).
class TRegistro : public TObjetoInterface {
public:
    virtual void Create(const QString& nomeTabela);

    const QString& getNomeTabela() const { return nomeTabela; }
    TRegistro* campo(const QString& nome, const QVariant& valor, bool blob = false);
    TRegistro* getCampo(const QString& nome, const QVariant& valor);
    // Pairs of (column, value).
    TRegistro* campos(const QList<QVariantList>& pares);
    TRegistro* blobField(const QString& nome);
    TRegistro* blobFields(const QStringList& nomes);
    QStringList listarCampos() const;

    // The new row's first key column (RETURNING); null when the table has no key.
    QVariant incluir(TFbConexao* conexao);
    QVariant incluirOuAlterar(TFbConexao* conexao, const QString& camposMatching);
    // Without a condition, or with one that has no text, nothing runs: it raises.
    void alterar(TFbConexao* conexao, const TCondicaoRef& condicao);
    void alterar(TFbConexao* conexao, const QVariant& valorChave);
    // Without a condition, or with one that has no text, nothing runs: it raises.
    void excluir(TFbConexao* conexao, const TCondicaoRef& condicao);
    void excluir(TFbConexao* conexao, const QVariant& valorChave);
    // The open rows of the columns (separated by ","; none: every column), owned by the
    // caller. Only on a row with no value written.
    std::unique_ptr<TFbConsulta> buscar(TFbConexao* conexao, const TCondicaoRef& condicao,
                                        const QString& campos = {});

private:
    TSql* sql(TFbConexao* conexao) const;
    void vincular(TFbConsulta& query) const;
    QVariant executarComRetorno(TFbConexao* conexao, const QString& instrucao, TSql* sql);

    QString nomeTabela;
    std::vector<TSql::TCampo> mapaCampos;
};
