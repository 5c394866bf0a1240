#pragma once

#include <memory>

#include "mcEdit.h"
#include "mcVinculoCampo.h"

// The data-aware text edit: shows its field and writes it back when left.
class TmcDbTextEdit : public TmcEdit {
    Q_OBJECT

public:
    explicit TmcDbTextEdit(QWidget* parent = nullptr);

    void setVinculo(std::shared_ptr<IVinculoCampo> vinculo);
    const std::shared_ptr<IVinculoCampo>& vinculo() const { return fLigacao.vinculo(); }

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void aplicarCapilalize() override;

private:
    TLigacaoCampo fLigacao;
};
