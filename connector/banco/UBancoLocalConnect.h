#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include "banco/UBancoLocal.h"

class TDataSet;
class TWebBrowserKestro;

// The statements the program runs on its local database "KestroConnect.db", and
// the rules around them: the event log and its limits, the automatic management
// of send records, the schema step driven by the service, the paging of the sent
// list and the folder list. The program never creates tables: the file comes from
// the download server and later changes arrive as schema statements.
namespace SqlLocal {

inline constexpr const char* INSERIR_NOTA =
    "INSERT INTO NOTA\n"
    "  (ARQUIVO_NOME, CHAVE, ARQUIVO_HASH, DATA_ENVIO, DESCRICAO, HORA_ENVIO)\n"
    "VALUES\n"
    "  (:ARQUIVO_NOME, :CHAVE, :ARQUIVO_HASH, :DATA_ENVIO, :DESCRICAO, :HORA_ENVIO)";
inline constexpr const char* ARQUIVO_ENVIADO = "SELECT ARQUIVO_HASH FROM NOTA WHERE ARQUIVO_HASH = :ARQUIVO_HASH";
// [CHAVE] becomes one bound placeholder per key.
inline constexpr const char* REENVIAR_NOTAS = "DELETE FROM NOTA WHERE CHAVE IN ([CHAVE])";
inline constexpr const char* LISTA_ENVIADOS =
    " select id, arquivo_nome, chave, arquivo_hash, data_envio, descricao, hora_envio  from nota order by "
    "data_envio desc, hora_envio desc limit [INDEX], [LIMIT] ";
inline constexpr const char* CONTAR_NOTAS = "select count(CHAVE) TOTAL from NOTA";
inline constexpr const char* APAGAR_NOTAS_ANTIGAS =
    " delete from NOTA where CHAVE in (select CHAVE from NOTA order by DATA_ENVIO asc limit [LIMIT]) ";
inline constexpr const char* DATA_ENVIO_MAIS_ANTIGA =
    " select DATA_ENVIO from NOTA where CHAVE in  (select CHAVE from NOTA order by DATA_ENVIO, HORA_ENVIO asc "
    "limit 1) ";
inline constexpr const char* INSERIR_LOG =
    "INSERT INTO LOG\n"
    "  (DESCRICAO, DATA_EVENTO, STATUS, HORA_EVENTO)\n"
    "VALUES\n"
    "  (:DESCRICAO, :DATA_EVENTO, :STATUS, :HORA_EVENTO)";
inline constexpr const char* LISTA_LOG =
    "select ID, DESCRICAO, DATA_EVENTO, STATUS, HORA_EVENTO from log order by data_evento desc, hora_evento desc "
    "limit 1000";
inline constexpr const char* CONTAR_LOG = "select count(DESCRICAO) TOTAL from LOG";
inline constexpr const char* APAGAR_LOG_ANTIGO =
    " delete from LOG where DATA_EVENTO in (select DATA_EVENTO from LOG order by DATA_EVENTO asc limit [LIMIT])  "
    "and HORA_EVENTO in (select HORA_EVENTO from LOG order by DATA_EVENTO asc limit [LIMIT]) ";
inline constexpr const char* APAGAR_LOG = "delete from LOG";
inline constexpr const char* LISTA_DIRETORIOS = "select id, caminho from diretorio";
inline constexpr const char* DIRETORIO_CADASTRADO =
    "SELECT CAMINHO FROM DIRETORIO WHERE TRIM(UPPER(CAMINHO)) = TRIM(UPPER(:PAR_CAMINHO))";
inline constexpr const char* INSERIR_DIRETORIO = "INSERT INTO DIRETORIO (CAMINHO) VALUES (:PAR_CAMINHO)";
inline constexpr const char* VERSAO_BANCO = "select versao from versao where id = 1";
inline constexpr const char* DEFINIR_VERSAO_BANCO = "update versao set versao = :PAR_VERSAO where id = 1";
inline constexpr const char* CONTA = "select ID, INSCRICAO, NOME, INSCRICAO_CLIENTE, NOME_CLIENTE, HASH, TERMINAL from DADOS limit 1";
inline constexpr const char* EMPRESAS = "SELECT INSCRICAO, HASH FROM DADOS";
// The statements on DADOS take their values as bound parameters.
inline constexpr const char* EMPRESA_CADASTRADA = "select INSCRICAO from DADOS where inscricao = :INSCRICAO";
inline constexpr const char* INSERIR_CONTA =
    " insert into dados (inscricao, nome, inscricao_cliente, nome_cliente, hash, terminal)  values "
    "(:INSCRICAO, :NOME, :INSCRICAO_CLIENTE, :NOME_CLIENTE, :HASH, :TERMINAL)";
inline constexpr const char* INSERIR_EMPRESA_ADICIONAL =
    " insert into dados (inscricao, hash)  values (:INSCRICAO, :HASH)";
inline constexpr const char* REMOVER_EMPRESA_ADICIONAL = "delete from DADOS where inscricao = :INSCRICAO";
inline constexpr const char* EXCLUIR_DIRETORIO = "delete from DIRETORIO where ID = :ID";

}  // namespace SqlLocal

// The account row of DADOS (empty texts when there is none).
struct TContaLocal {
    qint64 id = 0;
    QString inscricao, nome, inscricaoCliente, nomeCliente, hash, terminal;
    bool existe = false;
};

class TBancoLocalConnect : public QObject {
    Q_OBJECT
public:
    static QString NOME_BANCO_SQLITE();   // "KestroConnect.db"
    static constexpr int GLOBAL_LOG_LIMIT = 1000;
    static constexpr int GLOBAL_LOG_LIMIT_CRITICAL = 2000;
    static constexpr int GLOBAL_LOG_DELETE_ROW = 100;
    static constexpr qint64 GLOBAL_NFE_LIMIT = 100000;
    static constexpr qint64 GLOBAL_NFE_DELETE_ROW = 1000;
    static constexpr int GLOBAL_NFE_LIMIT_INDEX = 1000;

    explicit TBancoLocalConnect(TBancoLocal& banco, QObject* parent = nullptr);

    TBancoLocal& banco() { return fBanco; }

    // Send records.
    bool isArquivoProcessado(const QString& hash);
    void inserirNota(const QString& arquivoNome, const QString& chave, const QString& arquivoHash,
                     const QDate& dataEnvio, const QString& descricao, const QTime& horaEnvio);
    // Resend request: deletes the records of the given access keys (none: nothing).
    int reenviarNotas(const QStringList& chaves);
    qint64 quantidadeNotas();
    void apagarNotasAntigas(qint64 quantidade);
    std::optional<QDate> dataEnvioMaisAntiga();
    // One page of the sent list (1-based page of 1000 rows, newest first).
    void listarEnviados(int pagina, TDataSet& destino);

    // nfeApagarBanco: how many records to delete before an upload of `pendentes`
    // rows when there are `quantidade` records.
    static qint64 quantidadeApagar(qint64 quantidade, qint64 pendentes);
    // nfeGerenciarBanco without the check box: deletes what quantidadeApagar says;
    // when it deleted, answers the oldest remaining send date (the caller puts it in
    // the filter edit and sends it with sincronizarData).
    struct TResultadoGerenciamento {
        qint64 apagados = 0;
        std::optional<QDate> dataMaisAntiga;
    };
    TResultadoGerenciamento gerenciarNotas(qint64 pendentes);

    // Sent-list paging (atualizarIndiceListaNFeEnviados): the page shown after
    // asking for `aIndice` (0 first, 1 next, -1 previous, other: that page) on page
    // `paginaAtual` with `quantidade` records.
    static int calcularPagina(int paginaAtual, int aIndice, qint64 quantidade);
    // The page ">>" asks for.
    static int paginaUltima(qint64 quantidade);

    // Event log: the whole step runs on the main thread (handed over from tasks):
    // limits, then the insert with today's date and now's time; emits logRegistrado.
    void log(int aStatus, const QString& aDescricao);
    // The same on the caller's thread with the given moment (tests, and log itself).
    void registrarEvento(int aStatus, const QString& aDescricao, const QDateTime& momento);
    void listarLog(TDataSet& destino);

    // Folders to scan.
    void listarDiretorios(TDataSet& destino);
    bool isDiretorioCadastrado(const QString& caminho);
    void inserirDiretorio(const QString& caminho);
    void excluirDiretorio(qint64 id);
    // "Adicionar": checks (blank or missing folder, duplicate) with their warnings
    // through the dialog service; true when the folder was added.
    bool adicionarDiretorio(const QString& caminho);

    // Account data.
    TContaLocal conta();
    QList<std::pair<QString, QString>> empresas();   // (INSCRICAO, HASH)
    bool isEmpresaCadastrada(const QString& inscricao);
    void inserirConta(const TContaLocal& conta);
    void inserirEmpresaAdicional(const QString& inscricao, const QString& hash);
    void removerEmpresaAdicional(const QString& inscricao);

    // Schema.
    int versaoBanco();
    void definirVersaoBanco(int versao);
    // buscarVersaoSqliteOnline: operation 10 when versaoSqliteOnline is 0.
    int versaoSqliteOnline() const { return fVersaoSqliteOnline; }
    void setVersaoSqliteOnline(int versao) { fVersaoSqliteOnline = versao; }
    void buscarVersaoSqliteOnline(TWebBrowserKestro* navegador);
    // The schema step of verificarVersaoBancoDados (after the installer step).
    void atualizarEsquema(TWebBrowserKestro* navegador);
    // atualizarVersaoBancoSqlite without the installer step: versaoSqliteOnline := 0,
    // operation 10, schema step.
    void atualizarVersaoBancoSqlite(TWebBrowserKestro* navegador);

    // Date filter.
    // sincronizarData: operation 8; answers the bare answer ("0" = accepted).
    static QString sincronizarData(TWebBrowserKestro* navegador, const QString& hash, const QString& terminal,
                                   const QDate& data);
    // The filter may go back at most 6 calendar years from `hoje`.
    static bool isDataFiltroValida(const QDate& data, const QDate& hoje);
    // "Sincronizar": the checks and questions through the dialog service, then
    // operation 8; true when the service accepted (the caller sets filtroData to
    // `data` and shows "Data sincronizada.").
    static bool sincronizarDataManual(TWebBrowserKestro* navegador, bool sistemaOnline, bool processando,
                                      const QString& hash, const QString& terminal, const QDate& data,
                                      const QDate& hoje);
    // The help text of automatic management (title "Gerenciar registros de notas").
    static QString TEXTO_AJUDA_GERENCIAMENTO();

signals:
    void logRegistrado();
    void diretoriosAlterados();

private:
    TBancoLocal& fBanco;
    std::atomic<int> fVersaoSqliteOnline{0};
};
