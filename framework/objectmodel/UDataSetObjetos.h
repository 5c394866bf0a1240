#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "UDataSet.h"
#include "URtti.h"

class TAtributo;

// Annotated objects as rows of the in-memory dataset and a row back into an
// object, and the operations the rest of the system uses on datasets: the
// filtered walk, refresh-or-open, a dataset made from another and filled with
// its rows. Attributes come from the analyser on the default configuration.

// One dataset field planned for an attribute.
struct TInformacoesCampo {
    QString nomeCampo;
    TTipoCampo tipoCampo = TTipoCampo::Desconhecido;
    // The attribute is a Variant: its value goes into the field as text (Null as empty).
    bool tipoCampoOriginalVariant = false;
    int tamanhoCampo = 0;
    // Object members leading from the row's object to the one that holds the
    // attribute; empty in every plan newMapaCampos makes.
    std::vector<const TAtributo*> atributosAnteriores;
    const TAtributo* atributo = nullptr;
};

// The field plan: entries in attribute order, names unique.
class TMapaCampos {
public:
    const std::vector<TInformacoesCampo>& entradas() const { return fEntradas; }
    bool contem(const QString& nomeCampo) const { return buscar(nomeCampo) != nullptr; }
    const TInformacoesCampo* buscar(const QString& nomeCampo) const;
    void adicionar(TInformacoesCampo informacoes) { fEntradas.push_back(std::move(informacoes)); }

private:
    std::vector<TInformacoesCampo> fEntradas;
};

class TDataSetHelper {
public:
    // One entry per attribute of the class except object members (and members
    // no field can hold: records, sets, interfaces); the column name, and when
    // the plan holds it already, the column name followed by 1, 2, ... .
    static TMapaCampos newMapaCampos(const TClasse* classe);
    // An open dataset with one field per plan entry; a list class gives the
    // dataset of its item class.
    static std::unique_ptr<TDataSet> newDataSet(const TClasse* classe);
    // newDataSet of the object's class with the object's row (a list: one row per item).
    static std::unique_ptr<TDataSet> toDataSet(const TObject* objeto);
    // Appends one row per object (a list: per item); nothing for null. Without
    // a plan, the plan of the object's (or the items') class.
    static void fromObject(TDataSet& dataSet, const TObject* objeto, const TMapaCampos* mapaCampos = nullptr);
    // Fills the object from the current row: see the source for the rules.
    static void fromDataSet(TObject* objeto, const TDataSet& dataSet);

    // 255 for text fields, 0 for every other.
    static int getDefaultSize(TTipoCampo tipoCampo);
    static bool isIncluindoOuAlterando(const TDataSet& dataSet);

    // Calls `procedureLoop` on every row that passes `filtro` (all rows when
    // empty), the current row being that row. The walk follows the rows, not their
    // count: after a call it goes on with the original row that came after the
    // visited one, whatever the procedure deleted or appended meanwhile (a deleted
    // row is not visited; rows it appends are not visited, the walk ends after the
    // original rows). At the end the earlier row is current again when it still
    // exists (else the row now at its number, else the first). An edit or insert
    // pending when it is called is posted first (the walk starts from that row). A
    // failure of the procedure cancels the edit it left pending and raises
    // "Falha ao executar o procedimento.\rMsg Erro: ..." (what is not an exception
    // object goes on unchanged, the edit cancelled all the same).
    //
    // The filter: comparisons of a field with a literal (=, <>, <, >, <=, >=,
    // 'text' or a number, or IS [NOT] NULL), joined by AND, OR, NOT and
    // parentheses: "SITUACAO = 1 AND (NOME <> 'X' OR VALOR IS NULL)". It is read
    // whole and its fields looked up before anything is touched: a filter that does
    // not read, or names a field the dataset lacks, raises "Filtro inválido: ..."
    // (also on a dataset without rows) and leaves a pending edit pending.
    static void loop(TDataSet& dataSet, const std::function<void()>& procedureLoop, const QString& filtro = {});
    // Open: stays as it is (the rows are in memory); closed: opened without rows.
    static void atualizar(TDataSet& dataSet);
};

class TClientDataSetHelper {
public:
    using TCamposAdicionais = QList<QPair<QString, QString>>;  // field name, type name

    // Only when `cds` has no fields yet: the base's fields (name, type, size)
    // and then the extra ones; opened. With `preencher`, the base's rows too.
    static void criar(TDataSet& cds, const TDataSet& dataSetBase, const TCamposAdicionais& camposAdicionais,
                      bool preencher);
    static void criar(TDataSet& cds, const TDataSet& dataSetBase, bool preencher);
    // Appends the base's rows (without its current one when asked), each field
    // the base shares by name; emptied first when asked. Ends on the first row;
    // the base keeps its current row.
    static void preencher(TDataSet& cds, const TDataSet& datasetBase, bool ignorarRegistroSelecionado, bool limparCds);
};
