#pragma once

#include <QLineEdit>

#include "mcControle.h"

// The captioned edit with an input mask (QLineEdit's inputMask).
class TmcMaskEdit : public TMcControle<QLineEdit> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    MC_PROPRIEDADE_DENTRO

public:
    explicit TmcMaskEdit(QWidget* parent = nullptr);

    // The typed characters without the mask's literals and blanks.
    QString textoDigitado() const;
};
