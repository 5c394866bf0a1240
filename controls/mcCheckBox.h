#pragma once

#include <QCheckBox>
#include <QVariant>

#include "mcEdicao.h"

class TmcCheckBox;

// The "Properties" of the check box: also the values it holds ticked and
// unticked ("Properties.ValueChecked", "Properties.ValueUnchecked").
class TPropriedadesCheckBox : public TPropriedadesEdicao {
    Q_OBJECT
    Q_PROPERTY(QVariant ValueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QVariant ValueUnchecked READ valueUnchecked WRITE setValueUnchecked)

public:
    TPropriedadesCheckBox(TmcCheckBox& controle, QObject* parent);

    QVariant valueChecked() const;
    void setValueChecked(const QVariant& valor);
    QVariant valueUnchecked() const;
    void setValueUnchecked(const QVariant& valor);

private:
    TmcCheckBox& fCheckBox;
};

// The check box with the red focus style; Enter moves to the next field and
// Space toggles it. It holds three states: Null (shown not ticked), ticked and
// unticked; its EditValue is Null or the ticked or unticked value (true and
// false at creation; a Booleano attribute's two codes once the form sets them).
// The first click on a Null box ticks it.
class TmcCheckBox : public QCheckBox, public TEdicaoMc {
    Q_OBJECT
    Q_PROPERTY(QVariant EditValue READ editValue WRITE setEditValue)
    Q_PROPERTY(QObject* Properties READ properties CONSTANT)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    explicit TmcCheckBox(QWidget* parent = nullptr);
    explicit TmcCheckBox(const QString& texto, QWidget* parent = nullptr);

    QWidget* widgetEdicao() override { return this; }
    // Null, the ticked value or the unticked value.
    QVariant editValue() const override;
    // The ticked value ticks, the unticked value unticks; Null, and any other
    // value, leaves the box Null.
    void setEditValue(const QVariant& valor) override;
    bool isReadOnly() const override { return fReadOnly; }
    void setReadOnly(bool valor) override { fReadOnly = valor; }
    QString caption() const override { return text(); }
    void setCaption(const QString& texto) override { setText(texto); }
    QObject* properties() const { return fPropriedades; }

    QVariant valueChecked() const { return fValorMarcado; }
    void setValueChecked(const QVariant& valor) { fValorMarcado = valor; }
    QVariant valueUnchecked() const { return fValorDesmarcado; }
    void setValueUnchecked(const QVariant& valor) { fValorDesmarcado = valor; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void nextCheckState() override;
    void checkStateSet() override;

private:
    QVariant fValorMarcado = true;
    QVariant fValorDesmarcado = false;
    bool fNulo = true;
    bool fReadOnly = false;
    QObject* fPropriedades = nullptr;
};
