#pragma once

#include <QComboBox>
#include <QVariant>

#include "mcControle.h"

class QAbstractItemModel;
class QTableView;

// The drop-down whose rows come from a table (a model with one column per
// field): the list shows every column, the box shows the ListFieldIndex
// column, and the value (EditValue) is the row's key column.
class TmcLookupComboBox : public TMcControle<QComboBox> {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool DropDownSetas READ dropDownSetas WRITE setDropDownSetas)
    MC_PROPRIEDADE_DENTRO
    Q_PROPERTY(QVariant EditValue READ editValue WRITE setEditValue NOTIFY editValueChanged)

public:
    explicit TmcLookupComboBox(QWidget* parent = nullptr);

    bool dropDownSetas() const { return fDropDownSetas; }
    void setDropDownSetas(bool valor) { fDropDownSetas = valor; }
    bool isDropDownAberto() const;

    // The rows, the column of the key and the column shown in the box.
    void configurar(QAbstractItemModel* modelo, int colunaChave, int colunaExibida);
    int colunaChave() const { return fColunaChave; }

    // The key of the chosen row; null when none is chosen.
    QVariant editValue() const;
    void setEditValue(const QVariant& chave);

    // From now on the typed text is searched in every column of the list, the
    // first column with a hit deciding the row; no hit leaves the value null.
    void pesquisarPorTodosOsCampos();
    bool isPesquisando() const { return fPesquisando; }
    // The row the search last found (-1 for none).
    int linhaPesquisada() const { return fLinhaPesquisada; }

    // The first row whose text in the column contains `texto`, compared in
    // upper case (an empty text matches only an empty cell); -1 for none or a
    // column that does not exist.
    static int FindRecordIndex(const QAbstractItemModel* modelo, int coluna, const QString& texto);

signals:
    void editValueChanged(const QVariant& chave);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void pesquisar(const QString& texto);
    // The row the search found becomes the chosen one.
    void escolherPesquisada();

    bool fDropDownSetas = true;
    bool fPesquisando = false;
    int fColunaChave = 0;
    int fLinhaPesquisada = -1;
    QTableView* fLista = nullptr;
};
