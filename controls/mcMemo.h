#pragma once

#include <QPlainTextEdit>

#include "mcControle.h"

// The captioned multi-line edit. Up and Down move inside the text; Enter moves
// to the next field only with EnterTab.
class TmcMemo : public TMcControleEdicao<QPlainTextEdit> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    Q_PROPERTY(bool EnterTab READ enterTab WRITE setEnterTab)
    MC_PROPRIEDADES_EDICAO
    MC_PROPRIEDADE_DENTRO
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcMemo(QWidget* parent = nullptr);

    bool enterTab() const { return fEnterTab; }
    void setEnterTab(bool valor) { fEnterTab = valor; }

    // The text; Null when empty.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    QString texto() const { return toPlainText(); }
    void setTexto(const QString& texto);
    bool isReadOnly() const override { return QPlainTextEdit::isReadOnly(); }
    void setReadOnly(bool valor) override { QPlainTextEdit::setReadOnly(valor); }
    // A longer text (typed or pasted) is cut to the limit.
    bool temMaxLength() const override { return true; }
    int maxLength() const override { return fMaxLength; }
    void setMaxLength(int tamanho) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void aplicarLimite();

    bool fEnterTab = false;
    int fMaxLength = 0;
};
