#pragma once

#include "mcEdit.h"

// The number edit: keeps a fixed number of decimals while typing, toggles the
// sign with the minus key and checks its range when left.
class TmcNumEdit : public TmcEdit {
    Q_OBJECT
    Q_PROPERTY(int Decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(double MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double Value READ value WRITE setValue)

public:
    explicit TmcNumEdit(QWidget* parent = nullptr);

    int decimals() const { return fDecimals; }
    void setDecimals(int decimais);
    double maxValue() const { return fMaxValue; }
    void setMaxValue(double valor) { fMaxValue = valor; }
    double minValue() const { return fMinValue; }
    void setMinValue(double valor) { fMinValue = valor; }
    double value() const;
    void setValue(double valor);

    // The number; Null when the text is empty.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;

    // Digits, and the first decimal comma, of the text; negative when it begins with "-".
    static double StrToValue(const QString& texto);
    // True when the value lies in the range (no range when both limits are 0);
    // otherwise OnOutOfRange (or a beep), the text selected and the focus kept.
    bool CheckRange();

signals:
    void OnOutOfRange();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString formatar(double valor) const;
    bool selecaoCobreTudo() const;
    bool validarTecla(QChar& tecla);
    void inverterValor(QChar& tecla);
    void avaliarSeparador(QChar& tecla);
    void avaliarTecla(QChar& tecla);

    int fDecimals = 2;
    double fMaxValue = 0;
    double fMinValue = 0;
};
