#include <memory>

#include <gtest/gtest.h>

#include "UConexaoRegistro.h"
#include "URegistroCamadaTeste.h"
#include "URtti.h"

// This program links the layer as a static library and names none of its
// classes: it finds them by name only because it called the layer's
// registration function, as the real program does at start.

namespace {

// The class of a generic role for an entity class: "U" + X + role . "T" + X + role
// for a data-access object, "U" + role + X . "T" + role + X for a controller.
QString nomeDao(const TClasse& entidade)
{
    const QString x = entidade.getNome().mid(1);
    return QStringLiteral("U%1Dao.T%1Dao").arg(x);
}

QString nomeControlador(const QString& papel, const TClasse& entidade)
{
    const QString x = entidade.getNome().mid(1);
    return QStringLiteral("U%1%2.T%1%2").arg(papel, x);
}

class RegistroPorCamada : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registrarClassesCamadaTeste(); }
};

}  // namespace

TEST_F(RegistroPorCamada, ProgramaAchaDaoEControladorPeloNome)
{
    const TClasse* entidade = Rtti::getClasse(QStringLiteral("UEmpresaRegistro.TEmpresaRegistro"));
    ASSERT_NE(entidade, nullptr);

    const TClasse* dao = Rtti::getClasse(nomeDao(*entidade));
    ASSERT_NE(dao, nullptr) << qPrintable(nomeDao(*entidade));
    TConexaoRegistro conexao{QStringLiteral("PRINCIPAL")};
    const TValor argumento = TValor::de(&conexao);
    std::unique_ptr<TObject> objetoDao(dao->criar(QStringLiteral("Create"), std::span<const TValor>(&argumento, 1)));
    ASSERT_NE(objetoDao, nullptr);
    EXPECT_EQ(&objetoDao->getClasse(), dao);

    const QString nome = nomeControlador(QStringLiteral("ControladorGrid"), *entidade);
    const TClasse* controlador = Rtti::getClasse(nome);
    ASSERT_NE(controlador, nullptr) << qPrintable(nome);
    std::unique_ptr<TObject> objetoControlador(controlador->novaInstancia());
    EXPECT_EQ(&objetoControlador->getClasse(), controlador);
}

TEST_F(RegistroPorCamada, ClasseForaDaFuncaoDeRegistroNaoEstaNoPrograma)
{
    // its file is in the same static library, with a registration of its own:
    // nothing names it, so the program does not have it
    EXPECT_EQ(Rtti::getClasse(QStringLiteral("UEsquecidaRegistro.TEsquecidaRegistro")), nullptr);
    for (const TClasse* c : Rtti::listarClasses()) {
        EXPECT_NE(c->getNomeQualificado(), QStringLiteral("UEsquecidaRegistro.TEsquecidaRegistro"));
    }
}
