#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "UTipoCampo.h"

// The project's in-memory dataset: named
// fields in order, rows of values, a cursor and the usual states. Lists of the
// local database are read into one, and grids show one through TDataSetModel.

// One field of a dataset (the registry's TCampoDataSet is a field of a class).
struct TCampoDataSet {
    QString nome;
    TTipoCampo tipo = TTipoCampo::Texto;
    int tamanho = 0;   // texts; 0 = free
};

class TDataSet {
public:
    enum class TEstado { Inativo, Navegacao, Insercao, Edicao };

    TDataSet() = default;
    virtual ~TDataSet() = default;

    // Fields are defined while the dataset is closed.
    void adicionarCampo(const QString& nome, TTipoCampo tipo = TTipoCampo::Texto, int tamanho = 0);
    void limparCampos();
    const QList<TCampoDataSet>& campos() const { return fCampos; }
    QStringList nomesCampos() const;
    // Position of a field, case ignored; -1 when there is none.
    int indiceCampo(const QString& nome) const;

    // CreateDataSet: opens with no rows (a dataset without fields cannot be created).
    void criar();
    void fechar();
    bool isAberto() const { return fEstado != TEstado::Inativo; }
    TEstado estado() const { return fEstado; }

    // Replaces fields and rows at once and opens (what a query does).
    void carregar(const QList<TCampoDataSet>& campos, std::vector<QVariantList> linhas);
    // EmptyDataSet: removes every row, keeps the fields.
    void esvaziar();

    int quantidadeRegistros() const { return static_cast<int>(fLinhas.size()); }
    bool isVazio() const { return fLinhas.empty(); }

    // Cursor (0-based; -1 when there is no row).
    int registroAtual() const { return fCursor; }
    void primeiro();
    void ultimo();
    void proximo();
    void anterior();
    bool posicionar(int registro);
    bool eof() const { return fEof; }
    bool bof() const { return fBof; }
    // The current row's bookmark (0 when there is no row): it stays with its row while
    // other rows are appended or deleted. Rows hold increasing bookmarks in their order.
    quint64 marcador() const;
    // Where the row of a bookmark stands; -1 when it was deleted.
    int registroDe(quint64 marcador) const;
    // Where the first row after the row of a bookmark stands, whether that row is still
    // there or not; quantidadeRegistros() when no row follows it.
    int registroApos(quint64 marcador) const;

    // Append/Edit/Post/Cancel/Delete on the current row.
    void adicionar();
    void editar();
    void gravar();
    void cancelar();
    void excluir();

    // The current row's value (the edit buffer while inserting or editing).
    QVariant valor(const QString& campo) const;
    void setValor(const QString& campo, const QVariant& valor);
    // Any row's value, for views.
    QVariant valor(int registro, int coluna) const;

    // Called around every change of rows or fields: `antes` before the change,
    // `depois` after it (views reset themselves between the two).
    void setObservador(std::function<void()> antes, std::function<void()> depois)
    {
        fAntes = std::move(antes);
        fDepois = std::move(depois);
    }

private:
    void exigirAberto() const;
    void exigirNavegacao() const;
    int exigirCampo(const QString& campo) const;
    // No rows, no edit buffer, the cursor before the first row, in `estado`.
    void semLinhas(TEstado estado);
    // Brackets one change with the observer's calls.
    class TAlteracao {
    public:
        explicit TAlteracao(TDataSet& d) : fD(d) { if (fD.fAntes) fD.fAntes(); }
        ~TAlteracao() { if (fD.fDepois) fD.fDepois(); }
        TAlteracao(const TAlteracao&) = delete;
        TAlteracao& operator=(const TAlteracao&) = delete;
    private:
        TDataSet& fD;
    };

    QList<TCampoDataSet> fCampos;
    std::vector<QVariantList> fLinhas;
    std::vector<quint64> fMarcadores;  // one per row, in the same order
    quint64 fProximoMarcador = 1;
    QVariantList fBuffer;
    TEstado fEstado = TEstado::Inativo;
    int fCursor = -1;
    bool fEof = true;
    bool fBof = true;
    std::function<void()> fAntes;
    std::function<void()> fDepois;
};

// Shows a TDataSet in a view: one column per listed field (all fields when none
// is listed), with its header title. Dates and times are shown the Brazilian way.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TColuna {
        QString campo;
        QString titulo;
    };

    // `dataSet` null: the model owns a dataset of its own (dataSet()).
    explicit TDataSetModel(TDataSet* dataSet, QList<TColuna> colunas = {}, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSet* dataSet() const { return fDataSet; }
    // Text shown by a view while the list has no rows.
    QString textoVazio() const { return fTextoVazio; }
    void setTextoVazio(const QString& texto) { fTextoVazio = texto; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Resets the views around a change of the dataset (called by its observer).
    void antesDeAlterar();
    void depoisDeAlterar();

private:
    int indiceCampo(int coluna) const;

    std::unique_ptr<TDataSet> fProprio;
    TDataSet* fDataSet;
    QList<TColuna> fColunas;
    QString fTextoVazio;
};
