/*
 * Holds a money amount as an optional number and derives the text shown from it. The value setters
 * and the confirmation of typed text meet in guardar, which stores, redraws and then signals a
 * change. Typed text stays unread until the focus leaves the field, when interpretar turns it into
 * an amount. The properties object keeps no state and forwards to the field.
 */
#include "mcCurrencyEdit.h"

#include <optional>

#include <QRegularExpressionValidator>

#include "mcFormatoExibicao.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"

TPropriedadesMoeda::TPropriedadesMoeda(TmcCurrencyEdit& controle, QObject* parent)
    : TPropriedadesTexto(controle, parent), fMoeda(controle)
{
}

int TPropriedadesMoeda::decimalPlaces() const
{
    return fMoeda.decimalPlaces();
}

void TPropriedadesMoeda::setDecimalPlaces(int casas)
{
    fMoeda.setDecimalPlaces(casas);
}

QString TPropriedadesMoeda::displayFormat() const
{
    return fMoeda.displayFormat();
}

void TPropriedadesMoeda::setDisplayFormat(const QString& formato)
{
    fMoeda.setDisplayFormat(formato);
}

// fCasas is declared before fFormato, so it already holds 2 when the initial format is built from
// it.
TmcCurrencyEdit::TmcCurrencyEdit(QWidget* parent)
    : TMcLinhaEdicao(parent), fFormato(FormatoExibicao::formatoMoeda(fCasas))
{
    fPropriedades = new TPropriedadesMoeda(*this, this);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Checks only the shape while typing: "(5" passes although the parenthesis is still open, and
    // interpretar decides later.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([-(]?[0-9.]*(,[0-9]*)?\)?)")), this));
    mostrar();
    aceitarValor();
}

QString TmcCurrencyEdit::formatar(double valor, int casas)
{
    return FormatoExibicao::formatar(valor, FormatoExibicao::formatoMoeda(casas));
}

std::optional<double> TmcCurrencyEdit::interpretar(const QString& texto)
{
    QString t = texto.trimmed();
    bool negativo = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negativo = true;
        t = t.mid(1, t.size() - 2).trimmed();
    } else if (t.startsWith(QLatin1Char('-'))) {
        negativo = true;
        t = t.mid(1).trimmed();
    }
    // A sign with no digits, such as "-" or "()", reads as zero; callers test for blank text
    // first, so that an empty field becomes Null instead.
    if (t.isEmpty()) {
        return 0.0;
    }
    const auto valor = FormatosBR::paraNumero(t);
    // The sign was taken off above, so a number still negative here carries a second one and is
    // refused. "(1.234,50)" arrives as "1.234,50" and leaves as -1234.5.
    if (!valor || *valor < 0) {
        return std::nullopt;
    }
    return negativo ? -*valor : *valor;
}

void TmcCurrencyEdit::mostrar()
{
    setText(fValor ? FormatoExibicao::formatar(*fValor, fFormato) : QString());
}

void TmcCurrencyEdit::setDecimalPlaces(int casas)
{
    // Out-of-range counts are clamped, 20 to 15 and -1 to 0. The new format replaces any custom
    // one; the amount itself is not rounded.
    fCasas = qBound(0, casas, 15);
    fFormato = FormatoExibicao::formatoMoeda(fCasas);
    mostrar();
}

void TmcCurrencyEdit::setDisplayFormat(const QString& formato)
{
    fFormato = formato.isEmpty() ? FormatoExibicao::formatoMoeda(fCasas) : formato;
    mostrar();
}

void TmcCurrencyEdit::guardar(std::optional<double> valor)
{
    // Empty and 0 compare as different, so going from one to the other emits valueChanged,
    // although value() gives 0 for both.
    const bool mudou = valor != fValor;
    fValor = valor;
    mostrar();
    if (mudou) {
        emit valueChanged(value());
    }
}

void TmcCurrencyEdit::setValue(double valor)
{
    guardar(valor);
    valorMudouPorCodigo();
}

QVariant TmcCurrencyEdit::editValue() const
{
    return fValor ? QVariant(*fValor) : QVariant();
}

void TmcCurrencyEdit::setEditValue(const QVariant& valor)
{
    guardar(valor.isNull() ? std::nullopt : std::optional<double>(valor.toDouble()));
    verificarValor();
}

void TmcCurrencyEdit::setTexto(const QString& texto)
{
    if (texto.trimmed().isEmpty()) {
        guardar(std::nullopt);
    } else if (const auto valor = interpretar(texto)) {
        guardar(*valor);
    } else {
        throw ETiposIncompativeis(QStringLiteral("Valor inválido."));
    }
    verificarValor();
}

void TmcCurrencyEdit::confirmarTexto()
{
    if (text().trimmed().isEmpty()) {
        guardar(std::nullopt);
        return;
    }
    const auto valor = interpretar(text());
    // what is no amount goes back to the amount held
    guardar(valor ? valor : fValor);
}

void TmcCurrencyEdit::focusOutEvent(QFocusEvent* e)
{
    // The amount is taken before the base class handles the focus-out, so code run from there sees
    // the new value.
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        confirmarTexto();
    }
    TMcLinhaEdicao::focusOutEvent(e);
}
