#pragma once

#include <functional>

#include "mcVinculoCampo.h"

// A field of the tests: a value, an edit state and the change callback, as the
// framework's dataset will give them.
class TVinculoTeste : public IVinculoCampo {
public:
    QVariant valor() const override { return fValor; }
    void setValor(const QVariant& valor) override
    {
        fValor = valor;
        ++escritas;
    }
    bool isEditando() const override { return editando; }
    void setAoMudar(std::function<void()> aoMudar) override { fAoMudar = std::move(aoMudar); }

    // The dataset changes the field (a record moved, a value set by code).
    void mudarNoDataset(const QVariant& valor)
    {
        fValor = valor;
        if (fAoMudar) {
            fAoMudar();
        }
    }
    bool temObservador() const { return static_cast<bool>(fAoMudar); }

    bool editando = true;
    int escritas = 0;

private:
    QVariant fValor;
    std::function<void()> fAoMudar;
};
