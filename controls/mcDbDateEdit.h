#pragma once

#include <memory>

#include "mcDateEdit.h"
#include "mcVinculoCampo.h"

// The data-aware date field: shows its field and writes the date back when left.
class TmcDbDateEdit : public TmcDateEdit {
    Q_OBJECT

public:
    explicit TmcDbDateEdit(QWidget* parent = nullptr);

    void setVinculo(std::shared_ptr<IVinculoCampo> vinculo);
    const std::shared_ptr<IVinculoCampo>& vinculo() const { return fLigacao.vinculo(); }

protected:
    void aposConfirmar() override;

private:
    TLigacaoCampo fLigacao;
};
