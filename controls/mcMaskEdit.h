#pragma once

#include <QLineEdit>

#include "mcLinhaEdicao.h"

// The captioned edit with an input mask (QLineEdit's inputMask).
class TmcMaskEdit : public TMcLinhaEdicao {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    MC_PROPRIEDADE_DENTRO
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcMaskEdit(QWidget* parent = nullptr);

    // The typed characters without the mask's literals and blanks.
    QString textoDigitado() const;

    // The text with the mask's literals; Null when nothing was typed.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    void setTexto(const QString& texto);
    // The limit applies to a field without a mask; a mask sets the length itself.
    int maxLength() const override { return fMaxLength; }
    void setMaxLength(int tamanho) override;

private:
    int fMaxLength = 0;
};
