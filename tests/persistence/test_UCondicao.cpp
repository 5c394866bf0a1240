/*
 * Checks the fluent builder that turns a chain of calls into the text of a WHERE clause. The
 * static assertions hold the grammar of the chain at compile time; the tests then compare the text
 * getCondicao writes, follow named parameters from igual or between into a TFbConsulta, and run
 * the result on a Firebird server. The order used there is setSql with the condition's text,
 * configurarParametros to hand over the values, then abrir.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BancoTeste.h"
#include "EntidadesSql.h"
#include "UCondicao.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "comum/Ambiente.h"

namespace {

// Only grammatical chains compile: each step offers what may follow it.
template <class I>
concept temAtributo = requires(I& i) { i.atributo(QString()); };
template <class I>
concept temIgual = requires(I& i) { i.igual(1); };
template <class I>
concept temE = requires(I& i) { i.e(); };
template <class I>
concept temGrupoFim = requires(I& i) { i.grupoFim(); };
template <class I>
concept temNot = requires(I& i) { i._not(); };

// Where a chain starts, and again after ou(), a name or a negation may come; a comparison has to
// wait for an attribute.
static_assert(temAtributo<ICondicaoOperador> && temNot<ICondicaoOperador> && !temIgual<ICondicaoOperador>
              && !temE<ICondicaoOperador> && !temGrupoFim<ICondicaoOperador>);
static_assert(temIgual<ICondicaoAtributo> && !temAtributo<ICondicaoAtributo> && !temE<ICondicaoAtributo>
              && !temGrupoFim<ICondicaoAtributo>);
// After a comparison a second attribute needs a joining word first, so "A = 1 B = 2" cannot be
// written.
static_assert(temE<ICondicaoComparador> && temGrupoFim<ICondicaoComparador> && !temAtributo<ICondicaoComparador>
              && !temIgual<ICondicaoComparador>);
// Right after an opening parenthesis _not() is not offered; a negation goes before the group, as
// in _not()->grupoInicio().
static_assert(temAtributo<ICondicaoGrupoInicio> && !temNot<ICondicaoGrupoInicio> && !temE<ICondicaoGrupoInicio>
              && !temIgual<ICondicaoGrupoInicio>);
static_assert(temE<ICondicaoGrupoFim> && temGrupoFim<ICondicaoGrupoFim> && !temAtributo<ICondicaoGrupoFim>);
// The concepts above show that a call exists; these assertions hold the type it returns, which
// decides what the next step offers.
static_assert(std::is_same_v<decltype(std::declval<ICondicaoOperador&>().atributo("")), TRef<ICondicaoAtributo>>);
static_assert(std::is_same_v<decltype(std::declval<ICondicaoAtributo&>().isNull()), TRef<ICondicaoComparador>>);
static_assert(std::is_same_v<decltype(std::declval<ICondicaoComparador&>().ou()), TRef<ICondicaoOperador>>);

TEST(Condicao, TabelaDeOperadores)
{
    const auto nova = [] { return TCondicao::nova(); };
    // Texts are compared to the last space: isNull and isEmpty leave one at the end, and _not puts
    // one before NOT, hence two after WHERE. Names come out in upper case, a quote inside a value
    // is doubled, true is written as 1 and dates as quoted ISO text. With false as the last
    // argument the value gets no quotes, so "B.COLUNA" can name a column.
    const struct {
        TCondicaoRef condicao;
        const char* texto;
    } casos[] = {
        {nova()->atributo("nome")->igual("O'Brien")->e()->atributo("x")->isNull(), "WHERE NOME = 'O''Brien' AND X IS NULL "},
        {nova()->atributo("a")->diferente(1)->ou()->atributo("b")->maior(2.5), "WHERE A <> 1 OR B > 2.5"},
        {nova()->atributo("a")->maiorIgual(1)->e()->atributo("b")->menor(2)->e()->atributo("c")->menorIgual(3),
         "WHERE A >= 1 AND B < 2 AND C <= 3"},
        {nova()->atributo("a")->igual(true), "WHERE A = 1"},
        {nova()->atributo("a")->igual("", true), "WHERE A = NULL"},
        {nova()->atributo("a")->igual("B.COLUNA", false), "WHERE A = B.COLUNA"},
        {nova()->grupoInicio()->atributo("a")->igual(1)->ou()->atributo("b")->igual(2)->grupoFim()->e()->atributo("c")->isEmpty(),
         "WHERE (A = 1 OR B = 2) AND C = '' "},
        {nova()->_not()->grupoInicio()->atributo("a")->igual(1)->grupoFim(), "WHERE  NOT (A = 1)"},
        {nova()->atributo("id")->_in({1, 2, 3}), "WHERE ID in (1, 2, 3)"},
        {nova()->atributo("nome")->_in({"a", "b'c"}), "WHERE NOME in ('a', 'b''c')"},
        {nova()->atributo("data")->between(TDate(DataHora::codificar(QDate(2024, 1, 31))),
                                           TDate(DataHora::codificar(QDate(2024, 2, 29)))),
         "WHERE DATA between '2024-01-31' and '2024-02-29'"},
        {nova()->atributo("n")->between(1, 10, false), "WHERE N between 1 and 10"},
        {nova()->atributo("nome")->contenha("Kes'tro"), "WHERE NOME LIKE '%Kes''tro%'"},
        {nova()->coalesce("saldo", 0)->maior(10), "WHERE  COALESCE(SALDO, 0)  > 10"},
        {nova()->atributo("p.id")->igual(7), "WHERE P.ID = 7"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(caso.condicao->getCondicao(true).toStdString(), caso.texto);
    }
}

TEST(Condicao, NomesDaClasseWhereEIgualdade)
{
    // the attribute of the class is written as its column; an unknown name in upper case
    TRef<ICondicaoComparador> c = TCondicao::nova<TPedidoSql>()->atributo("nomeEmpresa")->igual("X")->e()->atributo("outro")->isNull();
    EXPECT_EQ(c->getCondicao(false), QStringLiteral("RAZAO_SOCIAL = 'X' AND OUTRO IS NULL "));

    // The leading WHERE is taken off and the space after it stays, so asking for the keyword again
    // gives one WHERE and one space.
    TRef<ICondicaoComparador> livre = TCondicao::livre(QStringLiteral("WHERE ID = 1"));
    EXPECT_EQ(livre->getCondicao(false), QStringLiteral(" ID = 1"));
    EXPECT_EQ(livre->getCondicao(true), QStringLiteral("WHERE ID = 1"));
    EXPECT_EQ(TCondicao::nova()->getCondicao(true), QStringLiteral("WHERE "));
    // a free condition goes on like any other
    EXPECT_EQ(TCondicao::livre(QStringLiteral("ID > 1"))->e()->atributo("A")->isNull()->getCondicao(true),
              QStringLiteral("WHERE ID > 1 AND A IS NULL "));

    TRef<ICondicao> copia = livre->clone();
    EXPECT_TRUE(copia->equals(livre.get()));
    // Equality goes by the stored text: this condition and the one made from "WHERE ID = 1" both
    // hold " ID = 1". Letter case counts, as the next check shows.
    EXPECT_TRUE(TCondicao::livre(QStringLiteral(" ID = 1"))->equals(livre.get()));
    EXPECT_FALSE(TCondicao::livre(QStringLiteral(" id = 1"))->equals(livre.get()));
    EXPECT_FALSE(livre->equals(nullptr));

}

TEST(Condicao, ParametrosRegistradosSubstituidosEClonados)
{
    // The colon in a parameter's name is optional: "id" is written as :ID, while ":Nome" keeps its
    // own case.
    TParametro id(QStringLiteral("id"), 1);
    TParametro nome(QStringLiteral(":Nome"), "a");
    TRef<ICondicaoComparador> c =
        TCondicao::nova()->atributo("id")->igual(&id)->e()->atributo("nome")->igual(&nome);
    EXPECT_EQ(c->getCondicao(true), QStringLiteral("WHERE ID = :ID AND NOME = :Nome"));
    EXPECT_TRUE(c->temParametros());
    c->definirParametro(QStringLiteral("id"), 2);  // replaces the one of the same name
    // The clone has no parameters although its source holds two.
    EXPECT_FALSE(c->clone()->temParametros());
    // The name becomes part of the SQL text, so the constructor refuses this one.
    EXPECT_THROW(TParametro(QStringLiteral("x; drop")), EExcecao);
    // a replaced value is the condition's own: the parameter handed in keeps its value
    EXPECT_EQ(id.getValor(), QVariant(1));

    // No connection is needed to hold the text and the values. ID must arrive as 2, the
    // replacement, not as the 1 first handed in.
    TFbConsulta query;
    query.setSql(QStringLiteral("select 1 from T ") + c->getCondicao(true));
    c->configurarParametros(query);
    EXPECT_EQ(query.getValorParametro(QStringLiteral("ID")), QVariant(2));
    EXPECT_EQ(query.getValorParametro(QStringLiteral("Nome")), QVariant(QStringLiteral("a")));
}

// The condition with named parameters, run on the server.
TEST(CondicaoServidor, ParametrosVinculadosNumaConsulta)
{
    EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
    // Declared before the connection, so it is destroyed after it.
    TBancoTemporario banco(TBancoTemporario::TLocal::Servidor);
    auto conexao = banco.novaConexao();
    conexao->conectar();
    {
        TFbConsulta q(conexao.get());
        q.setSql(QStringLiteral("create table PESSOA (ID integer not null primary key, NOME varchar(40), X integer)"));
        q.executar();
        // Rows 1 and 3 share the name and differ in X, and row 2 has another name, so both halves
        // of the condition are needed to end with ID 1 alone.
        for (const auto& [id, nome] : {std::pair{1, "O'Brien"}, std::pair{2, "Ana"}, std::pair{3, "O'Brien"}}) {
            q.setSql(QStringLiteral("insert into PESSOA (ID, NOME, X) values (:ID, :NOME, :X)"));
            q.setParametro(QStringLiteral("ID"), id);
            q.setParametro(QStringLiteral("NOME"), QString::fromUtf8(nome));
            q.setParametro(QStringLiteral("X"), id == 3 ? QVariant(5) : QVariant());
            q.executar();
        }
    }
    // Built without a value; definirParametro supplies it by name before the query runs. The quote
    // in O'Brien is not doubled there, since a bound value is not part of the SQL text.
    TParametro nome(QStringLiteral("nome"));
    TRef<ICondicaoComparador> c = TCondicao::nova()->atributo("nome")->igual(&nome)->e()->atributo("x")->isNull();
    c->definirParametro(QStringLiteral("nome"), QStringLiteral("O'Brien"));
    TFbConsulta q(conexao.get());
    q.setSql(QStringLiteral("select ID from PESSOA ") + c->getCondicao(true));
    c->configurarParametros(q);
    q.abrir();
    ASSERT_FALSE(q.isEof());
    EXPECT_EQ(q.getInteiro(QStringLiteral("ID")), 1);
    q.proximo();
    EXPECT_TRUE(q.isEof());

    // the same condition as literals finds the same row
    TFbConsulta literal(conexao.get());
    literal.setSql(QStringLiteral("select ID from PESSOA ")
                   + TCondicao::nova()->atributo("NOME")->igual("O'Brien")->e()->atributo("X")->isNull()->getCondicao(true));
    literal.abrir();
    EXPECT_EQ(literal.getInteiro(QStringLiteral("ID")), 1);
}

// One parameter handed to several conditions (and to both ends of a range), then freed by
// its maker before they run: each condition binds a copy of its own and is freed once.
TEST(CondicaoServidor, UmParametroEmVariasCondicoes)
{
    EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
    TBancoTemporario banco(TBancoTemporario::TLocal::Servidor);
    auto conexao = banco.novaConexao();
    conexao->conectar();
    {
        TFbConsulta q(conexao.get());
        q.setSql(QStringLiteral("create table NUMERO (ID integer not null primary key)"));
        q.executar();
        for (int id = 1; id <= 5; ++id) {
            q.setSql(QStringLiteral("insert into NUMERO (ID) values (%1)").arg(id));
            q.executar();
        }
    }
    auto limite = std::make_unique<TParametro>(QStringLiteral("limite"), 3);
    struct TCaso {
        const char* nome;
        TRef<ICondicao> condicao;
        QList<int> ids;
    };
    // With IDs 1 to 5 and a limit of 3, equal gives 3, less gives 1 and 2, and the range from 3 to
    // 3 gives 3.
    TCaso casos[] = {
        {"igual", TCondicao::nova()->atributo("id")->igual(limite.get()), {3}},
        {"menor", TCondicao::nova()->atributo("id")->menor(limite.get()), {1, 2}},
        {"faixa", TCondicao::nova()->atributo("id")->between(limite.get(), limite.get()), {3}},
    };
    // Conditions still reading the original would now see 5 and find {5}, {1, 2, 3, 4} and {5},
    // failing all three expected lists.
    limite->setValor(5);  // after handing over: the conditions keep the value they were given
    limite.reset();
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TFbConsulta q(conexao.get());
        // The lists below are compared in order, and without "order by" the server promises none.
        q.setSql(QStringLiteral("select ID from NUMERO ") + caso.condicao->getCondicao(true)
                 + QStringLiteral(" order by ID"));
        caso.condicao->configurarParametros(q);
        q.abrir();
        QList<int> ids;
        for (; !q.isEof(); q.proximo()) {
            ids << int(q.getInteiro(QStringLiteral("ID")));
        }
        EXPECT_EQ(ids, caso.ids);
    }
}

}  // namespace
