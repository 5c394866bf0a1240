/*
 * Names both classes in code, so the linker keeps their registrations.
 */
#include "URegistroCamadaTeste.h"

#include "UControladorGridEmpresaRegistro.h"
#include "UEmpresaRegistroDao.h"

void registrarClassesCamadaTeste()
{
    Rtti::registrarClasses<TEmpresaRegistroDao, TControladorGridEmpresaRegistro>();
}
