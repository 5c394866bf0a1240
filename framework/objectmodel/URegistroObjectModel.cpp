#include "URegistroObjectModel.h"

#include "UColecoes.h"

void registrarClassesObjectModel()
{
    Rtti::registrarClasses<TEnumerator>();
}
