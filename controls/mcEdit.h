#pragma once

#include <QLineEdit>

#include "mcLinhaEdicao.h"

// The captioned text edit, reference member of the family.
class TmcEdit : public TMcLinhaEdicao {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool Capilalize READ capilalize WRITE setCapilalize)
    MC_PROPRIEDADE_DENTRO
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcEdit(QWidget* parent = nullptr);

    bool capilalize() const { return fCapilalize; }
    void setCapilalize(bool valor) { fCapilalize = valor; }

    // Names as people write them: the first letter of each word upper case,
    // except the joining words "e", "a", "de", "da", "do", "das", "dos".
    static QString UpperNome(const QString& texto);

    // The text; Null when empty.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    void setTexto(const QString& texto);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    // Capilalize on leaving; the data-aware twin applies it to its field.
    virtual void aplicarCapilalize();

private:
    bool fCapilalize = false;
};
