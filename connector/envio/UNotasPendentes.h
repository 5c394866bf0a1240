#pragma once

#include <QStringList>
#include <QVariantList>

#include "UDataSet.h"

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

}  // namespace NotasPendentes

// The pending grid's model. It shows a copy of the rows (`copia`, owned by the
// caller and outliving the model), which only the main thread changes (the cycle
// hands each change over), so the grid never reads the list while the task
// writes it. Columns "Chave", "Modelo", "Número",
// "Status", "Tipo", "Emissão", "Tam. Bytes", "Arquivo", "MD5"; the empty text
// "Nenhuma nota sendo processada no momento...".
class TModeloNotasPendentes : public TDataSetModel {
    Q_OBJECT
public:
    explicit TModeloNotasPendentes(TDataSet* copia, QObject* parent = nullptr);

    // Main thread only.
    void limpar();
    // A row with the values of the fields of NotasPendentes::CAMPOS(), in order.
    void adicionar(const QVariantList& valores);
    // The row whose ARQUIVO is `arquivo` takes these values (rows matched by ARQUIVO).
    void atualizar(const QString& arquivo, const QVariantList& valores);
    int quantidade() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
