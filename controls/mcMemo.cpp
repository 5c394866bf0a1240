#include "mcMemo.h"

#include <QTextCursor>

TmcMemo::TmcMemo(QWidget* parent) : TMcControleEdicao<QPlainTextEdit>(TRecursosMc{}, parent)
{
    fPropriedades = new TPropriedadesTexto(*this, this);
    // Tab leaves the memo, as in every other field
    setTabChangesFocus(true);
    fMc.setTextoVazio([this] { return toPlainText().isEmpty(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        aplicarLimite();
        fMc.atualizarPlaceholder();
        valorMudouPorCodigo();
    });
}

QVariant TmcMemo::editValue() const
{
    const QString texto = toPlainText();
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

void TmcMemo::setEditValue(const QVariant& valor)
{
    setTexto(valor.isNull() ? QString() : valor.toString());
}

void TmcMemo::setTexto(const QString& texto)
{
    if (texto != toPlainText()) {
        setPlainText(texto);
    }
    verificarValor();
}

void TmcMemo::setMaxLength(int tamanho)
{
    fMaxLength = tamanho > 0 ? tamanho : 0;
    aplicarLimite();
}

void TmcMemo::aplicarLimite()
{
    if (fMaxLength <= 0 || toPlainText().size() <= fMaxLength) {
        return;
    }
    // the characters past the limit go; the caret stays where it was, or at the new end
    QTextCursor cursor = textCursor();
    const int posicao = qMin(cursor.position(), fMaxLength);
    cursor.setPosition(fMaxLength);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();  // emits textChanged again, now within the limit
    cursor.setPosition(posicao);
    setTextCursor(cursor);
}

void TmcMemo::keyPressEvent(QKeyEvent* e)
{
    if (!(fEnterTab && TComportamentoMc::executar(this, fMc.acaoEnter(e)))) {
        QPlainTextEdit::keyPressEvent(e);
    }
}
