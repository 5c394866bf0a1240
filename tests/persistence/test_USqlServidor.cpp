#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "AnexosServidor.h"
#include "BancoTeste.h"
#include "EntidadesSql.h"
#include "UAnalisadorObjeto.h"
#include "UAplicacao.h"
#include "UBancoDados.h"
#include "UDao.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UPastaPrograma.h"
#include "URegistro.h"
#include "USql.h"
#include "comum/Ambiente.h"

// TSql against the test run's Firebird server: the catalogue of fixture tables, the
// automatic tables of a "TELVORAN.FDB" database, ad-hoc rows, generators and scripts.

namespace {

class SqlServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
        BancoDados::finalizar();
        TFornecedorCatalogoSql::instalar();
    }
    void TearDown() override
    {
        TAcessoDadosEstatico::liberarInstancias();
        Catalogos::definirFornecedor(nullptr);
        BancoDados::finalizar();
        for (const QString& caminho : bancos) {
            BancoTeste::removerBancoServidor(caminho);
        }
        Aplicacao::restaurarArgumentos();
        PastaPrograma::restaurar();
    }

    // A new database on the server under that file name, and a configuration of its own
    // (a name no other test uses: analysers are kept per class and configuration).
    BancoDados::TConfiguracao* novoBanco(const QString& arquivo)
    {
        const QString caminho = BancoTeste::criarBancoServidor(arquivo);
        bancos << caminho;
        static int sequencia = 0;
        const QString nome = QStringLiteral("Cfg%1").arg(++sequencia);
        auto configuracao = BancoDados::newConfiguracao(true, BancoTeste::servidor(), caminho, QStringLiteral("SYSDBA"),
                                                        BancoTeste::senha(), QStringLiteral("InterBase"), {});
        BancoDados::salvarConfiguracao(configuracao.get(), nome);
        return BancoDados::getConfiguracao(nome);
    }
    static void executar(TFbConexao* c, const QString& sql)
    {
        TFbConsulta q(c);
        q.setSql(sql);
        q.executar();
    }
    static QVariant valor(TFbConexao* c, const QString& sql)
    {
        TFbConsulta q(c);
        q.setSql(sql);
        q.abrir();
        return q.isEof() ? QVariant() : q.getValor(0);
    }
    static QStringList ordenada(QStringList l)
    {
        l.sort();
        return l;
    }
    void criarTabelasFixas(TFbConexao* c)
    {
        for (const char* ddl : {
                 "create table EMPRESA (ID integer not null primary key, NOME varchar(60), LOGO blob sub_type 1 "
                 "segment size 80, FOTO blob sub_type 0, VALOR numeric(15,2), DATA date, CODIGO char(3), TOTAL "
                 "decimal(18,4), MOMENTO timestamp)",
                 "create table ITEM (ID_EMPRESA integer not null, SEQ smallint not null, QTD bigint, constraint "
                 "PK_ITEM primary key (SEQ, ID_EMPRESA))",
                 "create table NOTA (ID integer not null primary key, ID_EMPRESA integer, constraint FK_NOTA_EMPRESA "
                 "foreign key (ID_EMPRESA) references EMPRESA (ID))",
                 "create table NOTA_ITEM (ID integer not null primary key, ID_EMPRESA integer, SEQ smallint, constraint "
                 "FK_NOTA_ITEM foreign key (SEQ, ID_EMPRESA) references ITEM (SEQ, ID_EMPRESA) on delete cascade)",
                 "create table LOG_SEM_CHAVE (TEXTO varchar(100))",
                 "create table CLIENTE (ID integer not null primary key, NOME varchar(10), ATIVO smallint, FICHA blob "
                 "sub_type 1, VALOR double precision)",
                 "create generator GEN_CLIENTE_ID",
             }) {
            executar(c, QString::fromUtf8(ddl));
        }
        executar(c, QStringLiteral("create trigger CLIENTE_BI for CLIENTE active before insert position 0 as begin "
                                   "if (new.ID is null) then new.ID = gen_id(GEN_CLIENTE_ID, 1); end"));
    }

    // The name of the table's key constraint.
    static QString nomeDaChave(TFbConexao* c, const QString& tabela)
    {
        return valor(c, QStringLiteral("select trim(rdb$constraint_name) from rdb$relation_constraints where "
                                       "rdb$relation_name = '%1' and rdb$constraint_type = 'PRIMARY KEY'")
                            .arg(tabela))
            .toString();
    }
    // The generator a trigger takes its values from (the word inside "gen_id(").
    static QString generatorDoGatilho(TFbConexao* c, const QString& gatilho)
    {
        const QString fonte =
            valor(c, QStringLiteral("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = '%1'")
                         .arg(gatilho))
                .toString();
        const qsizetype inicio = fonte.indexOf(QStringLiteral("gen_id("));
        return inicio < 0 ? QString() : fonte.mid(inicio + 7).section(QLatin1Char(','), 0, 0).trimmed();
    }
    // The source of a trigger.
    static QString fonteGatilho(TFbConexao* c, const QString& gatilho)
    {
        return valor(c, QStringLiteral("select rdb$trigger_source from rdb$triggers where rdb$trigger_name = '%1'")
                            .arg(gatilho))
            .toString();
    }
    // Inserts through the class's statement and answers the key the trigger gave.
    static int incluirPeloGatilho(TSql* sql, const QString& nome)
    {
        TTabelaGerada2Sql objeto;
        objeto.fNome = nome;
        TFbConsulta q(sql->getConexao());
        q.setSql(sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true));
        sql->configurarParametros(q, &objeto);
        q.executar();
        return q.getParametroSaida(QStringLiteral("RET_CODIGO")).toInt();
    }

    QTemporaryDir pasta;
    QStringList bancos;
    // configurations without name made by the tests (the statement builders keep them)
    std::vector<std::unique_ptr<BancoDados::TConfiguracao>> semNome;
};

TEST_F(SqlServidor, LeitoresDoCatalogo)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("catalogo.fdb")));
    criarTabelasFixas(sql->getConexao());

    EXPECT_EQ(sql->getCamposPK("empresa"), QStringList{"ID"});
    EXPECT_EQ(sql->getCamposPK("ITEM"), (QStringList{"SEQ", "ID_EMPRESA"}));  // key position order
    EXPECT_TRUE(sql->getCamposPK("LOG_SEM_CHAVE").isEmpty());

    EXPECT_EQ(sql->getCampos("EMPRESA"),
              (QStringList{"ID", "NOME", "LOGO", "FOTO", "VALOR", "DATA", "CODIGO", "TOTAL", "MOMENTO"}));
    const struct {
        const char* tabela;
        const char* campo;
        int tamanho, escala;
        bool chave, estrangeira;
        const char* tipo;
    } colunas[] = {
        {"EMPRESA", "id", 4, 0, true, false, "INTEGER"},
        {"EMPRESA", "NOME", 60, 0, false, false, "VARCHAR(60)"},
        {"EMPRESA", "LOGO", 80, 0, false, false, "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"EMPRESA", "VALOR", 15, 2, false, false, "NUMERIC(15,2)"},
        {"EMPRESA", "TOTAL", 18, 4, false, false, "DECIMAL(18,4)"},
        {"EMPRESA", "DATA", 4, 0, false, false, "DATE"},
        {"EMPRESA", "MOMENTO", 8, 0, false, false, "TIMESTAMP"},
        {"EMPRESA", "CODIGO", 3, 0, false, false, "CHAR(3)"},
        {"ITEM", "QTD", 8, 0, false, false, "BIGINT"},
        {"ITEM", "SEQ", 2, 0, true, false, "SMALLINT"},
        {"NOTA", "ID_EMPRESA", 4, 0, false, true, "INTEGER"},
        {"NOTA_ITEM", "SEQ", 2, 0, false, true, "SMALLINT"},
    };
    for (const auto& c : colunas) {
        const TSql::TInfoCampo info = sql->getInfoCampo(QString::fromUtf8(c.tabela), QString::fromUtf8(c.campo));
        EXPECT_EQ(info.nomeCampo, QString::fromUtf8(c.campo).toUpper()) << c.tabela << "." << c.campo;
        EXPECT_EQ(info.tamanhoCampo, c.tamanho) << c.campo;
        EXPECT_EQ(info.escalaCampo, c.escala) << c.campo;
        EXPECT_EQ(info.chavePrimaria, c.chave) << c.campo;
        EXPECT_EQ(info.chaveEstrangeira, c.estrangeira) << c.campo;
        EXPECT_EQ(info.tipoCampo.toStdString(), c.tipo);
    }
    TSql::TInfoCampo vazio;
    EXPECT_FALSE(sql->tryGetInfoCampo("EMPRESA", "NADA", vazio));
    EXPECT_TRUE(vazio.nomeCampo.isEmpty());

    // foreign keys both ways, compound ones in column order
    const auto pares = sql->getCamposChaveEstrangeira("NOTA", "EMPRESA");
    ASSERT_EQ(pares.size(), 1u);
    EXPECT_EQ(pares[0].campoLocal, QStringLiteral("ID_EMPRESA"));
    EXPECT_EQ(pares[0].campoLigado, QStringLiteral("ID"));
    EXPECT_TRUE(sql->getCamposChaveEstrangeira("EMPRESA", "NOTA").empty());
    const auto compostos = sql->getCamposChaveEstrangeira("NOTA_ITEM", "ITEM");
    ASSERT_EQ(compostos.size(), 2u);
    EXPECT_EQ(compostos[0].campoLocal, QStringLiteral("SEQ"));
    EXPECT_EQ(compostos[1].campoLocal, QStringLiteral("ID_EMPRESA"));
    EXPECT_EQ(sql->getCampoLigacao("NOTA", "EMPRESA", "ID_EMPRESA"), QStringLiteral("ID"));
    EXPECT_TRUE(sql->getCampoLigacao("NOTA", "EMPRESA", "id_empresa").isEmpty());

    const auto chaves = sql->getChavesEstrangeiras(QStringLiteral("empresa"));
    ASSERT_EQ(chaves.size(), 1u);
    EXPECT_EQ(chaves[0].nomeFK, QStringLiteral("FK_NOTA_EMPRESA"));
    EXPECT_EQ(chaves[0].nomeTabela, QStringLiteral("NOTA"));
    EXPECT_EQ(chaves[0].nomeTabelaLigacao, QStringLiteral("EMPRESA"));
    EXPECT_EQ(chaves[0].deleteRule, QStringLiteral("RESTRICT"));
    EXPECT_EQ(sql->getChavesEstrangeiras(QVariant()).size(), 2u);
    const auto cascata = sql->getChavesEstrangeiras(QStringLiteral("ITEM"));
    ASSERT_EQ(cascata.size(), 1u);
    EXPECT_EQ(cascata[0].deleteRule, QStringLiteral("CASCADE"));

    EXPECT_EQ(ordenada(sql->getTabelasPorNomeCampo("id_empresa")), (QStringList{"ITEM", "NOTA", "NOTA_ITEM"}));
    EXPECT_TRUE(sql->existeTabela("empresa"));
    EXPECT_FALSE(sql->existeTabela("NADA"));

    // read once per run: a table made after its columns were read keeps the empty list
    EXPECT_TRUE(sql->getInfoCampos("NOVA").empty());
    executar(sql->getConexao(), QStringLiteral("create table NOVA (ID integer)"));
    EXPECT_TRUE(sql->existeTabela("NOVA"));
    EXPECT_TRUE(sql->getInfoCampos("NOVA").empty());

    // the analyser of this configuration has the database's keys
    const TAnalisador* a = TAnalisador::getInstancia(&TNotaSql::classeEstatica(), sql->getNomeConfiguracaoConexao());
    EXPECT_TRUE(a->isConfiguracaoConexaoValida());
    ASSERT_TRUE(a->temAtributoChavePrimaria());
    EXPECT_EQ(a->listarAtributosChavePrimaria().front()->getNome(), QStringLiteral("Id"));
    EXPECT_TRUE(a->getAtributo("idEmpresa")->isChaveEstrangeira());
    EXPECT_EQ(a->getAtributo("idEmpresa")->getInfoCampo().tipoCampo, TTipoCampo::Inteiro);
    // the same class on a configuration whose database cannot be reached has no keys
    auto inexistente = BancoDados::newConfiguracao(true, BancoTeste::servidor(), QStringLiteral("/nao/existe.fdb"),
                                                   QStringLiteral("SYSDBA"), BancoTeste::senha(),
                                                   QStringLiteral("InterBase"), {});
    BancoDados::salvarConfiguracao(inexistente.get(), QStringLiteral("Inalcancavel"));
    const TAnalisador* semBanco = TAnalisador::getInstancia(&TNotaSql::classeEstatica(), QStringLiteral("Inalcancavel"));
    EXPECT_FALSE(semBanco->isConfiguracaoConexaoValida());
    EXPECT_FALSE(semBanco->temAtributoChavePrimaria());
}

TEST_F(SqlServidor, RegistroIncluiAlteraExcluiEBusca)
{
    BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("registro.fdb"));
    TSql* sql = TSql::getInstancia(configuracao);
    TFbConexao* conexao = sql->getConexao();
    criarTabelasFixas(conexao);
    // one TSql per configuration, its identifier the configuration's name
    EXPECT_EQ(TSql::getInstancia(configuracao), sql);
    EXPECT_EQ(sql->getIdentificador(), configuracao->getNome());
    EXPECT_EQ(TSql::getConfiguracao(conexao), configuracao);

    TRef<TRegistro> r = TSql::newRegistro("CLIENTE");
    r->campo("NOME", QStringLiteral("Açaí muito longo"))->campo("ATIVO", true)->campo("FICHA", QStringLiteral("ficha ç"), true);
    EXPECT_THROW(r->incluir(conexao), std::exception);  // the engine refuses a text longer than its column
    r->campos({{"NOME", QStringLiteral("Açaí")}});
    EXPECT_EQ(r->listarCampos(), (QStringList{"NOME", "ATIVO", "FICHA"}));
    const QVariant id = r->incluir(conexao);
    EXPECT_EQ(id.toInt(), 1);
    EXPECT_EQ(TSql::newRegistro("CLIENTE")->campo("NOME", "Bia")->campo("VALOR", 2.5)->incluir(conexao).toInt(), 2);

    EXPECT_THROW(r->buscar(conexao, {}), EExcecao);  // values were written
    auto lidos = TSql::newRegistro("CLIENTE")->buscar(conexao, TCondicao::nova()->atributo("ID")->igual(1), "ID,NOME,ATIVO,FICHA");
    ASSERT_FALSE(lidos->isEof());
    EXPECT_EQ(lidos->getTexto("NOME"), QStringLiteral("Açaí"));
    EXPECT_EQ(lidos->getInteiro("ATIVO"), 1);
    EXPECT_EQ(lidos->getTexto("FICHA"), QStringLiteral("ficha ç"));

    TSql::newRegistro("CLIENTE")->campo("NOME", "Ana")->alterar(conexao, QVariant(1));
    EXPECT_EQ(valor(conexao, "select NOME from CLIENTE where ID = 1").toString(), QStringLiteral("Ana"));
    EXPECT_THROW(TSql::newRegistro("CLIENTE")->campo("NOME", "X")->alterar(conexao, QVariant()), EExcecao);
    TSql::newRegistro("CLIENTE")->campo("ATIVO", 0)->alterar(conexao, TCondicao::nova()->atributo("NOME")->igual("Bia"));
    EXPECT_EQ(valor(conexao, "select ATIVO from CLIENTE where ID = 2").toInt(), 0);

    EXPECT_EQ(TSql::newRegistro("CLIENTE")->campo("ID", 2)->campo("NOME", "Bea")->incluirOuAlterar(conexao, "ID").toInt(), 2);
    EXPECT_EQ(valor(conexao, "select NOME from CLIENTE where ID = 2").toString(), QStringLiteral("Bea"));

    TSql::newRegistro("CLIENTE")->excluir(conexao, QVariant(1));
    TSql::newRegistro("CLIENTE")->excluir(conexao, TCondicao::nova()->atributo("NOME")->igual("Bea"));
    EXPECT_EQ(valor(conexao, "select count(*) from CLIENTE").toInt(), 0);

    // a table without a key: the row goes in and the answer is null
    EXPECT_TRUE(Variantes::isNuloOuVazio(TSql::newRegistro("LOG_SEM_CHAVE")->campo("TEXTO", "x")->incluir(conexao)));
    EXPECT_EQ(valor(conexao, "select count(*) from LOG_SEM_CHAVE").toInt(), 1);

    EXPECT_TRUE(TSql::exists(conexao, "LOG_SEM_CHAVE", TCondicao::nova()->atributo("TEXTO")->igual("x")));
    EXPECT_FALSE(TSql::exists(conexao, "LOG_SEM_CHAVE", TCondicao::nova()->atributo("TEXTO")->igual("y")));
}

// An UPDATE or DELETE asked for the rows of a condition never reaches the whole table.
TEST_F(SqlServidor, RegistroSemCondicaoNaoAlteraNemExclui)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("sem_condicao.fdb")));
    TFbConexao* conexao = sql->getConexao();
    criarTabelasFixas(conexao);
    TSql::newRegistro("CLIENTE")->campo("NOME", "Ana")->incluir(conexao);
    TSql::newRegistro("CLIENTE")->campo("NOME", "Bia")->incluir(conexao);
    const std::pair<const char*, TCondicaoRef> condicoes[] = {
        {"nenhuma", TCondicaoRef()},
        {"vazia", TCondicaoRef(TCondicao::nova())},
        {"em branco", TCondicaoRef(criar<TCondicao>(QStringLiteral("  ")))},
    };
    for (const auto& [nome, condicao] : condicoes) {
        for (const char* instrucao : {"DELETE", "UPDATE"}) {
            QString mensagem;
            try {
                if (QString::fromUtf8(instrucao) == QLatin1String("DELETE")) {
                    TSql::newRegistro("CLIENTE")->excluir(conexao, condicao);
                } else {
                    TSql::newRegistro("CLIENTE")->campo("NOME", "X")->alterar(conexao, condicao);
                }
            } catch (const std::exception& e) {
                mensagem = mensagemDe(e);
            }
            EXPECT_EQ(mensagem.toStdString(), std::string("A instrução ") + instrucao
                                                  + " sem condição foi recusada: ela alcançaria todos os registros "
                                                    "da tabela \"CLIENTE\".")
                << nome;
        }
    }
    EXPECT_EQ(valor(conexao, "select list(NOME, ',') from (select NOME from CLIENTE order by ID)").toString(),
              QStringLiteral("Ana,Bia"));
}

TEST_F(SqlServidor, GeneratorsProximoValorContextoEScripts)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("manutencao.fdb")));
    TFbConexao* conexao = sql->getConexao();
    criarTabelasFixas(conexao);
    for (int id : {3, 9, 20}) {
        executar(conexao, QStringLiteral("insert into CLIENTE (ID, NOME, ATIVO) values (%1, ':NOME,%1', %2)")
                              .arg(id)
                              .arg(id == 20 ? 0 : 1));
    }
    executar(conexao, QStringLiteral("insert into EMPRESA (ID, NOME, VALOR) values (1, 'O''Brien), :VALOR,', 2.5)"));

    sql->ajustarGenerator(conexao, "GEN_CLIENTE_ID", "ATIVO = 1", "ID", "CLIENTE");
    EXPECT_EQ(valor(conexao, "select gen_id(GEN_CLIENTE_ID, 0) from RDB$DATABASE").toInt(), 9);
    sql->ajustarGenerator(conexao, "GEN_CLIENTE_ID", "", "ID", "CLIENTE");
    EXPECT_EQ(valor(conexao, "select gen_id(GEN_CLIENTE_ID, 0) from RDB$DATABASE").toInt(), 20);
    EXPECT_THROW(sql->ajustarGenerator(conexao), std::exception);  // this database has no AJUSTA_GENERATORS

    EXPECT_EQ(sql->getProximoValorCampo("CLIENTE", "ID", conexao, ""), 21);
    EXPECT_EQ(sql->getProximoValorCampo("CLIENTE", "ID", conexao, "", 5), 25);
    EXPECT_EQ(sql->getProximoValorCampo("CLIENTE", "ID", conexao, "ATIVO = 1"), 10);
    EXPECT_EQ(sql->getProximoId(conexao, "CLIENTE", 0, TCondicao::nova()->atributo("ID")->menor(5)).toInt(), 4);
    try {
        sql->getProximoValorCampo("NADA", "ID", conexao, "");
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("O campo não pode ser incrementado."));
    }

    // an object's parameters: the generated key is the next value of its column, the text is
    // cut to its size and the blob goes as Windows-1252 bytes
    TClienteMaxSql cliente;
    cliente.fNome = QStringLiteral("nome comprido demais");
    cliente.fFicha = QStringLiteral("ficha ç é");
    {
        TFbConsulta q(conexao);
        q.setSql(QStringLiteral("insert into CLIENTE (ID, NOME, FICHA) values (:ID, :par_nome, :FICHA)"));
        sql->configurarParametros(q, &cliente);
        q.executar();
    }
    EXPECT_EQ(valor(conexao, "select NOME from CLIENTE where ID = 21").toString(), QStringLiteral("nome compr"));
    EXPECT_EQ(valor(conexao, "select FICHA from CLIENTE where ID = 21").toString(), QStringLiteral("ficha ç é"));
    EXPECT_EQ(valor(conexao, "select octet_length(FICHA) from CLIENTE where ID = 21").toInt(), 9);
    executar(conexao, QStringLiteral("delete from CLIENTE where ID = 21"));

    // a copy of a row: a new key from the trigger, one column from an expression
    {
        TFbConsulta q(conexao);
        q.setSql(sql->getInstrucaoInsertSelect("CLIENTE", {TSql::TCampo::valorPorInstrucao("NOME", "NOME || '*'")}, {9}));
        q.executar();
        const int copia = q.getParametroSaida(QStringLiteral("RET_ID")).toInt();
        EXPECT_GT(copia, 20);
        EXPECT_EQ(valor(conexao, QStringLiteral("select NOME || ATIVO from CLIENTE where ID = %1").arg(copia)).toString(),
                  QStringLiteral(":NOME,9*1"));
        executar(conexao, QStringLiteral("delete from CLIENTE where ID = %1").arg(copia));
    }

    conexao->setAutoCommit(false);
    sql->setVariavelContextoTransacao(conexao, "USUARIO", "ana");
    EXPECT_EQ(valor(conexao, "select rdb$get_context('USER_TRANSACTION', 'USUARIO') from RDB$DATABASE").toString(),
              QStringLiteral("ana"));
    conexao->commit();
    conexao->setAutoCommit(true);

    // the scripts run as generated and bring the rows back, values with placeholder text included
    const QString scripts = sql->gerarScriptsUpdateOrInsert("CLIENTE", "where ID > 3", "FICHA", "ID");
    const QString empresa = sql->gerarScriptsUpdateOrInsert("EMPRESA", "", "LOGO;FOTO", "");
    EXPECT_EQ(scripts.count(QChar(13)), 1);
    executar(conexao, QStringLiteral("delete from CLIENTE"));
    executar(conexao, QStringLiteral("delete from EMPRESA"));
    for (const QString& instrucao : (scripts + QChar(13) + empresa).split(QChar(13))) {
        executar(conexao, instrucao.chopped(1));  // without its ";"
    }
    EXPECT_EQ(valor(conexao, "select list(ID || '=' || NOME, ' ') from (select ID, NOME from CLIENTE order by ID)").toString(),
              QStringLiteral("9=:NOME,9 20=:NOME,20"));
    EXPECT_EQ(valor(conexao, "select NOME from EMPRESA where ID = 1").toString(), QStringLiteral("O'Brien), :VALOR,"));
    EXPECT_EQ(valor(conexao, "select VALOR from EMPRESA where ID = 1").toDouble(), 2.5);
}

TEST_F(SqlServidor, TabelasAutomaticasSoNoBancoTelvoran)
{
    // another file: whatever the class asks, no DDL
    TSql* outro = TSql::getInstancia(novoBanco(QStringLiteral("outro.fdb")));
    outro->getInstrucaoSelect(&TTabelaGeradaSql::classeEstatica(), {}, false);
    EXPECT_FALSE(outro->existeTabela("TABELA_GERADA_AUTOMATICAMENTE1"));

    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    TFbConexao* conexao = sql->getConexao();
    executar(conexao, QStringLiteral("create table EXTENSAO (ID integer not null)"));
    const QString insert = sql->getInstrucaoInsert(&TTabelaGeradaSql::classeEstatica(), true);
    EXPECT_EQ(insert.toStdString(),
              "INSERT INTO TABELA_GERADA_AUTOMATICAMENTE1(CODIGO, NOME, VALOR, ATIVO, QUANTIDADE, NOTA) VALUES(:CODIGO, "
              ":NOME, :VALOR, :ATIVO, :QUANTIDADE, :NOTA) RETURNING CODIGO");
    // table, key constraint, generator and trigger, names cut to 31 characters
    EXPECT_TRUE(sql->existeTabela("TABELA_GERADA_AUTOMATICAMENTE1"));
    const QString nomeChave = nomeDaChave(conexao, "TABELA_GERADA_AUTOMATICAMENTE1");
    EXPECT_TRUE(nomeChave.startsWith(QStringLiteral("PK_TABELA_GERADA_AUTOM"))) << nomeChave.toStdString();
    EXPECT_LE(nomeChave.size(), 31);
    const QString generator = generatorDoGatilho(conexao, "TABELA_GERADA_AUTOMATICAMENTE1_");
    EXPECT_TRUE(generator.startsWith(QStringLiteral("GEN_TABELA_GERADA_AUTO"))) << generator.toStdString();
    EXPECT_LE(generator.size(), 31);
    EXPECT_EQ(valor(conexao, QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = '%1'")
                                 .arg(generator))
                  .toInt(),
              1);
    EXPECT_EQ(valor(conexao, "select trim(rdb$relation_name) from rdb$triggers where rdb$trigger_name = "
                             "'TABELA_GERADA_AUTOMATICAMENTE1_'")
                  .toString(),
              QStringLiteral("TABELA_GERADA_AUTOMATICAMENTE1"));
    EXPECT_EQ(sql->getInfoCampo("TABELA_GERADA_AUTOMATICAMENTE1", "QUANTIDADE").tipoCampo, QStringLiteral("INTEGER"));
    EXPECT_EQ(sql->getInfoCampo("TABELA_GERADA_AUTOMATICAMENTE1", "NOTA").tipoCampo,
              QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80"));
    EXPECT_EQ(sql->getInfoCampo("TABELA_GERADA_AUTOMATICAMENTE1", "VALOR").tipoCampo, QStringLiteral("DECIMAL(12,3)"));
    EXPECT_EQ(sql->getInfoCampo("TABELA_GERADA_AUTOMATICAMENTE1", "NOME").tipoCampo, QStringLiteral("VARCHAR(40)"));
    EXPECT_TRUE(sql->getInfoCampo("TABELA_GERADA_AUTOMATICAMENTE1", "MEMORIA").nomeCampo.isEmpty());

    // the trigger assigns the key from the generator; a Word above 32767 fits
    TTabelaGeradaSql objeto;
    objeto.fNome = QStringLiteral("um");
    objeto.fQuantidade = 40000;
    objeto.fAtivo = true;
    TFbConsulta q(conexao);
    q.setSql(insert);
    sql->configurarParametros(q, &objeto);
    q.executar();
    EXPECT_EQ(q.getParametroSaida(QStringLiteral("RET_CODIGO")).toInt(), 1);
    EXPECT_EQ(valor(conexao, "select QUANTIDADE from TABELA_GERADA_AUTOMATICAMENTE1").toInt(), 40000);

    // an existing table gets the columns it lacks
    EXPECT_EQ(sql->getInstrucaoSelect(&TExtensaoSql::classeEstatica(), {}, false).toStdString(),
              "SELECT EXTENSAO.ID\r, EXTENSAO.DESCRICAO\rFROM EXTENSAO EXTENSAO\r");
    EXPECT_EQ(valor(conexao, "select count(*) from rdb$relation_fields where rdb$relation_name = 'EXTENSAO' and "
                             "rdb$field_name = 'DESCRICAO'")
                  .toInt(),
              1);

    // two keys: one constraint over both, no generator and no trigger
    sql->getInstrucaoInsert(&TLancamentoSql::classeEstatica(), true);
    executar(conexao, QStringLiteral("insert into LANCAMENTO (CONTA, NUMERO, VALOR) values (1, 1, 2)"));
    executar(conexao, QStringLiteral("insert into LANCAMENTO (CONTA, NUMERO, VALOR) values (1, 2, 2)"));
    EXPECT_THROW(executar(conexao, QStringLiteral("insert into LANCAMENTO (CONTA, NUMERO) values (1, 2)")),
                 std::exception);
    EXPECT_EQ(sql->getCamposPK("LANCAMENTO"), (QStringList{"CONTA", "NUMERO"}));
    EXPECT_EQ(valor(conexao, "select count(*) from rdb$triggers where rdb$relation_name = 'LANCAMENTO'").toInt(), 0);

    // a member without a column type: the update fails with its script, is rolled back and tried again
    for (int vez = 0; vez < 2; ++vez) {
        try {
            sql->getInstrucaoSelect(&TVarianteSql::classeEstatica(), {}, false);
            FAIL();
        } catch (const EExcecao& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Falha ao atualizar a estrutura da tabela \"VARIANTE\".\r\rScript: ")))
                << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Tipo de atributo não previsto."))) << e.mensagem().toStdString();
        }
    }
    EXPECT_FALSE(sql->existeTabela("VARIANTE"));
}

// Two table names of 30 characters that begin alike: each table gets a key constraint and
// a generator of its own (names cut to 31 characters would be the same).
TEST_F(SqlServidor, TabelasAutomaticasDeNomesLongosParecidos)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    TFbConexao* conexao = sql->getConexao();
    sql->getInstrucaoInsert(&TTabelaGeradaSql::classeEstatica(), true);
    sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
    const QString chave1 = nomeDaChave(conexao, "TABELA_GERADA_AUTOMATICAMENTE1");
    const QString chave2 = nomeDaChave(conexao, "TABELA_GERADA_AUTOMATICAMENTE2");
    EXPECT_FALSE(chave1.isEmpty());
    EXPECT_FALSE(chave2.isEmpty());
    EXPECT_NE(chave1, chave2);
    const QString generator1 = generatorDoGatilho(conexao, "TABELA_GERADA_AUTOMATICAMENTE1_");
    const QString generator2 = generatorDoGatilho(conexao, "TABELA_GERADA_AUTOMATICAMENTE2_");
    EXPECT_FALSE(generator1.isEmpty());
    EXPECT_NE(generator1, generator2);
    EXPECT_EQ(incluirPeloGatilho(sql, "a"), 1);
    EXPECT_EQ(sql->getCamposPK("TABELA_GERADA_AUTOMATICAMENTE2"), QStringList{"CODIGO"});
}

// An update that fails leaves nothing of itself (its statements run in one transaction) and is
// tried again by the class's next statement. The failure comes from a key name already taken in
// the database (read from a database where the update went well).
TEST_F(SqlServidor, TabelaAutomaticaQueFalhaTentadaDeNovo)
{
    TSql* modelo = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    modelo->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
    const QString nomeChave = nomeDaChave(modelo->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2");
    ASSERT_FALSE(nomeChave.isEmpty());

    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    TFbConexao* conexao = sql->getConexao();
    executar(conexao, QStringLiteral("create table OCUPA (ID integer not null, constraint %1 primary key (ID))")
                          .arg(nomeChave));
    try {
        sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
        FAIL() << "the key name is taken";
    } catch (const EExcecao& e) {
        EXPECT_TRUE(e.mensagem().startsWith(
            QStringLiteral("Falha ao atualizar a estrutura da tabela \"TABELA_GERADA_AUTOMATICAMENTE2\".\r\rScript: ")))
            << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("ADD CONSTRAINT"))) << e.mensagem().toStdString();
    }
    EXPECT_FALSE(sql->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));
    EXPECT_EQ(valor(conexao, "select count(*) from rdb$generators where rdb$system_flag = 0").toInt(), 0);

    executar(conexao, QStringLiteral("drop table OCUPA"));
    EXPECT_EQ(sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true).toStdString(),
              "INSERT INTO TABELA_GERADA_AUTOMATICAMENTE2(CODIGO, NOME) VALUES(:CODIGO, :NOME) RETURNING CODIGO");
    EXPECT_EQ(nomeDaChave(conexao, "TABELA_GERADA_AUTOMATICAMENTE2"), nomeChave);
    EXPECT_FALSE(generatorDoGatilho(conexao, "TABELA_GERADA_AUTOMATICAMENTE2_").isEmpty());
    EXPECT_EQ(incluirPeloGatilho(sql, "um"), 1);
    EXPECT_EQ(incluirPeloGatilho(sql, "dois"), 2);
}

// In manual persistence a failed table update leaves nothing of itself: what it ran is rolled back.
TEST_F(SqlServidor, TabelaAutomaticaQueFalhaDesfeita)
{
    TSql* modelo = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    modelo->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
    const QString nomeChave = nomeDaChave(modelo->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2");

    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    executar(sql->getConexao(),
             QStringLiteral("create table OCUPA (ID integer not null, constraint %1 primary key (ID))").arg(nomeChave));
    sql->setPersistenciaManual();
    EXPECT_THROW(sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true), EExcecao);
    EXPECT_FALSE(sql->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));
    sql->setPersistenciaAutomatica();
    EXPECT_FALSE(sql->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));
}

// A table the update made (it carries the update's mark) that lacks its key or trigger is
// completed when its one key column takes no null and no trigger is on the table: the key goes on
// when it is missing, and the generator of the rule's name is used (one already there is kept,
// under the name cut to 31 characters too) or made. Any other table is someone else's and stays as
// it is, whatever its names.
TEST_F(SqlServidor, TabelaDeUmaExecucaoAnteriorCompletada)
{
    const QString regra = QStringLiteral("GEN_TABELA_GERADA_AUTOMATICAMENTE2_CODIGO");
    const QString cortado = regra.left(31);
    const QString comResumo = TSql::getNomeObjetoTabela(regra);
    const QString tabela = QStringLiteral("create table TABELA_GERADA_AUTOMATICAMENTE2 (CODIGO integer not null, NOME "
                                          "varchar(40))");
    const QString marca =
        QStringLiteral("comment on table TABELA_GERADA_AUTOMATICAMENTE2 is '%1'").arg(TSql::getMarcaTabela());
    struct TCaso {
        const char* nome;
        QStringList ddl;
        bool chave;         // a key constraint afterwards
        QString generator;  // the one the trigger takes values from; empty: no trigger
        int geradores;      // generators of the database afterwards
    };
    const QString comChave = QStringLiteral("create table TABELA_GERADA_AUTOMATICAMENTE2 (CODIGO integer not null, "
                                            "NOME varchar(40), constraint PK_TABELA_GERADA primary key (CODIGO))");
    const TCaso casos[] = {
        {"gerador da regra, sem chave nem gatilho", {tabela, marca, QStringLiteral("create generator ") + comResumo},
         true, comResumo, 1},
        {"gerador de nome cortado e chave, sem gatilho", {comChave, marca, QStringLiteral("create generator ") + cortado},
         true, cortado, 1},
        {"sem gerador", {tabela, marca}, true, comResumo, 1},
        {"sem a marca", {tabela, QStringLiteral("create generator ") + comResumo}, false, QString(), 1},
        {"chave e gerador da regra, sem a marca", {comChave, QStringLiteral("create generator ") + comResumo}, true,
         QString(), 1},
        {"outra descrição", {comChave, QStringLiteral("comment on table TABELA_GERADA_AUTOMATICAMENTE2 is 'do dono'"),
                             QStringLiteral("create generator ") + comResumo},
         true, QString(), 1},
        {"chave que aceita nulo",
         {QStringLiteral("create table TABELA_GERADA_AUTOMATICAMENTE2 (CODIGO integer, NOME varchar(40))"), marca,
          QStringLiteral("create generator ") + comResumo},
         false, QString(), 1},
        {"gatilho de outro nome na tabela",
         {tabela, marca, QStringLiteral("create generator ") + comResumo,
          QStringLiteral("create trigger DO_DONO for TABELA_GERADA_AUTOMATICAMENTE2 active before insert as begin "
                         "new.NOME = coalesce(new.NOME, 'do dono'); end")},
         false, QString(), 1},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
        TFbConexao* conexao = sql->getConexao();
        for (const QString& ddl : caso.ddl) {
            executar(conexao, ddl);
        }
        // the class's keys come back whatever the table's
        EXPECT_EQ(sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true).toStdString(),
                  "INSERT INTO TABELA_GERADA_AUTOMATICAMENTE2(CODIGO, NOME) VALUES(:CODIGO, :NOME) RETURNING CODIGO");
        EXPECT_EQ(!nomeDaChave(conexao, "TABELA_GERADA_AUTOMATICAMENTE2").isEmpty(), caso.chave);
        EXPECT_EQ(generatorDoGatilho(conexao, "TABELA_GERADA_AUTOMATICAMENTE2_"), caso.generator);
        EXPECT_EQ(valor(conexao, "select count(*) from rdb$generators where rdb$system_flag = 0").toInt(),
                  caso.geradores);
        if (!caso.generator.isEmpty()) {
            EXPECT_EQ(incluirPeloGatilho(sql, "um"), 1);
            EXPECT_EQ(incluirPeloGatilho(sql, "dois"), 2);
        }
    }
}

// A table the class uses that another program owns (its own trigger fills the key from its own
// generator, which has the name of the rule, and a column from the user) is never changed: its
// trigger, its rows and its lack of a key stay, a key value its rows repeat included, and the
// class lists and inserts through the owner's trigger.
TEST_F(SqlServidor, TabelaAlheiaNaoETocada)
{
    struct TCaso {
        const char* nome;
        bool chaveRepetida;
    };
    for (const TCaso& caso : {TCaso{"chaves distintas", false}, TCaso{"chave repetida", true}}) {
        SCOPED_TRACE(caso.nome);
        BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("telvoran.fdb"));
        TSql* sql = TSql::getInstancia(configuracao);
        TFbConexao* conexao = sql->getConexao();
        executar(conexao, QStringLiteral("create table EXTENSAO (ID integer not null, DESCRICAO varchar(255), USUARIO "
                                         "varchar(31))"));
        executar(conexao, QStringLiteral("create generator GEN_EXTENSAO_ID"));
        executar(conexao, QStringLiteral("create trigger EXTENSAO_BI for EXTENSAO active before insert position 0 as "
                                         "begin if (new.ID is null) then new.ID = gen_id(GEN_EXTENSAO_ID, 1); "
                                         "new.USUARIO = current_user; end"));
        executar(conexao, QStringLiteral("insert into EXTENSAO (DESCRICAO) values ('um')"));
        executar(conexao, QStringLiteral("insert into EXTENSAO (DESCRICAO) values ('dois')"));
        if (caso.chaveRepetida) {
            executar(conexao, QStringLiteral("insert into EXTENSAO (ID, DESCRICAO) values (1, 'um de novo')"));
        }
        const QString fonte = fonteGatilho(conexao, "EXTENSAO_BI");
        const QString linhas = QStringLiteral("select list(ID || '=' || DESCRICAO || '/' || USUARIO, ' ') from "
                                              "(select * from EXTENSAO order by ID, DESCRICAO)");
        const QString antes = valor(conexao, linhas).toString();

        TRef<TDaoObjeto> dao(criarObjeto<TDaoObjeto>(&TExtensaoSql::classeEstatica(), configuracao));
        EXPECT_EQ(dao->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0).size(), caso.chaveRepetida ? 3 : 2);
        for (const char* descricao : {"tres", "quatro"}) {
            TExtensaoSql nova;
            nova.fDescricao = QString::fromUtf8(descricao);
            dao->incluir(&nova);
            EXPECT_EQ(nova.fId, descricao == std::string("tres") ? 3 : 4);  // the owner's trigger gave it
        }
        EXPECT_EQ(dao->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0).size(), caso.chaveRepetida ? 5 : 4);

        EXPECT_EQ(fonteGatilho(conexao, "EXTENSAO_BI"), fonte);
        EXPECT_EQ(valor(conexao, "select count(*) from rdb$triggers where rdb$relation_name = 'EXTENSAO'").toInt(), 1);
        EXPECT_TRUE(nomeDaChave(conexao, "EXTENSAO").isEmpty());
        EXPECT_EQ(valor(conexao, "select count(*) from rdb$generators where rdb$system_flag = 0").toInt(), 1);
        EXPECT_EQ(valor(conexao, linhas).toString(), antes + QStringLiteral(" 3=tres/SYSDBA 4=quatro/SYSDBA"));
    }
}

// A key an earlier run owes that the table refuses (its rows repeat a key value) is tried once in
// a run: the statement that tried reports it, and the class's later statements list and insert.
TEST_F(SqlServidor, ChaveDevidaRecusadaTentadaUmaVezPorExecucao)
{
    BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("telvoran.fdb"));
    TSql* sql = TSql::getInstancia(configuracao);
    TFbConexao* conexao = sql->getConexao();
    // written by a connection that is gone: the builder's own keeps what it wrote in use
    {
        TFbConexao escritora;
        BancoDados::configurarConexao(&escritora, configuracao);
        escritora.conectar();
        for (const char* instrucao : {"create table EXTENSAO (ID integer not null, DESCRICAO varchar(255))",
                                      "create generator GEN_EXTENSAO_ID",
                                      "insert into EXTENSAO (ID, DESCRICAO) values (1, 'um')",
                                      "insert into EXTENSAO (ID, DESCRICAO) values (1, 'um de novo')"}) {
            executar(&escritora, QString::fromUtf8(instrucao));
        }
        executar(&escritora, QStringLiteral("comment on table EXTENSAO is '%1'").arg(TSql::getMarcaTabela()));
    }
    TRef<TDaoObjeto> dao(criarObjeto<TDaoObjeto>(&TExtensaoSql::classeEstatica(), configuracao));
    QString falha;
    try {
        dao->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0);
    } catch (const std::exception& e) {
        falha = mensagemDe(e);
    }
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Falha ao atualizar a estrutura da tabela \"EXTENSAO\".\r\rScript: ")))
        << falha.toStdString();
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(dao->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0).size(), 2 + vez);
        TExtensaoSql nova;
        nova.fId = 10 + vez;
        nova.fDescricao = QStringLiteral("nova");
        dao->incluir(&nova);
    }
    EXPECT_TRUE(nomeDaChave(conexao, "EXTENSAO").isEmpty());
    EXPECT_EQ(valor(conexao, "select count(*) from rdb$triggers where rdb$relation_name = 'EXTENSAO'").toInt(), 0);
}

// The completion of the update's own half-made table while another connection holds a write on
// it: it waits no longer than its limit, says that the table is in use, keeps nothing, is not
// tried again in this run, and is made at the next start.
TEST_F(SqlServidor, TabelaEmUsoCompletadaNoInicioSeguinte)
{
    BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("telvoran.fdb"));
    TSql* sql = TSql::getInstancia(configuracao);
    const QString gerador = TSql::getNomeObjetoTabela(QStringLiteral("GEN_TABELA_GERADA_AUTOMATICAMENTE2_CODIGO"));
    executar(sql->getConexao(), QStringLiteral("create table TABELA_GERADA_AUTOMATICAMENTE2 (CODIGO integer not null, "
                                               "NOME varchar(40))"));
    executar(sql->getConexao(),
             QStringLiteral("comment on table TABELA_GERADA_AUTOMATICAMENTE2 is '%1'").arg(TSql::getMarcaTabela()));
    executar(sql->getConexao(), QStringLiteral("create generator ") + gerador);
    // another program wrote the table and keeps its transaction, as automatic persistence does
    TFbConexao outra;
    outra.setServidor(BancoTeste::servidor());
    outra.setBanco(configuracao->getCaminho());
    outra.setUsuario(QStringLiteral("SYSDBA"));
    outra.setSenha(BancoTeste::senha());
    outra.setAutoCommit(false);
    outra.conectar();
    executar(&outra, QStringLiteral("insert into TABELA_GERADA_AUTOMATICAMENTE2 (CODIGO, NOME) values (7, 'do outro')"));

    sql->setEsperaBloqueioDdl(1);
    const auto inserir = [](TSql* s) {
        try {
            s->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
            return QStringLiteral("(nenhuma falha)");
        } catch (const std::exception& e) {
            return mensagemDe(e);
        }
    };
    auto tentativa = std::async(std::launch::async, [&] { return inserir(sql); });
    // far above the limit: a wait without one ends only when the other connection lets go
    const bool terminou = tentativa.wait_for(std::chrono::minutes(3)) == std::future_status::ready;
    outra.commit();
    ASSERT_TRUE(terminou) << "the update waited for the other connection";
    const QString falha = tentativa.get();
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Falha ao atualizar a estrutura da tabela "
                                                "\"TABELA_GERADA_AUTOMATICAMENTE2\".\rA tabela está em uso por outra "
                                                "conexão: a estrutura dela será atualizada na próxima vez que o "
                                                "programa iniciar.\r\rScript: ")))
        << falha.toStdString();
    EXPECT_TRUE(nomeDaChave(sql->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2").isEmpty());
    EXPECT_TRUE(generatorDoGatilho(sql->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2_").isEmpty());
    // not again in this run, though the table is free now
    EXPECT_EQ(inserir(sql), QStringLiteral("(nenhuma falha)"));
    EXPECT_TRUE(nomeDaChave(sql->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2").isEmpty());

    // the next start: a new statement builder for the configuration
    TAcessoDadosEstatico::liberarInstancias();
    sql = TSql::getInstancia(configuracao);
    EXPECT_EQ(inserir(sql), QStringLiteral("(nenhuma falha)"));
    EXPECT_FALSE(nomeDaChave(sql->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2").isEmpty());
    EXPECT_EQ(generatorDoGatilho(sql->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2_"), gerador);
    EXPECT_EQ(incluirPeloGatilho(sql, "um"), 1);
    EXPECT_EQ(valor(sql->getConexao(), "select NOME from TABELA_GERADA_AUTOMATICAMENTE2 where CODIGO = 7").toString(),
              QStringLiteral("do outro"));
}

// An update whose trigger name another trigger holds fails rather than replace it, keeps nothing,
// and is made by the class's next statement once the name is free, in the same run or in the next.
TEST_F(SqlServidor, GatilhoDeNomeOcupadoNuncaSubstituido)
{
    struct TCaso {
        const char* nome;
        bool outraExecucao;  // the statement builder made again: nothing of the failure kept in memory
    };
    for (const TCaso& caso : {TCaso{"na mesma execução", false}, TCaso{"na execução seguinte", true}}) {
        SCOPED_TRACE(caso.nome);
        BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("telvoran.fdb"));
        TSql* sql = TSql::getInstancia(configuracao);
        executar(sql->getConexao(), QStringLiteral("create trigger TABELA_GERADA_AUTOMATICAMENTE2_ active on "
                                                   "disconnect as begin end"));
        try {
            sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
            FAIL() << "the trigger's name is taken";
        } catch (const EExcecao& e) {
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Script: CREATE TRIGGER TABELA_GERADA_AUTOMATICAMENTE2_ ")))
                << e.mensagem().toStdString();
        }
        EXPECT_EQ(valor(sql->getConexao(), "select count(*) from rdb$triggers where rdb$trigger_name = "
                                           "'TABELA_GERADA_AUTOMATICAMENTE2_' and rdb$relation_name is null")
                      .toInt(),
                  1);  // still the database's trigger on disconnect
        EXPECT_FALSE(sql->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));
        executar(sql->getConexao(), QStringLiteral("drop trigger TABELA_GERADA_AUTOMATICAMENTE2_"));
        if (caso.outraExecucao) {
            TAcessoDadosEstatico::liberarInstancias();
            sql = TSql::getInstancia(configuracao);
        }
        EXPECT_EQ(sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true).toStdString(),
                  "INSERT INTO TABELA_GERADA_AUTOMATICAMENTE2(CODIGO, NOME) VALUES(:CODIGO, :NOME) RETURNING CODIGO");
        EXPECT_EQ(generatorDoGatilho(sql->getConexao(), "TABELA_GERADA_AUTOMATICAMENTE2_"),
                  TSql::getNomeObjetoTabela(QStringLiteral("GEN_TABELA_GERADA_AUTOMATICAMENTE2_CODIGO")));
        EXPECT_EQ(incluirPeloGatilho(sql, "um"), 1);
    }
}

// Statements for a class built on several threads at once: the table is made once and every
// thread gets the statement.
TEST_F(SqlServidor, TabelaAutomaticaPedidaDeVariasTarefas)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("telvoran.fdb")));
    constexpr int TAREFAS = 6;
    std::atomic<int> prontas{0};
    std::vector<QString> resultados(TAREFAS);
    std::vector<std::thread> tarefas;
    for (int i = 0; i < TAREFAS; ++i) {
        tarefas.emplace_back([&, i] {
            ++prontas;
            while (prontas.load() < TAREFAS) {
                std::this_thread::yield();
            }
            try {
                resultados[i] = sql->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
            } catch (const std::exception& e) {
                resultados[i] = mensagemDe(e);
            }
        });
    }
    for (auto& t : tarefas) {
        t.join();
    }
    for (const QString& r : resultados) {
        EXPECT_EQ(r.toStdString(),
                  "INSERT INTO TABELA_GERADA_AUTOMATICAMENTE2(CODIGO, NOME) VALUES(:CODIGO, :NOME) RETURNING CODIGO");
    }
    EXPECT_EQ(incluirPeloGatilho(sql, "um"), 1);
}

// Two configurations without name, each for a database of its own: each has its own statement
// builder, whose catalogue reads and automatic tables are those of its database.
TEST_F(SqlServidor, ConfiguracoesSemNomeEmSeusBancos)
{
    BancoDados::TConfiguracao* modeloA = novoBanco(QStringLiteral("TELVORAN.FDB"));
    BancoDados::TConfiguracao* modeloB = novoBanco(QStringLiteral("TELVORAN.FDB"));
    semNome.push_back(BancoDados::newConfiguracao(QStringLiteral("TELVORAN"), modeloA));
    semNome.push_back(BancoDados::newConfiguracao(QStringLiteral("TELVORAN"), modeloB));
    BancoDados::TConfiguracao* a = semNome[0].get();
    BancoDados::TConfiguracao* b = semNome[1].get();
    ASSERT_TRUE(a->isPadrao());
    ASSERT_TRUE(b->isPadrao());
    EXPECT_EQ(a->getCaminho(), modeloA->getCaminho());

    TSql* sqlA = TSql::getInstancia(a);
    TSql* sqlB = TSql::getInstancia(b);
    ASSERT_NE(sqlA, sqlB);
    EXPECT_EQ(TSql::getInstancia(a), sqlA);
    EXPECT_EQ(sqlA->getConexao()->getBanco(), modeloA->getCaminho());
    EXPECT_EQ(sqlB->getConexao()->getBanco(), modeloB->getCaminho());

    executar(sqlA->getConexao(), QStringLiteral("create table SO_EM_A (ID integer not null primary key)"));
    EXPECT_EQ(sqlA->getCamposPK("SO_EM_A"), QStringList{"ID"});
    EXPECT_TRUE(sqlB->getCamposPK("SO_EM_A").isEmpty());
    EXPECT_FALSE(sqlB->existeTabela("SO_EM_A"));

    // the automatic table of a class is made in each database
    sqlA->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
    EXPECT_TRUE(sqlA->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));
    EXPECT_FALSE(sqlB->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));
    sqlB->getInstrucaoInsert(&TTabelaGerada2Sql::classeEstatica(), true);
    EXPECT_TRUE(sqlB->existeTabela("TABELA_GERADA_AUTOMATICAMENTE2"));

    // a data-access object made on such a configuration builds its statements with that builder
    executar(sqlB->getConexao(),
             QStringLiteral("insert into TABELA_GERADA_AUTOMATICAMENTE2 (CODIGO, NOME) values (5, 'em B')"));
    TRef<TDaoObjeto> dao(criarObjeto<TDaoObjeto>(&TTabelaGerada2Sql::classeEstatica(), b));
    const auto lidos = dao->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 1);
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(static_cast<const TTabelaGerada2Sql*>(lidos[0])->fNome, QStringLiteral("em B"));
}

// The cached next-value query runs on the connection the caller gives, every time.
TEST_F(SqlServidor, ProximoValorNaConexaoDeCadaChamada)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("proximo_a.fdb")));
    TSql* outro = TSql::getInstancia(novoBanco(QStringLiteral("proximo_b.fdb")));
    TFbConexao* a = sql->getConexao();
    TFbConexao* b = outro->getConexao();
    for (TFbConexao* c : {a, b}) {
        executar(c, QStringLiteral("create table CLIENTE (ID integer not null primary key)"));
    }
    executar(a, QStringLiteral("insert into CLIENTE values (3)"));
    executar(b, QStringLiteral("insert into CLIENTE values (9)"));
    EXPECT_EQ(sql->getProximoValorCampo("CLIENTE", "ID", a, ""), 4);
    EXPECT_EQ(sql->getProximoValorCampo("CLIENTE", "ID", b, ""), 10);
    EXPECT_EQ(sql->getProximoValorCampo("CLIENTE", "ID", a, ""), 4);
}

// The builder keeps its attachment for the whole run: once the server ended it (a killed
// attachment, a restart), what it reads next (the catalogue of a table not read before, the next
// value of a column) goes through a new attachment instead of failing from then on.
TEST_F(SqlServidor, CatalogoLidoDepoisDeOAnexoSePerder)
{
    BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("perdido.fdb"));
    TSql* sql = TSql::getInstancia(configuracao);
    executar(sql->getConexao(), QStringLiteral("create table PRIMEIRA (ID integer not null primary key)"));
    executar(sql->getConexao(),
             QStringLiteral("create table SEGUNDA (ID integer not null primary key, NOME varchar(9))"));
    executar(sql->getConexao(), QStringLiteral("insert into SEGUNDA values (41, 'x')"));
    EXPECT_EQ(sql->getCampos(QStringLiteral("PRIMEIRA")), QStringList{"ID"});
    TFbConexao administrador;
    BancoDados::configurarConexao(&administrador, configuracao);
    administrador.conectar();
    const std::vector<std::pair<const char*, std::function<void()>>> leituras = {
        {"campos de outra tabela",
         [sql] { EXPECT_EQ(sql->getCampos(QStringLiteral("SEGUNDA")), (QStringList{"ID", "NOME"})); }},
        {"próximo valor", [sql] { EXPECT_EQ(sql->getProximoValorCampo("SEGUNDA", "ID", nullptr, ""), 42); }},
    };
    for (const auto& [nome, ler] : leituras) {
        SCOPED_TRACE(nome);
        AnexosServidor::derrubar(&administrador, sql->getConexao());
        ler();
    }
}

// A table read while it had no key is asked again: an empty key list is never kept.
TEST_F(SqlServidor, ListaDeChavesVaziaLidaDeNovo)
{
    TSql* sql = TSql::getInstancia(novoBanco(QStringLiteral("chaves.fdb")));
    executar(sql->getConexao(), QStringLiteral("create table SEM_CHAVE (ID integer not null)"));
    EXPECT_TRUE(sql->getCamposPK("SEM_CHAVE").isEmpty());
    executar(sql->getConexao(), QStringLiteral("alter table SEM_CHAVE add constraint PK_SEM_CHAVE primary key (ID)"));
    EXPECT_EQ(sql->getCamposPK("SEM_CHAVE"), QStringList{"ID"});
}

}  // namespace
