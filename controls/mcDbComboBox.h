#pragma once

#include <memory>

#include <QComboBox>

#include "mcControle.h"
#include "mcVinculoCampo.h"

// The data-aware drop-down list of fixed items; its value is the chosen text.
class TmcDbComboBox : public TMcControle<QComboBox> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool DropDownSetas READ dropDownSetas WRITE setDropDownSetas)
    MC_PROPRIEDADE_DENTRO

public:
    explicit TmcDbComboBox(QWidget* parent = nullptr);

    bool dropDownSetas() const { return fDropDownSetas; }
    void setDropDownSetas(bool valor) { fDropDownSetas = valor; }
    bool isDropDownAberto() const;

    void setVinculo(std::shared_ptr<IVinculoCampo> vinculo);
    const std::shared_ptr<IVinculoCampo>& vinculo() const { return fLigacao.vinculo(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool fDropDownSetas = true;
    TLigacaoCampo fLigacao;
};
