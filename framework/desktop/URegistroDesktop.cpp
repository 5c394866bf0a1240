/*
 * Ties the generic windows to the program's start and end by handing two callbacks to Unidades,
 * one that fills the icon lists and the window registry and one that empties them.
 */
#include "URegistroDesktop.h"

#include "UImageList.h"
#include "URegistroVisualizacoes.h"
#include "UUnidades.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "UVisualizacaoGridObjeto.h"
#include "UVisualizacaoRelatorioObjeto.h"

void registrarUnidadeDesktop()
{
    Unidades::registrarInicio(Unidades::TInicio::Visualizacoes, [] { inicializarUnidadeDesktop(); });
    Unidades::registrarFim(Unidades::TFim::Estado, [] { finalizarUnidadeDesktop(); });
}

void inicializarUnidadeDesktop()
{
    ImageList::registrarIconesPadrao();
    TVisualizacaoGridObjeto::registrar();
    TVisualizacaoCadastroObjeto::registrar();
    TVisualizacaoRelatorioObjeto::registrar();
}

void finalizarUnidadeDesktop()
{
    // Removal goes by exact text, so these names must equal the registered ones; a name not in the
    // registry is passed over.
    for (const char* nome : {"UVisualizacaoGridObjeto.TVisualizacaoGridObjeto",
                             "UVisualizacaoCadastroObjeto.TVisualizacaoCadastroObjeto",
                             "UVisualizacaoRelatorioObjeto.TVisualizacaoRelatorioObjeto"}) {
        RegistroVisualizacoes::remover(QString::fromLatin1(nome));
    }
    ImageList::finalizar();
}
