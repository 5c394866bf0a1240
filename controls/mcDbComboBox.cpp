#include "mcDbComboBox.h"

#include <QAbstractItemView>

TmcDbComboBox::TmcDbComboBox(QWidget* parent) : TMcControle<QComboBox>(TRecursosMc{}, parent)
{
    setEditable(true);
    fMc.setTextoVazio([this] { return currentText().isEmpty(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] { fMc.atualizarPlaceholder(); });
}

bool TmcDbComboBox::isDropDownAberto() const
{
    return view() && view()->isVisible();
}

void TmcDbComboBox::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = fMc.acaoDropDown(e, isDropDownAberto(), fDropDownSetas);
    if (acao == TAcaoTecla::AbrirDropDown) {
        showPopup();
        return;
    }
    if (!TComportamentoMc::executar(this, acao)) {
        QComboBox::keyPressEvent(e);
    }
}

void TmcDbComboBox::setVinculo(std::shared_ptr<IVinculoCampo> vinculo)
{
    fLigacao.ligar(std::move(vinculo), [this](const QVariant& valor) {
        const QString texto = valor.isNull() ? QString() : valor.toString();
        if (texto != currentText()) {
            setCurrentIndex(findText(texto));
            setEditText(texto);
        }
    });
}

void TmcDbComboBox::focusOutEvent(QFocusEvent* e)
{
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        fLigacao.gravar(currentText().isEmpty() ? QVariant() : QVariant(currentText()));
    }
    TMcControle<QComboBox>::focusOutEvent(e);
}
