#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class ICondicao;
class TDataSet;
class TFbConexao;
class TFbConsulta;
class TmcLookupComboBox;

// Sets up lookup combos from data: a dataset, a query on a connection, or rows of
// values written in code. Statements are built from names the code supplies (each
// checked as an identifier); a condition comes as a built condition whose values
// are bound parameters, never as text typed by a user.
namespace Lookups {

// The rows of a dataset (shared with the combo).
void configurar(TmcLookupComboBox* lookup, std::shared_ptr<TDataSet> dataSet, const QString& campoChave,
                const QString& listFieldNames, int listFieldIndex, const QStringList& titulos = {});
void configurar(TmcLookupComboBox* lookup, std::shared_ptr<TDataSet> dataSet, const QString& campoChave,
                const QString& listFieldNames, int listFieldIndex, const QString& titulos);

// The statement of a lookup: either the code's own whole statement (it begins with
// "select"; no additional fields then, and no second WHERE), or one built from a table:
//   SELECT <shown fields>
//   ,<additional fields>        (when given)
//   ,<key field>                (when not shown)
//   FROM <table>
//   WHERE ...                   (the condition, when given)
// Raises "Informe os fields adicionais na instrução." and "Impossível informar duas
// condiçãoes." as the rules above say, and EExcecao for a name that is no identifier.
QString montarInstrucao(const QString& tabelaOuInstrucao, const QString& campoChave, const QString& listFieldNames,
                        const ICondicao* condicao = nullptr, const QString& fieldsAdicionais = {});

// The statement above on the connection, its condition's values bound, opened.
std::unique_ptr<TFbConsulta> newQuery(TFbConexao* conexao, const QString& tabelaOuInstrucao,
                                      const QString& campoChave, const QString& listFieldNames,
                                      const ICondicao* condicao = nullptr, const QString& fieldsAdicionais = {});

// The rows of an open query, read to the end, as a dataset with the query's own fields.
std::shared_ptr<TDataSet> copiarConsulta(TFbConsulta& query);

// A lookup on a connection: the statement's rows, with the query's fields, in a dataset
// the combo shares; the query is freed once read. With `utilizarCds` the combo gets a
// client dataset made from that one (TClientDataSetHelper::criar, its rows included).
void configurar(TmcLookupComboBox* lookup, TFbConexao* conexao, const QString& tabelaOuInstrucao,
                const QString& campoChave, const QString& listFieldNames, int listFieldIndex,
                const QStringList& titulos = {}, const ICondicao* condicao = nullptr,
                const QString& fieldsAdicionais = {}, bool utilizarCds = false);

// A dataset of literal rows: the key fields (";"), then each shown field not yet
// listed; each field's type from its first non-null value (text as long as the
// longest text, integer, decimal, date and time), 255-character text when every
// value is null. Other types raise "Falha ao gerar cds, tipo de campo não implementado.".
std::shared_ptr<TDataSet> newCds(const QString& campoChave, const QString& listFieldNames,
                                 const QList<QVariantList>& valores);
void configurar(TmcLookupComboBox* lookup, const QString& campoChave, const QString& listFieldNames,
                int listFieldIndex, const QStringList& titulos, const QList<QVariantList>& valores);

// Moves the combo's list dataset to the row whose key is the combo's edit value:
// whether there is one. Raises 'O "dataSet" não está configurado.' without rows.
bool posicionarDataSet(TmcLookupComboBox* lookup);
// After a successful positioning the field's value of that row; else Null.
QVariant getValorDataSet(TmcLookupComboBox* lookup, const QString& campo);

}  // namespace Lookups
