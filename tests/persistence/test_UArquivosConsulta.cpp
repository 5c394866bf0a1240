/*
 * Checks the export of blob columns into one zip archive and the refusals that must leave no
 * archive behind. Each test fills ITEM_DAO through the inherited connection and passes a query to
 * compactarBlobsQuery, along with an optional record filter and a list of columns. An entry name
 * is built from a column's value, an appended text and an extension. Successful exports are
 * unpacked and compared; refused ones are checked by their full message, which names the entry and
 * the reason.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "EntidadesDao.h"
#include "UArquivos.h"
#include "UArquivosConsulta.h"
#include "UFbConsulta.h"

// The blobs of a query's records packed into one archive, on the test run's server.

class ArquivosConsulta : public ServidorDao {};

// Of the three rows one reaches the archive: row 1 is in group 1 and has a note, row 2 is in
// another group, and row 3 is in group 1 but its note is null.
TEST_F(ArquivosConsulta, CompactarBlobsDosRegistrosFiltrados)
{
    executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME, GRUPO, NOTA) values (1, 'um', 1, 'nota um')"));
    executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME, GRUPO, NOTA) values (2, 'dois', 2, 'nota dois')"));
    executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME, GRUPO) values (3, 'tres', 1)"));
    TFbConsulta query(conexao.get());
    query.setSql(QStringLiteral("select ID, NOME, GRUPO, NOTA from ITEM_DAO order by ID"));
    query.abrir();
    query.proximo();  // the archive starts from the first record anyway

    // The test does not create these two nested folders, so the export has to.
    const QString destino = pasta.filePath(QStringLiteral("exportacao/sub"));
    // The field list gives blob column, name column, appended text and extension. Row 1 becomes um
    // + -nota + .txt; the extension is written here without its dot, and the export adds it.
    Arquivos::compactarBlobsQuery(
        query, [](const TFbConsulta& r) { return r.getValor(QStringLiteral("GRUPO")).toInt() == 1; },
        QStringLiteral("notas"), destino, {{"NOTA", "NOME", "-nota", "txt"}});
    QFile arquivo(destino + QStringLiteral("/notas.zip"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QStringList xmls = Arquivos::getXmlsFromZip(destino + QStringLiteral("/notas.zip"));
    EXPECT_TRUE(xmls.isEmpty());  // no ".xml" entries: the names end in ".txt"
    const QString saida = pasta.filePath(QStringLiteral("aberto"));
    ASSERT_TRUE(Arquivos::descompactar(destino + QStringLiteral("/notas.zip"), saida));
    EXPECT_EQ(QDir(saida).entryList(QDir::Files), QStringList{"um-nota.txt"});  // row 3 has no blob, row 2 is filtered
    QFile lido(saida + QStringLiteral("/um-nota.txt"));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("nota um"));

    // Each case breaks one condition: the first has records but no folder, the second has a folder
    // but a query without records, since no ID is below 0.
    const struct {
        QString diretorio;
        const char* sql;
        QString mensagem;
    } falhas[] = {
        {QString(), "select * from ITEM_DAO", "Diretório exportação não informado."},
        {destino, "select * from ITEM_DAO where ID < 0", "Não existe(m) registro(s) para exportar."},
    };
    for (const auto& f : falhas) {
        // The query is handed over without being opened, so the export opens it itself.
        TFbConsulta q(conexao.get());
        q.setSql(QString::fromUtf8(f.sql));
        try {
            // An empty filter lets every record through. The extension is given with its dot here,
            // which the export also accepts.
            Arquivos::compactarBlobsQuery(q, {}, QStringLiteral("x"), f.diretorio, {{"NOTA", "NOME", "", ".txt"}});
            ADD_FAILURE() << "no failure for " << f.sql;
        } catch (const EExcecao& e) {
            EXPECT_EQ(e.mensagem(), f.mensagem);
        }
    }
    // a column that is not there: the entry being written and the cause
    try {
        // Reuses the query exported above. NADA is not among its columns, so no entry name can be
        // built and the name line of the message stays empty: hence two line breaks in a row. Only
        // the beginning is compared, as the cause follows it.
        Arquivos::compactarBlobsQuery(query, {}, QStringLiteral("x"), destino, {{"NOTA", "NADA", "", ".txt"}});
        ADD_FAILURE() << "no failure for an unknown column";
    } catch (const EExcecao& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Falha ao compactar o arquivo.\r\n\r\n")))
            << e.mensagem().toStdString();
    }
}

TEST_F(ArquivosConsulta, NomeDeEntradaQueNaoEhNomeSimplesEhRecusado)
{
    const QString destino = pasta.filePath(QStringLiteral("exportacao"));
    // the archive named after the data would land outside the folder or in another one
    const QStringList nomes{QStringLiteral("../fora"), QStringLiteral("sub/dentro"), QStringLiteral("a\\b"),
                            QStringLiteral("..")};
    qint64 id = 0;
    for (const QString& nome : nomes) {
        SCOPED_TRACE(nome.toStdString());
        ++id;
        // Leaves a single row per round, so the message can come only from the name under test.
        executar(conexao.get(), QStringLiteral("delete from ITEM_DAO"));
        // The first arg() fills %1 and the second %2. None of the names contains a quote or a
        // percent sign, which this way of building the statement relies on.
        executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME, GRUPO, NOTA) values (%1, '%2', 1, 'x')")
                                    .arg(id)
                                    .arg(nome));
        TFbConsulta query(conexao.get());
        query.setSql(QStringLiteral("select ID, NOME, NOTA from ITEM_DAO"));
        // ".." alone: the appended text and extension are empty, the value is the whole name
        const bool semSufixo = nome == QStringLiteral("..");
        try {
            Arquivos::compactarBlobsQuery(query, {}, QStringLiteral("notas"), destino,
                                          {{"NOTA", "NOME", "", semSufixo ? "" : ".txt"}});
            ADD_FAILURE() << "no failure";
        } catch (const EExcecao& e) {
            // The message has three lines: the general failure, the complete entry name, such as
            // ../fora.txt, and the reason.
            EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao compactar o arquivo.\r\n") + nome
                                        + (semSufixo ? QString() : QStringLiteral(".txt"))
                                        + QStringLiteral("\r\nNome de arquivo inválido para o arquivo compactado."));
        }
        // The refusal leaves no archive, not even an empty one.
        EXPECT_FALSE(QFile::exists(destino + QStringLiteral("/notas.zip")));
    }
}

// An entry of a name already in the archive would take the first one's place, and a record
// without a name would be a hidden file named by its extension: the export is refused whole.
TEST_F(ArquivosConsulta, NomeRepetidoOuVazioRecusaOArquivoInteiro)
{
    const QString duplicado = QStringLiteral("Nome de arquivo duplicado no arquivo compactado.");
    const QString invalido = QStringLiteral("Nome de arquivo inválido para o arquivo compactado.");
    const Arquivos::TCamposBlob umaColuna{{"NOTA", "NOME", "", "txt"}};
    // In the second case the repeated name is not adjacent (a, b, a), so earlier entries must all
    // be remembered. The case with -nota would give the usable file name -nota.txt, yet it is
    // refused: the column's own value must not be null, empty or blank, whatever is appended.
    const struct {
        const char* caso;
        QStringList valores;  // (ID, NOME, NOTA) of each record
        Arquivos::TCamposBlob campos;
        QString entrada;
        QString mensagem;
    } casos[] = {
        {"dois registros, um nome", {"1, 'nota', 'a'", "2, 'nota', 'b'"}, umaColuna, "nota.txt", duplicado},
        {"repetido depois de outro", {"1, 'a', 'a'", "2, 'b', 'b'", "3, 'a', 'c'"}, umaColuna, "a.txt", duplicado},
        {"duas colunas de um registro", {"1, 'nota', 'a'"}, {{"NOTA", "NOME", "", ".txt"}, {"NOTA", "NOME", "", ".txt"}},
         "nota.txt", duplicado},
        {"nome nulo", {"1, 'um', 'a'", "2, null, 'b'"}, umaColuna, ".txt", invalido},
        {"nome vazio", {"1, '', 'a'"}, umaColuna, ".txt", invalido},
        {"nome vazio com complemento", {"1, '', 'a'"}, {{"NOTA", "NOME", "-nota", "txt"}}, "-nota.txt", invalido},
        {"nome em branco", {"1, '  ', 'a'"}, umaColuna, "  .txt", invalido},
    };
    const QString destino = pasta.filePath(QStringLiteral("exportacao"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        executar(conexao.get(), QStringLiteral("delete from ITEM_DAO"));
        // Each text goes unchanged between the parentheses of values(), so it carries its own
        // quotes and can hold null.
        for (const QString& valores : c.valores) {
            executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME, NOTA) values (%1)").arg(valores));
        }
        TFbConsulta query(conexao.get());
        // The order fixes which record comes first, and so which entry is reported.
        query.setSql(QStringLiteral("select ID, NOME, NOTA from ITEM_DAO order by ID"));
        try {
            Arquivos::compactarBlobsQuery(query, {}, QStringLiteral("notas"), destino, c.campos);
            ADD_FAILURE() << "no failure";
        } catch (const EExcecao& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao compactar o arquivo.\r\n") + c.entrada
                                        + QStringLiteral("\r\n") + c.mensagem);
        }
        // Holds also when good records came before the bad one, as with a and b before the second
        // a.
        EXPECT_FALSE(QFile::exists(destino + QStringLiteral("/notas.zip")));
    }
}
