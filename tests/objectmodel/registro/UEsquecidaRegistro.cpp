#include "URtti.h"

// A class reached only by name that its layer's registration function leaves
// out: the linker drops its file, registration and all.
class TEsquecidaRegistro : public TObject {
    KESTRO_CLASSE(TEsquecidaRegistro)
};

KESTRO_DESCREVER(TEsquecidaRegistro, "UEsquecidaRegistro.TEsquecidaRegistro", TObject)
{
}
