/*
 * Prepares what a main window test runs on and reads back what the program stored. TPasta
 * redirects the program folder and the configuration folder for as long as it lives, and
 * roteirizarConta fills an already started ServicoSimulado with answers and files. After the
 * program has run, hashDaConta and contarLinhas look into its SQLite file through their own
 * read-only connection, so they change nothing in it.
 */
#include "JanelaTeste.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include "ServicoSimulado.h"
#include "UPastaPrograma.h"

namespace JanelaTeste {

TPasta::TPasta(const QString& nomeExecutavel)
{
    fPasta = fRaiz.filePath(QStringLiteral("Kestro Connect"));
    QDir().mkpath(fPasta);
    PastaPrograma::definir(fPasta, nomeExecutavel);
    // Kept before the variable is overwritten, for the destructor to put back.
    fConfigAnterior = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", fRaiz.filePath(QStringLiteral("config")).toLocal8Bit());
}

TPasta::~TPasta()
{
    PastaPrograma::restaurar();
    // qgetenv gives the same empty value for an unset and for an empty variable, so both end up
    // unset here.
    if (fConfigAnterior.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", fConfigAnterior);
    }
}

QString TPasta::arquivo(const QString& nome) const
{
    return fPasta + QLatin1Char('/') + nome;
}

QString respostaVinculo(const QString& hash)
{
    // Each field is written as /name/value/-name/. The four values go in by a single arg call,
    // which replaces them in one pass: a "%1" inside `hash` would stay as it is.
    return QStringLiteral("/cliente/Contabilidade Modelo/-cliente/ /emissor/Comercio Exemplo Ltda/-emissor/ "
                          "/inscricaoEmissor/%1/-inscricaoEmissor/ /inscricaoCliente/%2/-inscricaoCliente/ "
                          "/id/%3/-id/ /sqlite/1/-sqlite/ /filtro/2024-01-01/-filtro/ /hash/%4/-hash/")
        .arg(QString::fromLatin1(INSCRICAO_EMPRESA), QString::fromLatin1(INSCRICAO_ESCRITORIO),
             QString::fromLatin1(ID_EMPRESA), hash);
}

namespace {

QByteArray listaVersoes(const QString& versao)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"60\"/>"
               "<FIELD attrname=\"VERSAO_ATUALIZACAO\" fieldtype=\"string\" WIDTH=\"20\"/>"
               "<FIELD attrname=\"ARQUIVO_ATUALIZACAO\" fieldtype=\"string\" WIDTH=\"200\"/>"
               "<FIELD attrname=\"CHECKSUM_ATUALIZACAO\" fieldtype=\"string\" WIDTH=\"32\"/>"
               "</FIELDS><PARAMS/></METADATA><ROWDATA>"
               "<ROW RowState=\"4\" NOME=\"KestroConnect\" VERSAO_ATUALIZACAO=\"%1\" "
               "ARQUIVO_ATUALIZACAO=\"KestroConnectSetup.exe\" CHECKSUM_ATUALIZACAO=\"00\"/>"
               "</ROWDATA></DATAPACKET>")
        .arg(versao)
        .toUtf8();
}

}  // namespace

void roteirizarConta(ServicoSimulado& servico, const QString& hash, const QString& versao)
{
    // responder replaces the earlier answers of an operation, so a second call with another hash
    // or version takes over from the first.
    servico.responder(QStringLiteral("1"), respostaVinculo(hash));
    servico.responder(QStringLiteral("3"), QStringLiteral("/status/0/-status/ /filtro/2024-01-01/-filtro/"));
    servico.responder(QStringLiteral("4"), QStringLiteral("0"));
    servico.responder(QStringLiteral("10"), QStringLiteral("/sqlite/1/-sqlite/"));
    servico.responder(QStringLiteral("11"), QStringLiteral("0"));
    servico.responder(QStringLiteral("12"), QStringLiteral("/valorAtual/0/-valorAtual/ /valorLimite/1000/-valorLimite/"));
    // The database is built inside the download folder, which exists only once the service was
    // started, and its bytes are then copied to the path the program asks for.
    const QString banco = QDir(servico.pastaDownload()).filePath(QStringLiteral("banco-modelo.db"));
    QFile::remove(banco);
    ServicoSimulado::criarBancoTeste(banco);
    QFile arquivo(banco);
    arquivo.open(QIODevice::ReadOnly);
    servico.colocarArquivo(QStringLiteral("ruvididuzudode/Outros/KestroConnect/KestroConnect.db"), arquivo.readAll());
    servico.colocarArquivo(QStringLiteral("ruvididuzudode/InstalacoesAtualizacoes.xml"), listaVersoes(versao));
}

namespace {

// Runs a query on a database file opened read-only; -1 / empty on failure.
template <typename F>
bool consultar(const QString& arquivoBanco, const QString& sql, F&& linha)
{
    // Calls `linha` once for each row and gives true only when the query ran to its end. Rows
    // already handed over before a failure are not taken back, so the caller must look at the
    // result before using them.
    sqlite3* banco = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(arquivoBanco).constData(), &banco, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // too; closing a null one does nothing.
        sqlite3_close(banco);
        return false;
    }
    // The program under test may be writing to the same file: a lock is waited for up to 2 seconds
    // before the query fails.
    sqlite3_busy_timeout(banco, 2000);
    sqlite3_stmt* comando = nullptr;
    bool ok = sqlite3_prepare_v2(banco, sql.toUtf8().constData(), -1, &comando, nullptr) == SQLITE_OK;
    while (ok) {
        const int passo = sqlite3_step(comando);
        if (passo == SQLITE_ROW) {
            linha(comando);
        } else {
            // Anything but a row ends the loop: SQLITE_DONE is success, while an error or a lock
            // that outlasted the wait is failure.
            ok = passo == SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(comando);
    sqlite3_close(banco);
    return ok;
}

}  // namespace

QString hashDaConta(const QString& arquivoBanco)
{
    QString hash;
    // The result is not looked at, since a failure and a table with no rows both leave the hash
    // empty.
    consultar(arquivoBanco, QStringLiteral("select HASH from DADOS order by ID limit 1"), [&](sqlite3_stmt* c) {
        hash = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(c, 0)));
    });
    return hash;
}

int contarLinhas(const QString& arquivoBanco, const QString& tabela, const QString& prefixo)
{
    int total = 0;
    // A table name cannot be a bound parameter, so it goes into the text as given and must be a
    // plain identifier.
    const QString sql = QStringLiteral("select DESCRICAO from %1").arg(tabela);
    const bool ok = consultar(arquivoBanco, sql, [&](sqlite3_stmt* c) {
        const QString descricao = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(c, 0)));
        // Compared here and not by LIKE: upper and lower case differ, and "%" or "_" in the prefix
        // are ordinary characters.
        if (descricao.startsWith(prefixo)) {
            ++total;
        }
    });
    // A count cut short by an error is dropped, so 0 means that the table was read and had no
    // match.
    return ok ? total : -1;
}

}  // namespace JanelaTeste
