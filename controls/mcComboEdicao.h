#pragma once

#include <QComboBox>

#include "mcControle.h"

class QKeyEvent;
class QWheelEvent;

// What the two drop-down members share as edit controls: read-only (no list,
// no wheel, no typing; Enter still moves on), the wheel only once focused (mcRoda.h)
// and the length limit of the typed text.
class TMcComboEdicao : public TMcControleEdicao<QComboBox> {
public:
    bool isReadOnly() const override { return fReadOnly; }
    void setReadOnly(bool valor) override;
    bool temMaxLength() const override { return true; }
    int maxLength() const override { return fMaxLength; }
    void setMaxLength(int tamanho) override;

    bool isDropDownAberto() const;
    void showPopup() override;

protected:
    explicit TMcComboEdicao(QWidget* parent);

    void wheelEvent(QWheelEvent* e) override;
    // True when the key must not reach the combo: it would change a read-only value.
    bool isTeclaBloqueada(const QKeyEvent* e) const;
    // The editor of an editable combo takes the read-only state and the limit (after setEditable).
    void aplicarAoEditor();

private:
    bool fReadOnly = false;
    int fMaxLength = 0;
};
