/*
 * Maps a check box to Null, a ticked value or an unticked value. isChecked() holds the tick and
 * fNulo overrides it, so both must be kept in step whenever the state changes by code, by a click
 * or through setEditValue. The Properties object stores neither value itself and passes both on to
 * the box.
 */
#include "mcCheckBox.h"

#include <QKeyEvent>

#include "mcComportamento.h"

TPropriedadesCheckBox::TPropriedadesCheckBox(TmcCheckBox& controle, QObject* parent)
    : TPropriedadesEdicao(controle, parent), fCheckBox(controle)
{
}

QVariant TPropriedadesCheckBox::valueChecked() const
{
    return fCheckBox.valueChecked();
}

void TPropriedadesCheckBox::setValueChecked(const QVariant& valor)
{
    fCheckBox.setValueChecked(valor);
}

QVariant TPropriedadesCheckBox::valueUnchecked() const
{
    return fCheckBox.valueUnchecked();
}

void TPropriedadesCheckBox::setValueUnchecked(const QVariant& valor)
{
    fCheckBox.setValueUnchecked(valor);
}

TmcCheckBox::TmcCheckBox(QWidget* parent) : TmcCheckBox(QString(), parent) {}

TmcCheckBox::TmcCheckBox(const QString& texto, QWidget* parent) : QCheckBox(texto, parent)
{
    fPropriedades = new TPropriedadesCheckBox(*this, this);
    setStyleSheet(QStringLiteral("QCheckBox { border: 2px solid transparent; }"
                                 " QCheckBox:focus { border: 2px solid #ff0000; color: #ff0000; }"));
    // ticked or not by the user, the box holds a value from then on
    connect(this, &QCheckBox::toggled, this, [this] { verificarValor(); });
}

QVariant TmcCheckBox::editValue() const
{
    if (fNulo) {
        return {};
    }
    return isChecked() ? fValorMarcado : fValorDesmarcado;
}

void TmcCheckBox::setEditValue(const QVariant& valor)
{
    const bool marcado = !valor.isNull() && Mc::mesmoValor(valor, fValorMarcado);
    // With "S" and "N" as the two values, "S" ticks and "N" unticks; "X" matches neither and
    // becomes Null, shown unticked.
    const bool desmarcado = !valor.isNull() && !marcado && Mc::mesmoValor(valor, fValorDesmarcado);
    {
        const QSignalBlocker bloqueio(this);
        setChecked(marcado);
    }
    // Must follow setChecked, which reaches checkStateSet and clears fNulo.
    fNulo = !marcado && !desmarcado;
    verificarValor();
}

void TmcCheckBox::checkStateSet()
{
    // setChecked by code: a value from now on
    QCheckBox::checkStateSet();
    fNulo = false;
}

void TmcCheckBox::nextCheckState()
{
    if (fReadOnly) {
        return;
    }
    // a Null box is shown not ticked: the first click ticks it
    fNulo = false;
    // toggled goes out from here, and a slot reading editValue() would get Null had fNulo not been
    // cleared first.
    QCheckBox::nextCheckState();
    verificarValor();
}

void TmcCheckBox::keyPressEvent(QKeyEvent* e)
{
    if (TComportamentoMc::executar(this, TComportamentoMc::acaoEnter(this, e))) {
        return;
    }
    QCheckBox::keyPressEvent(e);
}
