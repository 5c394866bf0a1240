#pragma once

#include <memory>

#include <QRect>
#include <QStringList>
#include <QVariant>

#include "mcComboEdicao.h"

class QAbstractItemModel;
class QTableView;
class TDataSet;
class TDataSetModel;
class TmcLookupComboBox;

// The "Properties" of the lookup: also the key fields, the list fields and the
// shown field's index ("Properties.KeyFieldNames", "Properties.ListFieldNames",
// "Properties.ListFieldIndex"), over the dataset the lookup was configured with.
class TPropriedadesLookup : public TPropriedadesTexto {
    Q_OBJECT
    Q_PROPERTY(QString KeyFieldNames READ keyFieldNames WRITE setKeyFieldNames)
    Q_PROPERTY(QString ListFieldNames READ listFieldNames WRITE setListFieldNames)
    Q_PROPERTY(int ListFieldIndex READ listFieldIndex WRITE setListFieldIndex)

public:
    TPropriedadesLookup(TmcLookupComboBox& controle, QObject* parent);

    QString keyFieldNames() const;
    void setKeyFieldNames(const QString& nomes);
    QString listFieldNames() const;
    void setListFieldNames(const QString& nomes);
    int listFieldIndex() const;
    void setListFieldIndex(int indice);

private:
    TmcLookupComboBox& fLookup;
};

// The drop-down whose rows come from a table: the list shows every list
// column, the box shows the ListFieldIndex column, and the value (EditValue) is
// the row's key (several key fields give a list of their values).
class TmcLookupComboBox : public TMcComboEdicao {
    Q_OBJECT
    MC_PROPRIEDADES_ROTULO
    MC_PROPRIEDADES_EDICAO
    Q_PROPERTY(bool DropDownSetas READ dropDownSetas WRITE setDropDownSetas)
    Q_PROPERTY(bool DropDownAutoWidth READ dropDownAutoWidth WRITE setDropDownAutoWidth)
    MC_PROPRIEDADE_DENTRO
    MC_PROPRIEDADES_VALOR
    MC_PROPRIEDADE_TEXTO

public:
    explicit TmcLookupComboBox(QWidget* parent = nullptr);
    ~TmcLookupComboBox() override;

    bool dropDownSetas() const { return fDropDownSetas; }
    void setDropDownSetas(bool valor) { fDropDownSetas = valor; }
    // The drop-down list as wide as its columns need (within the screen) instead of as
    // wide as the box; the lookup set-up (Lookups::configurar) turns it on.
    bool dropDownAutoWidth() const { return fDropDownAutoWidth; }
    void setDropDownAutoWidth(bool valor) { fDropDownAutoWidth = valor; }

    // The list opens scrolled to its first column, and with DropDownAutoWidth as wide as
    // its columns need.
    void showPopup() override;
    // Where a drop-down list of `largura` pixels goes: at least as wide as it was placed
    // (`lista`, the box's own width), at most as wide as the screen's free area, moved
    // left as far as needed to stay inside it.
    static QRect geometriaDropDown(const QRect& lista, int largura, const QRect& tela);

    // The rows from the project's dataset: the key field(s) ("ID", or "A;B"),
    // the list fields shown in the drop-down ("NOME;CPF"), the index among them
    // of the one the box shows, and the columns' captions (a column without one
    // keeps its field's name). The lookup shares the dataset. A field the
    // dataset lacks raises EAtributoNaoEncontrado.
    void configurar(std::shared_ptr<TDataSet> dataSet, const QString& keyFieldNames, const QString& listFieldNames,
                    int listFieldIndex, const QStringList& titulos = {});
    // The same with the captions separated by ";".
    void configurar(std::shared_ptr<TDataSet> dataSet, const QString& keyFieldNames, const QString& listFieldNames,
                    int listFieldIndex, const QString& titulos);
    // The field names alone; with a dataset configured the list is built again.
    void definirCampos(const QString& keyFieldNames, const QString& listFieldNames, int listFieldIndex);
    const std::shared_ptr<TDataSet>& dataSet() const { return fDataSet; }
    QString keyFieldNames() const { return fKeyFieldNames; }
    QString listFieldNames() const { return fListFieldNames; }
    int listFieldIndex() const { return fListFieldIndex; }
    QStringList titulos() const;
    // The value of a field of the chosen row; Null when no row is chosen.
    QVariant valorCampo(const QString& campo) const;

    // The rows from any model: the column of the key and the column shown in the box.
    void configurar(QAbstractItemModel* modelo, int colunaChave, int colunaExibida);
    int colunaChave() const { return fColunaChave; }

    // The key of the chosen row; null when none is chosen.
    QVariant editValue() const override;
    void setEditValue(const QVariant& chave) override;
    QString texto() const { return currentText(); }
    // Chooses the first row whose shown text is the text ("" chooses none).
    void setTexto(const QString& texto);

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
    // Builds the list over the dataset from the field names held.
    void montarLista();
    QVariant chaveDaLinha(int linha) const;
    // Drop-down columns between 65 and 500 pixels wide.
    void ajustarLarguras();
    // The width the list's columns, frame and scroll bar take.
    int larguraConteudo() const;

    bool fDropDownSetas = true;
    bool fDropDownAutoWidth = false;
    bool fPesquisando = false;
    int fColunaChave = 0;
    int fLinhaPesquisada = -1;
    QTableView* fLista = nullptr;
    std::shared_ptr<TDataSet> fDataSet;
    TDataSetModel* fModeloDataSet = nullptr;
    QString fKeyFieldNames;
    QString fListFieldNames;
    int fListFieldIndex = 0;
    QStringList fTitulos;
};
