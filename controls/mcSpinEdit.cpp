/*
 * Holds a 64-bit whole number behind a line of text, with an optional range and a Null state.
 * Keystrokes reach the textEdited handler, which takes a number at once when it fits the range;
 * leaving and stepping go through lerTexto, which repairs the text with fixup and stores it with
 * setValue. fValor, fNulo and fEditado move together: fEditado is raised by a keystroke and
 * dropped once the text has been taken or replaced.
 */
#include "mcSpinEdit.h"

#include <limits>

#include <QKeyEvent>
#include <QLineEdit>

#include "UExcecoes.h"
#include "mcRoda.h"

TmcSpinEdit::TmcSpinEdit(QWidget* parent) : TMcControleEdicao<QAbstractSpinBox>(TRecursosMc{}, parent)
{
    fPropriedades = new TPropriedadesTexto(*this, this);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RodaMc::semFocoPelaRoda(this);
    lineEdit()->setText(QString::number(fValor));
    aceitarValor();
    // textEdited comes from the user's edits and not from setText, so the text that setValue
    // writes does not mark the field as edited.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        fEditado = true;
        bool ok = false;
        const qint64 lido = lineEdit()->text().toLongLong(&ok);
        // With a range of 10 to 99, typing 5 leaves fValor as it was, and going on to 50 stores
        // 50.
        if (ok && limitar(lido) == lido && (lido != fValor || fNulo)) {
            fValor = lido;
            fNulo = false;
            emit valueChanged(fValor);
        }
    });
}

qint64 TmcSpinEdit::limitar(qint64 valor) const
{
    return temIntervalo() ? qBound(fMin, valor, fMax) : valor;
}

void TmcSpinEdit::setValue(qint64 valor)
{
    const qint64 novo = limitar(valor);
    const bool mudou = novo != fValor || fNulo;
    fValor = novo;
    fNulo = false;
    fEditado = false;
    // the same text is not written again: that would move the cursor and drop a selection
    const QString texto = QString::number(fValor);
    if (lineEdit()->text() != texto) {
        lineEdit()->setText(texto);
    }
    // Emitted after the value and the text are in place, so that a slot reading the field finds
    // the new state.
    if (mudou) {
        emit valueChanged(fValor);
    }
    valorMudouPorCodigo();
}

QVariant TmcSpinEdit::editValue() const
{
    return fNulo ? QVariant() : QVariant(static_cast<qlonglong>(fValor));
}

void TmcSpinEdit::setEditValue(const QVariant& valor)
{
    if (valor.isNull()) {
        // fValor keeps its last number under Null. Because setValue also tests fNulo, setting that
        // same number again still counts as a change.
        fNulo = true;
        fEditado = false;
        lineEdit()->clear();
    } else {
        setValue(valor.toLongLong());
    }
    verificarValor();
}

QString TmcSpinEdit::texto() const
{
    return lineEdit()->text();
}

void TmcSpinEdit::setTexto(const QString& texto)
{
    if (texto.trimmed().isEmpty()) {
        setEditValue(QVariant());
        return;
    }
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    if (!ok) {
        throw ETiposIncompativeis(QStringLiteral("Número inválido."));
    }
    setValue(valor);
    verificarValor();
}

int TmcSpinEdit::maxLength() const
{
    return Mc::tamanhoDoLimite(lineEdit()->maxLength());
}

void TmcSpinEdit::setMaxLength(int tamanho)
{
    lineEdit()->setMaxLength(Mc::limiteTexto(tamanho));
}

void TmcSpinEdit::setMinValue(qint64 valor)
{
    fMin = valor;
    // The limits push each other, which keeps fMin <= fMax for qBound. From 0 and 0, a minimum of
    // 5 raises the maximum to 5 too, so the value is held at 5 until the maximum is raised.
    if (fMax < fMin) {
        fMax = fMin;
    }
    setValue(fValor);
}

void TmcSpinEdit::setMaxValue(qint64 valor)
{
    fMax = valor;
    if (fMin > fMax) {
        fMin = fMax;
    }
    setValue(fValor);
}

void TmcSpinEdit::stepBy(int passos)
{
    // Typed text is taken first, so the step starts from the number shown; an empty Null field
    // steps from the number kept in fValor.
    lerTexto();
    qint64 passo = 0;
    qint64 novo = 0;
    // a step past the 64-bit limits stops at the limit
    if (__builtin_mul_overflow(static_cast<qint64>(passos), fIncremento, &passo) ||
        __builtin_add_overflow(fValor, passo, &novo)) {
        novo = (passos > 0) == (fIncremento > 0) ? std::numeric_limits<qint64>::max()
                                                  : std::numeric_limits<qint64>::min();
    }
    setValue(novo);
    selectAll();
    emit valorConfirmado(fValor);
}

QAbstractSpinBox::StepEnabled TmcSpinEdit::stepEnabled() const
{
    // a read-only value moves neither by the keys nor by the wheel
    if (isReadOnly()) {
        return StepNone;
    }
    if (!temIntervalo()) {
        return StepUpEnabled | StepDownEnabled;
    }
    StepEnabled passos = StepNone;
    if (fValor < fMax) {
        passos |= StepUpEnabled;
    }
    if (fValor > fMin) {
        passos |= StepDownEnabled;
    }
    return passos;
}

QValidator::State TmcSpinEdit::validate(QString& entrada, int& /*posicao*/) const
{
    if (entrada.isEmpty() || entrada == QLatin1String("-")) {
        return QValidator::Intermediate;
    }
    bool ok = false;
    const qint64 valor = entrada.toLongLong(&ok);
    if (!ok) {
        return QValidator::Invalid;  // not a whole number, or beyond 64 bits
    }
    // Out of range is Intermediate and not Invalid, since Qt refuses a keystroke that makes the
    // text Invalid and the number could not be completed.
    return limitar(valor) == valor ? QValidator::Acceptable : QValidator::Intermediate;
}

void TmcSpinEdit::fixup(QString& entrada) const
{
    bool ok = false;
    const qint64 valor = entrada.toLongLong(&ok);
    // With fValor 7, a lone "-" turns back into 7; with a maximum of 99, 150 turns into 99.
    entrada = QString::number(ok ? limitar(valor) : fValor);
}

void TmcSpinEdit::lerTexto()
{
    QString texto = lineEdit()->text();
    if (fNulo && texto.trimmed().isEmpty()) {
        fEditado = false;
        return;  // still empty: still Null
    }
    fixup(texto);
    setValue(texto.toLongLong());
}

void TmcSpinEdit::keyPressEvent(QKeyEvent* e)
{
    // the exponent letter is no part of a whole number
    if (e->key() == Qt::Key_E && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return;
    }
    TMcControleEdicao<QAbstractSpinBox>::keyPressEvent(e);
}

void TmcSpinEdit::focusOutEvent(QFocusEvent* e)
{
    const bool saiu = TComportamentoMc::isMudancaDeCampo(e);
    // Read before lerTexto, which clears fEditado.
    const bool editado = fEditado;
    if (saiu) {
        lerTexto();
        aposConfirmar();
    }
    TMcControleEdicao<QAbstractSpinBox>::focusOutEvent(e);
    // a field only passed through confirms nothing
    if (saiu && editado && !fNulo) {
        emit valorConfirmado(fValor);
    }
}

void TmcSpinEdit::wheelEvent(QWheelEvent* e)
{
    if (!RodaMc::aceitar(this, e)) {
        return;
    }
    TMcControleEdicao<QAbstractSpinBox>::wheelEvent(e);
}
