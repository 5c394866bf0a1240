#include "mcDbSpinEdit.h"

TmcDbSpinEdit::TmcDbSpinEdit(QWidget* parent) : TmcSpinEdit(parent) {}

void TmcDbSpinEdit::setVinculo(std::shared_ptr<IVinculoCampo> vinculo)
{
    fLigacao.ligar(std::move(vinculo), [this](const QVariant& valor) {
        setValue(valor.isNull() ? 0 : valor.toLongLong());
    });
}

void TmcDbSpinEdit::aposConfirmar()
{
    fLigacao.gravar(QVariant(static_cast<qlonglong>(value())));
}
