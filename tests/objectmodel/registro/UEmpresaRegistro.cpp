/*
 * Describes the entity's two fields for lookup by name.
 */
#include "UEmpresaRegistro.h"

KESTRO_DESCREVER(TEmpresaRegistro, "UEmpresaRegistro.TEmpresaRegistro", TObject)
{
    c.campo("fId", &TEmpresaRegistro::fId);
    c.campo("fRazaoSocial", &TEmpresaRegistro::fRazaoSocial);
}
