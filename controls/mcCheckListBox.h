#pragma once

#include <QListWidget>

#include "mcControle.h"

// A list of check boxes with a caption; the caption turns red while the list
// has the focus. Enter moves to the next field; Up and Down stay with the list.
class TmcCheckListBox : public TMcControle<QListWidget> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO

public:
    explicit TmcCheckListBox(QWidget* parent = nullptr);

    // Appends an item that can be checked.
    QListWidgetItem* adicionar(const QString& texto, bool marcado = false);
    bool isMarcado(int indice) const;
    void setMarcado(int indice, bool marcado);

    void CheckAll();
    void UnCheckAll();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void marcarTodos(bool marcado);
};
