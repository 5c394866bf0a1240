/*
 * Ties each entity class to its table, its key and its screen titles, then builds the matching
 * database and the grid controller that lists the orders. The descriptions and the SQL in
 * criarEsquema are written separately, so a column name, length or key changed in one has to be
 * changed in the other. criarEsquema has to run before preencher, on a database without these
 * tables; novaListaPedidos touches no connection and relies on the descriptions alone. Orders and
 * payments take their key from a common ancestor, which is why a payment row can reuse its order's
 * ID.
 */
#include "EntidadesExemplo.h"

#include "UAnotacao.h"
#include "UControladorGrid.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"

// The names follow the order of the C++ enumerators and the index in each title is the
// enumerator's value, so 1 is spFaturado, shown as "Faturado". Reordering them would change the
// meaning of the integers already stored in SITUACAO.
KESTRO_DESCREVER_ENUMERACAO(TSituacaoPedidoExemplo, "UPedidoExemplo.TSituacaoPedidoExemplo",
                            {"spAberto", "spFaturado", "spCancelado"}, Titulo(0, "Aberto"), Titulo(1, "Faturado"),
                            Titulo(2, "Cancelado"))

KESTRO_DESCREVER(TClienteExemplo, "UClienteExemplo.TClienteExemplo", TObject)
{
    c.anotar(NomeBanco("CLIENTE_EXEMPLO"), Titulo("Cliente"));
    c.campo("fId", &TClienteExemplo::fId, ChavePrimaria(), Titulo("Código"));
    c.campo("fNome", &TClienteExemplo::fNome, Tamanho(60), AtributoExibicao(0, true), CampoObrigatorio(),
            Titulo("Nome"));
}

// Has no table name of its own: it only lends fId to the order and the payment classes, whose
// tables each hold that key in their own ID column.
KESTRO_DESCREVER(TEntidadeExemplo, "UEntidadeExemplo.TEntidadeExemplo", TObject)
{
    c.campo("fId", &TEntidadeExemplo::fId, ChavePrimaria(), AtributoExibicao(0, false), Titulo("Código"));
}

KESTRO_DESCREVER(TPagamentoExemplo, "UPagamentoExemplo.TPagamentoExemplo", TEntidadeExemplo)
{
    c.anotar(Titulo("Pagamento"));
}

KESTRO_DESCREVER(TPagamentoCartaoExemplo, "UPagamentoExemplo.TPagamentoCartaoExemplo", TPagamentoExemplo)
{
    // The flag true goes with the tables whose key field is inherited from TEntidadeExemplo; the
    // classes that declare their own fId name their table without it.
    c.anotar(NomeBanco("PAGAMENTO_CARTAO_EXEMPLO", true), Titulo("Cartão"));
    c.campo("fBandeira", &TPagamentoCartaoExemplo::fBandeira, Tamanho(20), Titulo("Bandeira"));
    c.campo("fParcelas", &TPagamentoCartaoExemplo::fParcelas, Titulo("Parcelas"));
}

KESTRO_DESCREVER(TPagamentoBoletoExemplo, "UPagamentoExemplo.TPagamentoBoletoExemplo", TPagamentoExemplo)
{
    c.anotar(NomeBanco("PAGAMENTO_BOLETO_EXEMPLO", true), Titulo("Boleto"));
    c.campo("fVencimento", &TPagamentoBoletoExemplo::fVencimento, Titulo("Vencimento"));
}

KESTRO_DESCREVER(TPedidoExemplo, "UPedidoExemplo.TPedidoExemplo", TEntidadeExemplo)
{
    c.anotar(NomeBanco("PEDIDO_EXEMPLO", true), Titulo("Pedido"));
    c.campo("fDescricao", &TPedidoExemplo::fDescricao, Tamanho(60), CampoObrigatorio(), AtributoExibicao(1, true),
            Titulo("Descrição"));
    // The column is named here because it is ID_CLIENTE in the table, while the field is fCliente.
    // The table accepts null in it, so an order may have no customer.
    c.campo("fCliente", &TPedidoExemplo::fCliente, NomeBanco("ID_CLIENTE"), ChaveEstrangeira(),
            AtributoExibicao(2, false), Titulo("Cliente"));
    c.campo("fSituacao", &TPedidoExemplo::fSituacao, AtributoExibicao(3, false), Titulo("Situação"));
    // Same precision and scale as the column VALOR numeric(15, 2).
    c.campo("fValor", &TPedidoExemplo::fValor, Tamanho(15, 2), AtributoExibicao(4, false), Titulo("Valor"));
    // no column of the order's: the order's service stores the payment in its class's table
    c.campo("fPagamento", &TPedidoExemplo::fPagamento, Transiente(),
            TipoCondicional("UPagamentoExemplo.TPagamentoCartaoExemplo,UPagamentoExemplo.TPagamentoBoletoExemplo"),
            Titulo("Pagamento"));
}

KESTRO_DESCREVER(TItemPedidoExemplo, "UItemPedidoExemplo.TItemPedidoExemplo", TObject)
{
    c.anotar(NomeBanco("ITEM_PEDIDO_EXEMPLO"), Titulo("Item"));
    c.campo("fId", &TItemPedidoExemplo::fId, ChavePrimaria(), Titulo("Código"));
    // ID_PEDIDO is not null and references the order, so the order's row has to exist before an
    // item is inserted.
    c.campo("fPedido", &TItemPedidoExemplo::fPedido, NomeBanco("ID_PEDIDO"), ChaveEstrangeira(), Titulo("Pedido"));
    c.campo("fProduto", &TItemPedidoExemplo::fProduto, Tamanho(40), CampoObrigatorio(), AtributoExibicao(0, true),
            Titulo("Produto"));
    c.campo("fQuantidade", &TItemPedidoExemplo::fQuantidade, AtributoExibicao(1, false), Titulo("Quantidade"));
}

KESTRO_DESCREVER(TContatoPedidoExemplo, "UContatoPedidoExemplo.TContatoPedidoExemplo", TObject)
{
    c.anotar(NomeBanco("CONTATO_PEDIDO_EXEMPLO"), Titulo("Contato"));
    c.campo("fId", &TContatoPedidoExemplo::fId, ChavePrimaria(), Titulo("Código"));
    c.campo("fPedido", &TContatoPedidoExemplo::fPedido, NomeBanco("ID_PEDIDO"), ChaveEstrangeira(),
            Titulo("Pedido"));
    c.campo("fNome", &TContatoPedidoExemplo::fNome, Tamanho(40), CampoObrigatorio(), AtributoExibicao(0, true),
            Titulo("Nome"));
    c.campo("fTelefone", &TContatoPedidoExemplo::fTelefone, Tamanho(20), AtributoExibicao(1, false),
            Titulo("Telefone"));
}

namespace Exemplo {

namespace {

// Runs one statement and leaves the transaction open: the caller commits.
void executar(TFbConexao* conexao, const QString& sql)
{
    TFbConsulta q(conexao);
    q.setSql(sql);
    q.executar();
}

// A key filled by its generator when the insert brings none.
void chaveGerada(TFbConexao* conexao, const QString& tabela)
{
    // The generator comes first because the trigger's body refers to it. An insert that brings its
    // own ID does not advance the generator.
    executar(conexao, QStringLiteral("create generator GEN_%1").arg(tabela));
    executar(conexao, QStringLiteral("create trigger %1_BI for %1 active before insert as begin "
                                     "if (new.ID is null) then new.ID = gen_id(GEN_%1, 1); end")
                          .arg(tabela));
}

}  // namespace

// Creates everything in one go and commits once at the end. It is not repeatable: a second call on
// the same database fails at the first create table.
void criarEsquema(TFbConexao* conexao)
{
    // The order matters: a table comes after the ones its foreign keys reference, so customers
    // precede orders, and orders precede payments, items and contacts.
    for (const char* ddl : {
             "create table CLIENTE_EXEMPLO (ID integer not null primary key, NOME varchar(60) not null)",
             "create table PEDIDO_EXEMPLO (ID integer not null primary key, DESCRICAO varchar(60) not null, "
             "ID_CLIENTE integer, SITUACAO integer, VALOR numeric(15, 2), constraint FK_PEDIDO_EXEMPLO_CLIENTE "
             "foreign key (ID_CLIENTE) references CLIENTE_EXEMPLO (ID))",
             // a payment has its order's key
             "create table PAGAMENTO_CARTAO_EXEMPLO (ID integer not null primary key, BANDEIRA varchar(20), "
             "PARCELAS integer, constraint FK_PAGAMENTO_CARTAO_EXEMPLO foreign key (ID) references "
             "PEDIDO_EXEMPLO (ID))",
             "create table PAGAMENTO_BOLETO_EXEMPLO (ID integer not null primary key, VENCIMENTO date, "
             "constraint FK_PAGAMENTO_BOLETO_EXEMPLO foreign key (ID) references PEDIDO_EXEMPLO (ID))",
             "create table ITEM_PEDIDO_EXEMPLO (ID integer not null primary key, ID_PEDIDO integer not null, "
             "PRODUTO varchar(40) not null, QUANTIDADE integer, constraint FK_ITEM_PEDIDO_EXEMPLO foreign key "
             "(ID_PEDIDO) references PEDIDO_EXEMPLO (ID))",
             "create table CONTATO_PEDIDO_EXEMPLO (ID integer not null primary key, ID_PEDIDO integer not null, "
             "NOME varchar(40) not null, TELEFONE varchar(20), constraint FK_CONTATO_PEDIDO_EXEMPLO foreign key "
             "(ID_PEDIDO) references PEDIDO_EXEMPLO (ID))",
         }) {
        executar(conexao, QString::fromUtf8(ddl));
    }
    // The two payment tables are left out, since their ID has to be the order's key and not a
    // number generated for them.
    for (const char* tabela : {"CLIENTE_EXEMPLO", "PEDIDO_EXEMPLO", "ITEM_PEDIDO_EXEMPLO", "CONTATO_PEDIDO_EXEMPLO"}) {
        chaveGerada(conexao, QString::fromLatin1(tabela));
    }
    // Firebird needs the new tables committed before rows can be inserted into them, as preencher
    // does next.
    conexao->commit();
}

// Expects the fresh schema of criarEsquema. For example, order 7 becomes "Pêra 7" with customer 3,
// situation 1 and value 10.50. TModeloBancoExemplo repeats these formulas in memory, so both have
// to change together.
void preencher(TFbConexao* conexao, int pedidos)
{
    // No ID is given, so the trigger numbers the customers 1 to 5 in this order. The orders below
    // depend on it, as their customer is 1 + mod(i, 5).
    for (const char* nome : {"Ana Souza", "Bruno Lima", "Carla Dias", "Diego Rocha", "Elisa Prado"}) {
        executar(conexao, QStringLiteral("insert into CLIENTE_EXEMPLO (NOME) values ('%1')").arg(QString::fromUtf8(nome)));
    }
    // One block executed by the server inserts the orders, instead of one statement sent per
    // order. With zero orders the loop does not run.
    executar(conexao,
             QStringLiteral("execute block as declare i integer = 1; declare d varchar(60); begin "
                            "while (i <= %1) do begin "
                            "d = case mod(i, 3) when 0 then 'Maçã verde ' when 1 then 'Pêra ' else 'Uva ' end || i; "
                            "if (i = 1234) then d = 'Pedido especial 1234'; "
                            "insert into PEDIDO_EXEMPLO (ID, DESCRICAO, ID_CLIENTE, SITUACAO, VALOR) "
                            "values (:i, :d, 1 + mod(:i, 5), mod(:i, 3), :i * 1.5); i = i + 1; end end")
                 .arg(pedidos));
    // the next order the program numbers follows the filled ones
    executar(conexao, QStringLiteral("set generator GEN_PEDIDO_EXEMPLO to %1").arg(pedidos));
    conexao->commit();
}

// The caller owns the controller. Both detail classes have a foreign key to the order, in fPedido.
std::unique_ptr<TControladorGrid<TObject>> novaListaPedidos()
{
    auto pedidos = std::make_unique<TControladorGrid<TObject>>(&TPedidoExemplo::classeEstatica());
    pedidos->adicionarDetalhe(&TContatoPedidoExemplo::classeEstatica(), 1)->setModoLinha(true);
    pedidos->adicionarDetalhe(&TItemPedidoExemplo::classeEstatica(), 2);
    return pedidos;
}

}  // namespace Exemplo
