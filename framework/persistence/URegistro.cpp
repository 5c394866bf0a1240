/*
 * Collects column values for one table and turns them into insert, update, delete or select
 * statements. Create must run first, since every statement uses the table name it stores. The
 * campo methods fill a list whose names go to the statement generator and whose values vincular
 * binds under those same names, so both sides come from one list. Executing does not clear that
 * list, and buscar refuses to run while it has entries.
 */
#include "URegistro.h"

#include "UConversoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UIdentificadorSql.h"
#include "UTiposPrimitivos.h"

void TRegistro::Create(const QString& tabela)
{
    nomeTabela = IdentificadorSql::verificar(tabela);
}

TRegistro* TRegistro::campo(const QString& nome, const QVariant& valor, bool blob)
{
    // The name becomes part of the SQL text, so it is checked before it enters the list.
    IdentificadorSql::verificar(nome);
    TSql::TCampo novo = TSql::TCampo::valorFixo(nome, valor, blob);
    for (TSql::TCampo& existente : mapaCampos) {
        if (existente.nome == nome) {
            // The whole entry is replaced in its position, blob mark included: after a blobField
            // call, writing the column again without blob removes the mark. Names are compared
            // with case.
            existente = novo;
            return this;
        }
    }
    mapaCampos.push_back(novo);
    return this;
}

TRegistro* TRegistro::getCampo(const QString& nome, const QVariant& valor)
{
    return campo(nome, valor, false);
}

TRegistro* TRegistro::campos(const QList<QVariantList>& pares)
{
    // Pairs are stored as they are read, so those before an invalid one remain in the row when
    // this raises.
    for (const QVariantList& par : pares) {
        if (par.size() != 2) {
            throw EExcecao(QStringLiteral("Cada campo deve ser informado com o seu nome e o seu valor."));
        }
        campo(par.at(0).toString(), par.at(1));
    }
    return this;
}

TRegistro* TRegistro::blobField(const QString& nome)
{
    // Marks only columns already written; an unknown name is ignored without error. Call it after
    // campo.
    for (TSql::TCampo& existente : mapaCampos) {
        if (existente.nome == nome) {
            existente.blob = true;
        }
    }
    return this;
}

TRegistro* TRegistro::blobFields(const QStringList& nomes)
{
    for (const QString& nome : nomes) {
        blobField(nome);
    }
    return this;
}

QStringList TRegistro::listarCampos() const
{
    QStringList nomes;
    for (const TSql::TCampo& c : mapaCampos) {
        nomes << c.nome;
    }
    return nomes;
}

TSql* TRegistro::sql(TFbConexao* conexao) const
{
    return TSql::getInstancia(TSql::getConfiguracao(conexao));
}

void TRegistro::vincular(TFbConsulta& query) const
{
    for (const TSql::TCampo& c : mapaCampos) {
        // A blob with content is bound as bytes, either as given or converted from its text. A
        // null or empty one takes the ordinary path below.
        if (c.blob && !Variantes::isNuloOuVazio(c.valor)) {
            query.setParametroBytes(c.nome, c.valor.metaType().id() == QMetaType::QByteArray
                                                ? c.valor.toByteArray()
                                                : Conversoes::toMemoryStream(Conversoes::varToStr(c.valor)));
            continue;
        }
        QVariant valor = c.valor;
        // Booleans are bound as 1 or 0 and Currency as a double; other types go through unchanged.
        if (valor.metaType().id() == QMetaType::Bool) {
            valor = valor.toBool() ? 1 : 0;
        } else if (Variantes::isCurrency(valor)) {
            valor = valor.value<Currency>().paraDouble();
        }
        query.setParametro(c.nome, valor);
    }
}

QVariant TRegistro::executarComRetorno(TFbConexao* conexao, const QString& instrucao, TSql* gerador)
{
    auto query = gerador->newQuery(true, conexao);
    query->setSql(instrucao);
    vincular(*query);
    query->executar();
    // The generated key comes back in an output parameter named after the column: for a key ID,
    // "RET_ID". With a key of several columns, only the first is returned.
    const QStringList chaves = gerador->getCamposPK(nomeTabela);
    if (chaves.isEmpty()) {
        return {};
    }
    return query->getParametroSaida(QStringLiteral("RET_") + chaves.first());
}

QVariant TRegistro::incluir(TFbConexao* conexao)
{
    TSql* gerador = sql(conexao);
    return executarComRetorno(conexao, gerador->getInstrucaoInsert(nomeTabela, listarCampos(), true), gerador);
}

QVariant TRegistro::incluirOuAlterar(TFbConexao* conexao, const QString& camposMatching)
{
    TSql* gerador = sql(conexao);
    return executarComRetorno(
        conexao, gerador->getInstrucaoUpdateOrInsert(nomeTabela, listarCampos(), camposMatching), gerador);
}

void TRegistro::alterar(TFbConexao* conexao, const TCondicaoRef& condicao)
{
    // Runs before the query is created, so an update without a usable condition never reaches the
    // database.
    TSql::exigirCondicao(QStringLiteral("UPDATE"), nomeTabela, condicao);
    TSql* gerador = sql(conexao);
    auto query = gerador->newQuery(true, conexao);
    query->setSql(gerador->getInstrucaoUpdate(nomeTabela, listarCampos(), QVariantList(), condicao));
    vincular(*query);
    // The condition carries its own parameters, which vincular does not know about; they must be
    // bound before executing.
    if (condicao) {
        condicao->configurarParametros(*query);
    }
    query->executar();
}

void TRegistro::alterar(TFbConexao* conexao, const QVariant& valorChave)
{
    // A null or empty key is refused before the connection's configuration is consulted.
    if (Variantes::isNuloOuVazio(valorChave)) {
        throw EExcecao(QStringLiteral("Valor da chave primária não informado."));
    }
    const QStringList chaves = sql(conexao)->getCamposPK(nomeTabela);
    if (chaves.isEmpty()) {
        throw EExcecao(QStringLiteral("A quantidade de valores informados não coincide com a quantidade de campos "
                                      "\"PK\" da tabela \"%1\".")
                           .arg(nomeTabela));
    }
    // Turns the key value into a condition on the first key column and reuses the other overload,
    // with its checks and binding.
    alterar(conexao, TCondicaoRef(TCondicao::nova()->atributo(chaves.first())->igual(TValorImplicito(valorChave))));
}

void TRegistro::excluir(TFbConexao* conexao, const TCondicaoRef& condicao)
{
    TSql* gerador = sql(conexao);
    auto query = gerador->newQuery(true, conexao);
    query->setSql(gerador->getInstrucaoDelete(nomeTabela, condicao));
    if (condicao) {
        condicao->configurarParametros(*query);
    }
    query->executar();
}

void TRegistro::excluir(TFbConexao* conexao, const QVariant& valorChave)
{
    TSql* gerador = sql(conexao);
    auto query = gerador->newQuery(true, conexao);
    // Here the generator receives the key value itself, and no parameter is bound afterwards.
    query->setSql(gerador->getInstrucaoDelete(nomeTabela, valorChave));
    query->executar();
}

std::unique_ptr<TFbConsulta> TRegistro::buscar(TFbConexao* conexao, const TCondicaoRef& condicao,
                                               const QString& campos)
{
    if (!mapaCampos.empty()) {
        throw EExcecao(QStringLiteral("Não é possível usar a função busca após definir valores para os campos."));
    }
    TSql* gerador = sql(conexao);
    QStringList lista;
    // Spaces and empty items are dropped: "ID, NOME," gives ID and NOME. An empty text leaves the
    // list empty, which asks for every column.
    for (const QString& nome : campos.split(QLatin1Char(','))) {
        if (!nome.trimmed().isEmpty()) {
            lista << nome.trimmed();
        }
    }
    auto query = gerador->newQuery(false, conexao);
    query->setSql(gerador->getInstrucaoSelect(nomeTabela, condicao, lista));
    if (condicao) {
        condicao->configurarParametros(*query);
    }
    query->abrir();
    return query;
}
