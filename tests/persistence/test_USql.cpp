/*
 * Pins down the exact SQL that TSql produces for entity classes, for plain table names and for
 * data set rows, together with the parameters it fills in and the errors it raises. The tests on
 * the Sql fixture share one builder and one catalogue supplier, installed before the first of them
 * and withdrawn after the last, so table information already read carries over from one test to
 * the next. The tests of the catalogue queries and of the type texts call static functions of TSql
 * and need no fixture. Line breaks, double spaces and trailing spaces in the expected texts all
 * count.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "EntidadesSql.h"
#include "UAnalisadorObjeto.h"
#include "UAplicacao.h"
#include "UBancoDados.h"
#include "UDataSet.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UPastaPrograma.h"
#include "URegistro.h"
#include "USql.h"

// Every statement text of the builder, byte for byte (each "\r" is the single carriage
// return of the statement), on the fixture entities and a catalogue held in memory.

// A class over LOG, a table without a key, that declares none either.
class TLogSql : public TObject {
    KESTRO_CLASSE(TLogSql)
public:
    QString fTexto;
};
KESTRO_DESCREVER(TLogSql, "ULogSql.TLogSql", TObject)
{
    c.anotar(NomeBanco("LOG"));
    // No ChavePrimaria is given here on purpose: ClasseDeDuasChaves needs a class for which
    // neither the class nor the table can name a row, and a key on this field would take away the
    // error it expects.
    c.campo("fTexto", &TLogSql::fTexto);
}

namespace {

// Holds the builder for the whole suite rather than per test, so a test must not leave changes
// behind in it. Counts such as leiturasCampos depend on which tests ran earlier.
class Sql : public ::testing::Test {
protected:
    // The order matters: folder and arguments are in place before the connection is created, the
    // builder needs the connection, and its catalogue is filled before the supplier offers it to
    // the analysers.
    static void SetUpTestSuite()
    {
        pasta = new QTemporaryDir;
        PastaPrograma::definir(pasta->path(), QStringLiteral("KestroConnect"));
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
        conexao = new TFbConexao;  // never opened: every answer comes from the catalogue below
        sql = criar<TSqlTeste>(conexao);
        preencherCatalogo(*sql);
        // The supplier is built on the bare pointer of the builder, which is why the teardown
        // withdraws it before letting the builder go.
        Catalogos::definirFornecedor(std::make_shared<TFornecedorSqlTeste>(sql.get()));
    }
    // Undoes the setup from the last step back: supplier, builder, connection, then the program's
    // arguments and folder. Deleting the connection before the builder that was created on it
    // would reverse their dependency, and the temporary folder goes last because QTemporaryDir
    // removes it from disk when destroyed.
    static void TearDownTestSuite()
    {
        Catalogos::definirFornecedor(nullptr);
        sql.reset();
        delete conexao;
        BancoDados::finalizar();
        Aplicacao::restaurarArgumentos();
        PastaPrograma::restaurar();
        delete pasta;
    }
    // The condition is made without a class, so its column comes out bare: idIgual(3) gives "ID =
    // 3", not "P.ID = 3". The same condition therefore fits statements with and without a table
    // alias.
    static TCondicaoRef idIgual(qint64 id) { return TCondicao::nova()->atributo("ID")->igual(id); }

    // These are static because the suite's setup and teardown are static functions; inline lets
    // them be defined here without a separate definition outside the class.
    static inline QTemporaryDir* pasta = nullptr;
    static inline TFbConexao* conexao = nullptr;
    static inline TRef<TSqlTeste> sql;
};

// Covers a class with one key and a declared alias, P. Class selects end each column and the FROM
// line with a carriage return, and a condition brings one more, hence the double "\r" before
// WHERE.
TEST_F(Sql, SelectCountEChaveDeUmaClasse)
{
    const TClasse* produto = &TProdutoSql::classeEstatica();
    // the transient Observacao stays out; the page parameters come first
    EXPECT_EQ(sql->getInstrucaoSelect(produto, {}, true).toStdString(),
              "SELECT FIRST :REGISTROS_PAGINA SKIP ((:PAGINA - 1) * :REGISTROS_PAGINA) P.ID\r, P.DESCRICAO\r, "
              "P.PRECO\r, P.ATIVO\rFROM PRODUTO P\r");
    // The condition names the attribute "descricao" and the statement carries the column
    // DESCRICAO, still without the alias although the select list has it.
    EXPECT_EQ(sql->getInstrucaoSelect(produto, TCondicao::nova<TProdutoSql>()->atributo("descricao")->igual("X"), false)
                  .toStdString(),
              "SELECT P.ID\r, P.DESCRICAO\r, P.PRECO\r, P.ATIVO\rFROM PRODUTO P\r\rWHERE DESCRICAO = 'X'");
    EXPECT_EQ(sql->getInstrucaoCount(produto, idIgual(3)).toStdString(),
              "SELECT COUNT(*) AS QUANTIDADE_REGISTRO\rFROM PRODUTO P\r\rWHERE ID = 3");
    EXPECT_EQ(sql->getInstrucaoInsert(produto, true).toStdString(),
              "INSERT INTO PRODUTO(ID, DESCRICAO, PRECO, ATIVO) VALUES(:ID, :DESCRICAO, :PRECO, :ATIVO) RETURNING ID");
    // Without the returning flag only the RETURNING clause goes; the space that would precede it
    // stays at the end of the text.
    EXPECT_EQ(sql->getInstrucaoInsert(produto, false).toStdString(),
              "INSERT INTO PRODUTO(ID, DESCRICAO, PRECO, ATIVO) VALUES(:ID, :DESCRICAO, :PRECO, :ATIVO) ");
    // With no condition the row is found by the class's key as a parameter, WHERE ID = :ID. The
    // next call shows a given condition replacing that clause rather than being added to it.
    EXPECT_EQ(sql->getInstrucaoUpdate(produto, {}).toStdString(),
              "UPDATE PRODUTO SET ID = :ID, DESCRICAO = :DESCRICAO, PRECO = :PRECO, ATIVO = :ATIVO WHERE ID = :ID");
    EXPECT_EQ(sql->getInstrucaoUpdate(produto, idIgual(3)).toStdString(),
              "UPDATE PRODUTO SET ID = :ID, DESCRICAO = :DESCRICAO, PRECO = :PRECO, ATIVO = :ATIVO WHERE ID = 3");
    // The matching column is given as "id" and written as ID. The two spaces before MATCHING are
    // part of the expected text.
    EXPECT_EQ(sql->getInstrucaoUpdateOrInsert(produto, "id").toStdString(),
              "UPDATE OR INSERT INTO PRODUTO(ID, DESCRICAO, PRECO, ATIVO) VALUES(:ID, :DESCRICAO, :PRECO, :ATIVO)  "
              "MATCHING(ID) RETURNING ID");
    TProdutoSql p;
    p.fId = 7;
    // Deleting by object writes the key value into the text as a literal, 7 here, instead of
    // leaving a parameter. A WHERE built from key values has two spaces after it; one built from a
    // condition has a single space.
    EXPECT_EQ(sql->getInstrucaoDelete("produto", &p).toStdString(), "DELETE FROM PRODUTO\rWHERE  ID = 7");
}

// Covers a key of two columns, where order decides which value meets which column, and the ways of
// naming a row: parameters, a list of values, an object or a condition.
TEST_F(Sql, ClasseDeDuasChaves)
{
    const TClasse* item = &TItemPedidoSql::classeEstatica();
    // This class's alias is the table name itself, so the name appears twice after FROM and in
    // front of each column.
    EXPECT_EQ(sql->getInstrucaoSelect(item, {}, false).toStdString(),
              "SELECT ITEM_PEDIDO.ID_PEDIDO\r, ITEM_PEDIDO.SEQUENCIA\r, ITEM_PEDIDO.QUANTIDADE\rFROM ITEM_PEDIDO "
              "ITEM_PEDIDO\r");
    EXPECT_EQ(sql->getInstrucaoInsert(item, true).toStdString(),
              "INSERT INTO ITEM_PEDIDO(ID_PEDIDO, SEQUENCIA, QUANTIDADE) VALUES(:ID_PEDIDO, :SEQUENCIA, :QUANTIDADE) "
              "RETURNING ID_PEDIDO, SEQUENCIA");
    EXPECT_EQ(sql->getInstrucaoUpdate(item, {}).toStdString(),
              "UPDATE ITEM_PEDIDO SET ID_PEDIDO = :ID_PEDIDO, SEQUENCIA = :SEQUENCIA, QUANTIDADE = :QUANTIDADE WHERE "
              "ID_PEDIDO = :ID_PEDIDO and SEQUENCIA = :SEQUENCIA");
    // Several matching columns are passed in one text separated by ";" and come out joined by ","
    // without a space, unlike the column list of the INSERT.
    EXPECT_EQ(sql->getInstrucaoUpdateOrInsert(item, "id_pedido;sequencia").toStdString(),
              "UPDATE OR INSERT INTO ITEM_PEDIDO(ID_PEDIDO, SEQUENCIA, QUANTIDADE) VALUES(:ID_PEDIDO, :SEQUENCIA, "
              ":QUANTIDADE)  MATCHING(ID_PEDIDO,SEQUENCIA) RETURNING ID_PEDIDO, SEQUENCIA");
    // Values are taken by position in the table's key: 10 goes to ID_PEDIDO and 2 to SEQUENCIA.
    // Swapping them would name another row without any error, since only the number of values is
    // checked below.
    EXPECT_EQ(sql->getClausulaWhere("ITEM_PEDIDO", {10, 2}).toStdString(), "WHERE  ID_PEDIDO = 10\rAND SEQUENCIA = 2");
    EXPECT_EQ(sql->getInstrucaoDelete("item_pedido", QVariantList{10, 2}).toStdString(),
              "DELETE FROM ITEM_PEDIDO\rWHERE  ID_PEDIDO = 10\rAND SEQUENCIA = 2");
    try {
        sql->getClausulaWhere("ITEM_PEDIDO", {10});
        // Reached only when nothing was thrown. FAIL also leaves the test function, so the checks
        // further down do not run in that case.
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A quantidade de valores informados não coincide com a quantidade de "
                                               "campos \"PK\" da tabela \"ITEM_PEDIDO\"."));
    }
    // keys declared in the other order than the table's: each value goes with its own column
    TItemPedidoInvertidoSql invertido;
    invertido.fSequencia = 2;
    invertido.fIdPedido = 10;
    // The pairs follow the class's order, SEQUENCIA = 2 first, while the list of values above
    // followed the table's. Pairing the object's values with the table's key order would have
    // given ID_PEDIDO = 2 and SEQUENCIA = 10.
    EXPECT_EQ(sql->getInstrucaoDelete("item_pedido", &invertido).toStdString(),
              "DELETE FROM ITEM_PEDIDO\rWHERE  SEQUENCIA = 2\rAND ID_PEDIDO = 10");
    EXPECT_EQ(sql->getInstrucaoInsert(&TItemPedidoInvertidoSql::classeEstatica(), true).toStdString(),
              "INSERT INTO ITEM_PEDIDO(SEQUENCIA, ID_PEDIDO) VALUES(:SEQUENCIA, :ID_PEDIDO) RETURNING SEQUENCIA, "
              "ID_PEDIDO");
    // an object's row by the class's own key columns, as the table may have no key of its own
    EXPECT_EQ(sql->getInstrucaoUpdate(&TItemPedidoInvertidoSql::classeEstatica(), {}).toStdString(),
              "UPDATE ITEM_PEDIDO SET SEQUENCIA = :SEQUENCIA, ID_PEDIDO = :ID_PEDIDO WHERE SEQUENCIA = :SEQUENCIA and "
              "ID_PEDIDO = :ID_PEDIDO");
    // no key in the class nor in the table: no row to name
    try {
        sql->getInstrucaoUpdate(&TLogSql::classeEstatica(), {});
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A tabela \"LOG\" e a classe não têm chave primária: não há como localizar "
                                               "o registro a alterar."));
    }
    TItemPedidoSql i;
    i.fIdPedido = 10;
    i.fSequencia = 2;
    // A condition made from an object does carry the qualifier, here the table name and for
    // TClienteSql below its alias C, so it can be used in a statement with joins.
    EXPECT_EQ(TCondicao::newInstanciaChavePrimaria(&i)->getCondicao(true).toStdString(),
              "WHERE ITEM_PEDIDO.ID_PEDIDO = 10 AND ITEM_PEDIDO.SEQUENCIA = 2");
    TSaldoSql semChave;
    // An object whose class has no key yields an empty reference instead of an exception, so a
    // caller has to test the result before using it.
    EXPECT_FALSE(TCondicao::newInstanciaChavePrimaria(&semChave));
    TClienteSql cliente;
    cliente.fId = 4;
    EXPECT_EQ(TCondicao::newInstanciaChavePrimaria(&cliente)->getCondicao(true), QStringLiteral("WHERE C.ID = 4"));
}

// Covers entities that read from more than one source: an ancestor with its own table, joined
// tables and a stored procedure. Reads bring the sources together, while writes touch only the
// class's own table.
TEST_F(Sql, AncestralLigacoesEProcedure)
{
    // NOME comes from the ancestor's table PESSOA and LIMITE from CLIENTE; the two rows share the
    // same ID, which is what the JOIN relies on.
    EXPECT_EQ(sql->getInstrucaoSelect(&TClienteSql::classeEstatica(), idIgual(1), false).toStdString(),
              "SELECT C.ID\r, PE.NOME\r, C.LIMITE\rFROM CLIENTE C\rJOIN PESSOA PE ON (PE.ID = C.ID)\r\rWHERE ID = 1");
    // left join by the joined table's key; joins by the foreign key either way, or by the class's own text;
    // a join to a table the catalogue lacks is left out
    EXPECT_EQ(sql->getInstrucaoSelect(&TPedidoSql::classeEstatica(), {}, false).toStdString(),
              "SELECT PD.ID\r, PD.ID_CLIENTE\r, PD.ID_EMPRESA\r, E.RAZAO_SOCIAL as atributo_3\rFROM PEDIDO PD\r"
              "LEFT JOIN CLIENTE ON(CLIENTE.ID = PD.ID_CLIENTE)\rLEFT JOIN EMPRESA E on(E.ID = PD.ID_EMPRESA)\r"
              "JOIN VENDEDOR V ON (V.ID = PD.ID_VENDEDOR)\rRIGHT JOIN PAGAMENTO PG on(PG.ID_PEDIDO = PD.ID)\r");
    // The count keeps the same joins as the select. An inner or right join can drop or add rows,
    // so a count on PEDIDO alone could disagree with the rows actually listed.
    EXPECT_EQ(sql->getInstrucaoCount(&TPedidoSql::classeEstatica(), {}).toStdString(),
              "SELECT COUNT(*) AS QUANTIDADE_REGISTRO\rFROM PEDIDO PD\rLEFT JOIN CLIENTE ON(CLIENTE.ID = "
              "PD.ID_CLIENTE)\rLEFT JOIN EMPRESA E on(E.ID = PD.ID_EMPRESA)\rJOIN VENDEDOR V ON (V.ID = "
              "PD.ID_VENDEDOR)\rRIGHT JOIN PAGAMENTO PG on(PG.ID_PEDIDO = PD.ID)\r");
    // the member read from the joined table is never written
    EXPECT_EQ(sql->getInstrucaoInsert(&TPedidoSql::classeEstatica(), true).toStdString(),
              "INSERT INTO PEDIDO(ID, ID_CLIENTE, ID_EMPRESA) VALUES(:ID, :ID_CLIENTE, :ID_EMPRESA) RETURNING ID");
    // the ancestor's table holds the key: the class's own row gets it too
    const TClasse* cliente = &TClienteSql::classeEstatica();
    EXPECT_EQ(sql->getInstrucaoInsert(cliente, true).toStdString(),
              "INSERT INTO CLIENTE(ID, LIMITE) VALUES(:ID, :LIMITE) RETURNING ID");
    EXPECT_EQ(sql->getInstrucaoUpdateOrInsert(cliente, "ID").toStdString(),
              "UPDATE OR INSERT INTO CLIENTE(ID, LIMITE) VALUES(:ID, :LIMITE)  MATCHING(ID) RETURNING ID");
    // ID appears only in the WHERE here, whereas the update of PRODUTO also sets its key. NOME is
    // absent because it belongs to PESSOA.
    EXPECT_EQ(sql->getInstrucaoUpdate(cliente, {}).toStdString(), "UPDATE CLIENTE SET LIMITE = :LIMITE WHERE ID = :ID");
    // The procedure stands where a table would, with its arguments left as parameters to be filled
    // before the query runs.
    EXPECT_EQ(sql->getInstrucaoSelect(&TSaldoSql::classeEstatica(), {}, false).toStdString(),
              "SELECT S.ID_PRODUTO\r, S.SALDO\rFROM SP_SALDO(:DATA_INICIAL, :DATA_FINAL) S\r");
    // ITEM_PEDIDO is in the catalogue, so a join to it that cannot be built is an error. Only a
    // join to a table unknown to the catalogue is dropped silently.
    try {
        sql->getInstrucaoSelect(&TPedidoInvalidoSql::classeEstatica(), {}, false);
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao criar o left join com a tabela \"ITEM_PEDIDO\"."));
    }
}

// Covers the overloads that take a table name instead of a class. Columns not listed come from the
// catalogue, and the table name is trimmed and put in upper case, as " produto " shows.
TEST_F(Sql, InstrucoesDeTabela)
{
    // Where values are passed they are written as literals with quotes doubled, so O'X becomes
    // 'O''X'; where they are left out, or the list is empty, parameters such as :DESCRICAO take
    // their place. An empty list of key values likewise gives the key as parameters. Copying the
    // row with key 7 writes :ID for the new key and returns it, while the copy by text condition
    // with the last argument true keeps the original ID and has no RETURNING.
    const struct {
        // Filled while the array is being built, so an exception from any one call ends the test
        // before a single text is compared. In the generator cases, coalesce covers an empty
        // table: MAX gives Null there and the generator is set to 0. A blank filter leaves the
        // WHERE out.
        QString obtido;
        const char* esperado;
    } casos[] = {
        {sql->getInstrucaoSelect("PRODUTO", idIgual(1)), "SELECT ID,DESCRICAO,PRECO,ATIVO\rFROM PRODUTO\rWHERE ID = 1"},
        {sql->getInstrucaoSelect("PRODUTO", {}, {"ID", "PRECO"}), "SELECT ID,PRECO\rFROM PRODUTO"},
        {sql->getInstrucaoExists("PRODUTO", idIgual(1)),
         "SELECT IIF(EXISTS(SELECT 1 FROM PRODUTO WHERE ID = 1), 1, 0) AS EXISTE FROM RDB$DATABASE"},
        {sql->getInstrucaoInsert(" produto ", {"ID", "DESCRICAO"}, true, {1, "O'X"}),
         "INSERT INTO PRODUTO(ID, DESCRICAO) VALUES(1, 'O''X') RETURNING ID"},
        {sql->getInstrucaoInsert("PRODUTO", {"ID", "DESCRICAO"}, true),
         "INSERT INTO PRODUTO(ID, DESCRICAO) VALUES(:ID, :DESCRICAO) RETURNING ID"},
        // a table without a key: nothing to return
        {sql->getInstrucaoInsert("LOG", {"TEXTO"}, true), "INSERT INTO LOG(TEXTO) VALUES(:TEXTO) "},
        {sql->getInstrucaoInsertSelect("PRODUTO", {TSql::TCampo::valorPorInstrucao("descricao", "DESCRICAO || '*'")},
                                       {7}),
         "INSERT INTO PRODUTO(ID,DESCRICAO,PRECO,ATIVO)\rSELECT :ID,DESCRICAO || '*',PRECO,ATIVO\rFROM PRODUTO\r"
         "WHERE  ID = 7\rRETURNING ID"},
        {sql->getInstrucaoInsertSelect("PRODUTO", {TSql::TCampo::valorFixo("PRECO", 2.5)}, "id > 3", true),
         "INSERT INTO PRODUTO(ID,DESCRICAO,PRECO,ATIVO)\rSELECT ID,DESCRICAO,2.5,ATIVO\rFROM PRODUTO\rWHERE id > 3"},
        {sql->getInstrucaoUpdate("produto", {"DESCRICAO", "PRECO"}, {"A", 2.5}, QVariantList{7}),
         "UPDATE PRODUTO SET DESCRICAO = 'A', PRECO = 2.5 WHERE ID = 7"},
        {sql->getInstrucaoUpdate("PRODUTO", {"DESCRICAO"}, {}, QVariant(8)),
         "UPDATE PRODUTO SET DESCRICAO = :DESCRICAO WHERE ID = 8"},
        {sql->getInstrucaoUpdate("PRODUTO", {"DESCRICAO"}, {}, idIgual(7)),
         "UPDATE PRODUTO SET DESCRICAO = :DESCRICAO WHERE ID = 7"},
        {sql->getInstrucaoUpdate("ITEM_PEDIDO", {"QUANTIDADE"}, {}, QVariantList{}),
         "UPDATE ITEM_PEDIDO SET QUANTIDADE = :QUANTIDADE WHERE ID_PEDIDO = :ID_PEDIDO and SEQUENCIA = :SEQUENCIA"},
        {sql->getInstrucaoUpdateOrInsert("PRODUTO", QStringLiteral("ID;DESCRICAO"), "id", {1, "A"}),
         "UPDATE OR INSERT INTO PRODUTO(ID, DESCRICAO) VALUES(1, 'A')  MATCHING(ID) RETURNING ID"},
        {sql->getInstrucaoUpdateOrInsert("LOG", QStringList{"TEXTO"}, "texto"),
         "UPDATE OR INSERT INTO LOG(TEXTO) VALUES(:TEXTO)  MATCHING(TEXTO)"},
        {sql->getInstrucaoDelete("produto", idIgual(7)), "DELETE FROM PRODUTO\rWHERE ID = 7"},
        {sql->getInstrucaoDelete("produto", QVariant(7)), "DELETE FROM PRODUTO\rWHERE  ID = 7"},
        {TSql::getInstrucaoAjustarGenerator("GEN_PRODUTO_ID", " ativo = 1 ", "ID", "PRODUTO"),
         "EXECUTE BLOCK AS   DECLARE VARIABLE valor_maximo INTEGER; BEGIN   SELECT MAX(ID) FROM PRODUTO WHERE ativo = 1 "
         "INTO :valor_maximo;   EXECUTE STATEMENT 'SET GENERATOR GEN_PRODUTO_ID TO ' || coalesce(valor_maximo,0) || "
         "';'; END "},
        {TSql::getInstrucaoAjustarGenerator("GEN_PRODUTO_ID", "", "ID", "PRODUTO"),
         "EXECUTE BLOCK AS   DECLARE VARIABLE valor_maximo INTEGER; BEGIN   SELECT MAX(ID) FROM PRODUTO INTO "
         ":valor_maximo;   EXECUTE STATEMENT 'SET GENERATOR GEN_PRODUTO_ID TO ' || coalesce(valor_maximo,0) || ';'; "
         "END "},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(caso.obtido.toStdString(), caso.esperado);
    }
}

// Covers scripts made from the rows of a data set, one statement per row, with columns limited to
// those that the table also has.
TEST_F(Sql, ScriptsDeUmDataSetUsamOsLiteraisDeCadaLinha)
{
    TDataSet dados;
    // The texts hold ":ATIVO" and ":ID" to catch placeholder replacement done over already
    // inserted values: that would turn ':ATIVO,x' into '1,x'. The second row leaves ATIVO unset to
    // show that it is written as NULL.
    dados.carregar({{"ID", TTipoCampo::Inteiro}, {"Descricao", TTipoCampo::Texto}, {"PRECO", TTipoCampo::Decimal},
                    {"EXTRA", TTipoCampo::Texto}, {"ATIVO", TTipoCampo::Inteiro}},
                   {{1, QStringLiteral(":ATIVO,x"), 2.5, "z", 1}, {2, QStringLiteral("b):ID)"), 3.0, "z", QVariant()}});
    // Positions count from zero, so this is the row with ID 2. Starting away from the first row
    // shows that the script still covers both rows.
    dados.posicionar(1);
    // PRECO is excluded, EXTRA is no column of the table; a value holding another field's
    // placeholder text is written as it is
    EXPECT_EQ(sql->gerarScriptsUpdateOrInsert(dados, "produto", "PRECO; X", "id;descricao").toStdString(),
              "UPDATE OR INSERT INTO PRODUTO(ID,DESCRICAO,ATIVO) VALUES(1,':ATIVO,x',1) MATCHING(ID,DESCRICAO);\r"
              "UPDATE OR INSERT INTO PRODUTO(ID,DESCRICAO,ATIVO) VALUES(2,'b):ID)',NULL) MATCHING(ID,DESCRICAO);");
    // Generating the script walks the rows and must put the data set back where it was, or a
    // caller showing it would see its current row change.
    EXPECT_EQ(dados.registroAtual(), 1);
    // Key values come from the current row only, so this also confirms that the restored position
    // is really the second row.
    EXPECT_EQ(sql->getValoresPK("PRODUTO", dados), QVariantList{2});
}

TEST_F(Sql, ParametrosDeUmObjeto)
{
    TProdutoSql p;
    p.fId = 5;
    p.fDescricao = QStringLiteral("uma descrição longa demais para a coluna");
    p.fAtivo = true;
    TFbConsulta query;
    // DESCRICAO is reached through a parameter with the prefix "par_", the others by the column's
    // name, and NADA matches nothing in the class.
    query.setSql(QStringLiteral("update PRODUTO set DESCRICAO = :par_descricao, ATIVO = :ATIVO, PRECO = :PRECO "
                                "where ID = :ID and X = :NADA"));
    // Given a value beforehand so that the last check can tell a parameter being cleared from one
    // that was simply never touched.
    query.setParametro(QStringLiteral("NADA"), 1);
    sql->configurarParametros(query, &p);
    // The 20 are characters, not bytes: "ç" and "ã" count as one each, and the cut falls just
    // after the space that follows "longa", which is kept.
    EXPECT_EQ(query.getValorParametro(QStringLiteral("par_descricao")).toString(),
              QStringLiteral("uma descrição longa "));  // cut to the attribute's 20 characters
    // A true boolean is passed as the number 1, as the ATIVO column holds a number.
    EXPECT_EQ(query.getValorParametro(QStringLiteral("ATIVO")), QVariant(1));
    EXPECT_EQ(query.getValorParametro(QStringLiteral("ID")).toLongLong(), 5);
    EXPECT_TRUE(Variantes::isNuloOuVazio(query.getValorParametro(QStringLiteral("PRECO"))));  // zero is Null
    EXPECT_TRUE(Variantes::isNuloOuVazio(query.getValorParametro(QStringLiteral("NADA"))));  // no attribute: Null
}

// Names cannot be sent as parameters or quoted as values, so each one is checked before it enters
// the text. The calls cover the table, the selected columns, the matching columns, the inserted
// columns, the generator, a condition's attribute and a record's table.
TEST_F(Sql, NomesQueNaoSaoIdentificadoresSaoRecusados)
{
    EXPECT_THROW(sql->getInstrucaoSelect("PRODUTO; DROP TABLE PRODUTO", {}, {"ID"}), EExcecao);
    EXPECT_THROW(sql->getInstrucaoSelect("PRODUTO", {}, {"ID", "1=1 --"}), EExcecao);
    EXPECT_THROW(sql->getInstrucaoUpdateOrInsert("PRODUTO", QStringList{"ID"}, "ID) ; DELETE FROM PRODUTO --"),
                 EExcecao);
    EXPECT_THROW(sql->getInstrucaoInsert("PRODUTO", {"ID", "X) VALUES(1); --"}, false), EExcecao);
    // The generator's name ends up inside a quoted text run by EXECUTE STATEMENT, where a quote
    // would close that text early.
    EXPECT_THROW(TSql::getInstrucaoAjustarGenerator("G' || 'X", "", "ID", "PRODUTO"), EExcecao);
    // The refusal comes from atributo itself, before the condition has a value or belongs to any
    // statement.
    EXPECT_THROW(TCondicao::nova()->atributo("ID = 1 OR 1"), EExcecao);
    EXPECT_THROW(TSql::newRegistro("LOG WHERE 1=1"), EExcecao);
    // values are literals, never text of the statement
    EXPECT_EQ(sql->getInstrucaoUpdate("LOG", {"TEXTO"}, {"'; DROP TABLE LOG; --"}, idIgual(1)).toStdString(),
              "UPDATE LOG SET TEXTO = '''; DROP TABLE LOG; --' WHERE ID = 1");
}

TEST_F(Sql, CatalogoLidoUmaVezPorTabelaEEntregueAoAnalisador)
{
    // The counter is shared by the suite, and a test run earlier may already have read VENDEDOR
    // through the joins of TPedidoSql. The two calls may therefore add one reading or none, but
    // never two, whatever the spelling of the name.
    const int antes = sql->leiturasCampos;
    sql->getInfoCampos("vendedor");
    sql->getInfoCampos("VENDEDOR");
    EXPECT_LE(sql->leiturasCampos, antes + 1);
    // Table and field are found in any letter case, and the answer carries the catalogue's own
    // spelling.
    const TSql::TInfoCampo preco = sql->getInfoCampo("produto", "preco");
    EXPECT_EQ(preco.nomeCampo, QStringLiteral("PRECO"));
    EXPECT_EQ(preco.tipoCampo, QStringLiteral("NUMERIC(15,2)"));
    EXPECT_TRUE(sql->getInfoCampo("PRODUTO", "ID").chavePrimaria);
    EXPECT_TRUE(sql->getInfoCampo("PEDIDO", "ID_EMPRESA").chaveEstrangeira);
    // An unknown field gives an empty description rather than an exception, so callers recognise
    // it by its empty name.
    EXPECT_TRUE(sql->getInfoCampo("PRODUTO", "NADA").nomeCampo.isEmpty());
    EXPECT_EQ(sql->getCampoLigacao("PEDIDO", "EMPRESA", "ID_EMPRESA"), QStringLiteral("ID"));
    EXPECT_TRUE(sql->getCampoLigacao("PEDIDO", "EMPRESA", "id_empresa").isEmpty());  // spelling counts
    // the analyser reads its columns from this catalogue
    const TAnalisador* a = TAnalisador::getInstancia<TPedidoSql>();
    // An assertion, not an expectation: the lines below follow pointers from the analyser and make
    // no sense if it could not read its columns.
    ASSERT_TRUE(a->isConfiguracaoConexaoValida());
    EXPECT_EQ(a->getAtributo("nomeEmpresa")->getInfoCampo().tamanhoCampo, 60);
    EXPECT_EQ(a->getAtributo("idEmpresa")->getInfoCampo().tipoCampo, TTipoCampo::Inteiro);
}

// These texts are compared whole because they are built without any catalogue, so no other test
// would notice a change in them. Where names are compared, upper() lets callers pass any letter
// case.
TEST(SqlCatalogo, InstrucoesDoCatalogo)
{
    // the key and foreign-key statements read the segments of each constraint's own index
    EXPECT_EQ(TSql::getInstrucaoCamposPK("O'X").toStdString(),
              "select s.rdb$field_name nome_campo from rdb$relation_constraints c left join rdb$index_segments s "
              "on(s.rdb$index_name = c.rdb$index_name) where c.rdb$constraint_type = 'PRIMARY KEY'   and "
              "c.rdb$relation_name = upper('O''X') order by s.rdb$field_position");
    // The size is the first of precision, segment length and field length that is above zero, with
    // field length as the last resort. The scale is stored as a negative number, so NUMERIC(15,2)
    // has -2 in the catalogue and comes out as 2.
    EXPECT_EQ(TSql::getInstrucaoInfoCampos().toStdString(),
              "select info.rdb$field_name as nome_campo , iif(coalesce(field.rdb$field_precision, 0) > 0, "
              "field.rdb$field_precision, iif(coalesce(field.rdb$segment_length, 0) > 0, field.rdb$segment_length, "
              "field.rdb$field_length)) as tamanho_campo , field.rdb$field_scale * -1 as escala , field.rdb$field_type "
              "as tipo , field.rdb$field_sub_type as subtipo from rdb$fields field join rdb$relation_fields info on "
              "(info.rdb$field_source = field.rdb$field_name) where info.rdb$relation_name = upper(:nome_tabela)");
    // Columns of the two indexes are paired by position; without that, a key of two columns would
    // give four pairs instead of two. Each of the three filters is switched off when its parameter
    // is Null or empty.
    EXPECT_EQ(TSql::getInstrucaoCamposChaveEstrangeira().toStdString(),
              "select campo_tabela.rdb$field_name as nome_campo\r"
              ", campo_tabela_ligacao.rdb$field_name as nome_campo_ligacao\r"
              "from rdb$ref_constraints fk\r"
              "join rdb$relation_constraints tabela on (tabela.rdb$constraint_name = fk.rdb$constraint_name)\r"
              "join rdb$relation_constraints tabela_ligacao on (tabela_ligacao.rdb$constraint_name = "
              "fk.rdb$const_name_uq)\r"
              "join rdb$index_segments campo_tabela on (campo_tabela.rdb$index_name = tabela.rdb$index_name)\r"
              "join rdb$index_segments campo_tabela_ligacao on (campo_tabela_ligacao.rdb$index_name = "
              "tabela_ligacao.rdb$index_name and campo_tabela_ligacao.rdb$field_position = "
              "campo_tabela.rdb$field_position)\r"
              "where ((coalesce(cast(:nome_fk as char(31)), '') = '') or (fk.rdb$constraint_name = upper(:nome_fk)))\r"
              "  and ((coalesce(cast(:nome_tabela as char(31)), '') = '') or (tabela.rdb$relation_name = "
              "upper(:nome_tabela)))\r"
              "  and ((coalesce(cast(:nome_tabela_ligacao as char(31)), '') = '') or (tabela_ligacao.rdb$relation_name "
              "= upper(:nome_tabela_ligacao)))\r"
              "order by campo_tabela.rdb$field_position");
    // The filter applies to the referenced table, so passing a name lists the foreign keys that
    // point at it, not those it declares itself.
    EXPECT_EQ(TSql::getInstrucaoChavesEstrangeiras().toStdString(),
              "select distinct fk.rdb$const_name_uq as nome_pk\r, fk.rdb$constraint_name as nome_fk\r, "
              "dados_fk.rdb$relation_name as nome_tabela\r, dados_pk.rdb$relation_name as nome_tabela_ligacao\r, "
              "fk.rdb$update_rule as update_rule\r, fk.rdb$delete_rule as delete_rule\rfrom rdb$ref_constraints fk\r"
              "left join rdb$relation_constraints dados_fk on(dados_fk.rdb$constraint_name = fk.rdb$constraint_name)\r"
              "left join rdb$relation_constraints dados_pk on(dados_pk.rdb$constraint_name = fk.rdb$const_name_uq)\r"
              "where ((coalesce(cast(:tabela as char(31)),'') = '') or (dados_pk.rdb$relation_name = upper(:tabela)))");
    // The system_flag condition keeps the catalogue's own relations out of the answer.
    EXPECT_EQ(TSql::getInstrucaoTabelasPorNomeCampo().toStdString(),
              "select distinct f.rdb$relation_name as nome_tabela\rfrom rdb$relation_fields f\rjoin rdb$relations r "
              "on(r.rdb$relation_name = f.rdb$relation_name)\rwhere f.rdb$field_name = upper(:nome_campo)\rand "
              "r.rdb$system_flag = 0\rand r.rdb$relation_type in(0,4,5)");
    EXPECT_EQ(TSql::getInstrucaoExisteTabela().toStdString(),
              "SELECT TABELA.RDB$RELATION_NAME\rFROM RDB$RELATIONS TABELA\rWHERE TABELA.RDB$RELATION_NAME = "
              "UPPER(:NOME_TABELA)");
}

// Each row gives the catalogue's type, subtype, size and scale, and the expected text. For the
// whole-number types the subtype decides: type 8 is INTEGER with 0, NUMERIC with 1 and DECIMAL
// with 2. Size and scale are written only where the text has room for them, so 8, 1, 9, 2 becomes
// NUMERIC(9,2) while 8, 0, 4, 0 is plain INTEGER. A type that is not known, such as 23, gives an
// empty text and no error.
TEST(SqlTipos, TextoDoTipoDoCatalogo)
{
    const struct {
        int tipo, subtipo, tamanho, escala;
        const char* texto;
    } casos[] = {
        {7, 0, 2, 0, "SMALLINT"},          {8, 0, 4, 0, "INTEGER"},           {8, 1, 9, 2, "NUMERIC(9,2)"},
        {8, 2, 9, 3, "DECIMAL(9,3)"},      {10, 0, 4, 0, "FLOAT"},            {12, 0, 4, 0, "DATE"},
        {13, 0, 4, 0, "TIME"},             {14, 0, 10, 0, "CHAR(10)"},        {16, 0, 8, 0, "BIGINT"},
        {16, 1, 18, 4, "NUMERIC(18,4)"},   {16, 2, 18, 2, "DECIMAL(18,2)"},   {27, 0, 8, 0, "DOUBLE PRECISION"},
        {35, 0, 8, 0, "TIMESTAMP"},        {37, 0, 60, 0, "VARCHAR(60)"},     {261, 1, 80, 0, "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {261, 0, 80, 0, "BLOB SUB_TYPE 0 SEGMENT SIZE 80"}, {23, 0, 1, 0, ""},
    };
    for (const auto& c : casos) {
        // The type is added to the failure message, but several rows share one, so the expected
        // text is what tells those rows apart.
        EXPECT_EQ(TSql::getTipoCampo(c.tipo, c.subtipo, c.tamanho, c.escala).toStdString(), c.texto) << c.tipo;
    }
}

}  // namespace
