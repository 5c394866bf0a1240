#include "URegistroConnector.h"

#include "manifesto/UEmpresaPesquisa.h"

void registrarClassesConnector()
{
    Rtti::registrarClasses<TEmpresaPesquisa>();
}
