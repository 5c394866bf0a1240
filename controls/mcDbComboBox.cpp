/*
 * An editable combo box whose value is its text, whether typed or picked from the list. A bound
 * field feeds it through mostrarTexto, and leaving the control writes the text back through
 * fLigacao, with empty text going out as Null.
 */
#include "mcDbComboBox.h"

#include <QKeyEvent>

TmcDbComboBox::TmcDbComboBox(QWidget* parent) : TMcComboEdicao(parent)
{
    fPropriedades = new TPropriedadesTexto(*this, this);
    setEditable(true);
    aplicarAoEditor();
    fMc.setTextoVazio([this] { return currentText().isEmpty(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        fMc.atualizarPlaceholder();
        valorMudouPorCodigo();
    });
    // an item chosen from the list is the value at once
    connect(this, &QComboBox::activated, this, [this] { verificarValor(); });
}

QVariant TmcDbComboBox::editValue() const
{
    return currentText().isEmpty() ? QVariant() : QVariant(currentText());
}

void TmcDbComboBox::setEditValue(const QVariant& valor)
{
    setTexto(valor.isNull() ? QString() : valor.toString());
}

void TmcDbComboBox::setTexto(const QString& texto)
{
    mostrarTexto(texto);
    verificarValor();
}

void TmcDbComboBox::mostrarTexto(const QString& texto)
{
    // Equal text is left alone, which avoids needless change signals and cursor moves.
    if (texto != currentText()) {
        // findText gives -1 for text outside the list, which clears the selection and the editor;
        // setEditText must therefore come second.
        setCurrentIndex(findText(texto));
        setEditText(texto);
    }
}

void TmcDbComboBox::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = fMc.acaoDropDown(e, isDropDownAberto(), fDropDownSetas);
    if (acao == TAcaoTecla::AbrirDropDown) {
        showPopup();
        return;
    }
    if (!TComportamentoMc::executar(this, acao) && !isTeclaBloqueada(e)) {
        QComboBox::keyPressEvent(e);
    }
}

void TmcDbComboBox::setVinculo(std::shared_ptr<IVinculoCampo> vinculo)
{
    // Uses mostrarTexto rather than setTexto, so showing the field's value does not itself force
    // verificarValor.
    fLigacao.ligar(std::move(vinculo), [this](const QVariant& valor) {
        mostrarTexto(valor.isNull() ? QString() : valor.toString());
    });
}

void TmcDbComboBox::focusOutEvent(QFocusEvent* e)
{
    // Written before the base class handles the focus-out; opening the list does not count as
    // leaving.
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        fLigacao.gravar(editValue());
    }
    TMcComboEdicao::focusOutEvent(e);
}
