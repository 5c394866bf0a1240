/*
 * Registers the controller under its qualified name, with no members described.
 */
#include "UControladorGridEmpresaRegistro.h"

KESTRO_DESCREVER(TControladorGridEmpresaRegistro, "UControladorGridEmpresaRegistro.TControladorGridEmpresaRegistro",
                 TObject)
{
}
