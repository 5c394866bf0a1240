#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "UConsulta.h"
#include "UDataSet.h"
#include "UFbParametrosSql.h"

class TFbConexao;
struct TFbInstrucaoNativa;  // the client library's statement, cursor and row layout (UFbCliente.h)

// A statement on a TFbConexao with named parameters (":NOME"). Opened statements answer
// their rows either all fetched at once or one by one (unidirectional). Field names are
// compared ignoring case; CHAR values come without their trailing blanks; texts are
// Windows-1252 in the database and UTF-8 here (characters Windows-1252 lacks reach the
// database as "?"). Blob fields answer their bytes (binary) or their text (text blobs).
// A writing statement with RETURNING hands its values back as the output parameters
// "RET_" + column.
class TFbConsulta : public IConsulta {
public:
    explicit TFbConsulta(TFbConexao* conexao = nullptr);
    ~TFbConsulta() override;
    TFbConsulta(const TFbConsulta&) = delete;
    TFbConsulta& operator=(const TFbConsulta&) = delete;

    void setConexao(TFbConexao* conexao);
    TFbConexao* getConexao() const { return fConexao; }

    void setSql(const QString& sql);
    const QString& getSql() const { return fSql; }
    void setUnidirecional(bool unidirecional) { fUnidirecional = unidirecional; }
    bool isUnidirecional() const { return fUnidirecional; }

    // Parameters. An unknown name raises EBancoDados.
    bool hasParametro(const QString& nome) const;
    void setParametro(const QString& nome, const QVariant& valor);
    // Bound as a blob (or binary text) holding exactly these bytes.
    void setParametroBytes(const QString& nome, const QByteArray& bytes);
    // Output parameters of the last run ("RET_" + column of a RETURNING).
    QVariant getParametroSaida(const QString& nome) const;
    QStringList listarParametrosSaida() const;

    // IConsulta
    QString getTextoSql() const override { return fSql; }
    QStringList listarParametros() const override { return fPosicional.nomes; }
    QVariant getValorParametro(const QString& nome) const override;
    bool isAberta() const override { return fAberta; }
    void abrir() override;
    void atualizar() override;
    void executar() override;
    quintptr getIdentificadorConexao() const override { return reinterpret_cast<quintptr>(fConexao); }

    void fechar();
    // Rows changed by the last run.
    qint64 getLinhasAfetadas() const { return fLinhasAfetadas; }

    // The current row.
    bool isEof() const { return fEof; }
    void proximo();
    QStringList listarCampos() const { return fCampos; }
    // The fields as the statement describes them (name, type, text length), in order.
    QList<TCampoDataSet> listarDefinicoesCampos() const { return fDefinicoesCampos; }
    bool hasCampo(const QString& nome) const { return indiceCampo(nome) >= 0; }
    // Null as an invalid QVariant; text blobs as QString, binary blobs as QByteArray.
    QVariant getValor(const QString& nome) const;
    QVariant getValor(int indice) const;
    bool isBlob(int indice) const;
    QString getTexto(const QString& nome) const;
    QByteArray getBytes(const QString& nome) const;
    qint64 getInteiro(const QString& nome) const;

    // Called by the connection when its statements stop being valid.
    void liberarInstrucao();
    void fecharCursor();

private:
    struct TValorParametro {
        QVariant valor;
        bool bytes = false;
    };
    int indiceCampo(const QString& nome) const;
    int indiceParametro(const QString& nome) const;
    void preparar();
    void rodar(bool abrirCursor);
    bool buscarLinha();
    QByteArray montarEntrada(void*& metadados);

    TFbConexao* fConexao = nullptr;
    QString fSql;
    TSqlPosicional fPosicional;
    QList<TValorParametro> fValores;
    bool fUnidirecional = false;

    std::unique_ptr<TFbInstrucaoNativa> fNativo;
    QByteArray fBufferSaida;
    unsigned fTipoInstrucao = 0;

    bool fAberta = false;
    bool fEof = true;
    QStringList fCampos;
    QList<bool> fCamposBlob;
    QList<TCampoDataSet> fDefinicoesCampos;
    QList<QList<QVariant>> fLinhas;  // fetched-all: every row; unidirectional: the current one
    qsizetype fLinhaAtual = 0;
    QMap<QString, QVariant> fSaida;
    qint64 fLinhasAfetadas = 0;
};
