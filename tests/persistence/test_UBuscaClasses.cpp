/*
 * Checks the rule that turns a base word and an entity's qualified name into the name of a
 * companion class, and the lookup that turns that name into a registered class. The small classes
 * below exist to be found: KESTRO_DESCREVER ties each to a "Unit.Class" text, and the tests
 * compare the returned pointers with classeEstatica(). getTipoInstancia tries the entity's own
 * name, then the family's fallback, and gives nullptr when neither is registered; the
 * configuration variants leave the fallback out.
 */
#include "UBuscaClasses.h"

#include <gtest/gtest.h>

#include "URtti.h"

// Entities and entity-specific classes that the lookup finds by name.
class TClienteBusca : public TObject {
    KESTRO_CLASSE(TClienteBusca)
};
class TClienteBuscaEspecial : public TClienteBusca {
    KESTRO_CLASSE(TClienteBuscaEspecial)
};
class TFornecedorBusca : public TObject {
    KESTRO_CLASSE(TFornecedorBusca)
};
class TControladorGridClienteBusca : public TObject {
    KESTRO_CLASSE(TControladorGridClienteBusca)
};
class TControladorGridClienteBuscaEspecial : public TObject {
    KESTRO_CLASSE(TControladorGridClienteBuscaEspecial)
};
// Plays the fallback of the "PainelTeste" family: the base word followed by "Objeto" is tried when
// the entity has no class of its own.
class TPainelTesteObjeto : public TObject {
    KESTRO_CLASSE(TPainelTesteObjeto)
};
// The name itself starts with "Entidade", which the TRemoverEntidade cases need in order to show a
// difference.
class TEntidadeProdutoBusca : public TObject {
    KESTRO_CLASSE(TEntidadeProdutoBusca)
};
class TConfiguracaoCadastroEntidadeProdutoBusca : public TObject {
    KESTRO_CLASSE(TConfiguracaoCadastroEntidadeProdutoBusca)
};

KESTRO_DESCREVER(TClienteBusca, "UClienteBusca.TClienteBusca", TObject) {}
KESTRO_DESCREVER(TClienteBuscaEspecial, "UClienteBuscaEspecial.TClienteBuscaEspecial", TClienteBusca) {}
KESTRO_DESCREVER(TFornecedorBusca, "Cadastros.Pessoas.UFornecedorBusca.TFornecedorBusca", TObject) {}
KESTRO_DESCREVER(TControladorGridClienteBusca, "UControladorGridClienteBusca.TControladorGridClienteBusca", TObject) {}
KESTRO_DESCREVER(TControladorGridClienteBuscaEspecial,
                 "UControladorGridClienteBuscaEspecial.TControladorGridClienteBuscaEspecial", TObject)
{
}
KESTRO_DESCREVER(TPainelTesteObjeto, "UPainelTesteObjeto.TPainelTesteObjeto", TObject) {}
KESTRO_DESCREVER(TEntidadeProdutoBusca, "UEntidadeProdutoBusca.TEntidadeProdutoBusca", TObject) {}
// The unit drops "Entidade" while the class keeps it. The pair must stay uneven like this, since
// it is the exact name the configuration lookup builds.
KESTRO_DESCREVER(TConfiguracaoCadastroEntidadeProdutoBusca,
                 "UConfiguracaoCadastroProdutoBusca.TConfiguracaoCadastroEntidadeProdutoBusca", TObject)
{
}

namespace {

TEST(BuscaClasses, ConvencaoDeNomes)
{
    struct Caso {
        QString palavraBase;
        QString entidade;
        QString esperado;
    };
    // The base word goes in after the U of the unit and the T of the class, and whatever stands
    // before the unit is kept: "Modelo.UCliente.TCliente" with "ControladorGrid" gives "Modelo." +
    // "UControladorGridCliente" + ".TControladorGridCliente".
    const std::vector<Caso> casos = {
        {"ControladorGrid", "UCliente.TCliente", "UControladorGridCliente.TControladorGridCliente"},
        {"ControladorGrid", "Modelo.UCliente.TCliente", "Modelo.UControladorGridCliente.TControladorGridCliente"},
        {"ControladorGrid", "UObjeto.TObjeto", "UControladorGridObjeto.TControladorGridObjeto"},
        {"ControladorCadastro", "Cadastros.Pessoas.UCliente.TCliente",
         "Cadastros.Pessoas.UControladorCadastroCliente.TControladorCadastroCliente"},
        {"VisualizacaoCadastro", "UCliente.TCliente", "UVisualizacaoCadastroCliente.TVisualizacaoCadastroCliente"},
        {"VisualizacaoRelatorio", "UCliente.TCliente", "UVisualizacaoRelatorioCliente.TVisualizacaoRelatorioCliente"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(BuscaClasses::getNomeCandidato(c.palavraBase, c.entidade), c.esperado) << c.entidade.toStdString();
    }
}

TEST(BuscaClasses, CandidatosNaOrdemComFallbackDaFamilia)
{
    // The comparison depends on order: the entity's own name comes first and keeps the
    // "Cadastros.Pessoas" prefix, the fallback comes last and has none. The parentheses around
    // QStringList keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(BuscaClasses::listarCandidatos(QStringLiteral("VisualizacaoGrid"), &TFornecedorBusca::classeEstatica()),
              (QStringList{"Cadastros.Pessoas.UVisualizacaoGridFornecedorBusca.TVisualizacaoGridFornecedorBusca",
                           "UVisualizacaoGridObjeto.TVisualizacaoGridObjeto"}));
    // a list stands for its element class
    EXPECT_EQ(BuscaClasses::listarCandidatos(QStringLiteral("ControladorRelatorio"),
                                             &TList<TClienteBusca*>::classeEstatica())
                  .first(),
              "UControladorRelatorioClienteBusca.TControladorRelatorioClienteBusca");
}

TEST(BuscaClasses, ClasseRegistradaOuFallbackOuNenhuma)
{
    // The candidate built here is the very text TControladorGridClienteBusca was described with.
    // Pointers are compared, so the result must be that class object itself.
    EXPECT_EQ(BuscaClasses::getTipoInstancia(QStringLiteral("ControladorGrid"), &TClienteBusca::classeEstatica()),
              &TControladorGridClienteBusca::classeEstatica());
    EXPECT_EQ(BuscaClasses::getTipoInstancia(QStringLiteral("ControladorGrid"),
                                             &TList<TClienteBusca*>::classeEstatica()),
              &TControladorGridClienteBusca::classeEstatica());
    // without a class of its own and without a fallback: none (the generic class is used)
    EXPECT_EQ(BuscaClasses::getTipoInstancia(QStringLiteral("ControladorGrid"), &TFornecedorBusca::classeEstatica()),
              nullptr);
    // the family's fallback when it exists
    EXPECT_EQ(BuscaClasses::getTipoInstancia(QStringLiteral("PainelTeste"), &TFornecedorBusca::classeEstatica()),
              &TPainelTesteObjeto::classeEstatica());
    // A null entity class is accepted and gives nullptr.
    EXPECT_EQ(BuscaClasses::getTipoInstancia(QStringLiteral("ControladorGrid"), nullptr), nullptr);
}

// TClienteBusca, the base of this entity, has a registered controller too, so a lookup that
// settled for the ancestor would return a different pointer and fail here.
TEST(BuscaClasses, ClasseDeTempoDeExecucaoEscolheAClasseEspecifica)
{
    // the run-time entity class decides, not an ancestor the generic code was written for
    EXPECT_EQ(BuscaClasses::getTipoInstancia(QStringLiteral("ControladorGrid"),
                                             &TClienteBuscaEspecial::classeEstatica()),
              &TControladorGridClienteBuscaEspecial::classeEstatica());
}

TEST(BuscaClasses, PalavraEntidadeConformeAFamilia)
{
    using BuscaClasses::TRemoverEntidade;
    // With primeira one occurrence goes from the whole "Unit.Class" text, counted from the left:
    // the unit loses the word and the class keeps it. With todas both lose it, with nenhuma
    // neither does.
    const struct {
        QString palavraBase;
        TRemoverEntidade remover;
        QString esperado;
    } casos[] = {
        {"ControladorGrid", TRemoverEntidade::nenhuma,
         "UControladorGridEntidadeProdutoBusca.TControladorGridEntidadeProdutoBusca"},
        {"ConfiguracaoCadastro", TRemoverEntidade::primeira,
         "UConfiguracaoCadastroProdutoBusca.TConfiguracaoCadastroEntidadeProdutoBusca"},
        {"Servico", TRemoverEntidade::todas, "UServicoProdutoBusca.TServicoProdutoBusca"},
    };
    for (const auto& caso : casos) {
        // Removal leaves the second candidate alone. arg() fills both %1 marks, so for "Servico"
        // it is "UServicoObjeto.TServicoObjeto".
        EXPECT_EQ(BuscaClasses::listarCandidatos(caso.palavraBase, &TEntidadeProdutoBusca::classeEstatica(), caso.remover),
                  (QStringList{caso.esperado,
                               QStringLiteral("U%1Objeto.T%1Objeto").arg(caso.palavraBase)}));
    }
    // a list's element class keeps its name whatever the family
    EXPECT_EQ(BuscaClasses::getNomeEntidade(&TList<TEntidadeProdutoBusca*>::classeEstatica(), TRemoverEntidade::todas),
              "UEntidadeProdutoBusca.TEntidadeProdutoBusca");
}

TEST(BuscaClasses, ConfiguracaoSemFallbackETiraSoOPrimeiroEntidade)
{
    EXPECT_EQ(BuscaClasses::getNomeCandidatoConfiguracao(QStringLiteral("ConfiguracaoCadastro"),
                                                         &TEntidadeProdutoBusca::classeEstatica()),
              "UConfiguracaoCadastroProdutoBusca.TConfiguracaoCadastroEntidadeProdutoBusca");
    EXPECT_EQ(BuscaClasses::getTipoInstanciaConfiguracao(QStringLiteral("ConfiguracaoCadastro"),
                                                         &TEntidadeProdutoBusca::classeEstatica()),
              &TConfiguracaoCadastroEntidadeProdutoBusca::classeEstatica());
    // no fallback: an entity without configuration has none
    EXPECT_EQ(BuscaClasses::getTipoInstanciaConfiguracao(QStringLiteral("ConfiguracaoCadastro"),
                                                         &TClienteBusca::classeEstatica()),
              nullptr);
    // The same arguments given to getTipoInstancia find TPainelTesteObjeto, so nullptr here shows
    // that the configuration lookup does not use the fallback.
    EXPECT_EQ(BuscaClasses::getTipoInstanciaConfiguracao(QStringLiteral("PainelTeste"),
                                                         &TFornecedorBusca::classeEstatica()),
              nullptr);
}

}  // namespace
