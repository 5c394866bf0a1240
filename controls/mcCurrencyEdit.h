#pragma once

#include <QLineEdit>

#include "mcControle.h"

// The money field: right aligned, thousands separated, negative amounts in
// parentheses ("(1.234,50)"), the same format while editing.
class TmcCurrencyEdit : public TMcControle<QLineEdit> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool TabSetas READ tabSetas WRITE setTabSetas)
    Q_PROPERTY(int DecimalPlaces READ decimalPlaces WRITE setDecimalPlaces)
    Q_PROPERTY(double Value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit TmcCurrencyEdit(QWidget* parent = nullptr);

    // Stored only.
    bool tabSetas() const { return fTabSetas; }
    void setTabSetas(bool valor) { fTabSetas = valor; }
    int decimalPlaces() const { return fCasas; }
    void setDecimalPlaces(int casas);
    double value() const { return fValor; }
    void setValue(double valor);

    // "1.234,50", "(1.234,50)" for a negative amount.
    static QString formatar(double valor, int casas);
    // Reads what formatar writes, and also "-1234,5"; none when it is no amount.
    static std::optional<double> interpretar(const QString& texto);

signals:
    void valueChanged(double valor);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void confirmarTexto();

    bool fTabSetas = true;
    int fCasas = 2;
    double fValor = 0;
};
