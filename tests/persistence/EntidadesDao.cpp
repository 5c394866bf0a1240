/*
 * Describes the entities of the data-access tests to the framework and builds the fixture that
 * runs them against a Firebird server. SetUp makes a new database, creates the tables, generators
 * and triggers that the annotations below name, and then sets a configuration pointing at it as
 * the current one, so the framework and the fixture's own connection work on the same data.
 * TearDown takes these apart again, letting go of connections before the database itself. The
 * static helpers run one statement on whichever connection they are given.
 */
#include "EntidadesDao.h"

#include "UAcessoDados.h"
#include "UAnotacao.h"
#include "UAplicacao.h"
#include "UCatalogo.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UPastaPrograma.h"
#include "USql.h"
#include "comum/Ambiente.h"

KESTRO_DESCREVER(TItemDao, "UItemDao.TItemDao", TObject)
{
    c.anotar(NomeBanco("ITEM_DAO"), Apelido("I"));
    c.campo("fId", &TItemDao::fId, ChavePrimaria());
    c.campo("fNome", &TItemDao::fNome, Tamanho(40));
    c.campo("fGrupo", &TItemDao::fGrupo);
    c.campo("fNota", &TItemDao::fNota, BlobString());
}

KESTRO_DESCREVER(TParDao, "UParDao.TParDao", TObject)
{
    c.anotar(NomeBanco("PAR_DAO"));
    c.campo("fA", &TParDao::fA, ChavePrimaria());
    c.campo("fB", &TParDao::fB, ChavePrimaria());
    c.campo("fTexto", &TParDao::fTexto);
}

KESTRO_DESCREVER(TPessoaDao, "UPessoaDao.TPessoaDao", TObject)
{
    c.anotar(NomeBanco("PESSOA_DAO"), Apelido("PE"));
    c.campo("fId", &TPessoaDao::fId, ChavePrimaria());
    c.campo("fNome", &TPessoaDao::fNome);
}

// The key is the inherited fId. CLIENTE_DAO.ID is both its primary key and a foreign key to
// PESSOA_DAO, so the PESSOA_DAO row has to be inserted first and deleted last.
KESTRO_DESCREVER(TClienteDao, "UClienteDao.TClienteDao", TPessoaDao)
{
    c.anotar(NomeBanco("CLIENTE_DAO"), Apelido("CL"));
    c.campo("fLimite", &TClienteDao::fLimite);
}

// Annotated like TContadorDao below; the difference lies in SetUp, which creates
// GEN_SEQUENCIA_DAO_ID but no generator for CONTADOR_DAO. Adding one there would merge the two
// cases.
KESTRO_DESCREVER(TSequenciaDao, "USequenciaDao.TSequenciaDao", TObject)
{
    c.anotar(NomeBanco("SEQUENCIA_DAO"));
    c.campo("fId", &TSequenciaDao::fId, ChavePrimaria(), SelectMax(QString()));
    c.campo("fNome", &TSequenciaDao::fNome);
}

KESTRO_DESCREVER(TContadorDao, "UContadorDao.TContadorDao", TObject)
{
    c.anotar(NomeBanco("CONTADOR_DAO"));
    c.campo("fId", &TContadorDao::fId, ChavePrimaria(), SelectMax(QString()));
    c.campo("fNome", &TContadorDao::fNome);
}

void ServidorDao::SetUp()
{
    EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
    BancoDados::finalizar();
    TFornecedorCatalogoSql::instalar();
    banco = std::make_unique<TBancoTemporario>(TBancoTemporario::TLocal::Servidor);
    conexao = banco->novaConexao();
    conexao->conectar();
    // The order matters for PESSOA_DAO, which must exist before the foreign key of CLIENTE_DAO can
    // refer to it.
    for (const char* ddl : {
             "create table ITEM_DAO (ID integer not null primary key, NOME varchar(40), GRUPO integer, NOTA blob "
             "sub_type 1)",
             "create generator GEN_ITEM_DAO",
             "create table PAR_DAO (A integer not null, B integer not null, TEXTO varchar(20), constraint PK_PAR_DAO "
             "primary key (A, B))",
             "create table PESSOA_DAO (ID integer not null primary key, NOME varchar(40))",
             "create generator GEN_PESSOA_DAO",
             "create table CLIENTE_DAO (ID integer not null primary key, LIMITE double precision, constraint "
             "FK_CLIENTE_PESSOA foreign key (ID) references PESSOA_DAO (ID))",
             "create table SEQUENCIA_DAO (ID integer not null primary key, NOME varchar(40))",
             "create generator GEN_SEQUENCIA_DAO_ID",
             "create table CONTADOR_DAO (ID integer not null primary key, NOME varchar(40))",
         }) {
        executar(conexao.get(), QString::fromUtf8(ddl));
    }
    // The trigger numbers a row only when its ID arrives null; an explicit ID is kept and does not
    // advance the generator.
    executar(conexao.get(), QStringLiteral("create trigger ITEM_DAO_BI for ITEM_DAO active before insert as begin "
                                           "if (new.ID is null) then new.ID = gen_id(GEN_ITEM_DAO, 1); end"));
    executar(conexao.get(), QStringLiteral("create trigger PESSOA_DAO_BI for PESSOA_DAO active before insert as begin "
                                           "if (new.ID is null) then new.ID = gen_id(GEN_PESSOA_DAO, 1); end"));
    // The counter lives as long as the process, so successive tests use DAO1, DAO2 and so on and
    // never share a configuration name.
    static int sequencia = 0;
    const QString nome = QStringLiteral("DAO%1").arg(++sequencia);
    auto nova = BancoDados::newConfiguracao(true, banco->getServidor(), banco->getCaminho(), QStringLiteral("SYSDBA"),
                                            banco->getSenha(), QStringLiteral("InterBase"), {});
    BancoDados::salvarConfiguracao(nova.get(), nome);
    BancoDados::setNomeConfiguracao(nome);
    configuracao = BancoDados::getConfiguracao(nome);
}

// The fixture's connection and the framework's instances go before banco.reset(), because Firebird
// does not drop a database while others are attached to it.
void ServidorDao::TearDown()
{
    conexao.reset();
    TAcessoDadosEstatico::liberarInstancias();
    Catalogos::definirFornecedor(nullptr);
    BancoDados::finalizar();
    banco.reset();
    Aplicacao::restaurarArgumentos();
    PastaPrograma::restaurar();
}

std::unique_ptr<TFbConexao> ServidorDao::novaConexao() const
{
    auto c = banco->novaConexao();
    c->conectar();
    return c;
}

void ServidorDao::executar(TFbConexao* c, const QString& sql)
{
    TFbConsulta q(c);
    q.setSql(sql);
    q.executar();
}

// Answers the first column of the first row, or an invalid QVariant when the query has no rows.
QVariant ServidorDao::valor(TFbConexao* c, const QString& sql)
{
    TFbConsulta q(c);
    q.setSql(sql);
    q.abrir();
    return q.isEof() ? QVariant() : q.getValor(0);
}

// N yields 0 to 99, and its cross join with itself numbers rows from 1 to 10000, which is the most
// one call can insert. Row 250 comes from A.I = 2 and B.I = 49, with GRUPO 1. NOTA stays null. The
// IDs are explicit, so a second call would repeat keys, and GEN_ITEM_DAO still stands at its start
// afterwards.
void ServidorDao::preencherItens(int quantidade)
{
    executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME, GRUPO) with recursive N as (select 0 as I "
                                           "from RDB$DATABASE union all select I + 1 from N where I < 99) select "
                                           "A.I * 100 + B.I + 1, 'item ' || (A.I * 100 + B.I + 1), mod(A.I * 100 + "
                                           "B.I + 1, 3) from N A cross join N B where A.I * 100 + B.I + 1 <= %1")
                                .arg(quantidade));
}
