#pragma once

#include <QGroupBox>
#include <QStringList>
#include <QVariant>

#include "mcEdicao.h"

class QButtonGroup;
class QRadioButton;

// A radio group with a red border while one of its buttons has the focus,
// the status-bar hint and field navigation: Enter and Down go to the next
// field, Up to the previous, Left and Right move between the buttons.
// Each item has a caption and a value; the group's EditValue is the chosen
// item's value (its index when the item has none), Null when none is chosen.
class TmcRadioGroup : public QGroupBox, public TEdicaoMc {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
    Q_PROPERTY(QVariant EditValue READ editValue WRITE setEditValue)
    Q_PROPERTY(QObject* Properties READ properties CONSTANT)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    explicit TmcRadioGroup(QWidget* parent = nullptr);
    explicit TmcRadioGroup(const QString& titulo, QWidget* parent = nullptr);

    QStringList items() const;
    // Items without values.
    void setItems(const QStringList& itens);
    // Appends an item; answers its index.
    int adicionarItem(const QString& caption, const QVariant& valor = {});
    QVariant valorItem(int indice) const;
    void setValorItem(int indice, const QVariant& valor);
    // The checked button, -1 for none.
    int itemIndex() const;
    void setItemIndex(int indice);
    QRadioButton* botao(int indice) const;

    QWidget* widgetEdicao() override { return this; }
    QVariant editValue() const override;
    // Chooses the item whose value is `valor` (none for Null or a value of no item).
    void setEditValue(const QVariant& valor) override;
    // A read-only group keeps its choice: clicks and keys do not change it.
    bool isReadOnly() const override { return fReadOnly; }
    void setReadOnly(bool valor) override;
    QString caption() const override { return title(); }
    void setCaption(const QString& texto) override { setTitle(texto); }
    QObject* properties() const { return fPropriedades; }

signals:
    void itemIndexChanged(int indice);

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void pintarBorda(bool focado);
    // Focus to the first field after (or before) the group.
    void sairDoGrupo(bool proximo);
    // Left and Right: the neighbouring button takes the focus and the choice.
    void moverEntreBotoes(QRadioButton* atual, int passo);

    // The value of an item for EditValue: its own, or its index when it has none.
    QVariant valorEfetivo(int indice) const;

    QButtonGroup* fGrupo;
    QList<QRadioButton*> fBotoes;
    QList<QVariant> fValores;
    bool fReadOnly = false;
    QObject* fPropriedades = nullptr;
};
