#include "mcDbSpinEdit.h"

TmcDbSpinEdit::TmcDbSpinEdit(QWidget* parent) : TmcSpinEdit(parent) {}

void TmcDbSpinEdit::setVinculo(std::shared_ptr<IVinculoCampo> vinculo)
{
    fLigacao.ligar(std::move(vinculo), [this](const QVariant& valor) {
        // a null field is shown empty, and stays null when the field is left untouched
        setEditValue(valor);
    });
}

void TmcDbSpinEdit::aposConfirmar()
{
    fLigacao.gravar(editValue());
}
