/*
 * Registers one entity class for lookup by name and queues the freeing of the company map for the
 * persistence tear-down.
 */
#include "URegistroConnector.h"

#include "UUnidades.h"
#include "manifesto/UEmpresaPesquisa.h"
#include "manifesto/UMapaEmpresas.h"

void registrarClassesConnector()
{
    Rtti::registrarClasses<TEmpresaPesquisa>();
}

void registrarUnidadeConnector()
{
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { MapaEmpresas::liberar(); });
}
