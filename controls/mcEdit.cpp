/*
 * Keeps a text edit's value in step with its text and can capitalise names when the field is left.
 * Both typed and assigned text reach the textChanged connection, while setEditValue goes through
 * setTexto and ends in verificarValor. On leaving, focusOutEvent calls the virtual
 * aplicarCapilalize, so a data-aware subclass can change its field instead of the text.
 */
#include "mcEdit.h"

#include <array>

namespace {

// Accented letters fall outside this range, so UpperNome leaves an accented initial as typed.
bool isMinusculaAscii(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

}  // namespace

TmcEdit::TmcEdit(QWidget* parent) : TMcLinhaEdicao(parent)
{
    fPropriedades = new TPropriedadesTexto(*this, this);
    fMc.setTextoVazio([this] { return text().isEmpty(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        fMc.atualizarPlaceholder();
        valorMudouPorCodigo();
    });
}

QVariant TmcEdit::editValue() const
{
    return text().isEmpty() ? QVariant() : QVariant(text());
}

void TmcEdit::setEditValue(const QVariant& valor)
{
    setTexto(valor.isNull() ? QString() : valor.toString());
}

void TmcEdit::setTexto(const QString& texto)
{
    if (texto != text()) {
        setText(texto);
    }
    // Runs even when the text was already equal, so text typed but not yet announced is announced
    // here.
    verificarValor();
}

QString TmcEdit::UpperNome(const QString& texto)
{
    static const std::array<QString, 5> ligacoes{QStringLiteral("das"), QStringLiteral("dos"), QStringLiteral("de"),
                                                 QStringLiteral("do"), QStringLiteral("da")};
    QString resultado = texto;
    if (texto.isEmpty()) {
        return resultado;
    }
    if (isMinusculaAscii(texto.at(0))) {
        resultado[0] = texto.at(0).toUpper();
    }
    for (qsizetype i = 1; i + 1 < texto.size(); ++i) {
        if (texto.at(i) != QLatin1Char(' ')) {
            continue;
        }
        const QChar seguinte = texto.at(i + 1);
        if (seguinte == QLatin1Char('e') || seguinte == QLatin1Char('a')) {
            continue;
        }
        // Three characters hold the longest joining word, and trimming turns "da " into "da": "ana
        // da silva" gives "Ana da Silva".
        const QString palavra = texto.mid(i + 1, 3).trimmed();
        if (std::find(ligacoes.begin(), ligacoes.end(), palavra) != ligacoes.end()) {
            continue;
        }
        if (isMinusculaAscii(seguinte)) {
            resultado[i + 1] = seguinte.toUpper();
        }
    }
    return resultado;
}

void TmcEdit::focusOutEvent(QFocusEvent* e)
{
    TMcLinhaEdicao::focusOutEvent(e);
    // a password is never rewritten: what the user typed is what is kept
    if (TComportamentoMc::isMudancaDeCampo(e) && fCapilalize && echoMode() == QLineEdit::Normal) {
        aplicarCapilalize();
    }
}

void TmcEdit::aplicarCapilalize()
{
    if (!text().isEmpty()) {
        const QString nome = UpperNome(text());
        if (nome != text()) {
            setText(nome);
        }
    }
}
