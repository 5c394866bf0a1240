#include "URegistroPersistencia.h"

#include "UCondicao.h"

void registrarClassesPersistencia()
{
    Rtti::registrarClasses<TParametro>();
}
