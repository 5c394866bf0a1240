/*
 * Checks how annotation objects keep their constructor arguments, how class names held in an
 * annotation are resolved, and how enumeration values get their titles. The compile-time
 * assertions reject wrong argument types and check placement masks, so a breach stops the build
 * before a test runs. The enumeration and the small class described at the top feed the last test,
 * which reads the same titles directly from the enumeration's description and again through the
 * analyser. Class lookup depends on which classes are already registered in the process, so the
 * order of calls matters there.
 */
#include <gtest/gtest.h>

#include "EntidadesTeste.h"
#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"

// An enumeration whose titles are partly given, one of them twice.
enum class TStatusTitulos { stAtiva, stEmAnalise, stSuspensaTemporaria, SemPrefixo };
KESTRO_ENUMERACAO(TStatusTitulos)
KESTRO_DESCREVER_ENUMERACAO(TStatusTitulos, "UTesteAnotacao.TStatusTitulos",
                            {"stAtiva", "stEmAnalise", "stSuspensaTemporaria", "SemPrefixo"},
                            Titulo(1, "Primeiro título"), Titulo(2, "Suspensa"), Titulo(1, "Em análise"))

class TContratoTitulos : public TObject {
    KESTRO_CLASSE(TContratoTitulos)
public:
    TStatusTitulos fStatus = TStatusTitulos::stAtiva;
};
KESTRO_DESCREVER(TContratoTitulos, "UTesteAnotacao.TContratoTitulos", TObject)
{
    // Described under the field name "fStatus", while the last test asks the analyser for the
    // attribute "status".
    c.campo("fStatus", &TContratoTitulos::fStatus);
}

// Wrong arguments do not compile.
static_assert(!std::is_constructible_v<Tamanho, bool>);
// An int parameter alone would accept a double through implicit conversion, so this holds only
// while the constructors rule that out.
static_assert(!std::is_constructible_v<Tamanho, double>);
static_assert(!std::is_constructible_v<AtributoExibicao, int>);
static_assert(!std::is_constructible_v<AtributoExibicao, bool, bool>);
static_assert(!std::is_constructible_v<NomeBanco, const char*, int>);
static_assert(!std::is_constructible_v<Titulo, bool, const char*>);
static_assert(!std::is_constructible_v<FiltrarEmpresaSelecionada, const char*, int>);
static_assert(!std::is_constructible_v<NomeBanco, int>);
// Placement rules, as the description builder checks them.
static_assert((GerarDdl::locais & laMembro) == 0 && (CampoObrigatorio::locais & laClasse) == 0);
// Titulo must stay repeatable on enumerations, because TStatusTitulos carries three of them, two
// for ordinal 1.
static_assert((Titulo::repetivel & laEnumeracao) != 0 && (Titulo::repetivel & laMembro) == 0);

TEST(Anotacao, ArgumentosComoDados)
{
    // With no alias argument, or an empty one as in the next check, the alias falls back to the
    // table name.
    EXPECT_EQ(Join("CIDADE", TTipoLigacao::tlSimples, "a=b").getApelido(), QStringLiteral("CIDADE"));
    EXPECT_EQ(Join("CIDADE", "", TTipoLigacao::tlRight, "a=b").getApelido(), QStringLiteral("CIDADE"));
    EXPECT_EQ(Join("CIDADE", "C", TTipoLigacao::tlRight, "a=b").getTipoLigacao(), TTipoLigacao::tlRight);
    EXPECT_EQ(Tamanho(60).getEscala(), 0);
    EXPECT_EQ(Tamanho(15, 2).getEscala(), 2);
    // Giving only the bool leaves the order at -1.
    EXPECT_EQ(AtributoExibicao(true).getOrdem(), -1);
    EXPECT_TRUE(AtributoExibicao(true).isPrincipal());
    EXPECT_EQ(AtributoExibicao(3, false).getOrdem(), 3);
    EXPECT_FALSE(Titulo("Nome").isEnum());
    EXPECT_TRUE(Titulo(2, "Dois").isEnum());
    EXPECT_FALSE(Titulo(2, "Dois").isValor(3));
    EXPECT_EQ(TipoProcedure("A;B", "T").getParametros(), (QStringList{"A", "B"}));
    // Empty pieces keep their position: "A;;B" gives three entries, and the trailing separator in
    // "EMPRESA;" below gives a last empty one.
    EXPECT_EQ(TipoProcedure("A;;B", "T").getParametros(), (QStringList{"A", "", "B"}));
    EXPECT_EQ(SelectMax("EMPRESA;").getCamposChave(), (QStringList{"EMPRESA", ""}));
    EXPECT_EQ(ValorPadraoPersistencia(5).getValor(), QVariant(5));
    EXPECT_EQ(ValorPadraoPersistencia("N").getValor(), QVariant(QStringLiteral("N")));
    EXPECT_EQ(Booleano(1, 2).getValorFalso(), QVariant(2));
    EXPECT_EQ(Enumerator(3, "Três").getEnum(), (QPair<int, QString>(3, QString::fromUtf8("Três"))));
    EXPECT_EQ(NomeBanco(" x ", true).getNomeBanco(), QStringLiteral(" x "));
    EXPECT_TRUE(NomeBanco("X", true).isGravaCamposAncestrais());
    // The annotation receives the function itself, not its result; the comparison is by address,
    // so it must yield the very same class object.
    EXPECT_EQ(TipoObjeto(&TEmpresaTeste::classeEstatica).getTipoObjeto(), &TEmpresaTeste::classeEstatica());
}

TEST(Anotacao, TipoCondicionalResolveClasses)
{
    const TipoCondicional duas("UEntidadesTeste.TPessoaTeste,UEntidadesTeste.TEmpresaTeste");
    const auto classes = duas.getClasses();
    // ASSERT leaves the test here on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0], &TPessoaTeste::classeEstatica());
    EXPECT_EQ(classes[1], &TEmpresaTeste::classeEstatica());

    // the blank after the comma is part of the second name
    const TipoCondicional comBranco("UEntidadesTeste.TPessoaTeste, UEntidadesTeste.TEmpresaTeste");
    try {
        comBranco.getClasses();
        FAIL() << "a name with a leading blank names no class";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8("Classe inválida em anotação \"Tipo Condicional\""));
    }
}

TEST(Anotacao, TipoCondicionalNuncaDevolveListaParcial)
{
    // a list class is registered the first time it is used
    const TipoCondicional anotacao(
        "UEntidadesTeste.TPessoaTeste,System.Generics.Collections.TList<System.SmallInt>");
    EXPECT_THROW(anotacao.getClasses(), EErro);
    // The second call shows that the first failure left nothing behind, such as a list holding
    // only TPessoaTeste. Both throws need TList<qint16> to be still unregistered, so using that
    // class earlier in the same process would break them.
    EXPECT_THROW(anotacao.getClasses(), EErro);
    // This call registers the list class. The same annotation object then resolves both names, so
    // an earlier failure must not be remembered.
    const TClasse& lista = TList<qint16>::classeEstatica();
    const auto classes = anotacao.getClasses();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[1], &lista);
}

TEST(Anotacao, TituloDeEnumeracaoUltimoVenceSemPrefixoSemTitulo)
{
    const TEnumeracao& e = DescritorEnumeracao<TStatusTitulos>::tipo();
    const struct {
        int ordinal;
        const char* titulo;
    } casos[] = {
        {0, "Ativa"},             // no Titulo: the name's title without "st"
        {1, "Em análise"},        // two Titulo of 1: the last one
        {2, "Suspensa"},
        {3, "Prefixo"},           // no lower-case prefix: the first word goes, as the rule reads
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Anotacoes::getTituloEnumeracao(e, c.ordinal), QString::fromUtf8(c.titulo)) << c.ordinal;
    }
    // the analyser's list of an enumeration member follows the same rule
    const auto enums = TAnalisador::getInstancia<TContratoTitulos>()->getAtributo("status")->getEnums();
    ASSERT_EQ(enums.size(), 4u);
    for (const auto& c : casos) {
        // Each entry's position equals its ordinal, including values 0 and 3, which have no
        // Titulo.
        EXPECT_EQ(enums[size_t(c.ordinal)], (TAtributo::TEnum(c.ordinal, QString::fromUtf8(c.titulo))));
    }
}
