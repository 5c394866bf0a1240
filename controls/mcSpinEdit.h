#pragma once

#include <QAbstractSpinBox>

#include "mcControle.h"

// The captioned spin field of whole numbers. It holds 64-bit values (NSUs have
// 15 digits). The exponent letters "e" and "E" are never typed. What is typed is
// taken when the user is done with it (valorConfirmado); the wheel steps the field
// only once it is focused (mcRoda.h).
class TmcSpinEdit : public TMcControleEdicao<QAbstractSpinBox> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(qlonglong Value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(qlonglong MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(qlonglong MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(qlonglong Increment READ increment WRITE setIncrement)
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcSpinEdit(QWidget* parent = nullptr);

    qint64 value() const { return fValor; }
    void setValue(qint64 valor);
    // With both limits 0 the value has no range.
    qint64 minValue() const { return fMin; }
    void setMinValue(qint64 valor);
    qint64 maxValue() const { return fMax; }
    void setMaxValue(qint64 valor);
    qint64 increment() const { return fIncremento; }
    void setIncrement(qint64 valor) { fIncremento = valor; }

    // The number; Null after Null was set, until a number is set, typed or stepped to.
    // Emptying the text by hand does not make it Null: leaving gives the number back.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    QString texto() const;
    // Writing the text reads it as a whole number ("" is Null); what is none raises.
    void setTexto(const QString& texto);
    bool isReadOnly() const override { return QAbstractSpinBox::isReadOnly(); }
    void setReadOnly(bool valor) override { QAbstractSpinBox::setReadOnly(valor); }
    bool temMaxLength() const override { return true; }
    int maxLength() const override;
    void setMaxLength(int tamanho) override;

    // The text shown was typed and not yet taken: a refresh must leave it alone.
    bool isEditando() const { return fEditado; }

    void stepBy(int passos) override;
    QValidator::State validate(QString& entrada, int& posicao) const override;
    void fixup(QString& entrada) const override;

signals:
    // Each change, also one keystroke of a number being typed.
    void valueChanged(qint64 valor);
    // The user is done with the value: typed and left (Tab, Enter, a click
    // elsewhere), or stepped (the spin buttons, Page Up/Down, the wheel of the
    // focused field). The value is the one shown, within the range.
    void valorConfirmado(qint64 valor);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // The value held after leaving (the data-aware twin writes it to its field).
    virtual void aposConfirmar() {}

private:
    bool temIntervalo() const { return fMin != 0 || fMax != 0; }
    qint64 limitar(qint64 valor) const;
    void lerTexto();

    qint64 fValor = 0;
    bool fNulo = false;
    qint64 fMin = 0;
    qint64 fMax = 0;
    qint64 fIncremento = 1;
    bool fEditado = false;   // isEditando
};
