#include "mcCheckListBox.h"

TmcCheckListBox::TmcCheckListBox(QWidget* parent)
    : TMcControle<QListWidget>(TRecursosMc{.rotulo = true, .estiloFoco = false, .hint = false}, parent)
{
}

QListWidgetItem* TmcCheckListBox::adicionar(const QString& texto, bool marcado)
{
    auto* item = new QListWidgetItem(texto, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool TmcCheckListBox::isMarcado(int indice) const
{
    const QListWidgetItem* i = item(indice);
    return i && i->checkState() == Qt::Checked;
}

void TmcCheckListBox::setMarcado(int indice, bool marcado)
{
    if (QListWidgetItem* i = item(indice)) {
        i->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    }
}

void TmcCheckListBox::marcarTodos(bool marcado)
{
    for (int i = 0; i < count(); ++i) {
        setMarcado(i, marcado);
    }
}

void TmcCheckListBox::CheckAll()
{
    marcarTodos(true);
}

void TmcCheckListBox::UnCheckAll()
{
    marcarTodos(false);
}

void TmcCheckListBox::keyPressEvent(QKeyEvent* e)
{
    if (!TComportamentoMc::executar(this, fMc.acaoEnter(e))) {
        QListWidget::keyPressEvent(e);
    }
}
