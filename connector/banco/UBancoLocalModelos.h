#pragma once

#include <QString>

#include "UDataSet.h"

class TBancoLocalConnect;

// The three lists of the local database that the main window shows: what was
// sent (paged, 1000 rows a page), the event log and the folders to scan. Each
// model owns its dataset and re-reads it on atualizar(); views take it as is.

class TModeloEnviados : public TDataSetModel {
    Q_OBJECT
public:
    explicit TModeloEnviados(TBancoLocalConnect& banco, QObject* parent = nullptr);

    // atualizarListaNFeEnviados: page 1 the first time, else the current page again.
    void atualizar();
    // atualizarIndiceListaNFeEnviados: 0 first, 1 next, -1 previous, other: that page.
    void atualizarIndice(int aIndice);
    // ">>": the page of the oldest rows.
    void irParaUltima();
    // nfeIndice, what lblEnviadosIndice shows.
    int pagina() const { return fPagina; }
    bool isAberto() const { return fAberto; }

private:
    void mostrarPagina(int pagina);

    TBancoLocalConnect& fBanco;
    int fPagina = 1;
    bool fAberto = false;
};

class TModeloLog : public TDataSetModel {
    Q_OBJECT
public:
    // Re-reads itself on every event written.
    explicit TModeloLog(TBancoLocalConnect& banco, QObject* parent = nullptr);
    void atualizar();

private:
    TBancoLocalConnect& fBanco;
};

class TModeloDiretorios : public TDataSetModel {
    Q_OBJECT
public:
    // Re-reads itself when a folder is added or removed.
    explicit TModeloDiretorios(TBancoLocalConnect& banco, QObject* parent = nullptr);
    // Reads the folders again; while paused only remembers that it is due.
    void atualizar();
    // While a send cycle walks the folders the list is not read again, so its
    // grid stays as it is: a change meanwhile (the manifest run adding its
    // folder) is read once when the list is resumed.
    void pausar(bool pausar);
    bool isPausado() const { return fPausado; }
    // The ID of a row (for "Excluir"); -1 when out of range.
    qint64 idDaLinha(int linha) const;
    // "Excluir": asks and deletes the folder of `linha`; true when deleted.
    bool excluirLinha(int linha);

private:
    TBancoLocalConnect& fBanco;
    bool fPausado = false;
    bool fAtualizacaoPendente = false;
};
