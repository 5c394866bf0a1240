/*
 * Feeds lookup combo boxes with data from a table, from an SQL statement or from literal rows. For
 * a database source, montarInstrucao writes the SQL, newQuery runs it and copiarConsulta copies
 * the result into memory, so the combo does not depend on the open query. Literal rows become a
 * data set in newCds. These paths end in the first configurar, which hands the data set to the
 * combo. posicionarDataSet and getValorDataSet go back from the combo's chosen key to its record.
 */
#include "ULookups.h"

#include <algorithm>

#include "UCondicao.h"
#include "UConversoes.h"
#include "UDataSet.h"
#include "UDataSetObjetos.h"
#include "UExcecoes.h"
#include "UFbConsulta.h"
#include "UIdentificadorSql.h"
#include "mcEdicao.h"
#include "mcLookupComboBox.h"

namespace Lookups {

namespace {

// Spaces around names and blank parts are dropped: "ID; NOME;" gives "ID" and "NOME".
QStringList separar(const QString& nomes)
{
    QStringList lista;
    for (const QString& n : nomes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!n.trimmed().isEmpty()) {
            lista.append(n.trimmed());
        }
    }
    return lista;
}

// The field type of a value of a literal row: text, integer, decimal or date and time.
TTipoCampo tipoDoValor(const QVariant& valor)
{
    TTipoCampo tipo = TTipoCampo::Desconhecido;
    try {
        // An error while finding the type is treated like an unknown type, so that callers get the
        // single message thrown below.
        tipo = Conversoes::getTipoCampoDB(valor);
    } catch (const std::exception&) {
        tipo = TTipoCampo::Desconhecido;
    }
    if (tipo == TTipoCampo::Texto || tipo == TTipoCampo::Inteiro || tipo == TTipoCampo::Decimal
        || tipo == TTipoCampo::DataHora) {
        return tipo;
    }
    throw EExcecao(QStringLiteral("Falha ao gerar cds, tipo de campo não implementado."));
}

// Fields typed from the rows: the first non-null value of each position decides.
QList<TCampoDataSet> camposDasLinhas(const QStringList& nomes, const std::vector<QVariantList>& linhas)
{
    QList<TCampoDataSet> campos;
    for (int i = 0; i < nomes.size(); ++i) {
        // Stays text of 255 when no row has a value at this position, as there is nothing to take
        // a type from.
        TCampoDataSet campo{nomes.at(i), TTipoCampo::Texto, 255};
        const auto primeiro = std::find_if(linhas.begin(), linhas.end(), [i](const QVariantList& l) {
            // Rows may be shorter than the list of names; a missing value counts as null.
            return i < l.size() && !l.at(i).isNull();
        });
        if (primeiro != linhas.end()) {
            campo.tipo = tipoDoValor(primeiro->at(i));
            campo.tamanho = 0;
            if (campo.tipo == TTipoCampo::Texto) {
                // The size is that of the longest text of all the rows, not of the first: "SP" and
                // "Bahia" give 5.
                for (const QVariantList& l : linhas) {
                    if (i < l.size()) {
                        campo.tamanho = std::max(campo.tamanho, static_cast<int>(l.at(i).toString().size()));
                    }
                }
                // Keeps the size at 1 or more when the texts found are all empty.
                campo.tamanho = std::max(campo.tamanho, 1);
            }
        }
        campos.append(campo);
    }
    return campos;
}

}  // namespace

void configurar(TmcLookupComboBox* lookup, std::shared_ptr<TDataSet> dataSet, const QString& campoChave,
                const QString& listFieldNames, int listFieldIndex, const QStringList& titulos)
{
    if (lookup) {
        lookup->configurar(std::move(dataSet), campoChave, listFieldNames, listFieldIndex, titulos);
        // the list as wide as its columns, not as narrow as the box
        lookup->setDropDownAutoWidth(true);
    }
}

void configurar(TmcLookupComboBox* lookup, std::shared_ptr<TDataSet> dataSet, const QString& campoChave,
                const QString& listFieldNames, int listFieldIndex, const QString& titulos)
{
    // Empty parts are kept here, unlike in separar, so that each title stays at its column's
    // position: "Código;;Nome" is three titles.
    configurar(lookup, std::move(dataSet), campoChave, listFieldNames, listFieldIndex,
               titulos.split(QLatin1Char(';')));
}

QString montarInstrucao(const QString& tabelaOuInstrucao, const QString& campoChave, const QString& listFieldNames,
                        const ICondicao* condicao, const QString& fieldsAdicionais)
{
    const QString where = condicao ? condicao->getCondicao(false).trimmed() : QString();
    // Text that begins with "select", in any case, is taken as a whole statement; anything else is
    // taken as a table name.
    if (tabelaOuInstrucao.trimmed().toLower().startsWith(QLatin1String("select"))) {
        // the code's own statement
        if (!fieldsAdicionais.isEmpty()) {
            // The fields of a complete statement are not rewritten, so extra ones could not be
            // added to it here.
            throw EExcecao(QStringLiteral("Informe os fields adicionais na instrução."));
        }
        if (where.isEmpty()) {
            return tabelaOuInstrucao;
        }
        // Searches the whole text, so a "where" inside a subselect also counts and a condition is
        // then refused.
        if (tabelaOuInstrucao.contains(QLatin1String("where"), Qt::CaseInsensitive)) {
            throw EExcecao(QStringLiteral("Impossível informar duas condiçãoes."));
        }
        // The condition goes at the very end, so a statement that comes with one must not close
        // with an ORDER BY or GROUP BY.
        return tabelaOuInstrucao + QStringLiteral(" WHERE ") + where;
    }
    // Names become part of the SQL text, where a parameter cannot stand for them, so they go
    // through verificar first.
    const QStringList mostrados = IdentificadorSql::verificar(separar(listFieldNames));
    IdentificadorSql::verificar(campoChave);
    QStringList linhas{QStringLiteral("SELECT ") + mostrados.join(QLatin1Char(','))};
    if (!fieldsAdicionais.isEmpty()) {
        linhas.append(QStringLiteral(",") + IdentificadorSql::verificar(separar(fieldsAdicionais)).join(QLatin1Char(',')));
    }
    // The key must be in the result even when it is not shown. Key ID with "NOME;UF" on CIDADE
    // gives "SELECT NOME,UF", ",ID" and "FROM CIDADE" on three lines. The comparison is
    // case-sensitive.
    if (!mostrados.contains(campoChave)) {
        linhas.append(QStringLiteral(",") + campoChave);
    }
    linhas.append(QStringLiteral("FROM ") + IdentificadorSql::verificar(tabelaOuInstrucao));
    if (!where.isEmpty()) {
        linhas.append(QStringLiteral("WHERE ") + where);
    }
    return linhas.join(QLatin1Char('\n'));
}

std::unique_ptr<TFbConsulta> newQuery(TFbConexao* conexao, const QString& tabelaOuInstrucao,
                                      const QString& campoChave, const QString& listFieldNames,
                                      const ICondicao* condicao, const QString& fieldsAdicionais)
{
    auto query = std::make_unique<TFbConsulta>(conexao);
    query->setSql(montarInstrucao(tabelaOuInstrucao, campoChave, listFieldNames, condicao, fieldsAdicionais));
    if (condicao) {
        // The condition's text is already in the SQL; this supplies the values for it, and has to
        // happen between setSql and abrir.
        condicao->configurarParametros(*query);
    }
    // Without a connection the query is returned with its SQL set but not opened.
    if (conexao) {
        query->abrir();
    }
    return query;
}

std::shared_ptr<TDataSet> copiarConsulta(TFbConsulta& query)
{
    // the fields as the statement describes them: a Boolean, a blob or an integer key
    // keeps its type whatever the rows hold
    const QList<TCampoDataSet> campos = query.listarDefinicoesCampos();
    std::vector<QVariantList> linhas;
    // Reads from the query's current record and leaves it at the end. A query that is not open
    // gives a data set without rows.
    for (; query.isAberta() && !query.isEof(); query.proximo()) {
        QVariantList linha;
        for (int i = 0; i < campos.size(); ++i) {
            linha.append(query.getValor(i));
        }
        linhas.push_back(std::move(linha));
    }
    auto dataSet = std::make_shared<TDataSet>();
    dataSet->carregar(campos, std::move(linhas));
    return dataSet;
}

void configurar(TmcLookupComboBox* lookup, TFbConexao* conexao, const QString& tabelaOuInstrucao,
                const QString& campoChave, const QString& listFieldNames, int listFieldIndex,
                const QStringList& titulos, const ICondicao* condicao, const QString& fieldsAdicionais,
                bool utilizarCds)
{
    std::shared_ptr<TDataSet> dataSet;
    {
        auto query = newQuery(conexao, tabelaOuInstrucao, campoChave, listFieldNames, condicao, fieldsAdicionais);
        dataSet = copiarConsulta(*query);
    }  // the query is freed here, before the combo is set up
    if (utilizarCds) {
        auto cds = std::make_shared<TDataSet>();
        TClientDataSetHelper::criar(*cds, *dataSet, true);
        dataSet = std::move(cds);
    }
    configurar(lookup, std::move(dataSet), campoChave, listFieldNames, listFieldIndex, titulos);
}

std::shared_ptr<TDataSet> newCds(const QString& campoChave, const QString& listFieldNames,
                                 const QList<QVariantList>& valores)
{
    // Fixes the column order that `valores` must follow: key fields first, then the shown fields
    // not yet named. Key "ID" with "NOME;ID" expects rows such as {1, "Ana"}.
    QStringList nomes = separar(campoChave);
    for (const QString& campo : separar(listFieldNames)) {
        if (!nomes.contains(campo)) {
            nomes.append(campo);
        }
    }
    std::vector<QVariantList> linhas(valores.begin(), valores.end());
    const QList<TCampoDataSet> campos = camposDasLinhas(nomes, linhas);
    auto dataSet = std::make_shared<TDataSet>();
    // All fields are declared before criar, and records are added only after it.
    for (const TCampoDataSet& c : campos) {
        dataSet->adicionarCampo(c.nome, c.tipo, c.tamanho);
    }
    dataSet->criar();
    for (const QVariantList& linha : valores) {
        dataSet->adicionar();
        // Values beyond the known fields are ignored, and fields beyond the end of a short row are
        // left unset.
        for (int i = 0; i < nomes.size() && i < linha.size(); ++i) {
            dataSet->setValor(nomes.at(i), linha.at(i));
        }
        dataSet->gravar();
    }
    return dataSet;
}

void configurar(TmcLookupComboBox* lookup, const QString& campoChave, const QString& listFieldNames,
                int listFieldIndex, const QStringList& titulos, const QList<QVariantList>& valores)
{
    configurar(lookup, newCds(campoChave, listFieldNames, valores), campoChave, listFieldNames, listFieldIndex,
               titulos);
}

bool posicionarDataSet(TmcLookupComboBox* lookup)
{
    // A missing combo and a combo without a data set are treated alike: both throw, while a key
    // that is not found only answers false.
    TDataSet* dataSet = lookup ? lookup->dataSet().get() : nullptr;
    if (!dataSet) {
        throw EExcecao(QStringLiteral("O \"dataSet\" não está configurado."));
    }
    const QVariant chave = lookup->editValue();
    if (chave.isNull()) {
        return false;
    }
    const QStringList campos = separar(lookup->keyFieldNames());
    // several key fields: the edit value is the list of their values
    const QVariantList valores = campos.size() > 1 ? chave.toList() : QVariantList{chave};
    for (int r = 0; r < dataSet->quantidadeRegistros(); ++r) {
        // If the number of key values differs from the number of key fields, no record can match,
        // and the comparison below is skipped.
        bool igual = valores.size() == campos.size();
        for (int i = 0; igual && i < campos.size(); ++i) {
            igual = Mc::mesmoValor(dataSet->valor(r, dataSet->indiceCampo(campos.at(i))), valores.at(i));
        }
        if (igual) {
            // The first matching record wins when keys repeat. The data set is repositioned only
            // here, so a failed search does not ask it to move.
            return dataSet->posicionar(r);
        }
    }
    return false;
}

QVariant getValorDataSet(TmcLookupComboBox* lookup, const QString& campo)
{
    // Leaves the data set on the record found, which the read below relies on. With no key or no
    // match the answer is an invalid QVariant; without a data set the exception passes through.
    if (!posicionarDataSet(lookup)) {
        return {};
    }
    return lookup->dataSet()->valor(campo);
}

}  // namespace Lookups
