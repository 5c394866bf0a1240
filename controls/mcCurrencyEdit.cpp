#include "mcCurrencyEdit.h"

#include <cmath>
#include <optional>

#include <QRegularExpressionValidator>

#include "UFormatosBR.h"

TmcCurrencyEdit::TmcCurrencyEdit(QWidget* parent) : TMcControle<QLineEdit>(TRecursosMc{}, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([-(]?[0-9.]*(,[0-9]*)?\)?)")), this));
    setText(formatar(fValor, fCasas));
}

QString TmcCurrencyEdit::formatar(double valor, int casas)
{
    const QString texto = FormatosBR::numero(std::fabs(valor), casas, true);
    // a negative amount that rounds to zero is shown as zero
    const bool negativo = valor < 0 && texto != FormatosBR::numero(0, casas, true);
    return negativo ? QStringLiteral("(%1)").arg(texto) : texto;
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
    if (t.isEmpty()) {
        return 0.0;
    }
    const auto valor = FormatosBR::paraNumero(t);
    if (!valor || *valor < 0) {
        return std::nullopt;
    }
    return negativo ? -*valor : *valor;
}

void TmcCurrencyEdit::setDecimalPlaces(int casas)
{
    fCasas = qBound(0, casas, 15);
    setText(formatar(fValor, fCasas));
}

void TmcCurrencyEdit::setValue(double valor)
{
    const bool mudou = valor != fValor;
    fValor = valor;
    setText(formatar(fValor, fCasas));
    if (mudou) {
        emit valueChanged(fValor);
    }
}

void TmcCurrencyEdit::confirmarTexto()
{
    const auto valor = interpretar(text());
    // what is no amount goes back to the amount held
    setValue(valor ? *valor : fValor);
}

void TmcCurrencyEdit::focusOutEvent(QFocusEvent* e)
{
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        confirmarTexto();
    }
    TMcControle<QLineEdit>::focusOutEvent(e);
}
