#pragma once

#include <vector>

#include <QList>
#include <QModelIndex>
#include <QStyledItemDelegate>
#include <QString>
#include <QVariant>

#include "UGrade.h"

class QTableView;
class QWidget;
class TAtributo;
class TClasse;
class TObject;

// Shows lists of annotated objects in a grid: the columns of a class from its
// display attributes, one row per object, the row of an object (itself, or by its key),
// one row written again after its object changed. A column's name is the view's
// name followed by a path of attributes ("Cliente", "ClientegetCidadegetNome"; "_"
// ignored; "CONCAT" joins a second path shown after " - "), so that columns made by
// hand can show members of referenced objects. Main thread only.
namespace Grids {

struct TReferenciaColuna {
    int coluna = -1;
    std::vector<const TAtributo*> listaAtributos;
    std::vector<const TAtributo*> listaAtributosSecundarios;
};

// The editor a column of an attribute's type gets.
enum class TTipoEditor { Texto, Data, Inteiro, Moeda, Booleano };
TTipoEditor getTipoEditor(const TAtributo* atributo);

// One column per display attribute of the class for grids, in order, named view name
// + attribute name and titled with the attribute's title; left out: attributes hidden
// from registration that are no key, conditional attributes and, with `classeExcecao`,
// object members of a class sharing an ancestor with it (the master of a detail list).
QList<TControladorDados::TColuna> criarColunas(const QString& nomeVisao, const TClasse* classe,
                                               const TClasse* classeExcecao = nullptr);

// The format money columns show and edit with.
inline const QString FORMATO_MOEDA = QStringLiteral(",0.00;-,0.00");

// The grid of a class: the columns of criarColunas, each shown as its editor would
// (dates the Brazilian way, whole numbers, money as ",0.00;-,0.00", Booleans as a
// check box, null unticked), each as wide as the attribute's edit control
// (Componentes::getWidth). Cells are read-only unless the grid is made editable; then
// each column edits with its editor: the date field, the spin field, the money field
// with the attribute's decimal places, a check box, else the view's text editor.
class TModeloGrade : public TControladorDados {
public:
    TModeloGrade(const QString& nomeVisao, const TClasse* classe, const TClasse* classeExcecao = nullptr,
                 QObject* parent = nullptr);
    TTipoEditor getTipoEditor(int coluna) const { return fEditores.value(coluna, TTipoEditor::Texto); }
    int getCasasDecimais(int coluna) const { return fCasas.value(coluna, 0); }
    int getLargura(int coluna) const { return fLarguras.value(coluna, 0); }
    bool isEditavel() const { return fEditavel; }
    void setEditavel(bool valor) { fEditavel = valor; }

    // The view shows this grid: the model, the column editors and the column widths.
    void aplicar(QTableView* tableView);
    // A new editor for a cell of the column (the caller owns it); none: the view's text editor.
    QWidget* criarEditor(int coluna, QWidget* pai) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& valor, int role = Qt::EditRole) override;

protected:
    QVariant textoExibicao(int registro, int coluna) const override;

private:
    QList<TTipoEditor> fEditores;
    QList<int> fCasas;
    QList<int> fLarguras;
    bool fEditavel = false;
};

// The editors of a TModeloGrade's columns in a view (TModeloGrade::aplicar sets it).
class TEditoresGrade : public QStyledItemDelegate {
public:
    explicit TEditoresGrade(QObject* parent = nullptr);
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& index) const override;
};

// The attribute path a column name encodes, from `classe`.
std::vector<const TAtributo*> listarAtributos(const QString& nomeColuna, const TClasse* classe);
// One reference per column; "Falha ao referenciar o grid." for a column named only by the view.
std::vector<TReferenciaColuna> getListaReferencia(const TControladorDados& visao, const TClasse* classe);
// The value at the end of a path: null for an empty path, a nil object or a null
// reference on the way; an enumeration's title; a referenced object's display value
// (completed once from the main context when empty).
QVariant getValorFinal(const std::vector<const TAtributo*>& listaAtributos, TObject* objeto);

int getIndexColuna(const TControladorDados& visao, const QString& nomeColuna);

// Writes the object into row `indice` (references computed when none are given).
void alterarLinha(TControladorDados& visao, int indice, const std::vector<TReferenciaColuna>* listaReferencia,
                  TObject* objeto);
// The list becomes the rows (one update batch); the view, when given, focuses the first.
void preencher(TControladorDados& visao, const QList<TObject*>& lista, const TClasse* classe,
               QTableView* tableView = nullptr);
// The row of the object among the shown list: the row holding the object itself, else the first
// holding an object with its (informed) primary key; -1 when absent.
int getIndex(const TControladorDados& visao, const TObject* objeto);
// Rewrites the object's row, or appends one, and focuses it. The shown list is the caller's to keep.
void atualizar(TControladorDados& visao, TObject* objeto, QTableView* tableView = nullptr);

}  // namespace Grids
