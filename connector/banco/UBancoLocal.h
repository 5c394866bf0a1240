#pragma once

#include <mutex>
#include <utility>

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

#include "UExcecoes.h"

class TDataSet;
struct sqlite3;

// Named parameters of a statement, written in the SQL as ":NOME" (name without the colon).
// QDate binds as "yyyy-MM-dd", QTime as "hh:mm:ss", QDateTime as "yyyy-MM-dd hh:mm:ss",
// integers and Booleans as integers, a null QVariant as NULL.
using TParametros = QList<std::pair<QString, QVariant>>;

// The one connection to the local database (sqlite3), shared by the main thread
// and the tasks. Every call holds the connection's lock only while its statement
// runs and its rows are read, never longer.
class TBancoLocal {
public:
    TBancoLocal();
    ~TBancoLocal();
    TBancoLocal(const TBancoLocal&) = delete;
    TBancoLocal& operator=(const TBancoLocal&) = delete;

    // Opens (or reopens) the file. A missing file is created with mode 0600; an
    // existing one is set to 0600. Adds the index on NOTA.ARQUIVO_HASH when the
    // table is there without it. Raises EErro when the file cannot be opened.
    void abrir(const QString& arquivo);
    void fechar();
    bool isAberto() const;
    QString arquivo() const;

    // Runs one statement; answers the rows it changed.
    int executar(const QString& sql, const TParametros& parametros = {});
    // Runs a query and puts its columns and rows into `destino` (opened).
    void consultar(const QString& sql, TDataSet& destino, const TParametros& parametros = {});
    // The first column of the first row; a null QVariant when there is no row.
    QVariant valor(const QString& sql, const TParametros& parametros = {});
    // True when the query answers at least one row.
    bool existe(const QString& sql, const TParametros& parametros = {});

    // The statements of a script, in order, each with its closing ";" when it had one
    // and without the blanks around it; statements that hold nothing are left out.
    // A ";" inside a quoted text, a comment or a trigger's body does not end one.
    static QStringList dividirInstrucoes(const QString& script);

    // The index that keeps the sent test (and its benchmark) a lookup instead of a scan.
    static QString NOME_INDICE_ARQUIVO_HASH();   // "IDX_NOTA_ARQUIVO_HASH"

private:
    void garantirIndiceArquivoHash();
    // The connection, with the lock held; raises EErro when the file is not open.
    sqlite3* conexaoAberta() const;

    mutable std::mutex fTrava;
    sqlite3* fBanco = nullptr;
    QString fArquivo;
};
