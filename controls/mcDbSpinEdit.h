#pragma once

#include <memory>

#include "mcSpinEdit.h"
#include "mcVinculoCampo.h"

// The data-aware spin field: shows its field and writes the value back when left.
class TmcDbSpinEdit : public TmcSpinEdit {
    Q_OBJECT

public:
    explicit TmcDbSpinEdit(QWidget* parent = nullptr);

    void setVinculo(std::shared_ptr<IVinculoCampo> vinculo);
    const std::shared_ptr<IVinculoCampo>& vinculo() const { return fLigacao.vinculo(); }

protected:
    void aposConfirmar() override;

private:
    TLigacaoCampo fLigacao;
};
