#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "UClienteS3.h"
#include "UDataSet.h"
#include "envio/UEnviosInterrompidos.h"
#include "envio/UEstadoEnvio.h"
#include "envio/UNotasPendentes.h"

class TBancoLocalConnect;
class TTarefa;
class TWebBrowserKestro;

// The send cycle: one task on the pool that checks that the account may send,
// scans the configured folders for fiscal XML files, keeps the new documents
// that pass the date filter, zips each into "Zip" and appends it to the pending
// list; then announces each pending row to the service, stores the zip as a
// private object in the company's bucket and records it in NOTA. A document is
// recorded only after the service accepted it (or called it a duplicate) and,
// when asked for, after its upload succeeded, so a failure leaves the file to
// the next cycle; a recorded file is never sent again.
//
// Created on the main thread by the main window, which keeps it for the whole
// run. The task reads the window's flags from TEstadoJanela and calls
// IJanelaEnvio only on the main thread.
class TCicloEnvio {
public:
    static QString PASTA_COMPACTADOS();   // "Zip"
    static constexpr quint8 CONTADOR_ENVIO = 5;
    static QString MENSAGEM_ACESSO_BLOQUEADO();   // "Acesso bloqueado do servidor."
    static QString MENSAGEM_LIMITE_ARMAZENAMENTO();
    // Beside the program: the digests of documents announced to the service and
    // not yet recorded, one per line (TEnviosInterrompidos).
    static QString ARQUIVO_ANUNCIADOS_SEM_ENVIO();

    TCicloEnvio(TEstadoJanela& estado, IJanelaEnvio& janela, TBancoLocalConnect& banco, TWebBrowserKestro* navegador,
                TConexaoS3 conexaoArmazenamento);
    // Cancels a running cycle and waits for it.
    ~TCicloEnvio();
    TCicloEnvio(const TCicloEnvio&) = delete;
    TCicloEnvio& operator=(const TCicloEnvio&) = delete;

    // carregarNotas: starts a cycle on the task pool and returns at once. The
    // cycle itself ends at its first step when one is running or the program is
    // offline. The handle lets the window wait for it at shutdown.
    std::shared_ptr<TTarefa> carregarNotas();
    // The task of the last cycle started (null before the first).
    std::shared_ptr<TTarefa> getTarefa() const { return fTarefas.empty() ? nullptr : fTarefas.back(); }

    // The pending grid's model (main thread).
    TModeloNotasPendentes* getModeloPendentes() const { return fModelo.get(); }
    // The pending list `cdsNotas`; read it only while no cycle runs.
    const TDataSet& getNotas() const { return fNotas; }
    // Files found by the last scan (`arquivo`); read it only while no cycle runs.
    QStringList getArquivos() const { return fArquivos; }
    // Buckets known to exist in this run (`pastasVerificadas`).
    QStringList getPastasVerificadas() const;
    // Why no document can be announced now: the list of interrupted sends is there
    // and could not be read at creation, nor by an upload since; empty once it was
    // read. Any thread.
    QString getAvisoEnviosInterrompidos() const;

    // How long the task pauses between two files and two rows; 0: none, only
    // the cancellation test. Default 0.
    void setPausaMs(int ms) { fPausaMs = ms; }
    // Least interval between two progress hand-overs of the scan ("Verificando
    // arquivo i de n." and the new rows of the grid); 0: one per file. Default 100.
    void setIntervaloTelaMs(int ms) { fIntervaloTelaMs = ms; }

    // The steps, public so that the main window and the tests can name them. All
    // run on the cycle's task unless said otherwise.

    // verificarDisponibilidade: operation 3; true when the account may send.
    bool verificarDisponibilidade();
    // aplicarAdvertencia: operation 7 and the deletion of the named keys' records.
    void aplicarAdvertencia();
    // The scan, from the folder list (the program's folder when it is empty).
    void listarDiretorios();
    // uploadNota: the second half for the whole pending list.
    void uploadNota();

private:
    void executar(TTarefa& tarefa);
    struct TZipPendente;
    class TFilaCompactacao;

    void lerArquivos();
    void adicionarArquivo(const QString& arquivo);
    void coletarZips(bool todos);
    void erroLeitura(const QString& mensagem);
    void atualizarTelaVarredura(int indice, bool forcar);
    qint64 informarNota(int linha);
    void verificarPasta(const QString& aNomePasta);
    QString getBucketDaLinha(int linha, const QString& inscricaoPrincipal) const;
    QString evitarSobrescrita(int linha, const QString& bucket);
    // The names the bucket holds, listed once per upload; none when they are not
    // known (a listing refused, failed or too long): each object is then asked for.
    const std::optional<QSet<QString>>& objetosDoBucket(const QString& bucket);
    bool isMesmoDocumento(const QString& bucket, const QString& nome, const QByteArray& zip) const;
    void enviarRelatorioArmazenamento(qint64 armazenamentoAtual);
    // The event log of the local database; raises ELogIndisponivel (UCicloEnvio.cpp)
    // when the event cannot be written.
    void log(const QString& texto);
    // An error that escaped the cycle, reported once: in the event log behind
    // "Erro geral: ", or in the program's own log when the database cannot be
    // written. Never raises.
    void registrarFalha(std::exception_ptr erro);
    // The cycle's task was asked to stop (the program is closing).
    static bool isCancelado();
    void pausar();
    QVariantList valoresLinha(int linha) const;
    QString textoDaLinha(int linha, const char* campo) const;

    TEstadoJanela& fEstado;
    IJanelaEnvio& fJanela;
    TBancoLocalConnect& fBanco;
    TWebBrowserKestro* fNavegador;
    TClienteS3 fS3;

    TDataSet fNotas;                 // cdsNotas, written by the task
    TDataSet fCopiaGrade;            // what the grid shows, main thread only
    std::unique_ptr<TModeloNotasPendentes> fModelo;
    QStringList fArquivos;           // arquivo
    QSet<QString> fPastasVerificadas;
    // objetosDoBucket, for the running upload (only its task uses it), and how many
    // pages of a listing it reads: one page answers for up to 1,000 names, worth it
    // while it saves at least a hundred requests of one object each.
    QHash<QString, std::optional<QSet<QString>>> fObjetosBucket;
    int fPaginasListagem = 1;
    static constexpr int ENVIOS_POR_PAGINA_LISTADA = 100;
    mutable std::mutex fTravaPastas;
    // what getAvisoEnviosInterrompidos answers: copied at creation and once an upload read the list
    void guardarAvisoEnviosInterrompidos();
    mutable std::mutex fTravaAviso;
    QString fAvisoInterrompidos;
    // Announced and not yet recorded, on the disk before each announcement (only the
    // cycle's task, one cycle at a time, uses it after the constructor).
    TEnviosInterrompidos fInterrompidos;

    // Scan state of the running cycle.
    QSet<QString> fNomesZip;         // zip names used in this cycle
    QSet<QString> fHashesCiclo;      // digests already in the pending list
    QSet<QString> fEnviados;         // digests of NOTA, read as the scan starts
    TListaEmpresas fEmpresasCiclo;   // the state as the scan started
    QString fInscricaoCiclo;
    QDate fFiltroCiclo;
    QDate fHojeCiclo;                // today, as the scan started
    QList<QVariantList> fLinhasNovas;   // rows not yet handed to the grid
    QElapsedTimer fUltimaTela;
    TFilaCompactacao* fFila = nullptr;   // the zips of the running scan
    bool fExibirErros = false;
    bool fPastaZipCriada = false;
    int fTotalArquivos = 0;

    std::vector<std::shared_ptr<TTarefa>> fTarefas;   // started and not seen ended
    int fPausaMs = 0;
    int fIntervaloTelaMs = 250;
};
