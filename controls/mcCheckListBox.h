#pragma once

#include <QListWidget>

#include "mcControle.h"

// A list of check boxes with a caption; the caption turns red while the list
// has the focus. Enter moves to the next field; Up and Down stay with the list.
// OnClickCheck runs when the user ticks or unticks an item (that item is then
// the current one, ItemIndex); ticks set by code do not run it.
class TmcCheckListBox : public TMcControle<QListWidget> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    Q_PROPERTY(int ItemIndex READ currentRow WRITE setCurrentRow)
    Q_PROPERTY(TNotifyEvent OnClickCheck READ onClickCheck WRITE setOnClickCheck)

public:
    explicit TmcCheckListBox(QWidget* parent = nullptr);

    // Appends an item that can be checked.
    QListWidgetItem* adicionar(const QString& texto, bool marcado = false);
    bool isMarcado(int indice) const;
    void setMarcado(int indice, bool marcado);

    void CheckAll();
    void UnCheckAll();

    TNotifyEvent onClickCheck() const { return fOnClickCheck; }
    void setOnClickCheck(TNotifyEvent manipulador) { fOnClickCheck = std::move(manipulador); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void marcarTodos(bool marcado);
    void itemAlterado(QListWidgetItem* item);

    TNotifyEvent fOnClickCheck;
    // Ticks set by code are no clicks of the user.
    bool fMarcandoPorCodigo = false;
};
