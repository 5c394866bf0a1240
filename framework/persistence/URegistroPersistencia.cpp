#include "URegistroPersistencia.h"

#include "UCondicao.h"
#include "UCtr.h"
#include "USessao.h"
#include "UUnidades.h"

void registrarClassesPersistencia()
{
    Rtti::registrarClasses<TParametro>();
}

void registrarUnidadePersistencia()
{
    // a context's cached objects may have been read through a registered controller's
    // connection: the contexts go first
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { TSessao::liberarInstancias(); });
    Unidades::registrarFim(Unidades::TFim::Persistencia, [] { TCtrRegistro::liberarInstancias(); });
}
