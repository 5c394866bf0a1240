#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A radio group with a red border while one of its buttons has the focus,
// the status-bar hint and field navigation: Enter and Down go to the next
// field, Up to the previous, Left and Right move between the buttons.
class TmcRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    explicit TmcRadioGroup(QWidget* parent = nullptr);
    explicit TmcRadioGroup(const QString& titulo, QWidget* parent = nullptr);

    QStringList items() const;
    void setItems(const QStringList& itens);
    // The checked button, -1 for none.
    int itemIndex() const;
    void setItemIndex(int indice);
    QRadioButton* botao(int indice) const;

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

    QButtonGroup* fGrupo;
    QList<QRadioButton*> fBotoes;
};
