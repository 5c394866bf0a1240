/*
 * Maps the server tests' entities to their tables and prepares those tables for each test. The
 * descriptions tie fields to columns, so they must agree with the create table statements in the
 * fixtures' SetUp. Both fixtures build on the connection that the base SetUp opens and commit
 * their work, which lets controllers on other connections see the tables.
 */
#include "PedidosServidor.h"

#include "UAnotacao.h"
#include "UFbConexao.h"
#include "USessao.h"

KESTRO_DESCREVER(TPedidoSrv, "UPedidoSrv.TPedidoSrv", TObject)
{
    c.anotar(NomeBanco("PEDIDO_SRV"));
    c.campo("fId", &TPedidoSrv::fId, ChavePrimaria());
    c.campo("fSituacao", &TPedidoSrv::fSituacao);
    c.campo("fCliente", &TPedidoSrv::fCliente, Tamanho(40), CampoObrigatorio());
}
KESTRO_DESCREVER(TItemPedidoSrv, "UItemPedidoSrv.TItemPedidoSrv", TObject)
{
    c.anotar(NomeBanco("ITEM_PEDIDO_SRV"));
    c.campo("fId", &TItemPedidoSrv::fId, ChavePrimaria());
    // Fields without NomeBanco match a column named after them without the f, as fSituacao does
    // SITUACAO; this column is ID_PEDIDO, so it is spelled out. The link is a plain integer, not
    // an object, which lets a test store a key with no order and leave the refusal to the foreign
    // key.
    c.campo("fPedido", &TItemPedidoSrv::fPedido, NomeBanco("ID_PEDIDO"));
    c.campo("fDescricao", &TItemPedidoSrv::fDescricao, Tamanho(40));
}
KESTRO_DESCREVER(TParcelaPedidoSrv, "UParcelaPedidoSrv.TParcelaPedidoSrv", TObject)
{
    c.anotar(NomeBanco("PARCELA_PEDIDO_SRV"));
    c.campo("fId", &TParcelaPedidoSrv::fId, ChavePrimaria());
    c.campo("fPedido", &TParcelaPedidoSrv::fPedido, NomeBanco("ID_PEDIDO"));
    c.campo("fValor", &TParcelaPedidoSrv::fValor);
}
KESTRO_DESCREVER(TCidadeSrv, "UCidadeSrv.TCidadeSrv", TObject)
{
    c.anotar(NomeBanco("CIDADE_SRV"), Titulo("Cidade"));
    c.campo("fId", &TCidadeSrv::fId, ChavePrimaria());
    c.campo("fNome", &TCidadeSrv::fNome, Tamanho(40), AtributoExibicao(0, true), Titulo("Nome"));
}
KESTRO_DESCREVER(TClienteSrv, "UClienteSrv.TClienteSrv", TObject)
{
    c.anotar(NomeBanco("CLIENTE_SRV"), Titulo("Cliente"));
    c.campo("fId", &TClienteSrv::fId, ChavePrimaria());
    c.campo("fCidade", &TClienteSrv::fCidade, NomeBanco("ID_CIDADE"), ChaveEstrangeira(), Titulo("Cidade"));
}

void PedidosServidor::SetUp()
{
    ServidorDao::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function, so without this
    // check the statements below would run without a usable connection.
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    for (const char* ddl : {
             "create table PEDIDO_SRV (ID integer not null primary key, SITUACAO integer, CLIENTE varchar(40))",
             "create table ITEM_PEDIDO_SRV (ID integer not null primary key, ID_PEDIDO integer not null, "
             "DESCRICAO varchar(40), constraint FK_ITEM_PEDIDO_SRV foreign key (ID_PEDIDO) references PEDIDO_SRV (ID))",
             "create table PARCELA_PEDIDO_SRV (ID integer not null primary key, ID_PEDIDO integer not null, "
             "VALOR double precision, constraint FK_PARCELA_PEDIDO_SRV foreign key (ID_PEDIDO) references "
             "PEDIDO_SRV (ID))",
         }) {
        executar(conexao.get(), QString::fromUtf8(ddl));
    }
    conexao->commit();
}

int PedidosServidor::contar(const char* tabela, const QString& condicao)
{
    // Ends the transaction the connection may still have open, so that the count starts a new one
    // and sees what the controllers committed elsewhere.
    conexao->commit();
    return valor(conexao.get(), QStringLiteral("select count(*) from %1 where %2").arg(tabela, condicao)).toInt();
}

void CidadesServidor::SetUp()
{
    ServidorDao::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    for (const char* sql : {
             "create table CIDADE_SRV (ID integer not null primary key, NOME varchar(40))",
             "create table CLIENTE_SRV (ID integer not null primary key, ID_CIDADE integer references CIDADE_SRV (ID))",
             "insert into CIDADE_SRV values (1, 'Santos')",
             "insert into CIDADE_SRV values (2, 'Campinas')",
         }) {
        executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
}

void CidadesServidor::TearDown()
{
    // Cached lists outlive a single test, so cities left here would be seen by the next one.
    TSessao::liberarInstancias();
    ServidorDao::TearDown();
}
