/*
 * Builds a list of tickable items and tells a user's tick from one set by code. Each change of an
 * item arrives in itemAlterado, which compares the tick with the one remembered in the item and
 * runs OnClickCheck only when fMarcandoPorCodigo is off. Code that changes ticks must therefore
 * raise that flag first, as adicionar and setMarcado do.
 */
#include "mcCheckListBox.h"

TmcCheckListBox::TmcCheckListBox(QWidget* parent)
    : TMcControle<QListWidget>(TRecursosMc{.rotulo = true, .estiloFoco = false, .hint = false}, parent)
{
    connect(this, &QListWidget::itemChanged, this, &TmcCheckListBox::itemAlterado);
}

QListWidgetItem* TmcCheckListBox::adicionar(const QString& texto, bool marcado)
{
    // The old value is put back, not false, so a nested call does not lower the flag early.
    const bool antes = fMarcandoPorCodigo;
    fMarcandoPorCodigo = true;
    auto* item = new QListWidgetItem(texto, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    fMarcandoPorCodigo = antes;
    return item;
}

void TmcCheckListBox::itemAlterado(QListWidgetItem* item)
{
    // itemChanged also tells of new texts: only a change of the tick counts
    // (the item keeps the tick last seen; writing it tells of a change again, which then is none)
    constexpr int PAPEL_MARCA_ANTERIOR = Qt::UserRole + 0x4d43;
    const QVariant estado = item->data(Qt::CheckStateRole);
    if (item->data(PAPEL_MARCA_ANTERIOR) == estado) {
        return;
    }
    // Stored even for ticks set by code: if code ticks an item and the user then unticks it, a
    // stale remembered state would equal the new one and the click would be lost.
    item->setData(PAPEL_MARCA_ANTERIOR, estado);
    if (fMarcandoPorCodigo) {
        return;
    }
    setCurrentItem(item);
    if (fOnClickCheck) {
        fOnClickCheck(this);
    }
}

bool TmcCheckListBox::isMarcado(int indice) const
{
    const QListWidgetItem* i = item(indice);
    return i && i->checkState() == Qt::Checked;
}

void TmcCheckListBox::setMarcado(int indice, bool marcado)
{
    if (QListWidgetItem* i = item(indice)) {
        const bool antes = fMarcandoPorCodigo;
        fMarcandoPorCodigo = true;
        i->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
        fMarcandoPorCodigo = antes;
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
