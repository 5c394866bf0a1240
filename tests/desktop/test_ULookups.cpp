/*
 * Checks how Lookups turns a table, a key, field lists and an optional condition into a SELECT,
 * and how the resulting rows, or literal ones, become the list of a TmcLookupComboBox. The first
 * tests compare statement text and need no connection; the next builds a client dataset in memory
 * and positions it through a combo. The last two create a temporary database, fill it and
 * configure combos from it, the second of them on a Firebird server. Refusals are checked by their
 * message, through mensagemDa, or by exception type.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <QApplication>
#include <QDate>

#include "AplicacaoOffscreen.h"
#include "BancoTeste.h"
#include "UCondicao.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "ULookups.h"
#include "comum/Ambiente.h"
#include "mcLookupComboBox.h"

namespace {

// Returns the message of the std::exception the action throws, or an empty string when it throws
// nothing. Comparing with a non-empty text therefore also proves that the exception came.
QString mensagemDa(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return mensagemDe(e);
    }
    return {};
}

TEST(Lookups, InstrucaoDeUmaTabela)
{
    // Semicolons in the field list become commas, and a key that is not among the shown fields is
    // added on a line of its own that starts with the comma.
    EXPECT_EQ(Lookups::montarInstrucao(QStringLiteral("CLIENTE"), QStringLiteral("ID"), QStringLiteral("NOME;CPF")),
              QStringLiteral("SELECT NOME,CPF\n,ID\nFROM CLIENTE"));
    // the key among the shown fields: no extra line
    EXPECT_EQ(Lookups::montarInstrucao(QStringLiteral("CLIENTE"), QStringLiteral("NOME"), QStringLiteral("NOME;CPF")),
              QStringLiteral("SELECT NOME,CPF\nFROM CLIENTE"));
    // Additional fields are split at semicolons too and go between the shown fields and the key,
    // so the key stays last.
    EXPECT_EQ(Lookups::montarInstrucao(QStringLiteral("CLIENTE"), QStringLiteral("ID"), QStringLiteral("NOME"), nullptr,
                                       QStringLiteral("CIDADE;UF")),
              QStringLiteral("SELECT NOME\n,CIDADE,UF\n,ID\nFROM CLIENTE"));

    // the condition is built by code, its value a bound parameter
    TParametro parametroAtivo(QStringLiteral("ATIVO"), 1);
    // The condition is given the parameter's address, so the parameter is declared first and
    // outlives it.
    TRef<ICondicaoComparador> ativo = TCondicao::nova()->atributo("ATIVO")->igual(&parametroAtivo);
    const QString sql = Lookups::montarInstrucao(QStringLiteral("CLIENTE"), QStringLiteral("ID"),
                                                 QStringLiteral("NOME;CPF"), ativo.get());
    EXPECT_EQ(sql, QStringLiteral("SELECT NOME,CPF\n,ID\nFROM CLIENTE\nWHERE ATIVO = :ATIVO"));
    // With a null connection the query is only built, not run. The statement holds just :ATIVO, so
    // the value 1 has to travel as the query's parameter.
    auto query = Lookups::newQuery(nullptr, QStringLiteral("CLIENTE"), QStringLiteral("ID"),
                                   QStringLiteral("NOME;CPF"), ativo.get());
    EXPECT_EQ(query->getSql(), sql);
    EXPECT_EQ(query->getValorParametro(QStringLiteral("ATIVO")).toInt(), 1);
}

// Names come from code and are checked: text that is no identifier never reaches the statement.
TEST(Lookups, NomesQueNaoSaoIdentificadoresSaoRecusados)
{
    // Each row spoils one of the four names in turn. In the third, a good NOME comes before the
    // bad piece, so checking only the first item of a list would let it through.
    const std::vector<std::array<QString, 4>> casos{
        {QStringLiteral("CLIENTE; DELETE FROM CLIENTE"), QStringLiteral("ID"), QStringLiteral("NOME"), QString()},
        {QStringLiteral("CLIENTE"), QStringLiteral("ID--"), QStringLiteral("NOME"), QString()},
        {QStringLiteral("CLIENTE"), QStringLiteral("ID"), QStringLiteral("NOME;1=1 OR X"), QString()},
        {QStringLiteral("CLIENTE"), QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("SENHA FROM USUARIO")},
    };
    for (const auto& [tabela, chave, campos, adicionais] : casos) {
        EXPECT_THROW(Lookups::montarInstrucao(tabela, chave, campos, nullptr, adicionais), EExcecao) << tabela.toStdString();
    }
}

TEST(Lookups, InstrucaoInteiraDoCodigo)
{
    TParametro parametroAtivo(QStringLiteral("ATIVO"), 1);
    TRef<ICondicaoComparador> ativo = TCondicao::nova()->atributo("ATIVO")->igual(&parametroAtivo);
    // A table argument that is itself a select is kept as it stands: key and fields are not added,
    // and the condition follows after a space instead of a line break.
    EXPECT_EQ(Lookups::montarInstrucao(QStringLiteral("select ID, NOME from CLIENTE"), QStringLiteral("ID"),
                                       QStringLiteral("NOME"), ativo.get()),
              QStringLiteral("select ID, NOME from CLIENTE WHERE ATIVO = :ATIVO"));
    // A statement with its own where cannot take a second condition. The leading space and the
    // lower case must not keep it from being recognised as a select.
    EXPECT_EQ(mensagemDa([&] {
                  Lookups::montarInstrucao(QStringLiteral(" select * from x where a = 1"), QStringLiteral("ID"),
                                           QStringLiteral("NOME"), ativo.get());
              }),
              QStringLiteral("Impossível informar duas condiçãoes."));
    // Additional fields are refused because a whole statement is not rewritten to include them;
    // they have to be in its text already.
    EXPECT_EQ(mensagemDa([&] {
                  Lookups::montarInstrucao(QStringLiteral("SELECT * from x"), QStringLiteral("ID"),
                                           QStringLiteral("NOME"), nullptr, QStringLiteral("CPF"));
              }),
              QStringLiteral("Informe os fields adicionais na instrução."));
}

// Literal rows: the key first, each field typed by its first non-null value.
TEST(Lookups, DataSetDeValores)
{
    // Each row gives the key's value first, then those of the shown fields without the key. ID
    // inside "NOME;ID;VAZIO;DATA" is therefore skipped, and four values fill ID, NOME, VAZIO and
    // DATA.
    const QList<QVariantList> valores{
        {1, QStringLiteral("Ana"), QVariant(), QDate(2024, 3, 5)},
        {2, QStringLiteral("Mariana"), QVariant(), QVariant()},
        {3, QVariant(), QVariant(), QDate(2024, 4, 1)}};
    auto cds = Lookups::newCds(QStringLiteral("ID"), QStringLiteral("NOME;ID;VAZIO;DATA"), valores);
    ASSERT_EQ(cds->nomesCampos(),
              (QStringList{QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("VAZIO"), QStringLiteral("DATA")}));
    EXPECT_EQ(cds->campos()[0].tipo, TTipoCampo::Inteiro);
    EXPECT_EQ(cds->campos()[1].tipo, TTipoCampo::Texto);
    // The size comes from the longest value, not from the one that sets the type: "Ana" makes the
    // field text, "Mariana" makes it 7 long.
    EXPECT_EQ(cds->campos()[1].tamanho, 7);
    EXPECT_EQ(cds->campos()[2].tipo, TTipoCampo::Texto);
    EXPECT_EQ(cds->campos()[2].tamanho, 255);   // null in every row
    EXPECT_EQ(cds->campos()[3].tipo, TTipoCampo::DataHora);
    EXPECT_EQ(cds->quantidadeRegistros(), 3);
    EXPECT_EQ(cds->valor(1, 1).toString(), QStringLiteral("Mariana"));

    // A byte array has no field type in a literal dataset, so it is refused rather than stored as
    // text.
    EXPECT_EQ(mensagemDa([] { Lookups::newCds(QStringLiteral("ID"), QStringLiteral("X"), {{1, QByteArray("b")}}); }),
              QStringLiteral("Falha ao gerar cds, tipo de campo não implementado."));

    // on a combo: three list columns, two titles
    TmcLookupComboBox combo;
    Lookups::configurar(&combo, QStringLiteral("ID"), QStringLiteral("NOME;DATA;ID"), 0,
                        QStringList{QStringLiteral("Nome"), QStringLiteral("Data")}, valores);
    EXPECT_EQ(combo.dataSet()->quantidadeRegistros(), 3);
    EXPECT_EQ(combo.keyFieldNames(), QStringLiteral("ID"));
    EXPECT_EQ(combo.titulos().value(0), QStringLiteral("Nome"));
    // its list as wide as its columns, not as the box
    EXPECT_TRUE(combo.dropDownAutoWidth());
    EXPECT_TRUE(combo.property("DropDownAutoWidth").toBool());

    // the chosen key positions the list dataset on its row
    EXPECT_FALSE(Lookups::posicionarDataSet(&combo));   // nothing chosen
    // With no key chosen the answer is a null value, not the value of whatever row the dataset
    // stands on.
    EXPECT_TRUE(Lookups::getValorDataSet(&combo, QStringLiteral("NOME")).isNull());
    combo.setEditValue(2);
    EXPECT_TRUE(Lookups::posicionarDataSet(&combo));
    // Rows count from zero: key 2 is in the second row, so the current record is 1.
    EXPECT_EQ(combo.dataSet()->registroAtual(), 1);
    EXPECT_EQ(Lookups::getValorDataSet(&combo, QStringLiteral("NOME")).toString(), QStringLiteral("Mariana"));
    TmcLookupComboBox semDados;
    // A combo without a dataset throws, unlike a configured one with nothing chosen, which just
    // returns false above.
    EXPECT_EQ(mensagemDa([&] { Lookups::posicionarDataSet(&semDados); }),
              QStringLiteral("O \"dataSet\" não está configurado."));
}

// On a database: the combo gets the table's rows that the bound condition selects;
// a user's text given as the condition's value is only ever compared as a value.
TEST(Lookups, ConfigurarPelaConexao)
{
    TBancoTemporario banco;
    auto conexao = banco.novaConexao();
    conexao->conectar();
    // Bruno is the one row with ATIVO 0, so the condition below has something to leave out: three
    // rows inserted, two expected in the combo.
    for (const char* sql : {"create table CLIENTE (ID integer primary key, NOME varchar(60), CPF varchar(14), ATIVO integer)",
                            "insert into CLIENTE values (1, 'Ana', '111', 1)",
                            "insert into CLIENTE values (2, 'Mariana', '222', 1)",
                            "insert into CLIENTE values (3, 'Bruno', '333', 0)"}) {
        TFbConsulta q(conexao.get());
        q.setSql(QString::fromUtf8(sql));
        q.executar();
    }

    TParametro parametroAtivo(QStringLiteral("ATIVO"), 1);
    TRef<ICondicaoComparador> ativos = TCondicao::nova()->atributo("ATIVO")->igual(&parametroAtivo);
    TmcLookupComboBox combo;
    Lookups::configurar(&combo, conexao.get(), QStringLiteral("CLIENTE"), QStringLiteral("ID"),
                        QStringLiteral("NOME;CPF"), 0, {QStringLiteral("Nome"), QStringLiteral("CPF")}, ativos.get());
    ASSERT_NE(combo.dataSet(), nullptr);
    EXPECT_EQ(combo.dataSet()->quantidadeRegistros(), 2);
    // The same order as in montarInstrucao: shown fields first, then the key, which is in the
    // dataset although it was not asked for as a shown field.
    EXPECT_EQ(combo.dataSet()->nomesCampos(),
              (QStringList{QStringLiteral("NOME"), QStringLiteral("CPF"), QStringLiteral("ID")}));
    EXPECT_EQ(combo.dataSet()->valor(1, 0).toString(), QStringLiteral("Mariana"));

    // Pasted between quotes in the statement, this text would close the literal and make the
    // condition true for all three rows. Bound as a parameter it is compared whole with NOME and
    // matches none.
    TParametro parametroNome(QStringLiteral("NOME"), QStringLiteral("x' or '1'='1"));
    TRef<ICondicaoComparador> digitado = TCondicao::nova()->atributo("NOME")->igual(&parametroNome);
    auto query = Lookups::newQuery(conexao.get(), QStringLiteral("CLIENTE"), QStringLiteral("ID"),
                                   QStringLiteral("NOME"), digitado.get());
    // Given a connection, newQuery returns the query already open. This is checked first because
    // the end-of-rows check alone would not tell an empty result from a query that never ran.
    EXPECT_TRUE(query->isAberta());
    EXPECT_TRUE(query->isEof());   // no row is named so
}

// A lookup over a query on the server: its fields keep the types the query gives
// them (a Boolean, a blob, an integer key, a text of its declared length), whether the
// combo gets the query's rows or a client dataset made from them.
TEST(Lookups, ConfigurarPelaConexaoMantemOsTiposDaConsulta)
{
    // Asked before the database is created below, as that one is placed on the server.
    EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
    TBancoTemporario banco(TBancoTemporario::TLocal::Servidor);
    auto conexao = banco.novaConexao();
    conexao->conectar();
    {
        // The block destroys this query once the rows are in, before the combos use the same
        // connection.
        TFbConsulta q(conexao.get());
        q.setSql(QStringLiteral("create table PRODUTO (ID integer primary key, NOME varchar(40), ATIVO boolean, "
                                "FOTO blob sub_type 0)"));
        q.executar();
        // The statement is set once and executed for each row, with all four parameters given
        // again on each pass.
        q.setSql(QStringLiteral("insert into PRODUTO values (:ID, :NOME, :ATIVO, :FOTO)"));
        // The length 3 is explicit because the first byte is zero: without it QByteArray would
        // stop there and be empty.
        const std::vector<std::tuple<int, QString, bool, QByteArray>> linhas{
            {7, QStringLiteral("Parafuso"), true, QByteArray("\x00\x01\x02", 3)},
            {9, QStringLiteral("Porca"), false, QByteArray("png")}};
        for (const auto& [id, nome, ativo, foto] : linhas) {
            q.setParametro(QStringLiteral("ID"), id);
            q.setParametro(QStringLiteral("NOME"), nome);
            q.setParametro(QStringLiteral("ATIVO"), ativo);
            q.setParametroBytes(QStringLiteral("FOTO"), foto);
            q.executar();
        }
    }
    // Both passes share the same expectations, so a type lost in the copy to a client dataset
    // fails in the second one, and the trace tells which it was.
    for (const bool utilizarCds : {false, true}) {
        SCOPED_TRACE(utilizarCds ? "com utilizarCds" : "sem utilizarCds");
        TmcLookupComboBox combo;
        Lookups::configurar(&combo, conexao.get(), QStringLiteral("PRODUTO"), QStringLiteral("ID"),
                            QStringLiteral("NOME;ATIVO;FOTO"), 0, {}, nullptr, {}, utilizarCds);
        const std::shared_ptr<TDataSet> dados = combo.dataSet();
        ASSERT_NE(dados, nullptr);
        ASSERT_EQ(dados->nomesCampos(), (QStringList{QStringLiteral("NOME"), QStringLiteral("ATIVO"),
                                                     QStringLiteral("FOTO"), QStringLiteral("ID")}));
        const QList<TCampoDataSet>& campos = dados->campos();
        EXPECT_EQ(campos[0].tipo, TTipoCampo::Texto);
        // The length is the one declared in varchar(40). Measured from the values, as newCds does
        // for literal rows, it would be 8, from "Parafuso".
        EXPECT_EQ(campos[0].tamanho, 40);
        EXPECT_EQ(campos[1].tipo, TTipoCampo::Booleano);
        EXPECT_EQ(campos[2].tipo, TTipoCampo::Blob);
        EXPECT_EQ(campos[3].tipo, TTipoCampo::Inteiro);
        ASSERT_EQ(dados->quantidadeRegistros(), 2);
        EXPECT_EQ(dados->valor(0, 1), QVariant(true));
        EXPECT_EQ(dados->valor(0, 2).toByteArray(), QByteArray("\x00\x01\x02", 3));
        // Column 3 is ID, because the key comes after the three shown fields.
        EXPECT_EQ(dados->valor(1, 3).toInt(), 9);
        // the integer key finds its row
        combo.setEditValue(9);
        // No posicionarDataSet call is needed first: once the key is chosen, asking for the value
        // is enough to get it from the right row.
        EXPECT_EQ(Lookups::getValorDataSet(&combo, QStringLiteral("NOME")).toString(), QStringLiteral("Porca"));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The combos are widgets, which Qt allows only once a QApplication exists, so the run goes
    // through this helper instead of calling RUN_ALL_TESTS here.
    return executarTestesOffscreen(argc, argv);
}
