#pragma once

#include "URtti.h"

// The entity's list controller, found by name from the entity's class.
class TControladorGridEmpresaRegistro : public TObject {
    KESTRO_CLASSE(TControladorGridEmpresaRegistro)
public:
    int inicializacoes = 0;

private:
    void inicializar() { ++inicializacoes; }
};
