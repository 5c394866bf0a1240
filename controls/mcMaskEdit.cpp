/*
 * Treats a masked line edit's content as a value: letters and digits decide whether it is Null,
 * while the value handed out keeps the text with its punctuation. Text changes, typed or set by
 * code, reach the shared field logic through textChanged.
 */
#include "mcMaskEdit.h"

TmcMaskEdit::TmcMaskEdit(QWidget* parent) : TMcLinhaEdicao(parent)
{
    fPropriedades = new TPropriedadesTexto(*this, this);
    // the mask's literals alone count as an empty field
    fMc.setTextoVazio([this] { return textoDigitado().isEmpty(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        fMc.atualizarPlaceholder();
        valorMudouPorCodigo();
    });
}

QVariant TmcMaskEdit::editValue() const
{
    return textoDigitado().isEmpty() ? QVariant() : QVariant(text());
}

void TmcMaskEdit::setEditValue(const QVariant& valor)
{
    setTexto(valor.isNull() ? QString() : valor.toString());
}

void TmcMaskEdit::setTexto(const QString& texto)
{
    // setText() moves the caret to the end and drops the undo history, so an equal text is not set
    // again.
    if (texto != text()) {
        setText(texto);
    }
    verificarValor();
}

QString TmcMaskEdit::textoDigitado() const
{
    if (inputMask().isEmpty()) {
        return text().trimmed();
    }
    QString digitado;
    for (const QChar c : text()) {
        if (c.isLetterOrNumber()) {
            digitado += c;
        }
    }
    return digitado;
}

void TmcMaskEdit::setMaxLength(int tamanho)
{
    fMaxLength = tamanho > 0 ? tamanho : 0;
    if (inputMask().isEmpty()) {
        QLineEdit::setMaxLength(Mc::limiteTexto(fMaxLength));
    }
}
