#pragma once

#include <memory>

#include "mcComboEdicao.h"
#include "mcVinculoCampo.h"

// The data-aware drop-down list of fixed items; its value is the chosen text.
class TmcDbComboBox : public TMcComboEdicao {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool DropDownSetas READ dropDownSetas WRITE setDropDownSetas)
    MC_PROPRIEDADE_DENTRO
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcDbComboBox(QWidget* parent = nullptr);

    bool dropDownSetas() const { return fDropDownSetas; }
    void setDropDownSetas(bool valor) { fDropDownSetas = valor; }

    // The text; Null when empty.
    QVariant editValue() const override;
    void setEditValue(const QVariant& valor) override;
    QString texto() const { return currentText(); }
    void setTexto(const QString& texto);

    void setVinculo(std::shared_ptr<IVinculoCampo> vinculo);
    const std::shared_ptr<IVinculoCampo>& vinculo() const { return fLigacao.vinculo(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Shows the text, choosing its item when there is one.
    void mostrarTexto(const QString& texto);

    bool fDropDownSetas = true;
    TLigacaoCampo fLigacao;
};
