/*
 * Keeps a control and one dataset field in step through a shared link.
 */
#include "mcVinculoCampo.h"

TLigacaoCampo::~TLigacaoCampo()
{
    if (fVinculo) {
        fVinculo->setAoMudar(nullptr);
    }
}

void TLigacaoCampo::ligar(std::shared_ptr<IVinculoCampo> vinculo, std::function<void(const QVariant&)> mostrar)
{
    if (fVinculo) {
        fVinculo->setAoMudar(nullptr);
    }
    fVinculo = std::move(vinculo);
    fMostrar = std::move(mostrar);
    if (fVinculo) {
        // The callback captures this while the link may outlive it, so ligar and the destructor
        // clear it.
        fVinculo->setAoMudar([this] { this->mostrar(); });
        this->mostrar();
    }
}

void TLigacaoCampo::gravar(const QVariant& valorControle)
{
    if (!fVinculo) {
        return;
    }
    if (fVinculo->isEditando()) {
        const QVariant atual = fVinculo->valor();
        // Equality alone is not enough: a null text variant compares equal to an empty one.
        if (atual.isNull() != valorControle.isNull() || atual != valorControle) {
            fVinculo->setValor(valorControle);
        }
    }
    mostrar();
}

void TLigacaoCampo::mostrar()
{
    if (fVinculo && fMostrar) {
        fMostrar(fVinculo->valor());
    }
}
