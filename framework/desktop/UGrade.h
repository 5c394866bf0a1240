#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class QTableView;
class QWidget;
class TDataSet;
class TObject;

// The data of a grid table view that is not bound to a dataset: named columns
// (the column's component name: the view's name followed by the field's name,
// "tvNotas" + "CHAVE"), rows of values filled by code, the list of objects the rows
// show, and an update lock that announces a whole batch to the views at once.
// The connector's pending grid and the generic list views share it. Main thread only.
class TControladorDados : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TColuna {
        QString nome;     // component name: view name + field name
        QString titulo;   // header caption
    };

    TControladorDados(const QString& nomeVisao, QList<TColuna> colunas, QObject* parent = nullptr);

    const QString& getNomeVisao() const { return fNomeVisao; }
    const QList<TColuna>& getColunas() const { return fColunas; }
    // The field a column shows: its name without the view's name in front.
    QString getNomeCampo(int coluna) const;
    // The column showing that field (case ignored); -1 when none.
    int getIndiceColuna(const QString& campo) const;

    int getRecordCount() const { return static_cast<int>(fLinhas.size()); }
    // Grows with empty rows or shrinks from the end.
    void setRecordCount(int quantidade);
    QVariant getValue(int registro, int coluna) const;
    void setValue(int registro, int coluna, const QVariant& valor);

    // Update lock (nested): while held, rows added and values changed are announced
    // to the views once, when the last lock is released (one insertion and one
    // change of the touched rows), so a view lays out once per batch.
    void beginUpdate();
    void endUpdate();
    bool isUpdateLocked() const { return fTravas > 0; }

    // The objects the rows show, one per row, owned by whoever set them.
    void setLista(const QList<TObject*>& lista) { fLista = lista; }
    const QList<TObject*>& getLista() const { return fLista; }
    // EParametroForaIntervalo for an index outside the list.
    TObject* getObjeto(int recordIndex) const;
    template <typename T>
    T* getObjeto(int recordIndex) const
    {
        return static_cast<T*>(getObjeto(recordIndex));
    }
    // The row of the object in the list; -1 when it is not there.
    int getIndex(const TObject* objeto) const { return static_cast<int>(fLista.indexOf(const_cast<TObject*>(objeto))); }

    // The first row, in display order, whose text in the column contains `texto`
    // (upper case compared; an empty text matches only an empty cell); -1 when none.
    int findRecordIndex(int indiceColuna, const QString& texto) const;

    // Text shown by a view while there are no rows.
    QString textoVazio() const { return fTextoVazio; }
    void setTextoVazio(const QString& texto) { fTextoVazio = texto; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // The text a view shows for a value (dates the Brazilian way).
    virtual QVariant textoExibicao(int registro, int coluna) const;

private:
    void anunciar();

    QString fNomeVisao;
    QList<TColuna> fColunas;
    std::vector<QVariantList> fLinhas;
    QList<TObject*> fLista;
    QString fTextoVazio;
    int fTravas = 0;
    int fAnunciadas = 0;                 // rows the views know of
    int fMenorAlterada = -1;             // changed rows of the locked batch
    int fMaiorAlterada = -1;
};

// The table view's operations on a dataset's current record. The column-to-field
// map of a view and a dataset is a list of (column, field name): fields are found by
// name on the dataset each time a record is written, so a dataset that was closed,
// redefined or reopened since the map was made is read correctly (a field it no
// longer has leaves the column alone).
namespace GradeTabela {

// The grid table view of the system's windows: whole rows selected one at a time,
// read-only, no row header, the last column stretched, alternating row colours.
QTableView* novaVisao(QWidget* pai, const QString& nome);

struct TReferencia {
    int coluna = -1;
    QString campo;
};
using TMapaReferencia = QList<TReferencia>;

// Every column whose field the dataset has.
TMapaReferencia getMapaReferenciaDataSet(const TControladorDados& visao, const TDataSet& dataSet);
// Only the columns of the ";"-separated key fields.
TMapaReferencia getMapaReferenciaCampos(const TControladorDados& visao, const TDataSet& dataSet, const QString& campos);

// The row takes the current record's values. Any failure raises EExcecao
// "Falha ao preencher o registro de indice <n>.".
void atualizar(TControladorDados& visao, int indiceRegistro, const TDataSet& dataSet, const TMapaReferencia& mapa);
// The row whose key columns equal the current record's key fields takes its values;
// the record is appended when no row matches.
void atualizar(TControladorDados& visao, const TDataSet& dataSet, const QString& camposChave);
// Appends the current record (with the full map when none is given).
void incluir(TControladorDados& visao, const TDataSet& dataSet, const TMapaReferencia* mapa = nullptr);
// No rows.
void limpar(TControladorDados& visao);

}  // namespace GradeTabela
