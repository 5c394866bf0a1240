/*
 * Checks which configuration newInstancia creates for an entity class: the entity's own if one is
 * described under the expected name, otherwise a plain TConfiguracaoCadastro. The classes are
 * matched by the names given to KESTRO_DESCREVER, so those strings matter as much as the code. The
 * test then calls a setter and a hook on the one it found.
 */
#include <gtest/gtest.h>

#include "UConfiguracaoVisualizacao.h"

// An entity whose unit and class both carry "Entidade", and its own configuration.
class TEntidadeClienteCfg : public TObject {
    KESTRO_CLASSE(TEntidadeClienteCfg)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TEntidadeClienteCfg, "UEntidadeClienteCfg.TEntidadeClienteCfg", TObject)
{
    c.campo("fId", &TEntidadeClienteCfg::fId);
}

class TConfiguracaoCadastroEntidadeClienteCfg : public TConfiguracaoCadastro {
    KESTRO_CLASSE(TConfiguracaoCadastroEntidadeClienteCfg)
public:
    TConfiguracaoCadastroEntidadeClienteCfg() = default;
    void onPrepareEdition(bool incluindo) override { preparadas.push_back(incluindo); }
    void esconder(const QString& atributo) { setVisible(atributo, false, nullptr); }
    std::vector<bool> preparadas;
};
// The name is built from the entity's: UEntidadeClienteCfg loses "Entidade" and becomes
// UConfiguracaoCadastroClienteCfg, while the class part keeps it. Changing either string makes the
// search fall back to the plain configuration.
KESTRO_DESCREVER(TConfiguracaoCadastroEntidadeClienteCfg,
                 "UConfiguracaoCadastroClienteCfg.TConfiguracaoCadastroEntidadeClienteCfg", TConfiguracaoCadastro)
{
}

// Has no configuration of its own, which makes it the fallback case.
class TOutraCfg : public TObject {
    KESTRO_CLASSE(TOutraCfg)
};
KESTRO_DESCREVER(TOutraCfg, "UOutraCfg.TOutraCfg", TObject) {}

namespace {

TEST(ConfiguracaoCadastro, PropriaDaEntidadeOuSimples)
{
    // only the first "Entidade" (the unit's) leaves the name
    auto propria = TConfiguracaoCadastro::newInstancia(&TEntidadeClienteCfg::classeEstatica());
    auto* cfg = dynamic_cast<TConfiguracaoCadastroEntidadeClienteCfg*>(propria.get());
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->getTipoParametrizadoObjeto(), &TEntidadeClienteCfg::classeEstatica());

    // the window's setters reach the form; the hooks run the entity's code
    QString escondido;
    cfg->setAtribuidorVisible([&](const QString& atributo, const QVariant& valor, const TClasse*) {
        escondido = atributo + QLatin1Char('=') + valor.toString();
    });
    cfg->esconder(QStringLiteral("Id"));
    EXPECT_EQ(escondido, QStringLiteral("Id=false"));
    cfg->onPrepareEdition(true);
    EXPECT_EQ(cfg->preparadas, std::vector<bool>{true});

    auto simples = TConfiguracaoCadastro::newInstancia(&TOutraCfg::classeEstatica());
    // Comparing class addresses proves it is exactly the base class; a dynamic_cast would accept a
    // derived one too.
    EXPECT_EQ(&simples->getClasse(), &TConfiguracaoCadastro::classeEstatica());
    EXPECT_EQ(simples->getTipoParametrizadoObjeto(), &TOutraCfg::classeEstatica());
    simples->onAfterEdit();  // does nothing

    auto semClasse = TConfiguracaoCadastro::newInstancia(nullptr);
    EXPECT_EQ(semClasse->getTipoParametrizadoObjeto(), &TObject::classeEstatica());
}

}  // namespace
