/*
 * Keeps a number as formatted text in a line edit: the text is the only store, and value() parses
 * it anew at each call. A key press is first offered to field navigation, then reduced to one
 * character that validarTecla(), inverterValor(), avaliarSeparador() and avaliarTecla() handle in
 * that order; a step that uses up or refuses the key sets it to the null character, and nothing is
 * inserted. Entering the field reformats the text, and leaving it for another field runs
 * CheckRange().
 */
#include "mcNumEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTimer>

#include "UFormatosBR.h"

namespace {

constexpr QChar NULO = QChar(0);
constexpr QChar COPIAR = QChar(3);
constexpr QChar APAGAR = QChar(8);
constexpr QChar COLAR = QChar(22);
constexpr QChar RECORTAR = QChar(24);
constexpr QChar SEPARADOR = FormatosBR::SEPARADOR_DECIMAL;

// The character a key press types, with the editing shortcuts as their control
// characters; a null character for keys that type nothing (arrows, Delete...).
QChar caractereDaTecla(const QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        return COPIAR;
    }
    if (e->matches(QKeySequence::Paste)) {
        return COLAR;
    }
    if (e->matches(QKeySequence::Cut)) {
        return RECORTAR;
    }
    if (e->key() == Qt::Key_Backspace) {
        return APAGAR;
    }
    const QString texto = e->text();
    if (texto.size() == 1 && texto.at(0).isPrint()) {
        return texto.at(0);
    }
    return NULO;
}

bool isControle(QChar c)
{
    return c == COPIAR || c == APAGAR || c == COLAR || c == RECORTAR;
}

}  // namespace

TmcNumEdit::TmcNumEdit(QWidget* parent) : TmcEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(formatar(0));
    aceitarValor();
}

QString TmcNumEdit::formatar(double valor) const
{
    return FormatosBR::numero(valor, fDecimals, false);
}

double TmcNumEdit::StrToValue(const QString& texto)
{
    // The leading zero lets a bare separator parse: ",5" becomes "0.5". Other characters are
    // dropped, grouping dots included, so "-1.234,50" collects "01234.50" and yields -1234.5; the
    // sign counts only as the first character.
    QString n = QStringLiteral("0");
    bool temSeparador = false;
    for (const QChar c : texto) {
        if (c.isDigit()) {
            n += c;
        } else if (c == SEPARADOR && !temSeparador) {
            n += QLatin1Char('.');
            temSeparador = true;
        }
    }
    if (n == QLatin1String("0")) {
        return 0;
    }
    const double valor = n.toDouble();
    return texto.startsWith(QLatin1Char('-')) ? -valor : valor;
}

double TmcNumEdit::value() const
{
    return StrToValue(text());
}

void TmcNumEdit::setValue(double valor)
{
    setText(formatar(valor));
    if (hasFocus()) {
        selectAll();
    }
}

QVariant TmcNumEdit::editValue() const
{
    return text().trimmed().isEmpty() ? QVariant() : QVariant(value());
}

void TmcNumEdit::setEditValue(const QVariant& valor)
{
    // Null empties the text, which editValue() reads back as Null, while 0 is shown as a formatted
    // zero, so the two stay distinct.
    if (valor.isNull()) {
        setTexto(QString());
    } else {
        setValue(valor.toDouble());
        verificarValor();
    }
}

void TmcNumEdit::setDecimals(int decimais)
{
    // The number lives only in the text, so it is read and written back to show the new count;
    // counts outside 0 to 20 are clamped, 25 to 20.
    const double atual = value();
    fDecimals = qBound(0, decimais, 20);
    setValue(atual);
}

bool TmcNumEdit::CheckRange()
{
    // Both limits are inclusive, and a limit left at 0 still counts once the other is set: with
    // MinValue 0 and MaxValue 10, 10 passes and -1 fails.
    if (fMaxValue == 0 && fMinValue == 0) {
        return true;
    }
    const double v = value();
    if (fMinValue <= v && v <= fMaxValue) {
        return true;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&TmcNumEdit::OnOutOfRange))) {
        emit OnOutOfRange();
    } else {
        QApplication::beep();
    }
    selectAll();
    // the focus is already leaving: it comes back once the change is done
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    return false;
}

void TmcNumEdit::focusInEvent(QFocusEvent* e)
{
    // the window coming back to the front is no entering of the field: what was typed stays
    const bool entrando = TComportamentoMc::isMudancaDeCampo(e);
    if (entrando) {
        setText(formatar(value()));
    }
    TmcEdit::focusInEvent(e);
    if (entrando) {
        selectAll();
    }
}

void TmcNumEdit::focusOutEvent(QFocusEvent* e)
{
    if (TComportamentoMc::isMudancaDeCampo(e) && !CheckRange()) {
        // out of range: the field is not left, so nothing of leaving happens
        QLineEdit::focusOutEvent(e);
        return;
    }
    TmcEdit::focusOutEvent(e);
}

void TmcNumEdit::mousePressEvent(QMouseEvent* e)
{
    const bool tinhaFoco = hasFocus();
    TmcEdit::mousePressEvent(e);
    if (!tinhaFoco) {
        selectAll();
    }
}

bool TmcNumEdit::selecaoCobreTudo() const
{
    // Also true for an empty text, where both sizes are 0, so a minus typed there is inserted as a
    // character.
    return selectedText().size() == text().size();
}

bool TmcNumEdit::validarTecla(QChar& tecla)
{
    if (tecla == QLatin1Char('.') || tecla == QLatin1Char(',')) {
        tecla = SEPARADOR;
    }
    bool aceita = isControle(tecla) || tecla == SEPARADOR || tecla == QLatin1Char('-') || tecla.isDigit();
    // nothing is typed in front of the sign
    if (aceita && value() < 0 && cursorPosition() == 0 && !hasSelectedText() && tecla != QLatin1Char('-')) {
        aceita = false;
    }
    if (aceita && tecla == SEPARADOR && fDecimals == 0) {
        aceita = false;
    }
    if (!aceita) {
        QApplication::beep();
        tecla = NULO;
    }
    return aceita;
}

void TmcNumEdit::inverterValor(QChar& tecla)
{
    if (selecaoCobreTudo()) {
        return;  // typed over the selection
    }
    // "12,50" with the caret at 2 becomes "-12,50" with the caret at 3, so the caret stays beside
    // the same characters. A zero value leaves the text alone, but the key is still used up.
    const int posicao = cursorPosition();
    const qsizetype antes = text().size();
    const double v = value();
    QString novo = text();
    if (v > 0) {
        novo.prepend(QLatin1Char('-'));
    } else if (v < 0) {
        novo.remove(0, 1);
    }
    setText(novo);
    setCursorPosition(posicao + static_cast<int>(novo.size() - antes));
    tecla = NULO;
}

void TmcNumEdit::avaliarSeparador(QChar& tecla)
{
    const QString texto = text();
    const qsizetype separador = texto.indexOf(SEPARADOR);
    if (separador >= 0 && !selecaoCobreTudo()) {
        setCursorPosition(static_cast<int>(separador) + 1);
        tecla = NULO;
        return;
    }
    const int posicao = cursorPosition();
    // "1234" with two decimals and the caret at 1 is cut to "123", so that the separator inserted
    // afterwards gives "1,23".
    if (!selecaoCobreTudo() && posicao + fDecimals < texto.size()) {
        // at most Decimals digits follow the new separator
        setText(texto.left(posicao + fDecimals));
        setCursorPosition(posicao);
    }
}

void TmcNumEdit::avaliarTecla(QChar& tecla)
{
    // only a digit takes a place among the fixed decimals: editing keys
    // (Backspace, copy, cut, paste) never drop a digit here
    if (!tecla.isDigit()) {
        return;
    }
    const QString texto = text();
    const qsizetype p = texto.indexOf(SEPARADOR);
    if (p < 0 || hasSelectedText()) {
        return;
    }
    const int posicao = cursorPosition();
    // "12,50" with two decimals and the caret at 3: p is 2 and two decimals are present, so the
    // last digit goes, leaving "12,5", and typing 7 gives "12,75". With the caret at the end there
    // is no digit to push out, and the key is refused.
    const qsizetype decimaisDigitados = texto.size() - p - 1;
    if (posicao > p && decimaisDigitados >= fDecimals) {
        if (posicao < texto.size()) {
            setText(texto.left(texto.size() - 1));
            setCursorPosition(posicao);
        } else {
            QApplication::beep();
            tecla = NULO;
        }
    }
}

void TmcNumEdit::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = fMc.acaoNavegacao(e);
    if (acao != TAcaoTecla::Passar) {
        TComportamentoMc::executar(this, acao);
        return;
    }
    QChar tecla = caractereDaTecla(e);
    if (tecla == NULO) {
        QLineEdit::keyPressEvent(e);  // keys that type nothing: movement, Delete, select all
        return;
    }
    validarTecla(tecla);
    if (tecla == QLatin1Char('-')) {
        inverterValor(tecla);
    }
    if (tecla == SEPARADOR) {
        avaliarSeparador(tecla);
    }
    if (tecla != NULO) {
        avaliarTecla(tecla);
    }
    if (tecla == NULO) {
        return;
    }
    if (isControle(tecla)) {
        QLineEdit::keyPressEvent(e);
    } else {
        // The character is inserted instead of forwarding the event, because validarTecla() may
        // have turned a typed dot into the separator.
        insert(QString(tecla));
    }
}
