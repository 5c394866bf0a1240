#pragma once

#include <QString>

#include "URtti.h"

// The entity whose data-access object and grid controller are found by name.
class TEmpresaRegistro : public TObject {
    KESTRO_CLASSE(TEmpresaRegistro)
public:
    qint64 fId = 0;
    QString fRazaoSocial;
};
