#pragma once

#include <optional>

#include <QLineEdit>

#include "mcLinhaEdicao.h"

// The "Properties" of the money field: also "Properties.DecimalPlaces" and
// "Properties.DisplayFormat".
class TPropriedadesMoeda : public TPropriedadesTexto {
    Q_OBJECT
    Q_PROPERTY(int DecimalPlaces READ decimalPlaces WRITE setDecimalPlaces)
    Q_PROPERTY(QString DisplayFormat READ displayFormat WRITE setDisplayFormat)

public:
    TPropriedadesMoeda(class TmcCurrencyEdit& controle, QObject* parent);

    int decimalPlaces() const;
    void setDecimalPlaces(int casas);
    QString displayFormat() const;
    void setDisplayFormat(const QString& formato);

private:
    TmcCurrencyEdit& fMoeda;
};

// The money field: right aligned, thousands separated, negative amounts in
// parentheses ("(1.234,50)"), the same format while editing. Empty, it holds Null.
class TmcCurrencyEdit : public TMcLinhaEdicao {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool TabSetas READ tabSetas WRITE setTabSetas)
    Q_PROPERTY(int DecimalPlaces READ decimalPlaces WRITE setDecimalPlaces)
    Q_PROPERTY(double Value READ value WRITE setValue NOTIFY valueChanged)
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcCurrencyEdit(QWidget* parent = nullptr);

    // Stored only.
    bool tabSetas() const { return fTabSetas; }
    void setTabSetas(bool valor) { fTabSetas = valor; }
    // Decimals of the amount; setting them gives the format of as many (",0.00;(,0.00)" for 2).
    int decimalPlaces() const { return fCasas; }
    void setDecimalPlaces(int casas);
    // The format of the text shown (FormatoExibicao), ",0.00;(,0.00)" at creation.
    QString displayFormat() const { return fFormato; }
    void setDisplayFormat(const QString& formato);
    // The amount; 0 while the field is empty.
    double value() const { return fValor.value_or(0); }
    void setValue(double valor);

    // The amount; Null when the field is empty.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    // Writing the text reads it as an amount ("" empties the field); what is no amount raises.
    void setTexto(const QString& texto);

    // "1.234,50", "(1.234,50)" for a negative amount.
    static QString formatar(double valor, int casas);
    // Reads what formatar writes, and also "-1234,5"; none when it is no amount.
    static std::optional<double> interpretar(const QString& texto);

signals:
    void valueChanged(double valor);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void mostrar();
    void guardar(std::optional<double> valor);
    void confirmarTexto();

    bool fTabSetas = true;
    int fCasas = 2;
    QString fFormato;
    std::optional<double> fValor = 0.0;
};
