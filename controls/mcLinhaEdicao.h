#pragma once

#include <QLineEdit>

#include "mcControle.h"

// The members on a one-line editor: read-only and the length limit are the
// line edit's own (0 is no limit), the text is its text.
class TMcLinhaEdicao : public TMcControleEdicao<QLineEdit> {
public:
    bool isReadOnly() const override { return QLineEdit::isReadOnly(); }
    void setReadOnly(bool valor) override { QLineEdit::setReadOnly(valor); }
    bool temMaxLength() const override { return true; }
    int maxLength() const override { return Mc::tamanhoDoLimite(QLineEdit::maxLength()); }
    void setMaxLength(int tamanho) override { QLineEdit::setMaxLength(Mc::limiteTexto(tamanho)); }
    QString texto() const { return text(); }

protected:
    explicit TMcLinhaEdicao(QWidget* parent) : TMcControleEdicao<QLineEdit>(TRecursosMc{}, parent) {}
};
