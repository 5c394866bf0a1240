/*
 * Keeps one SQLite connection and runs SQL with named parameters on it, turning Qt values into
 * SQLite ones and back. abrir creates the file with owner-only access, connects and makes sure
 * NOTA can be searched by hash; afterwards executar, consultar, valor and existe share one
 * pattern: take fTrava, prepare a TComando, bind, step. The connection is opened without SQLite's
 * own mutex, so code that touches fBanco must hold fTrava. SQLite errors become EErro, with the
 * message read while the lock is still held.
 */
#include "banco/UBancoLocal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include "UDataSet.h"

namespace {

// The text is copied at once, because SQLite's buffer changes with the next call on the
// connection.
QString mensagemSqlite(sqlite3* banco)
{
    return banco != nullptr ? QString::fromUtf8(sqlite3_errmsg(banco)) : QStringLiteral("banco de dados fechado");
}

// Each send record is a commit. With the rollback journal a commit syncs the disk
// four times; with the write-ahead log and synchronous=FULL it syncs once and is
// just as durable. SQLite gives the -wal and -shm files the database file's owner
// and mode (0600). Where the file system cannot share the log's index, the
// database keeps its rollback journal: only slower, never less safe.
void usarRegistroAntecipado(sqlite3* banco)
{
    sqlite3_exec(banco, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(banco, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

// A prepared statement that finalizes itself.
class TComando {
public:
    // Compiles only the first statement in the text; whatever follows it is ignored, so a script
    // has to pass through dividirInstrucoes first. Blank or comment-only text is no error but
    // leaves fComando null, which callers test with vazio().
    TComando(sqlite3* banco, const QString& sql) : fBanco(banco)
    {
        const QByteArray texto = sql.toUtf8();
        if (sqlite3_prepare_v2(banco, texto.constData(), static_cast<int>(texto.size()), &fComando, nullptr) !=
            SQLITE_OK) {
            // The message is read before sqlite3_finalize can change it. The clean-up is done here
            // because a constructor that throws never reaches its destructor.
            const QString erro = mensagemSqlite(banco);
            sqlite3_finalize(fComando);
            fComando = nullptr;
            throw EErro(erro);
        }
    }
    ~TComando() { sqlite3_finalize(fComando); }
    // A copy would finalize the same statement twice.
    TComando(const TComando&) = delete;
    TComando& operator=(const TComando&) = delete;

    sqlite3_stmt* get() const { return fComando; }
    bool vazio() const { return fComando == nullptr; }

    // Names are given without the colon: HASH binds to :HASH. A placeholder for which no value is
    // passed stays NULL, as SQLite leaves it, and raises no error.
    void vincular(const TParametros& parametros)
    {
        if (fComando == nullptr) {
            return;
        }
        for (const auto& [nome, valor] : parametros) {
            const QByteArray chave = (QLatin1Char(':') + nome).toUtf8();
            const int indice = sqlite3_bind_parameter_index(fComando, chave.constData());
            if (indice == 0) {
                continue;   // a parameter the statement does not use
            }
            vincular(indice, valor);
        }
    }

private:
    // Chooses the SQLite storage class from the QVariant's type. Booleans go in as 0 or 1, and
    // dates and times as text in the layouts lerColuna parses, so a value written here reads back
    // as the same kind when the column is declared to match. Fractions of a second are dropped.
    // Types not listed go in as their text.
    void vincular(int indice, const QVariant& valor)
    {
        int rc = SQLITE_OK;
        if (valor.isNull()) {
            rc = sqlite3_bind_null(fComando, indice);
        } else {
            switch (valor.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(fComando, indice, valor.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(fComando, indice, valor.toDouble());
                break;
            case QMetaType::QDate:
                rc = vincularTexto(indice, valor.toDate().toString(QStringLiteral("yyyy-MM-dd")));
                break;
            case QMetaType::QTime:
                rc = vincularTexto(indice, valor.toTime().toString(QStringLiteral("HH:mm:ss")));
                break;
            case QMetaType::QDateTime:
                rc = vincularTexto(indice, valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = valor.toByteArray();
                // TRANSIENT makes SQLite take its own copy; bytes is gone by the time the
                // statement is stepped.
                rc = sqlite3_bind_blob(fComando, indice, bytes.constData(), static_cast<int>(bytes.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default:
                rc = vincularTexto(indice, valor.toString());
                break;
            }
        }
        if (rc != SQLITE_OK) {
            throw EErro(mensagemSqlite(fBanco));
        }
    }

    // The length passed is in UTF-8 bytes, not characters: ação has 4 characters and 6 bytes.
    int vincularTexto(int indice, const QString& texto)
    {
        const QByteArray bytes = texto.toUtf8();
        return sqlite3_bind_text(fComando, indice, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }

    sqlite3* fBanco;
    sqlite3_stmt* fComando = nullptr;
};

// Searches for parts of the declared name, so the order matters: DATETIME contains both DATE and
// TIME, and TIMESTAMP contains TIME, so these two are tested first. VARCHAR(20) matches nothing
// and is Texto, as is a computed column such as count(*), for which SQLite gives no declared type.
TTipoCampo tipoDeclarado(const char* declarado)
{
    const QString tipo = QString::fromUtf8(declarado != nullptr ? declarado : "").toUpper();
    if (tipo.contains(QLatin1String("DATETIME")) || tipo.contains(QLatin1String("TIMESTAMP"))) {
        return TTipoCampo::DataHora;
    }
    if (tipo.contains(QLatin1String("DATE"))) {
        return TTipoCampo::Data;
    }
    if (tipo.contains(QLatin1String("TIME"))) {
        return TTipoCampo::Hora;
    }
    if (tipo.contains(QLatin1String("INT"))) {
        return TTipoCampo::Inteiro;
    }
    if (tipo.contains(QLatin1String("REAL")) || tipo.contains(QLatin1String("FLOA")) ||
        tipo.contains(QLatin1String("DOUB")) || tipo.contains(QLatin1String("NUMERIC")) ||
        tipo.contains(QLatin1String("DECIMAL"))) {
        return TTipoCampo::Decimal;
    }
    if (tipo.contains(QLatin1String("BOOL"))) {
        return TTipoCampo::Booleano;
    }
    return TTipoCampo::Texto;
}

// A column's value as the program reads it: declared dates and times as QDate/QTime.
QVariant lerColuna(sqlite3_stmt* comando, int coluna, TTipoCampo tipo)
{
    // SQLite stores a type with each value, not with the column, so the stored type is asked
    // first. The declared type only turns integers into booleans and text into dates or times; a
    // number in a date column stays a number.
    switch (sqlite3_column_type(comando, coluna)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        if (tipo == TTipoCampo::Booleano) {
            return QVariant(sqlite3_column_int64(comando, coluna) != 0);
        }
        return QVariant(static_cast<qint64>(sqlite3_column_int64(comando, coluna)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(comando, coluna));
    case SQLITE_BLOB: {
        const auto* dados = static_cast<const char*>(sqlite3_column_blob(comando, coluna));
        return QVariant(QByteArray(dados, sqlite3_column_bytes(comando, coluna)));
    }
    default:
        break;
    }
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(comando, coluna)),
                                            sqlite3_column_bytes(comando, coluna));
    // Only text gets this far. Text that does not parse as its declared type is returned
    // unchanged, so no stored value is lost.
    switch (tipo) {
    case TTipoCampo::Data: {
        // The first ten characters are the date, so a time stored after it is left out.
        const QDate data = QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd"));
        return data.isValid() ? QVariant(data) : QVariant(texto);
    }
    case TTipoCampo::Hora: {
        QTime hora = QTime::fromString(texto.left(8), QStringLiteral("HH:mm:ss"));
        // Times stored without seconds are accepted too: 08:05 fails the first pattern and passes
        // this one.
        if (!hora.isValid()) {
            hora = QTime::fromString(texto.left(5), QStringLiteral("HH:mm"));
        }
        return hora.isValid() ? QVariant(hora) : QVariant(texto);
    }
    case TTipoCampo::DataHora: {
        // Nineteen characters end at the seconds, so a fraction is cut off. A T between date and
        // time does not match the pattern, and such a value stays text.
        const QDateTime momento = QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return momento.isValid() ? QVariant(momento) : QVariant(texto);
    }
    default:
        return QVariant(texto);
    }
}

}  // namespace

QString TBancoLocal::NOME_INDICE_ARQUIVO_HASH()
{
    return QStringLiteral("IDX_NOTA_ARQUIVO_HASH");
}

// Cuts a script into single statements, each with its closing semicolon.
QStringList TBancoLocal::dividirInstrucoes(const QString& script)
{
    // sqlite3_complete tells where SQLite's own parser would end a statement, so the
    // cut also holds for a statement that does not prepare (each one is tried and
    // its failure reported on its own)
    const QByteArray texto = script.toUtf8();
    QStringList instrucoes;
    // Drops blank pieces and a lone semicolon, such as the second one in a doubled ;; pair.
    auto acrescentar = [&](qsizetype inicio, qsizetype fim) {
        const QString instrucao = QString::fromUtf8(texto.mid(inicio, fim - inicio)).trimmed();
        if (!instrucao.isEmpty() && instrucao != QLatin1String(";")) {
            instrucoes.append(instrucao);
        }
    };
    qsizetype inicio = 0;
    // The scan runs over UTF-8 bytes, which is sound because a semicolon byte never occurs inside
    // a multi-byte character.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) != ';') {
            continue;
        }
        const QByteArray parte = texto.mid(inicio, i + 1 - inicio);
        // Tested on the text since the last cut. In insert into T values ('a;b'); the first
        // semicolon lies inside a string, so the piece is incomplete and the scan goes on to the
        // second. Semicolons inside a trigger body are passed over in the same way until its END.
        if (sqlite3_complete(parte.constData()) != 0) {
            acrescentar(inicio, i + 1);
            inicio = i + 1;
        }
    }
    // Text after the last cut becomes a statement even without a semicolon. If it is only a
    // comment, executar later answers 0 for it.
    acrescentar(inicio, texto.size());
    return instrucoes;
}

TBancoLocal::TBancoLocal() = default;

TBancoLocal::~TBancoLocal()
{
    fechar();
}

// Can be called again to switch files. The steps depend on their order: the file must exist with
// its mode set before SQLite opens it, and fBanco must be set before the index check uses it.
void TBancoLocal::abrir(const QString& arquivo)
{
    // Comes before the lock below because fechar takes fTrava itself.
    fechar();
    const QByteArray caminho = QFile::encodeName(arquivo);
    // The file holds the account's hash: only its owner reads it.
    const int descritor = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Stops before SQLite is involved when the path cannot be opened for writing. A file created
    // just above is empty, which SQLite accepts as a new database; its own open has no CREATE flag
    // and relies on this.
    if (descritor < 0) {
        throw EErro(QStringLiteral("Não foi possível abrir o banco de dados ") + arquivo);
    }
    ::fchmod(descritor, 0600);
    ::close(descritor);

    std::lock_guard trava(fTrava);
    sqlite3* banco = nullptr;
    // NOMUTEX: the connection's own lock (fTrava) is what serialises its users; a
    // second, hidden mutex inside SQLite would only hide a call made without it
    const int rc = sqlite3_open_v2(caminho.constData(), &banco, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // SQLite usually hands back a connection even when opening fails; it carries the error text
    // and still has to be closed.
    if (rc != SQLITE_OK) {
        const QString erro = mensagemSqlite(banco);
        sqlite3_close(banco);
        throw EErro(QStringLiteral("Não foi possível abrir o banco de dados ") + arquivo + QLatin1Char('\r') +
                    erro);
    }
    sqlite3_busy_timeout(banco, 5000);
    usarRegistroAntecipado(banco);
    fBanco = banco;
    fArquivo = arquivo;
    garantirIndiceArquivoHash();
}

void TBancoLocal::garantirIndiceArquivoHash()
{
    // Called with the lock held. Without the index the sent test of every file of a
    // send cycle scans all send records.
    bool temTabela = false;
    {
        // The inner blocks finalize their queries at the closing brace, so none is still open when
        // the index is created.
        TComando consulta(fBanco, QStringLiteral("select 1 from sqlite_master where type = 'table' and "
                                                 "upper(name) = 'NOTA'"));
        temTabela = sqlite3_step(consulta.get()) == SQLITE_ROW;
    }
    // A new database has no NOTA yet. The index is then left for a later abrir, once the table
    // exists.
    if (!temTabela) {
        return;
    }
    bool indexada = false;
    {
        // Looks at what the indexes cover and not at their names, so an existing index on the hash
        // under another name prevents a second one.
        TComando consulta(fBanco, QStringLiteral("select il.name from pragma_index_list('NOTA') il"));
        while (!indexada && sqlite3_step(consulta.get()) == SQLITE_ROW) {
            const QString indice = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(consulta.get(), 0)));
            TComando colunas(fBanco, QStringLiteral("select name from pragma_index_info(:INDICE)"));
            colunas.vincular({{QStringLiteral("INDICE"), indice}});
            // Only an index whose first column is ARQUIVO_HASH serves the lookup.
            if (sqlite3_step(colunas.get()) == SQLITE_ROW) {
                const QString coluna =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(colunas.get(), 0)));
                // An index that starts with an expression has a NULL column name here, which reads
                // as empty text and does not match.
                indexada = coluna.compare(QLatin1String("ARQUIVO_HASH"), Qt::CaseInsensitive) == 0;
            }
        }
    }
    if (indexada) {
        return;
    }
    const QByteArray sql = (QStringLiteral("CREATE INDEX IF NOT EXISTS ") + NOME_INDICE_ARQUIVO_HASH() +
                            QStringLiteral(" ON NOTA (ARQUIVO_HASH)")).toUtf8();
    char* erro = nullptr;
    if (sqlite3_exec(fBanco, sql.constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        // SQLite allocated this text, so it is copied and then released with sqlite3_free before
        // the exception leaves.
        const QString mensagem = QString::fromUtf8(erro != nullptr ? erro : "");
        sqlite3_free(erro);
        throw EErro(QStringLiteral("Não foi possível criar o índice de ARQUIVO_HASH: ") + mensagem);
    }
}

// Can be called repeatedly, also when nothing is open. fBanco becomes null, so later statements
// fail in conexaoAberta, while fArquivo keeps its value and arquivo() still names the last file.
void TBancoLocal::fechar()
{
    std::lock_guard trava(fTrava);
    if (fBanco != nullptr) {
        sqlite3_close_v2(fBanco);
        fBanco = nullptr;
    }
}

// The answer holds only for the moment of the call; another thread may open or close the database
// right after it.
bool TBancoLocal::isAberto() const
{
    std::lock_guard trava(fTrava);
    return fBanco != nullptr;
}

QString TBancoLocal::arquivo() const
{
    std::lock_guard trava(fTrava);
    return fArquivo;
}

// Takes no lock itself: the caller must already hold fTrava and keep it for as long as it uses the
// pointer.
sqlite3* TBancoLocal::conexaoAberta() const
{
    if (fBanco == nullptr) {
        throw EErro(QStringLiteral("O banco de dados local não está aberto."));
    }
    return fBanco;
}

int TBancoLocal::executar(const QString& sql, const TParametros& parametros)
{
    std::lock_guard trava(fTrava);
    // Declared after the lock, so it is destroyed before it: the statement is finalized while
    // fTrava is still held, also when an exception leaves. The other query methods rely on the
    // same order.
    TComando comando(conexaoAberta(), sql);
    if (comando.vazio()) {
        return 0;   // only blanks or comments
    }
    comando.vincular(parametros);
    int rc = SQLITE_ROW;
    // Rows are stepped over and discarded, so a statement that returns some still runs to its end.
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(comando.get());
    }
    if (rc != SQLITE_DONE) {
        throw EErro(mensagemSqlite(fBanco));
    }
    // The count belongs to the latest INSERT, UPDATE or DELETE on the connection. After a
    // statement such as CREATE TABLE it is still that of an earlier one, so it means something
    // only for those three.
    return sqlite3_changes(fBanco);
}

// Reads the whole result into memory first and hands it over at the end, so an error halfway
// leaves destino as it was.
void TBancoLocal::consultar(const QString& sql, TDataSet& destino, const TParametros& parametros)
{
    QList<TCampoDataSet> campos;
    std::vector<QVariantList> linhas;
    {
        std::lock_guard trava(fTrava);
        TComando comando(conexaoAberta(), sql);
        if (comando.vazio()) {
            // Unlike executar, blank SQL is an error here, since it has no columns to describe a
            // dataset with.
            throw EErro(QStringLiteral("Consulta vazia."));
        }
        comando.vincular(parametros);
        const int colunas = sqlite3_column_count(comando.get());
        for (int c = 0; c < colunas; ++c) {
            // The type comes from the column's declaration and is fixed before the first row, so
            // the field list is complete even when no row follows. The width is given as 0.
            campos.append(TCampoDataSet{QString::fromUtf8(sqlite3_column_name(comando.get(), c)),
                                 tipoDeclarado(sqlite3_column_decltype(comando.get(), c)), 0});
        }
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(comando.get())) == SQLITE_ROW) {
            QVariantList linha;
            linha.reserve(colunas);
            for (int c = 0; c < colunas; ++c) {
                linha.append(lerColuna(comando.get(), c, campos.at(c).tipo));
            }
            linhas.push_back(std::move(linha));
        }
        // The loop ends at the first code other than a row; only DONE means the result is
        // complete.
        if (rc != SQLITE_DONE) {
            throw EErro(mensagemSqlite(fBanco));
        }
    }
    // The dataset (and the views on it) is filled outside the lock.
    destino.carregar(campos, std::move(linhas));
}

// Returns the first column of the first row and ignores the rest. No row and a stored NULL both
// give a null QVariant; existe tells whether there was a row.
QVariant TBancoLocal::valor(const QString& sql, const TParametros& parametros)
{
    std::lock_guard trava(fTrava);
    TComando comando(conexaoAberta(), sql);
    if (comando.vazio()) {
        return {};
    }
    comando.vincular(parametros);
    const int rc = sqlite3_step(comando.get());
    if (rc == SQLITE_ROW) {
        return lerColuna(comando.get(), 0, tipoDeclarado(sqlite3_column_decltype(comando.get(), 0)));
    }
    if (rc != SQLITE_DONE) {
        throw EErro(mensagemSqlite(fBanco));
    }
    return {};
}

// Asks whether a row comes back, not what it holds. A select count(*) yields one row even when it
// counts 0 and would be true here, so the condition belongs in the where clause.
bool TBancoLocal::existe(const QString& sql, const TParametros& parametros)
{
    std::lock_guard trava(fTrava);
    TComando comando(conexaoAberta(), sql);
    if (comando.vazio()) {
        return false;
    }
    comando.vincular(parametros);
    const int rc = sqlite3_step(comando.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw EErro(mensagemSqlite(fBanco));
    }
    return rc == SQLITE_ROW;
}
