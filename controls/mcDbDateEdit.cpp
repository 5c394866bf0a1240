/*
 * Binds the date field to a data field: incoming values go through setDate, and aposConfirmar
 * writes back the settled date.
 */
#include "mcDbDateEdit.h"

TmcDbDateEdit::TmcDbDateEdit(QWidget* parent) : TmcDateEdit(parent) {}

void TmcDbDateEdit::setVinculo(std::shared_ptr<IVinculoCampo> vinculo)
{
    fLigacao.ligar(std::move(vinculo), [this](const QVariant& valor) {
        setDate(valor.isNull() ? QDate() : valor.toDate());
    });
}

void TmcDbDateEdit::aposConfirmar()
{
    fLigacao.gravar(date().isValid() ? QVariant(date()) : QVariant());
}
