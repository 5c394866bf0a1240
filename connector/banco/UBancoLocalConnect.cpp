/*
 * Keeps the connector's send records, event log, watched folders, account data and schema version
 * in the local database, working through one borrowed TBancoLocal. Methods pair an SQL text from
 * SqlLocal with bound parameters, or with bracketed placeholders filled in beforehand, and pass it
 * to executar, consultar, valor or existe. Rows come back in the caller's TDataSet or are copied
 * into plain values. Schema updates fetch the published version first, then compare it with the
 * stored one, run the statements the service sends and store the new number. Signals go out after
 * the change they announce, so a listener that reads again finds the new state.
 */
#include "banco/UBancoLocalConnect.h"

#include <algorithm>

#include <QFileInfo>

#include "UDataSet.h"
#include "UDialogos.h"
#include "servico/UFuncoesConnect.h"
#include "UFuncoesStr.h"
#include "UHelpers.h"
#include "servico/UWebBrowserKestro.h"

namespace {

// The replaced values become part of the SQL text itself, with no quoting. Pass only numbers or
// generated parameter markers, as the callers here do; text from outside belongs in TParametros.
QString substituir(const char* sql, const QStringList& campos, const QStringList& valores)
{
    return stringReplaceGroup(QString::fromUtf8(sql), campos, valores, true);
}

// The whole-number reading of an answer value: empty or not a number is a
// conversion error that reaches the caller.
int inteiroDaResposta(const QString& valor)
{
    // Outer blanks are tolerated: " 12 " gives 12, while "" and "3.5" leave ok false and raise.
    bool ok = false;
    const int numero = valor.trimmed().toInt(&ok);
    if (!ok) {
        throw EErro(QLatin1Char('\'') + valor + QStringLiteral("' is not a valid integer value"));
    }
    return numero;
}

}  // namespace

QString TBancoLocalConnect::NOME_BANCO_SQLITE()
{
    return QStringLiteral("KestroConnect.db");
}

// The database object is borrowed by reference and must outlive this one; opening and closing it
// is left to its owner.
TBancoLocalConnect::TBancoLocalConnect(TBancoLocal& banco, QObject* parent) : QObject(parent), fBanco(banco) {}

// --- send records ---

bool TBancoLocalConnect::isArquivoProcessado(const QString& hash)
{
    // The match is on the hash alone, so a renamed file with the same hash is still found. It
    // works only if inserirNota was given a hash computed the same way.
    return fBanco.existe(QString::fromUtf8(SqlLocal::ARQUIVO_ENVIADO), {{QStringLiteral("ARQUIVO_HASH"), hash}});
}

void TBancoLocalConnect::inserirNota(const QString& arquivoNome, const QString& chave, const QString& arquivoHash,
                                     const QDate& dataEnvio, const QString& descricao, const QTime& horaEnvio)
{
    // The date is bound as "yyyy-MM-dd" text, the form dataEnvioMaisAntiga reads back.
    fBanco.executar(QString::fromUtf8(SqlLocal::INSERIR_NOTA), {{QStringLiteral("ARQUIVO_NOME"), arquivoNome},
                                                                {QStringLiteral("CHAVE"), chave},
                                                                {QStringLiteral("ARQUIVO_HASH"), arquivoHash},
                                                                {QStringLiteral("DATA_ENVIO"), dataEnvio},
                                                                {QStringLiteral("DESCRICAO"), descricao},
                                                                {QStringLiteral("HORA_ENVIO"), horaEnvio}});
}

int TBancoLocalConnect::reenviarNotas(const QStringList& chaves)
{
    // The keys come from the service: each one is a bound parameter, never SQL text.
    constexpr qsizetype POR_COMANDO = 500;
    // Keys go out in blocks because SQLite caps the parameters one statement may bind. With 1,200
    // keys the blocks hold 500, 500 and 200, and the answer is the sum of the three row counts. An
    // empty list runs nothing and answers 0.
    int apagadas = 0;
    for (qsizetype inicio = 0; inicio < chaves.size(); inicio += POR_COMANDO) {
        const qsizetype fim = std::min(chaves.size(), inicio + POR_COMANDO);
        QStringList marcadores;
        TParametros parametros;
        for (qsizetype i = inicio; i < fim; ++i) {
            // Numbering restarts at CHAVE0 in each block, since names need to be unique only
            // within one statement. The marker in the SQL carries the colon and the parameter name
            // does not, as TParametros requires.
            const QString nome = QStringLiteral("CHAVE%1").arg(i - inicio);
            marcadores.append(QLatin1Char(':') + nome);
            parametros.append({nome, chaves.at(i)});
        }
        apagadas += fBanco.executar(
            substituir(SqlLocal::REENVIAR_NOTAS, {QStringLiteral("[CHAVE]")}, {marcadores.join(QStringLiteral(", "))}),
            parametros);
    }
    return apagadas;
}

qint64 TBancoLocalConnect::quantidadeNotas()
{
    return fBanco.valor(QString::fromUtf8(SqlLocal::CONTAR_NOTAS)).toLongLong();
}

void TBancoLocalConnect::apagarNotasAntigas(qint64 quantidade)
{
    // The number takes the place of [LIMIT] as text; being a qint64, it can add nothing but digits
    // and a sign to the statement.
    fBanco.executar(substituir(SqlLocal::APAGAR_NOTAS_ANTIGAS, {QStringLiteral("[LIMIT]")},
                               {QString::number(quantidade)}));
}

std::optional<QDate> TBancoLocalConnect::dataEnvioMaisAntiga()
{
    const QVariant valor = fBanco.valor(QString::fromUtf8(SqlLocal::DATA_ENVIO_MAIS_ANTIGA));
    // A null value means there is no date to report, so the caller gets nullopt instead of an
    // invalid QDate.
    if (valor.isNull()) {
        return std::nullopt;
    }
    QDate data = valor.toDate();
    if (!data.isValid()) {
        // Second try for text the variant does not convert by itself: the first ten characters of
        // "2024-01-05 10:20:30" still give the date. Text that fails both readings ends as
        // nullopt.
        data = QDate::fromString(valor.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    }
    return data.isValid() ? std::optional<QDate>(data) : std::nullopt;
}

void TBancoLocalConnect::listarEnviados(int pagina, TDataSet& destino)
{
    // Pages count from 1 and rows from 0: page 1 starts at row 0 and page 3 skips two full pages.
    // A page below 1 reads as page 1. The cast comes before the multiplication so that a large
    // page number is multiplied in 64 bits.
    const qint64 indice = static_cast<qint64>(std::max(pagina, 1) - 1) * GLOBAL_NFE_LIMIT_INDEX;
    fBanco.consultar(substituir(SqlLocal::LISTA_ENVIADOS, {QStringLiteral("[INDEX]"), QStringLiteral("[LIMIT]")},
                                {QString::number(indice), QString::number(GLOBAL_NFE_LIMIT_INDEX)}),
                     destino);
}

qint64 TBancoLocalConnect::quantidadeApagar(qint64 quantidade, qint64 pendentes)
{
    const qint64 q = quantidade;
    const qint64 p = pendentes;
    // Stored and pending records are weighed together, so room is made before the pending ones
    // arrive. A sum exactly at the limit still deletes nothing.
    if (q + p <= GLOBAL_NFE_LIMIT) {
        return 0;
    }
    // One block is enough when it brings the sum back within the limit; otherwise the stored
    // excess is added to the block. Taking a limit of 100,000 and a block of 1,000 as an example,
    // 99,800 stored plus 500 pending gives 1,000. With 100,500 stored plus 800 pending, one block
    // would leave 100,300, so 1,500 is chosen and 99,800 remain.
    qint64 n = (q + p - GLOBAL_NFE_DELETE_ROW <= GLOBAL_NFE_LIMIT) ? GLOBAL_NFE_DELETE_ROW
                                                                   : q + GLOBAL_NFE_DELETE_ROW - GLOBAL_NFE_LIMIT;
    if (p + q - n > GLOBAL_NFE_LIMIT) {
        n = p + q - n - GLOBAL_NFE_LIMIT + GLOBAL_NFE_DELETE_ROW;
    }
    return n;
}

TBancoLocalConnect::TResultadoGerenciamento TBancoLocalConnect::gerenciarNotas(qint64 pendentes)
{
    TResultadoGerenciamento resultado;
    const qint64 n = quantidadeApagar(quantidadeNotas(), pendentes);
    // Nothing to delete: the result goes back as constructed, and the oldest date is not even
    // queried.
    if (n <= 0) {
        return resultado;
    }
    apagarNotasAntigas(n);
    // This is the number requested from the delete, not the row count reported by the database.
    resultado.apagados = n;
    // Must be read after the delete, because the date wanted is that of the oldest record that
    // remains.
    resultado.dataMaisAntiga = dataEnvioMaisAntiga();
    return resultado;
}

int TBancoLocalConnect::calcularPagina(int paginaAtual, int aIndice, qint64 quantidade)
{
    // aIndice has two meanings: 0 goes to the first page and 1 or -1 moves one page from the
    // current one, while any other value is itself the page number. From page 3, -1 gives 2 and 7
    // gives 7.
    int pagina = paginaAtual;
    if (aIndice == 0) {
        pagina = 1;
    } else if (aIndice == 1 || aIndice == -1) {
        pagina = paginaAtual + aIndice;
    } else {
        pagina = aIndice;
    }
    // Stepping back from page 1 gives 0 and lands on 1 again. Fewer records than one page holds
    // also force page 1, whatever was asked.
    if (pagina <= 0 || quantidade < GLOBAL_NFE_LIMIT_INDEX) {
        pagina = 1;
    }
    return pagina;
}

int TBancoLocalConnect::paginaUltima(qint64 quantidade)
{
    // Division rounded up: with 50 rows a page, 100 records give 2 pages and 101 give 3. The
    // minimum of 1 gives an empty list a page to stand on.
    return static_cast<int>(std::max<qint64>(1, (quantidade + GLOBAL_NFE_LIMIT_INDEX - 1) / GLOBAL_NFE_LIMIT_INDEX));
}

// --- event log ---

void TBancoLocalConnect::log(int aStatus, const QString& aDescricao)
{
    // The lambda captures the arguments by reference, so it relies on executarMetodoSincronizado
    // finishing it before log returns. If the write raises, logRegistrado is not emitted.
    TObjectHelper::executarMetodoSincronizado([&]() {
        registrarEvento(aStatus, aDescricao, QDateTime::currentDateTime());
        emit logRegistrado();
    });
}

void TBancoLocalConnect::registrarEvento(int aStatus, const QString& aDescricao, const QDateTime& momento)
{
    // Trimming comes before the insert, so the event being recorded is never among the rows
    // removed. The log may therefore stand one row above the limit until the next event.
    const qint64 total = fBanco.valor(QString::fromUtf8(SqlLocal::CONTAR_LOG)).toLongLong();
    if (total > GLOBAL_LOG_LIMIT) {
        // From the critical size on, the log is cleared by the statement without a limit; between
        // the two thresholds only a block of GLOBAL_LOG_DELETE_ROW rows is asked for.
        if (total >= GLOBAL_LOG_LIMIT_CRITICAL) {
            fBanco.executar(QString::fromUtf8(SqlLocal::APAGAR_LOG));
        } else {
            fBanco.executar(substituir(SqlLocal::APAGAR_LOG_ANTIGO, {QStringLiteral("[LIMIT]")},
                                       {QString::number(GLOBAL_LOG_DELETE_ROW)}));
        }
    }
    // Date and time are taken from the same momento, so an event near midnight cannot get the date
    // of one day and the time of another.
    fBanco.executar(QString::fromUtf8(SqlLocal::INSERIR_LOG), {{QStringLiteral("DESCRICAO"), aDescricao},
                                                               {QStringLiteral("DATA_EVENTO"), momento.date()},
                                                               {QStringLiteral("STATUS"), aStatus},
                                                               {QStringLiteral("HORA_EVENTO"), momento.time()}});
}

void TBancoLocalConnect::listarLog(TDataSet& destino)
{
    fBanco.consultar(QString::fromUtf8(SqlLocal::LISTA_LOG), destino);
}

// --- folders ---

void TBancoLocalConnect::listarDiretorios(TDataSet& destino)
{
    fBanco.consultar(QString::fromUtf8(SqlLocal::LISTA_DIRETORIOS), destino);
}

bool TBancoLocalConnect::isDiretorioCadastrado(const QString& caminho)
{
    return fBanco.existe(QString::fromUtf8(SqlLocal::DIRETORIO_CADASTRADO), {{QStringLiteral("PAR_CAMINHO"), caminho}});
}

void TBancoLocalConnect::inserirDiretorio(const QString& caminho)
{
    // Neither checks for duplicates nor emits diretoriosAlterados; adicionarDiretorio does both
    // around this call.
    fBanco.executar(QString::fromUtf8(SqlLocal::INSERIR_DIRETORIO), {{QStringLiteral("PAR_CAMINHO"), caminho}});
}

void TBancoLocalConnect::excluirDiretorio(qint64 id)
{
    fBanco.executar(QString::fromUtf8(SqlLocal::EXCLUIR_DIRETORIO), {{QStringLiteral("ID"), id}});
    emit diretoriosAlterados();
}

bool TBancoLocalConnect::adicionarDiretorio(const QString& caminho)
{
    // The empty test stands on its own so that a blank path is refused without touching the disk;
    // a path that names a file instead of a folder is refused too.
    if (caminho.isEmpty() || !QFileInfo(caminho).isDir()) {
        Dialogos::aviso(QStringLiteral("Diretório em branco ou não encontrado"), QStringLiteral("Diretório inválido!"));
        return false;
    }
    if (isDiretorioCadastrado(caminho)) {
        Dialogos::aviso(QStringLiteral("Diretório já cadastrado!"), QStringLiteral("Diretório duplicado!"));
        return false;
    }
    inserirDiretorio(caminho);
    // Emitted only once the row is in; both refusals above return without a signal, as the list
    // has not changed.
    emit diretoriosAlterados();
    return true;
}

// --- account data ---

TContaLocal TBancoLocalConnect::conta()
{
    TDataSet dados;
    fBanco.consultar(QString::fromUtf8(SqlLocal::CONTA), dados);
    TContaLocal conta;
    // With no account row the caller gets a default TContaLocal and should test existe before
    // using the other fields.
    if (dados.isVazio()) {
        return conta;
    }
    dados.primeiro();
    conta.existe = true;
    conta.id = dados.valor(QStringLiteral("ID")).toLongLong();
    conta.inscricao = dados.valor(QStringLiteral("INSCRICAO")).toString();
    conta.nome = dados.valor(QStringLiteral("NOME")).toString();
    conta.inscricaoCliente = dados.valor(QStringLiteral("INSCRICAO_CLIENTE")).toString();
    conta.nomeCliente = dados.valor(QStringLiteral("NOME_CLIENTE")).toString();
    conta.hash = dados.valor(QStringLiteral("HASH")).toString();
    conta.terminal = dados.valor(QStringLiteral("TERMINAL")).toString();
    return conta;
}

QList<std::pair<QString, QString>> TBancoLocalConnect::empresas()
{
    TDataSet dados;
    fBanco.consultar(QString::fromUtf8(SqlLocal::EMPRESAS), dados);
    QList<std::pair<QString, QString>> lista;
    for (int i = 0; i < dados.quantidadeRegistros(); ++i) {
        // Columns are read by position, so the order of the first two columns in
        // SqlLocal::EMPRESAS decides which value is first and which is second in the pair.
        lista.append({dados.valor(i, 0).toString(), dados.valor(i, 1).toString()});
    }
    return lista;
}

bool TBancoLocalConnect::isEmpresaCadastrada(const QString& inscricao)
{
    return fBanco.existe(QString::fromUtf8(SqlLocal::EMPRESA_CADASTRADA), {{QStringLiteral("INSCRICAO"), inscricao}});
}

void TBancoLocalConnect::inserirConta(const TContaLocal& conta)
{
    // Only these six fields are written; id and existe are filled by conta when the row is read
    // back.
    fBanco.executar(QString::fromUtf8(SqlLocal::INSERIR_CONTA),
                    {{QStringLiteral("INSCRICAO"), conta.inscricao},
                     {QStringLiteral("NOME"), conta.nome},
                     {QStringLiteral("INSCRICAO_CLIENTE"), conta.inscricaoCliente},
                     {QStringLiteral("NOME_CLIENTE"), conta.nomeCliente},
                     {QStringLiteral("HASH"), conta.hash},
                     {QStringLiteral("TERMINAL"), conta.terminal}});
}

void TBancoLocalConnect::inserirEmpresaAdicional(const QString& inscricao, const QString& hash)
{
    fBanco.executar(QString::fromUtf8(SqlLocal::INSERIR_EMPRESA_ADICIONAL),
                    {{QStringLiteral("INSCRICAO"), inscricao}, {QStringLiteral("HASH"), hash}});
}

void TBancoLocalConnect::removerEmpresaAdicional(const QString& inscricao)
{
    fBanco.executar(QString::fromUtf8(SqlLocal::REMOVER_EMPRESA_ADICIONAL), {{QStringLiteral("INSCRICAO"), inscricao}});
}

// --- schema ---

int TBancoLocalConnect::versaoBanco()
{
    // A missing row or a null version becomes empty text and raises EErro, so it is not taken for
    // version 0.
    return inteiroDaResposta(fBanco.valor(QString::fromUtf8(SqlLocal::VERSAO_BANCO)).toString());
}

void TBancoLocalConnect::definirVersaoBanco(int versao)
{
    fBanco.executar(QString::fromUtf8(SqlLocal::DEFINIR_VERSAO_BANCO), {{QStringLiteral("PAR_VERSAO"), versao}});
}

void TBancoLocalConnect::buscarVersaoSqliteOnline(TWebBrowserKestro* navegador)
{
    // Zero stands for "not fetched yet"; any other value is kept and saves the request. If the
    // answer cannot be converted, the exception leaves the field at zero and the next call asks
    // again.
    if (fVersaoSqliteOnline != 0) {
        return;
    }
    const QString resposta = getAPIResposta(navegador, ApiKestro::linkFuncao10());
    fVersaoSqliteOnline = inteiroDaResposta(getApiTag(resposta, QStringLiteral("sqlite")));
}

void TBancoLocalConnect::atualizarEsquema(TWebBrowserKestro* navegador)
{
    // Needs buscarVersaoSqliteOnline to have run: with the field still at zero, a stored version
    // of 0 or more returns just below and nothing is updated.
    const int versaoOnline = fVersaoSqliteOnline;
    const int versao = versaoBanco();
    if (versao >= versaoOnline) {
        return;
    }
    // The request carries the stored version. The answer holds the number of scripts in "total"
    // and the scripts in tags numbered from 1: a total of 2 means "sql1" and "sql2".
    const QString resposta = getAPIResposta(navegador, ApiKestro::linkFuncao9(versao));
    const int total = inteiroDaResposta(getApiTag(resposta, QStringLiteral("total")));
    // Leaves the stored version as it was, so a later call asks for the scripts again.
    if (total <= 0) {
        return;
    }
    for (int i = 1; i <= total; ++i) {
        QString sql = getApiTag(resposta, QStringLiteral("sql") + QString::number(i));
        sql.remove(QLatin1Char('\''));
        // one value may carry several statements: each runs, and each failure is logged
        for (const QString& instrucao : TBancoLocal::dividirInstrucoes(sql)) {
            try {
                // The text decides the route: a statement containing SELECT, in upper or lower
                // case, runs through consultar, which needs somewhere to put rows; they are
                // dropped with the dataset.
                if (instrucao.toUpper().contains(QLatin1String("SELECT"))) {
                    TDataSet descartado;
                    fBanco.consultar(instrucao, descartado);
                } else {
                    fBanco.executar(instrucao);
                }
            } catch (const std::exception& e) {
                log(0, QStringLiteral("Erro durante a execucao de versao: ") + instrucao + QStringLiteral(" - ") +
                           mensagemDe(e));
            }
        }
    }
    // Stored only after every statement has been tried. A failure logged above does not prevent
    // it, so the next call with the same online version returns at the comparison.
    definirVersaoBanco(versaoOnline);
}

void TBancoLocalConnect::atualizarVersaoBancoSqlite(TWebBrowserKestro* navegador)
{
    // Discards the remembered version so that the fetch below really asks the service; the schema
    // step must follow it, because it reads the field the fetch fills.
    fVersaoSqliteOnline = 0;
    buscarVersaoSqliteOnline(navegador);
    atualizarEsquema(navegador);
}

// --- date filter ---

QString TBancoLocalConnect::sincronizarData(TWebBrowserKestro* navegador, const QString& hash,
                                            const QString& terminal, const QDate& data)
{
    // Returns the service's answer untouched; sincronizarDataManual is where "0" is read as
    // success.
    return getAPIResposta(navegador,
                          ApiKestro::linkFuncao8(hash, terminal, data.toString(QStringLiteral("yyyy-MM-dd"))));
}

bool TBancoLocalConnect::isDataFiltroValida(const QDate& data, const QDate& hoje)
{
    // Only the years are compared: with hoje anywhere in 2025, 2019-01-01 passes (6) and
    // 2018-12-31 does not (7). Later dates give a smaller or negative difference and pass.
    return hoje.year() - data.year() <= 6;
}

bool TBancoLocalConnect::sincronizarDataManual(TWebBrowserKestro* navegador, bool sistemaOnline, bool processando,
                                               const QString& hash, const QString& terminal, const QDate& data,
                                               const QDate& hoje)
{
    // Checks that need no network and no decision from the user come first, so the confirmation
    // appears only for a request that can go ahead.
    if (!sistemaOnline || processando) {
        Dialogos::aviso(QStringLiteral("O sistema precisa estar ativado e sem nenhum processamento sendo executado "
                                       "para sincronizar a data."),
                        QStringLiteral("Alerta!"));
        return false;
    }
    if (!isDataFiltroValida(data, hoje)) {
        Dialogos::aviso(QStringLiteral("A data mínima do filtro é de 6 anos retroativos!"),
                        QStringLiteral("Data inválida!"));
        return false;
    }
    if (!Dialogos::confirmar(QStringLiteral("Tem certeza que deseja atualizar a data do filtro? Este efeito se "
                                            "aplica a todas as outras máquinas!"),
                             QStringLiteral("Atualizar filtro!"))) {
        return false;
    }
    // Any answer other than exactly "0", an empty one included, counts as failure. An exception
    // from the request is not caught here and reaches the caller.
    if (sincronizarData(navegador, hash, terminal, data) != QLatin1String("0")) {
        Dialogos::informacao(QStringLiteral("Ocorreu um erro ao atualizar o filtro, tente novamente!"),
                             QStringLiteral("Erro!"));
        return false;
    }
    Dialogos::informacao(QStringLiteral("Filtro atualizado com sucesso!"), QStringLiteral("Informação"));
    return true;
}

QString TBancoLocalConnect::TEXTO_AJUDA_GERENCIAMENTO()
{
    // The figures are typed into the text, not taken from GLOBAL_NFE_LIMIT and
    // GLOBAL_NFE_DELETE_ROW, so a change to those constants has to be repeated here.
    return QStringLiteral("Passa a excluir os registros de notas mais antigos a partir do momento que atinge a marca "
                          "de 100.000 registros. Excluindo os 1.000 registros mais antigos. ") +
           QLatin1Char('\n') +
           QStringLiteral("Sincroniza a data automaticamente com o registros mais antigo restante após a exclusão "
                          "para não correr o risco de buscar as mesmas notas removidos até então. ");
}
