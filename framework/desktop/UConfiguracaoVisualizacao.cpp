/*
 * Describes the configuration classes to the run-time type system and makes the configuration of
 * an entity: a name lookup picks the class, its fitness is tested, and the entity's class is set
 * last on whichever object results.
 */
#include "UConfiguracaoVisualizacao.h"

#include "UBuscaClasses.h"

KESTRO_DESCREVER(TConfiguracaoVisualizacaoBase, "UConfiguracaoVisualizacao.TConfiguracaoVisualizacaoBase", TObject) {}

KESTRO_DESCREVER(TConfiguracaoCadastro, "UConfiguracaoVisualizacao.TConfiguracaoCadastro", TConfiguracaoVisualizacaoBase)
{
}

std::unique_ptr<TConfiguracaoCadastro> TConfiguracaoCadastro::newInstancia(const TClasse* tipoParametrizadoObjeto)
{
    std::unique_ptr<TConfiguracaoCadastro> configuracao;
    if (tipoParametrizadoObjeto) {
        const TClasse* classe =
            BuscaClasses::getTipoInstanciaConfiguracao(QStringLiteral("ConfiguracaoCadastro"), tipoParametrizadoObjeto);
        // novaInstancia's result is cast without a check, so descent is tested first. A class that
        // does not descend from TConfiguracaoCadastro or cannot be created leads to the plain
        // configuration below, not to an error.
        if (classe && classe->herdaDe(&TConfiguracaoCadastro::classeEstatica()) && classe->temNovaInstancia()) {
            configuracao.reset(static_cast<TConfiguracaoCadastro*>(classe->novaInstancia()));
        }
    }
    if (!configuracao) {
        configuracao = std::make_unique<TConfiguracaoCadastro>();
    }
    configuracao->setTipoParametrizadoObjeto(tipoParametrizadoObjeto ? tipoParametrizadoObjeto
                                                                     : &TObject::classeEstatica());
    return configuracao;
}
