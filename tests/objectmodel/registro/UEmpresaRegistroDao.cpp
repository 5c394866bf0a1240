/*
 * Describes the "Create" constructor, which takes the connection pointer.
 */
#include "UEmpresaRegistroDao.h"

KESTRO_DESCREVER(TEmpresaRegistroDao, "UEmpresaRegistroDao.TEmpresaRegistroDao", TObject)
{
    c.construtor<TConexaoRegistro*>("Create");
}
