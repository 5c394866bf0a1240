/*
 * Registers TEnumerator and, in a separate step, the analyser's clean-up callback before calling
 * THelpers::registrarUnidade.
 */
#include "URegistroObjectModel.h"

#include "UAnalisadorObjeto.h"
#include "UColecoes.h"
#include "UHelpersRegistro.h"
#include "UUnidades.h"

void registrarClassesObjectModel()
{
    Rtti::registrarClasses<TEnumerator>();
}

void registrarUnidadeObjectModel()
{
    Unidades::registrarFim(Unidades::TFim::CacheAnalisador, [] { TAnalisador::finalizarVariaveisEstaticas(); });
    THelpers::registrarUnidade();
}
