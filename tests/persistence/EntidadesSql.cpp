/*
 * Maps the entities of the statement tests to tables and implements the in-memory catalogue used
 * in place of a database. Tests fill a TSqlTeste through coluna, chave and ligacao, or all at once
 * through preencherCatalogo, and the three overridden reads then answer from those containers.
 * Annotations and catalogue have to agree on table, column and alias names. The entities described
 * after preencherCatalogo, apart from the one on CLIENTE, use tables that it does not fill.
 */
#include "EntidadesSql.h"

KESTRO_DESCREVER(TProdutoSql, "UProdutoSql.TProdutoSql", TObject)
{
    c.anotar(NomeBanco("PRODUTO"), Apelido("P"));
    c.campo("fId", &TProdutoSql::fId, ChavePrimaria());
    c.campo("fDescricao", &TProdutoSql::fDescricao, Tamanho(20));
    c.campo("fPreco", &TProdutoSql::fPreco);
    c.campo("fAtivo", &TProdutoSql::fAtivo);
    // PRODUTO has no column for this member in preencherCatalogo, so a statement that named it
    // would not match the catalogue.
    c.campo("fObservacao", &TProdutoSql::fObservacao, Transiente());
}

KESTRO_DESCREVER(TItemPedidoSql, "UItemPedidoSql.TItemPedidoSql", TObject)
{
    c.anotar(NomeBanco("ITEM_PEDIDO"));
    c.campo("fIdPedido", &TItemPedidoSql::fIdPedido, ChavePrimaria());
    c.campo("fSequencia", &TItemPedidoSql::fSequencia, ChavePrimaria());
    c.campo("fQuantidade", &TItemPedidoSql::fQuantidade);
}

KESTRO_DESCREVER(TItemPedidoInvertidoSql, "UItemPedidoInvertidoSql.TItemPedidoInvertidoSql", TObject)
{
    c.anotar(NomeBanco("ITEM_PEDIDO"));
    c.campo("fSequencia", &TItemPedidoInvertidoSql::fSequencia, ChavePrimaria());
    c.campo("fIdPedido", &TItemPedidoInvertidoSql::fIdPedido, ChavePrimaria());
}

KESTRO_DESCREVER(TPessoaSql, "UPessoaSql.TPessoaSql", TObject)
{
    c.anotar(NomeBanco("PESSOA"), Apelido("PE"));
    c.campo("fId", &TPessoaSql::fId, ChavePrimaria());
    c.campo("fNome", &TPessoaSql::fNome);
}

// Adds fLimite and inherits the key. CLIENTE has an ID column of its own in the catalogue, but no
// ligacao ties it to PESSOA, so nothing but the shared key relates the two tables there.
KESTRO_DESCREVER(TClienteSql, "UClienteSql.TClienteSql", TPessoaSql)
{
    c.anotar(NomeBanco("CLIENTE"), Apelido("C"));
    c.campo("fLimite", &TClienteSql::fLimite);
}

KESTRO_DESCREVER(TPedidoSql, "UPedidoSql.TPedidoSql", TObject)
{
    // The joins differ in where their condition can come from: CLIENTE is given a column, EMPRESA
    // has a foreign key from PEDIDO in the catalogue, VENDEDOR brings its own SQL text,
    // INEXISTENTE is not in the catalogue at all, and PAGAMENTO has its foreign key in the other
    // direction, towards PEDIDO. The VENDEDOR text uses the alias PD, so it must change together
    // with Apelido.
    c.anotar(NomeBanco("PEDIDO"), Apelido("PD"), LeftJoin("CLIENTE", "ID_CLIENTE"),
             Join("EMPRESA", "E", TTipoLigacao::tlLeft, ""),
             Join("VENDEDOR", TTipoLigacao::tlSimples, "JOIN VENDEDOR V ON (V.ID = PD.ID_VENDEDOR)"),
             Join("INEXISTENTE", TTipoLigacao::tlSimples, ""), Join("PAGAMENTO", "PG", TTipoLigacao::tlRight, ""));
    c.campo("fId", &TPedidoSql::fId, ChavePrimaria());
    c.campo("fIdCliente", &TPedidoSql::fIdCliente);
    c.campo("fIdEmpresa", &TPedidoSql::fIdEmpresa);
    // E has to be the alias given to EMPRESA in the joins above; PEDIDO itself has no RAZAO_SOCIAL
    // column.
    c.campo("fNomeEmpresa", &TPedidoSql::fNomeEmpresa, TabelaOrigem("E"), NomeBanco("RAZAO_SOCIAL"));
}

// Has no key member, and its two parameter names are given in one string, separated by a
// semicolon.
KESTRO_DESCREVER(TSaldoSql, "USaldoSql.TSaldoSql", TObject)
{
    c.anotar(NomeBanco("SP_SALDO"), Apelido("S"), TipoProcedure("DATA_INICIAL;DATA_FINAL", "SP_SALDO"));
    c.campo("fIdProduto", &TSaldoSql::fIdProduto);
    c.campo("fSaldo", &TSaldoSql::fSaldo);
}

// The join names the single column ID, while the key of ITEM_PEDIDO is ID_PEDIDO plus SEQUENCIA,
// so the columns cannot be paired one to one.
KESTRO_DESCREVER(TPedidoInvalidoSql, "UPedidoInvalidoSql.TPedidoInvalidoSql", TObject)
{
    c.anotar(NomeBanco("PEDIDO"), Apelido("PD"), LeftJoin("ITEM_PEDIDO", "ID"));
    c.campo("fId", &TPedidoInvalidoSql::fId, ChavePrimaria());
}

// Columns keep the order of the calls. The table name is stored as given but looked up in
// capitals, so it must be registered in capitals to be found; the same holds for chave and
// ligacao.
void TSqlTeste::coluna(const QString& tabela, const QString& coluna, const QString& tipo, int tamanho, int escala)
{
    TInfoCampo info;
    info.nomeCampo = coluna;
    info.tipoCampo = tipo;
    info.tamanhoCampo = tamanho;
    info.escalaCampo = escala;
    fColunas[tabela].push_back(info);
}

// The first table is the one that holds the foreign key, the second the one it refers to. A key of
// several columns takes one call for each pair.
void TSqlTeste::ligacao(const QString& tabela, const QString& tabelaLigacao, const QString& campo,
                        const QString& campoLigado)
{
    fLigacoes.append({{tabela, tabelaLigacao}, {campo, campoLigado}});
}

// Counts the read even when the table is unknown and the answer is empty, so a test can tell a
// repeated read from a kept result.
std::vector<TSql::TInfoCampo> TSqlTeste::lerInfoCampos(const QString& tabela)
{
    ++leiturasCampos;
    return fColunas.value(tabela.toUpper());
}

// An unknown table and a table without a key, such as LOG, both give an empty list.
QStringList TSqlTeste::lerCamposPK(const QString& tabela)
{
    return fChaves.value(tabela.toUpper());
}

// An empty tabelaLigacao matches any referred table. The direction counts: PAGAMENTO with PEDIDO
// gives the pair ID_PEDIDO and ID, while PEDIDO with PAGAMENTO gives nothing. The constraint name
// is ignored, so two foreign keys between the same tables would come back as one list.
std::vector<TSql::TCampoLigacao> TSqlTeste::lerCamposChaveEstrangeira(const QString& tabela,
                                                                      const QString& tabelaLigacao,
                                                                      const QString& nomeChaveEstrangeira)
{
    Q_UNUSED(nomeChaveEstrangeira);
    std::vector<TCampoLigacao> pares;
    for (const auto& [tabelas, par] : fLigacoes) {
        if (tabelas.first == tabela.toUpper() && (tabelaLigacao.isEmpty() || tabelas.second == tabelaLigacao.toUpper())) {
            pares.push_back(par);
        }
    }
    return pares;
}

// Meant for one call on a new object: a second call would append the columns and links again,
// whereas chave replaces the key it had.
void preencherCatalogo(TSqlTeste& sql)
{
    sql.coluna("PRODUTO", "ID", "INTEGER");
    sql.coluna("PRODUTO", "DESCRICAO", "VARCHAR(20)", 20);
    sql.coluna("PRODUTO", "PRECO", "NUMERIC(15,2)", 15, 2);
    sql.coluna("PRODUTO", "ATIVO", "SMALLINT");
    sql.chave("PRODUTO", {"ID"});
    sql.coluna("ITEM_PEDIDO", "ID_PEDIDO", "BIGINT");
    sql.coluna("ITEM_PEDIDO", "SEQUENCIA", "INTEGER");
    sql.coluna("ITEM_PEDIDO", "QUANTIDADE", "INTEGER");
    sql.chave("ITEM_PEDIDO", {"ID_PEDIDO", "SEQUENCIA"});
    sql.coluna("PESSOA", "ID", "BIGINT");
    sql.coluna("PESSOA", "NOME", "VARCHAR(60)", 60);
    sql.chave("PESSOA", {"ID"});
    sql.coluna("CLIENTE", "ID", "BIGINT");
    sql.coluna("CLIENTE", "LIMITE", "DOUBLE PRECISION");
    sql.chave("CLIENTE", {"ID"});
    sql.coluna("PEDIDO", "ID", "BIGINT");
    sql.coluna("PEDIDO", "ID_CLIENTE", "BIGINT");
    sql.coluna("PEDIDO", "ID_EMPRESA", "BIGINT");
    sql.chave("PEDIDO", {"ID"});
    sql.ligacao("PEDIDO", "EMPRESA", "ID_EMPRESA", "ID");
    sql.coluna("EMPRESA", "ID", "BIGINT");
    sql.coluna("EMPRESA", "RAZAO_SOCIAL", "VARCHAR(60)", 60);
    sql.chave("EMPRESA", {"ID"});
    sql.coluna("VENDEDOR", "ID", "BIGINT");
    sql.chave("VENDEDOR", {"ID"});
    sql.coluna("PAGAMENTO", "ID", "BIGINT");
    sql.coluna("PAGAMENTO", "ID_PEDIDO", "BIGINT");
    sql.chave("PAGAMENTO", {"ID"});
    sql.ligacao("PAGAMENTO", "PEDIDO", "ID_PEDIDO", "ID");
    sql.coluna("LOG", "TEXTO", "VARCHAR(100)", 100);
}

KESTRO_DESCREVER(TTabelaGeradaSql, "UTabelaGeradaSql.TTabelaGeradaSql", TObject)
{
    // At 30 characters, the name leaves little room under the 31 that older Firebird servers
    // allow: a prefix such as PK_ would make 33. Cutting the end does not help, since
    // TTabelaGerada2Sql has a table name that differs in its last character alone.
    c.anotar(NomeBanco("TABELA_GERADA_AUTOMATICAMENTE1"), GerarDdl());
    c.campo("fCodigo", &TTabelaGeradaSql::fCodigo, ChavePrimaria());
    c.campo("fNome", &TTabelaGeradaSql::fNome, Tamanho(40));
    c.campo("fValor", &TTabelaGeradaSql::fValor, Tamanho(12, 3));
    c.campo("fAtivo", &TTabelaGeradaSql::fAtivo);
    c.campo("fQuantidade", &TTabelaGeradaSql::fQuantidade);
    c.campo("fNota", &TTabelaGeradaSql::fNota, BlobString());
    c.campo("fMemoria", &TTabelaGeradaSql::fMemoria, Transiente());
}

KESTRO_DESCREVER(TTabelaGerada2Sql, "UTabelaGerada2Sql.TTabelaGerada2Sql", TObject)
{
    c.anotar(NomeBanco("TABELA_GERADA_AUTOMATICAMENTE2"), GerarDdl());
    c.campo("fCodigo", &TTabelaGerada2Sql::fCodigo, ChavePrimaria());
    c.campo("fNome", &TTabelaGerada2Sql::fNome, Tamanho(40));
}

KESTRO_DESCREVER(TExtensaoSql, "UExtensaoSql.TExtensaoSql", TObject)
{
    c.anotar(NomeBanco("EXTENSAO"), GerarDdl());
    c.campo("fId", &TExtensaoSql::fId, ChavePrimaria());
    c.campo("fDescricao", &TExtensaoSql::fDescricao);
}

KESTRO_DESCREVER(TNotaSql, "UNotaSql.TNotaSql", TObject)
{
    c.anotar(NomeBanco("NOTA"));
    c.campo("fId", &TNotaSql::fId);
    c.campo("fIdEmpresa", &TNotaSql::fIdEmpresa);
}

KESTRO_DESCREVER(TLancamentoSql, "ULancamentoSql.TLancamentoSql", TObject)
{
    c.anotar(NomeBanco("LANCAMENTO"), GerarDdl());
    c.campo("fConta", &TLancamentoSql::fConta, ChavePrimaria());
    c.campo("fNumero", &TLancamentoSql::fNumero, ChavePrimaria());
    c.campo("fValor", &TLancamentoSql::fValor);
}

KESTRO_DESCREVER(TVarianteSql, "UVarianteSql.TVarianteSql", TObject)
{
    c.anotar(NomeBanco("VARIANTE"), GerarDdl());
    c.campo("fId", &TVarianteSql::fId, ChavePrimaria());
    c.campo("fQualquer", &TVarianteSql::fQualquer);
}

// Stands apart from TClienteSql, which maps the same table through TPessoaSql. Its NOME and FICHA
// are not among the CLIENTE columns of preencherCatalogo, so it does not fit that catalogue.
KESTRO_DESCREVER(TClienteMaxSql, "UClienteMaxSql.TClienteMaxSql", TObject)
{
    c.anotar(NomeBanco("CLIENTE"));
    c.campo("fId", &TClienteMaxSql::fId, ChavePrimaria(), SelectMax("ID"));
    c.campo("fNome", &TClienteMaxSql::fNome, Tamanho(10));
    c.campo("fFicha", &TClienteMaxSql::fFicha, BlobString());
}
