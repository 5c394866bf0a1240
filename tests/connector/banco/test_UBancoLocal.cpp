#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AplicacaoTeste.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "banco/UBancoLocalModelos.h"
#include "UDataSet.h"
#include "UDialogos.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "comum/Espera.h"
#include "servico/UWebBrowserKestro.h"
#include "comum/Ambiente.h"
#include "comum/DialogosTeste.h"

namespace {

KESTRO_APLICACAO_TESTE();

// Gives each test an open, empty database. Expected totals count from zero, so a test that seeds
// rows or logs events must account for all of them.
class BancoLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        arquivo = pasta.filePath(QStringLiteral("KestroConnect.db"));
        QString erro;
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(arquivo, &erro)) << erro.toStdString();
        banco.abrir(arquivo);
        // Test files need no durability: a sync per statement would only slow the tests.
        banco.executar(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    // `quantidade` send records, 100 per day from 2020-01-01, unique keys and digests.
    void semearNotas(qint64 quantidade)
    {
        // The recursive query emits its first row before testing the limit, so a count of 0 would
        // still insert one record without this return.
        if (quantidade <= 0) {
            return;
        }
        // Integer division groups the days: records 1 to 99 fall on 2020-01-01, 100 to 199 on
        // 2020-01-02, and record 1000 on 2020-01-11. Numbering restarts at 1 on each call, so keys
        // and digests are unique only within one call.
        banco.executar(QStringLiteral(
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
                           "INSERT INTO NOTA (ARQUIVO_NOME, CHAVE, ARQUIVO_HASH, DATA_ENVIO, DESCRICAO, HORA_ENVIO) "
                           "SELECT 'z' || i, printf('K%08d', i), printf('%032X', i), "
                           "date('2020-01-01', '+' || (i / 100) || ' days'), 'Enviado', "
                           "time('00:00:00', '+' || (i % 86400) || ' seconds') FROM n"),
                       {{QStringLiteral("N"), quantidade}});
    }
    // `quantidade` events, one per day from 2000-01-01.
    void semearLog(qint64 quantidade)
    {
        if (quantidade <= 0) {
            return;
        }
        // The offset is i itself, so 'evento 1' is dated 2000-01-02 and a higher number always
        // means a later event. Tests rely on this to know which events are the oldest.
        banco.executar(QStringLiteral(
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
                           "INSERT INTO LOG (DESCRICAO, DATA_EVENTO, STATUS, HORA_EVENTO) "
                           "SELECT 'evento ' || i, date('2000-01-01', '+' || i || ' days'), 0, "
                           "time('00:00:00', '+' || (i % 86400) || ' seconds') FROM n"),
                       {{QStringLiteral("N"), quantidade}});
    }
    qint64 contar(const QString& tabela)
    {
        // A table name cannot be a bound parameter, so it is joined into the text; pass only
        // literal names.
        return banco.valor(QStringLiteral("select count(*) from ") + tabela).toLongLong();
    }

    // Declaration order matters: dados is built on banco and must follow it, and since members are
    // destroyed in reverse, the folder goes only after the connection using a file in it.
    QTemporaryDir pasta;
    QString arquivo;
    TBancoLocal banco;
    TBancoLocalConnect dados{banco};
    TDialogosInstalados dialogos;
};

TEST_F(BancoLocal, arquivoSoDoDonoEIndiceDeArquivoHashCriadoQuandoFalta)
{
    // The sent test is a lookup in the index, never a scan of NOTA.
    auto planoTesteEnviado = [this] {
        // Returns the detail of the first plan row, or an empty string when there is none. The
        // bound value is irrelevant, since the statement is only explained, not run.
        TDataSet plano;
        banco.consultar(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(SqlLocal::ARQUIVO_ENVIADO), plano,
                        {{QStringLiteral("ARQUIVO_HASH"), QStringLiteral("X")}});
        return plano.isVazio() ? QString() : plano.valor(QStringLiteral("detail")).toString();
    };
    EXPECT_TRUE(planoTesteEnviado().contains(QStringLiteral("INDEX IDX_NOTA_ARQUIVO_HASH"))) << planoTesteEnviado().toStdString();

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Undoes by hand both things that opening must guarantee, the index and the owner-only mode,
    // so that the reopening below has to restore them on an existing file.
    banco.executar(QStringLiteral("drop index IDX_NOTA_ARQUIVO_HASH"));
    banco.fechar();
    ::chmod(QFile::encodeName(arquivo).constData(), 0644);
    banco.abrir(arquivo);
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // seqno 0 demands that ARQUIVO_HASH be the leading column of some index; an index holding it
    // in a later position could not serve the lookup.
    EXPECT_TRUE(banco.existe(QStringLiteral("select 1 from pragma_index_list('NOTA') l, pragma_index_info(l.name) c "
                                            "where upper(c.name) = 'ARQUIVO_HASH' and c.seqno = 0")));
    EXPECT_TRUE(planoTesteEnviado().contains(QStringLiteral("INDEX IDX_NOTA_ARQUIVO_HASH"))) << planoTesteEnviado().toStdString();

    const QString novo = pasta.filePath(QStringLiteral("novo.db"));
    TBancoLocal outro;
    // Opening a file that does not exist creates it, already with mode 0600.
    outro.abrir(novo);
    ASSERT_EQ(::stat(QFile::encodeName(novo).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TBancoLocal invalido;
    // Only the file is created, not its folders, so a missing parent folder is an error for the
    // caller.
    EXPECT_THROW(invalido.abrir(pasta.filePath(QStringLiteral("nao/existe/KestroConnect.db"))), EErro);
}

// A send record is one sync of the write-ahead log, as durable as the rollback
// journal (synchronous FULL); the log and its index are the owner's only, like the
// database file, whatever the umask.
TEST_F(BancoLocal, registroAntecipadoDuravelESoDoDono)
{
    // Needs its own file and connection, because SetUp turned synchronous off on the shared one
    // and the durability setting is what is checked here.
    const QString novo = pasta.filePath(QStringLiteral("wal.db"));
    QString erro;
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(novo, &erro)) << erro.toStdString();
    // With no mask, the modes seen below come from the program alone. The mask belongs to the
    // whole process, so it is put back once the files have been created.
    const mode_t mascara = ::umask(0);
    TBancoLocal wal;
    wal.abrir(novo);
    auto pragma = [&wal](const QString& nome) {
        TDataSet valor;
        wal.consultar(QStringLiteral("PRAGMA ") + nome, valor);
        return valor.isVazio() ? QString() : valor.valor(nome).toString();
    };
    EXPECT_EQ(pragma(QStringLiteral("journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(pragma(QStringLiteral("synchronous")), QStringLiteral("2"));
    wal.executar(QStringLiteral("INSERT INTO NOTA (ARQUIVO_NOME, CHAVE, ARQUIVO_HASH, DATA_ENVIO, DESCRICAO, "
                                "HORA_ENVIO) VALUES ('a.zip', 'K1', 'H1', '2026-01-02', 'Enviado', '10:00:00')"));
    ::umask(mascara);
    // Checked while the connection is still open, since SQLite removes both files when the last
    // connection closes cleanly.
    for (const char* sufixo : {"-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(novo + QLatin1String(sufixo)).constData(), &info), 0) << sufixo;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << sufixo;
    }
    wal.fechar();
    TBancoLocal outra;
    // After the close, the record must be readable through a new connection, so nothing may depend
    // on the first one staying open.
    outra.abrir(novo);
    EXPECT_TRUE(outra.existe(QStringLiteral("select 1 from NOTA where ARQUIVO_HASH = 'H1'")));
}

TEST_F(BancoLocal, registrosDeEnvioETesteDeEnviado)
{
    dados.inserirNota(QStringLiteral("/z/a.zip"), QStringLiteral("K1"), QStringLiteral("ABC"), QDate(2024, 3, 5),
                      QStringLiteral("Enviado"), QTime(10, 11, 12));
    EXPECT_TRUE(dados.isArquivoProcessado(QStringLiteral("ABC")));
    // Digests are compared case-sensitively, so callers must use the same letter case when
    // recording and when asking.
    EXPECT_FALSE(dados.isArquivoProcessado(QStringLiteral("abc")));
    EXPECT_EQ(dados.quantidadeNotas(), 1);
    TDataSet lista;
    dados.listarEnviados(1, lista);
    ASSERT_EQ(lista.quantidadeRegistros(), 1);
    EXPECT_EQ(lista.valor(QStringLiteral("data_envio")).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(lista.valor(QStringLiteral("hora_envio")).toTime(), QTime(10, 11, 12));
    EXPECT_EQ(dados.dataEnvioMaisAntiga(), QDate(2024, 3, 5));
}

TEST_F(BancoLocal, reenvioApagaSoAsChavesListadas)
{
    semearNotas(1500);
    QStringList chaves;
    for (int i = 1; i <= 1200; ++i) {
        // Same zero-padded form as the seeded keys: 1 becomes K00000001.
        chaves.append(QStringLiteral("K%1").arg(i, 8, 10, QLatin1Char('0')));
    }
    // Keys are data, not SQL. Joined into the statement text, either of these would widen the
    // delete to rows outside the list; as values they match no record.
    chaves.append(QStringLiteral("x') OR 1=1 --"));
    chaves.append(QStringLiteral("K00001300' OR '1'='1"));
    // Returns the rows really deleted, not the keys passed: 1202 are given and 1200 exist, leaving
    // 300 of 1500. The list is also long enough to exercise a delete with many keys.
    EXPECT_EQ(dados.reenviarNotas(chaves), 1200);
    EXPECT_EQ(dados.quantidadeNotas(), 300);
    // An empty list deletes nothing; it must not turn into a delete without a condition.
    EXPECT_EQ(dados.reenviarNotas({}), 0);
}

TEST_F(BancoLocal, limitesDoLog)
{
    struct Caso {
        qint64 existentes;
        qint64 depois;
    };
    // 1000: insert only; above 1000: the oldest group goes first; 2000 or more: emptied first.
    const Caso casos[] = {{0, 1}, {1000, 1001}, {1001, 902}, {1999, 1900}, {2000, 1}, {2500, 1}};
    for (const Caso& c : casos) {
        // Starts each case from an empty table, so the count afterwards depends only on
        // c.existentes.
        banco.executar(QStringLiteral("delete from LOG"));
        semearLog(c.existentes);
        dados.registrarEvento(0, QStringLiteral("Erro: novo"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        // With 1001 events the oldest 100 go and the new one is added: 1001 - 100 + 1 = 902. With
        // 1999 the same step gives 1900, and with 2000 only the new event is left.
        EXPECT_EQ(contar(QStringLiteral("LOG")), c.depois) << c.existentes;
        TDataSet lista;
        dados.listarLog(lista);
        ASSERT_FALSE(lista.isVazio());
        // The list starts with the latest event. The seeded dates end in 2006 at the latest, so
        // the one from 2026 comes first.
        EXPECT_EQ(lista.valor(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Erro: novo"));
        EXPECT_EQ(lista.valor(QStringLiteral("DATA_EVENTO")).toDate(), QDate(2026, 1, 2));
        EXPECT_EQ(lista.valor(QStringLiteral("HORA_EVENTO")).toTime(), QTime(3, 4, 5));
        // Pins both edges of the removed group: event 100 is the last to go and 101 the first to
        // stay.
        if (c.existentes == 1001) {
            EXPECT_FALSE(banco.existe(QStringLiteral("select 1 from LOG where DESCRICAO = 'evento 100'")));
            EXPECT_TRUE(banco.existe(QStringLiteral("select 1 from LOG where DESCRICAO = 'evento 101'")));
        }
    }
}

TEST_F(BancoLocal, logAtualizaALista)
{
    TModeloLog modelo(dados);
    modelo.atualizar();
    EXPECT_EQ(modelo.rowCount(), 0);
    // No atualizar() follows: logging an event must by itself refresh a model already attached to
    // the data layer.
    dados.log(0, QStringLiteral("Erro geral: x"));
    ASSERT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    EXPECT_EQ(modelo.data(modelo.index(0, 1)).toString(), QStringLiteral("Erro geral: x"));
    EXPECT_EQ(modelo.data(modelo.index(0, 2)).toString(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

TEST_F(BancoLocal, quantidadeDeRegistrosAApagar)
{
    struct Caso {
        qint64 registros, pendentes, apagar;
    };
    // Nothing is deleted below 100000 records, however many are pending, nor when none are
    // pending. From 100000 on, one pending record already frees 1000, and 2000 pending free 2000,
    // so that the new ones fit.
    const Caso casos[] = {
        {100500, 1, 1000}, {150000, 1, 51000}, {150000, 5000, 5000}, {99999, 1, 0},
        {100000, 1, 1000}, {100000, 2000, 2000}, {0, 100000, 0},     {100000, 0, 0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TBancoLocalConnect::quantidadeApagar(c.registros, c.pendentes), c.apagar)
            << c.registros << " + " << c.pendentes;
    }
}

TEST_F(BancoLocal, gerenciamentoApagaOsMaisAntigosEDaADataRestante)
{
    semearNotas(100500);
    // One pending record on 100500 deletes 1000 and leaves 99500. That is under the threshold, so
    // the second call below deletes nothing.
    const auto resultado = dados.gerenciarNotas(1);
    EXPECT_EQ(resultado.apagados, 1000);
    EXPECT_EQ(dados.quantidadeNotas(), 99500);
    // 999 records lie before 2020-01-11; the thousandth is one of that day's.
    EXPECT_EQ(resultado.dataMaisAntiga, QDate(2020, 1, 11));
    EXPECT_EQ(dados.gerenciarNotas(1).apagados, 0);
}

TEST_F(BancoLocal, paginasDaListaDeEnviados)
{
    struct Caso {
        int atual, indice;
        qint64 total;
        int esperada;
    };
    // An index of 1 or -1 is a step from the current page, and a larger one such as 7 is the page
    // itself. Stepping back stops at page 1, stepping forward has no upper stop (9 becomes 10 with
    // 5000 records), and a total of 999 always gives page 1.
    const Caso casos[] = {
        {1, 1, 999, 1},  {1, -1, 999, 1}, {3, 5, 999, 1},   {1, 0, 5000, 1},  {1, 1, 5000, 2},
        {2, -1, 5000, 1}, {1, -1, 5000, 1}, {1, 7, 5000, 7}, {9, 1, 5000, 10},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TBancoLocalConnect::calcularPagina(c.atual, c.indice, c.total), c.esperada)
            << c.atual << " " << c.indice << " " << c.total;
    }

    semearNotas(999);
    TModeloEnviados modelo(dados);
    modelo.atualizar();
    for (int indice : {1, -1, 2, 0}) {
        modelo.atualizarIndice(indice);
        EXPECT_EQ(modelo.pagina(), 1);
        EXPECT_EQ(modelo.rowCount(), 999);
    }
    modelo.irParaUltima();
    EXPECT_EQ(modelo.pagina(), 1);

    // Pages hold 1000 records, so 2500 make two full pages and a third with 500. The keys repeat
    // those of the first seeding, which does not matter here because only counts are compared.
    semearNotas(1501);   // 2500 records
    modelo.atualizarIndice(1);
    EXPECT_EQ(modelo.pagina(), 2);
    EXPECT_EQ(modelo.rowCount(), 1000);
    modelo.irParaUltima();
    EXPECT_EQ(modelo.pagina(), 3);
    EXPECT_EQ(modelo.rowCount(), 500);
    modelo.atualizarIndice(1);   // past the last page: an empty list
    EXPECT_EQ(modelo.pagina(), 4);
    EXPECT_EQ(modelo.rowCount(), 0);
    EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Chave da NF-e/NFC-e/CT-e"));
    EXPECT_EQ(modelo.textoVazio(), QStringLiteral("Não há registros de envio..."));
}

TEST_F(BancoLocal, diretoriosDuplicadosEmBrancoEExclusao)
{
    TModeloDiretorios modelo(dados);
    modelo.atualizar();
    const QString real = QDir(pasta.path()).filePath(QStringLiteral("Notas"));
    ASSERT_TRUE(QDir().mkpath(real));
    // other folders on this file system, but the same one for the list
    const QString outraCaixa = QDir(pasta.path()).filePath(QStringLiteral("NOTAS"));
    // The variants must exist on disk, or they would be refused as invalid before the duplicate
    // check is reached.
    ASSERT_TRUE(QDir().mkpath(outraCaixa));
    const QString comBranco = real + QLatin1Char(' ');
    ASSERT_TRUE(QDir().mkpath(comBranco));

    struct Caso {
        QString caminho;
        bool aceito;
        QString titulo;
    };
    // Order matters: the third case registers the folder, and the refusals after it are duplicates
    // only because of that.
    const QList<Caso> casos = {
        {QString(), false, QStringLiteral("Diretório inválido!")},
        {real + QStringLiteral("/nao-existe"), false, QStringLiteral("Diretório inválido!")},
        {real, true, QString()},
        {real, false, QStringLiteral("Diretório duplicado!")},
        {outraCaixa, false, QStringLiteral("Diretório duplicado!")},
        {comBranco, false, QStringLiteral("Diretório duplicado!")},
    };
    for (const Caso& c : casos) {
        // Forgets earlier dialogs, so that exactly one warning can be attributed to this case.
        dialogos->limpar();
        EXPECT_EQ(dados.adicionarDiretorio(c.caminho), c.aceito) << c.caminho.toStdString();
        if (!c.aceito) {
            ASSERT_EQ(dialogos->pedidos().size(), 1);
            EXPECT_EQ(dialogos->pedidos().at(0).titulo, c.titulo);
            EXPECT_EQ(dialogos->pedidos().at(0).tipo, Dialogos::TTipoMensagem::Aviso);
        }
    }
    EXPECT_EQ(modelo.rowCount(), 1);
    // Letter case and surrounding blanks do not make another folder.
    EXPECT_TRUE(dados.isDiretorioCadastrado(QStringLiteral("  ") + real.toUpper() + QStringLiteral(" ")));

    // Removal asks first. The answer No must leave the row in place, and only Yes deletes it and
    // refreshes the model.
    dialogos->padrao = Dialogos::TResposta::Nao;
    EXPECT_FALSE(modelo.excluirLinha(0));
    EXPECT_EQ(modelo.rowCount(), 1);
    dialogos->padrao = Dialogos::TResposta::Sim;
    EXPECT_TRUE(modelo.excluirLinha(0));
    EXPECT_EQ(modelo.rowCount(), 0);
    EXPECT_EQ(dialogos->pedidos().last().titulo, QStringLiteral("Exclusão diretório"));
}

TEST_F(BancoLocal, dadosDaContaComValoresVinculados)
{
    TContaLocal conta;
    conta.inscricao = QStringLiteral("00111222000133");
    // The apostrophes would end a quoted SQL literal early; names must be stored and read back
    // unchanged.
    conta.nome = QStringLiteral("Padaria D'Ávila");
    conta.inscricaoCliente = QStringLiteral("99888777000166");
    conta.nomeCliente = QStringLiteral("Contábil O'Neil");
    conta.hash = QStringLiteral("HASHCONTA");
    conta.terminal = QStringLiteral("CAIXA");
    dados.inserirConta(conta);
    dados.inserirEmpresaAdicional(QStringLiteral("x' or '1'='1"), QStringLiteral("H2"));

    const TContaLocal lida = dados.conta();
    EXPECT_TRUE(lida.existe);
    EXPECT_EQ(lida.nome, conta.nome);
    EXPECT_EQ(lida.nomeCliente, conta.nomeCliente);
    EXPECT_EQ(lida.hash, conta.hash);
    // The list holds the main account as well as the additional company, hence 2, and 1 once the
    // additional one is removed.
    EXPECT_EQ(dados.empresas().size(), 2);
    EXPECT_TRUE(dados.isEmpresaCadastrada(QStringLiteral("x' or '1'='1")));
    EXPECT_FALSE(dados.isEmpresaCadastrada(QStringLiteral("' or '1'='1")));
    // Differs from the stored value only by the missing leading x. Taken as a plain value it
    // matches nothing, so both companies must remain.
    dados.removerEmpresaAdicional(QStringLiteral("' or '1'='1"));
    EXPECT_EQ(dados.empresas().size(), 2);
    dados.removerEmpresaAdicional(QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(dados.empresas().size(), 1);
}

TEST_F(BancoLocal, tarefasEThreadPrincipalUsamAMesmaConexao)
{
    // The connection is opened without SQLite's own mutex: only the connection's lock
    // keeps the statements and row reads of these threads apart. Without it they
    // interleave on one connection and fail, lose rows or crash.
    std::vector<std::shared_ptr<TTarefa>> tarefas;
    for (int t = 0; t < 4; ++t) {
        // Each task uses the fixture through this, so all must have finished before the test ends;
        // the wait further down sees to that. The number t is copied, giving each thread its own
        // digests.
        tarefas.push_back(Tarefas::iniciar([this, t](TTarefa&) {
            for (int i = 0; i < 150; ++i) {
                const QString hash = QStringLiteral("T%1N%2").arg(t).arg(i);
                dados.inserirNota(QStringLiteral("/z.zip"), hash, hash, QDate(2024, 1, 1), QStringLiteral("Enviado"),
                                  QTime(1, 2, 3));
                if (!dados.isArquivoProcessado(hash)) {
                    throw EErro(QStringLiteral("não achou ") + hash);
                }
                if (i % 10 == 0) {
                    TDataSet pagina;
                    dados.listarEnviados(1, pagina);
                    // The page must hold at least the i + 1 records this task has inserted; other
                    // threads may add more. The four tasks write 600 in all, which fits in the
                    // first page of 1000, so no record can be missing for lack of room.
                    if (pagina.quantidadeRegistros() < i + 1) {
                        throw EErro(QStringLiteral("lista incompleta em ") + hash);
                    }
                }
            }
        }));
    }
    for (int i = 0; i < 50; ++i) {
        dados.log(0, QStringLiteral("Erro: %1").arg(i));
        TDataSet log;
        dados.listarLog(log);
        // Only this thread writes to LOG, so the count is exact even while the tasks run, and 50
        // events stay far below the limit where old ones are removed.
        EXPECT_EQ(log.quantidadeRegistros(), i + 1);
    }
    for (const auto& tarefa : tarefas) {
        ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
        // An exception thrown inside a task does not reach this thread by itself; lancarErro
        // raises it here, so a failure in a worker fails the test.
        EXPECT_NO_THROW(tarefa->lancarErro());
    }
    EXPECT_EQ(dados.quantidadeNotas(), 600);
    EXPECT_EQ(contar(QStringLiteral("LOG")), 50);
}

TEST_F(BancoLocal, dataMinimaDoFiltro)
{
    const QDate hoje(2026, 12, 17);
    // Both ends are accepted: 2020-01-01 is the earliest valid date, the day before it is refused,
    // and today itself is valid.
    EXPECT_TRUE(TBancoLocalConnect::isDataFiltroValida(QDate(2020, 1, 1), hoje));
    EXPECT_FALSE(TBancoLocalConnect::isDataFiltroValida(QDate(2019, 12, 31), hoje));
    EXPECT_TRUE(TBancoLocalConnect::isDataFiltroValida(hoje, hoje));
}

// --- with the stand-in service ---

class BancoLocalServico : public SuiteComServicoDe<BancoLocal> {
protected:
    void SetUp() override
    {
        // Comes first, so no database is set up when the service did not start. The base SetUp
        // must then run before the rest, because it creates the database in the folder that
        // becomes the program folder.
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        BancoLocal::SetUp();
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
        sServico->configurarInstalacao();
        sServico->limparRespostas();
        sServico->limparRegistro();
    }
    // The program folder is global state and points into a temporary folder that vanishes with the
    // fixture, so it is put back for later tests.
    void TearDown() override { PastaPrograma::restaurar(); }

    TWebBrowserKestro navegador;
};

TEST_F(BancoLocalServico, esquemaComTotalZeroNaoMudaAVersao)
{
    sServico->responder(QStringLiteral("9"), QStringLiteral("/total/0/-total/"));
    // Online version 3 against local version 1 makes the update ask the service. A total of 0
    // means there are no commands, and the version then stays at 1.
    dados.setVersaoSqliteOnline(3);
    dados.atualizarEsquema(&navegador);
    EXPECT_EQ(dados.versaoBanco(), 1);
    const auto pedidos = sServico->requisicoesFuncao(QStringLiteral("9"));
    ASSERT_EQ(pedidos.size(), 1);
    // The request carries the local version, which tells the service where the update starts.
    EXPECT_EQ(pedidos.at(0).consulta.value(QStringLiteral("versao")), QStringLiteral("1"));
}

TEST_F(BancoLocalServico, comandoComFalhaERegistradoEAVersaoAvanca)
{
    // Four commands with three outcomes: the first and last run, the second fails on a missing
    // table, and the empty third is skipped without a log entry. The last must still run after the
    // failure; its text '5' is stored as a number by the INTEGER column.
    sServico->responder(QStringLiteral("9"),
                        QStringLiteral("/total/4/-total/"
                                       "/sql1/create table EXTRA (V integer)/-sql1/"
                                       "/sql2/insert into NAOEXISTE values (1)/-sql2/"
                                       "/sql3//-sql3/"
                                       "/sql4/insert into EXTRA (V) values ('5')/-sql4/"));
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/3/-sqlite/"));
    dados.atualizarVersaoBancoSqlite(&navegador);
    EXPECT_EQ(dados.versaoSqliteOnline(), 3);
    // The version advances in spite of the failed command, so the same commands are not requested
    // again; the log entry is the only trace of the failure.
    EXPECT_EQ(dados.versaoBanco(), 3);
    EXPECT_EQ(banco.valor(QStringLiteral("select V from EXTRA")).toInt(), 5);
    TDataSet log;
    dados.listarLog(log);
    ASSERT_EQ(log.quantidadeRegistros(), 1);
    EXPECT_EQ(log.valor(QStringLiteral("DESCRICAO")).toString(),
              QStringLiteral("Erro durante a execucao de versao: insert into NAOEXISTE values (1) - no such table: NAOEXISTE"));

    // Up to date: no request.
    sServico->limparRegistro();
    dados.atualizarEsquema(&navegador);
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("9")).isEmpty());
}

TEST_F(BancoLocalServico, variosComandosNoMesmoValorRodamTodosECadaFalhaERegistrada)
{
    // One value may carry several statements. The semicolons inside the trigger body must not
    // split it, and a failing statement must not stop those after it, within the same value or in
    // the next.
    sServico->responder(QStringLiteral("9"),
                        QStringLiteral("/total/2/-total/"
                                       "/sql1/create table A (V integer); create table B (V integer);"
                                       " create trigger COPIA after insert on A begin insert into B values (new.V * 10);"
                                       " end; insert into A values (1)/-sql1/"
                                       "/sql2/insert into NAOEXISTE values (2); insert into A values (3);"
                                       " insert into A valores (4); select count(*) from A;/-sql2/"));
    dados.setVersaoSqliteOnline(2);
    dados.atualizarEsquema(&navegador);
    EXPECT_EQ(dados.versaoBanco(), 2);
    // 1 and 3 were inserted around the failing statements, and the trigger copied them to B times
    // ten. Ordering in the subquery makes the joined text predictable.
    EXPECT_EQ(banco.valor(QStringLiteral("select group_concat(V) from (select V from A order by V)")).toString(),
              QStringLiteral("1,3"));
    EXPECT_EQ(banco.valor(QStringLiteral("select group_concat(V) from (select V from B order by V)")).toString(),
              QStringLiteral("10,30"));
    TDataSet log;
    dados.listarLog(log);
    QStringList textos;
    for (log.primeiro(); !log.eof(); log.proximo()) {
        textos << log.valor(QStringLiteral("DESCRICAO")).toString();
    }
    // The check is on content, not on list order. Sorted, the text naming A comes before the one
    // naming NAOEXISTE.
    textos.sort();
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(textos.at(0), QStringLiteral("Erro durante a execucao de versao: insert into A valores (4); - near \"valores\": "
                                           "syntax error"));
    EXPECT_EQ(textos.at(1), QStringLiteral("Erro durante a execucao de versao: insert into NAOEXISTE values (2); - no such "
                                           "table: NAOEXISTE"));
}

TEST(BancoLocalInstrucoes, CadaInstrucaoTerminaOndeOSqliteATermina)
{
    // A semicolon inside a string, a comment or a trigger body does not end a statement. A comment
    // stays with the statement after it, the surplus semicolon after the trigger is dropped,
    // blanks are trimmed, and a last statement without a semicolon is kept.
    EXPECT_EQ(TBancoLocal::dividirInstrucoes(QStringLiteral(
                  " insert into T values ('a;b'); -- nota; ainda comentário\n"
                  "create trigger G after insert on T begin delete from U; end ;;\n select 1 ")),
              (QStringList{QStringLiteral("insert into T values ('a;b');"),
                           QStringLiteral("-- nota; ainda comentário\ncreate trigger G after insert on T begin delete from U; end ;"),
                           QStringLiteral("select 1")}));
    EXPECT_TRUE(TBancoLocal::dividirInstrucoes(QStringLiteral("  ; ")).isEmpty());
    EXPECT_TRUE(TBancoLocal::dividirInstrucoes(QString()).isEmpty());
}

TEST_F(BancoLocalServico, respostaSemNumeroChegaAoChamador)
{
    // The closing marker is missing, so no number can be read. Unlike a failed SQL command, which
    // is only logged, an unreadable answer is thrown to the caller.
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/4"));
    EXPECT_THROW(dados.buscarVersaoSqliteOnline(&navegador), EErro);
    // Carries a command but no total, so the update stops before the version is changed.
    sServico->responder(QStringLiteral("9"), QStringLiteral("/sql1/x/-sql1/"));
    dados.setVersaoSqliteOnline(5);
    EXPECT_THROW(dados.atualizarEsquema(&navegador), EErro);
    EXPECT_EQ(dados.versaoBanco(), 1);
}

TEST_F(BancoLocalServico, sincronizarManual)
{
    const QDate hoje(2026, 12, 17);
    struct Caso {
        bool online, processando;
        QDate data;
        Dialogos::TResposta confirmacao;
        QString respostaServico;
        bool sucesso;
        QString ultimoTitulo;
        int pedidos8;
    };
    // Each case passes one more check than those before it: online, not processing, a valid date,
    // the user's consent, and the service's answer, where "1" means failure and "0" success. A
    // refusal on this side must send no request at all, hence the zeros in the last column.
    const QList<Caso> casos = {
        {false, false, hoje, Dialogos::TResposta::Sim, "0", false, "Alerta!", 0},
        {true, true, hoje, Dialogos::TResposta::Sim, "0", false, "Alerta!", 0},
        {true, false, QDate(2019, 6, 1), Dialogos::TResposta::Sim, "0", false, "Data inválida!", 0},
        {true, false, QDate(2020, 6, 1), Dialogos::TResposta::Nao, "0", false, "Atualizar filtro!", 0},
        {true, false, QDate(2020, 6, 1), Dialogos::TResposta::Sim, "1", false, "Erro!", 1},
        {true, false, QDate(2020, 6, 1), Dialogos::TResposta::Sim, "0", true, "Informação", 1},
    };
    for (const Caso& c : casos) {
        sServico->limparRegistro();
        sServico->responder(QStringLiteral("8"), c.respostaServico);
        dialogos->limpar();
        dialogos->padrao = c.confirmacao;
        EXPECT_EQ(TBancoLocalConnect::sincronizarDataManual(&navegador, c.online, c.processando, QStringLiteral("H"),
                                                            QStringLiteral("PC"), c.data, hoje),
                  c.sucesso);
        ASSERT_FALSE(dialogos->pedidos().isEmpty());
        // Only the last dialog is compared, because a run that reaches the service asks for
        // confirmation before it shows the result.
        EXPECT_EQ(dialogos->pedidos().last().titulo, c.ultimoTitulo);
        const auto pedidos = sServico->requisicoesFuncao(QStringLiteral("8"));
        ASSERT_EQ(pedidos.size(), c.pedidos8);
        if (c.pedidos8 == 1) {
            // The date is sent in ISO form, year first, not in the day-first form shown in the
            // lists.
            EXPECT_EQ(pedidos.at(0).consulta.value(QStringLiteral("filtro")), QStringLiteral("2020-06-01"));
        }
    }
}

}  // namespace
