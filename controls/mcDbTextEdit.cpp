#include "mcDbTextEdit.h"

TmcDbTextEdit::TmcDbTextEdit(QWidget* parent) : TmcEdit(parent) {}

void TmcDbTextEdit::setVinculo(std::shared_ptr<IVinculoCampo> vinculo)
{
    fLigacao.ligar(std::move(vinculo), [this](const QVariant& valor) {
        const QString texto = valor.isNull() ? QString() : valor.toString();
        if (texto != text()) {
            setText(texto);
        }
    });
}

void TmcDbTextEdit::focusOutEvent(QFocusEvent* e)
{
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        // an empty edit is a null field
        fLigacao.gravar(text().isEmpty() ? QVariant() : QVariant(text()));
    }
    TmcEdit::focusOutEvent(e);
}

void TmcDbTextEdit::aplicarCapilalize()
{
    if (!fLigacao.isLigado()) {
        TmcEdit::aplicarCapilalize();
        return;
    }
    // the name is capitalised in the field itself, only while the record is being edited
    if (!fLigacao.isEditando()) {
        return;
    }
    const QVariant valor = fLigacao.vinculo()->valor();
    if (valor.isNull()) {
        return;
    }
    const QString nome = UpperNome(valor.toString());
    if (nome != valor.toString()) {
        fLigacao.vinculo()->setValor(nome);
    }
    fLigacao.mostrar();
}
