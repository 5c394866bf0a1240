#pragma once

#include <functional>
#include <memory>

#include <QVariant>

// The link of a data-aware control to one field of a dataset. The framework's
// dataset layer implements it; the control only reads, writes and listens.
class IVinculoCampo {
public:
    virtual ~IVinculoCampo() = default;
    // The field's value; a null QVariant when the field is null.
    virtual QVariant valor() const = 0;
    virtual void setValor(const QVariant& valor) = 0;
    // True while the dataset is in the edit or insert state.
    virtual bool isEditando() const = 0;
    // Called whenever the field's value changes on the dataset's side (record
    // moved, value set by code); nullptr removes the callback.
    virtual void setAoMudar(std::function<void()> aoMudar) = 0;
};

// What a data-aware control holds of its link: the field is shown in the
// control, and the control's value goes back to the field while the dataset is
// being edited; otherwise the control shows the field again, so that what is
// shown is always what the field holds.
class TLigacaoCampo {
public:
    TLigacaoCampo() = default;
    ~TLigacaoCampo();
    TLigacaoCampo(const TLigacaoCampo&) = delete;
    TLigacaoCampo& operator=(const TLigacaoCampo&) = delete;

    // mostrar: puts a field value into the control.
    void ligar(std::shared_ptr<IVinculoCampo> vinculo, std::function<void(const QVariant&)> mostrar);
    const std::shared_ptr<IVinculoCampo>& vinculo() const { return fVinculo; }
    bool isLigado() const { return fVinculo != nullptr; }
    bool isEditando() const { return fVinculo && fVinculo->isEditando(); }

    // The control's value after the user left it.
    void gravar(const QVariant& valorControle);
    // Shows the field's current value in the control.
    void mostrar();

private:
    std::shared_ptr<IVinculoCampo> fVinculo;
    std::function<void(const QVariant&)> fMostrar;
};
