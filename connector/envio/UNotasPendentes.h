#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include "UDataSet.h"
#include "UGrade.h"

// The pending list of a send cycle (`cdsNotas`): one row per document found,
// written by the cycle's task, and the model of the pending grid ("Em processo").
namespace NotasPendentes {

// STATUS of a pending row.
enum TStatus { stEnviado = 0, stHaEnviar = 1, stEnviando = 2, stFalha = 3 };

// The fields, in this order: ID, CHAVE, MODELO, NUMERO, DATA_EMISSAO, TAMANHO,
// ARQUIVO, SITUACAO, HASH, STATUS, TIPO, TAMANHO_XML, INSCRICAO.
QStringList CAMPOS();
// Defines the fields on a closed dataset (with their types and sizes).
void definirCampos(TDataSet& dataSet);
// The text the grid shows for a status: "Enviado", "Há enviar", "Enviando", "Falha".
QString textoStatus(int status);
// The picture shown beside that text (16 x 16): a tick on green, a clock on
// amber, an upward arrow on blue, a cross on red; a null image for any other value.
QImage imagemStatus(int status);

}  // namespace NotasPendentes

// The pending grid's model: the shared grid data (view "tvNotas", one column per
// shown field, named "tvNotas" + the field), filled from the current record of
// `copia` (owned by the caller and outliving the model) as the grid helpers do.
// Only the main thread changes it (the cycle hands each change over), so the grid
// never reads the rows while the task writes them. Columns "Chave", "Modelo",
// "Número", "Status", "Tipo", "Emissão", "Tam. Bytes", "Arquivo", "MD5"; the empty
// text "Nenhuma nota sendo processada no momento...".
//
// A scan hands thousands of rows over: they come in batches, each written under
// the grid's update lock and so announced to the views as one insertion, and a
// row's later change is announced for that row only, so the grid lays out once
// per batch and never reads every row again.
class TModeloNotasPendentes : public TControladorDados {
    Q_OBJECT
public:
    explicit TModeloNotasPendentes(TDataSet* copia, QObject* parent = nullptr);

    // Main thread only.
    void limpar();
    // Rows with the values of the fields of NotasPendentes::CAMPOS(), in order,
    // appended as one insertion.
    void adicionar(const QList<QVariantList>& linhas);
    void adicionar(const QVariantList& valores) { adicionar(QList<QVariantList>{valores}); }
    // The row whose ARQUIVO is `arquivo` takes these values (rows matched by ARQUIVO).
    void atualizar(const QString& arquivo, const QVariantList& valores);
    int quantidade() const { return getRecordCount(); }

    // The status column shows the status's picture beside its text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    // The status column shows the status's text.
    QVariant textoExibicao(int registro, int coluna) const override;

private:
    // The values become the current record of the copy.
    void registrar(const QVariantList& valores);

    TDataSet* fCopia;
    GradeTabela::TMapaReferencia fMapa;
    int fColunaArquivo;
    int fColunaStatus;
    QHash<QString, int> fLinhaPorArquivo;   // ARQUIVO -> row (the first one)
};
