#include "mcMaskEdit.h"

TmcMaskEdit::TmcMaskEdit(QWidget* parent) : TMcControle<QLineEdit>(TRecursosMc{}, parent)
{
    // the mask's literals alone count as an empty field
    fMc.setTextoVazio([this] { return textoDigitado().isEmpty(); });
    connect(this, &QLineEdit::textChanged, this, [this] { fMc.atualizarPlaceholder(); });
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
