#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>

#include "manifesto/UConfiguracaoManifesto.h"
#include "manifesto/UManifestoMotor.h"

class TEstadoJanela;
class TTarefa;
class TTemporizador;

// What the main window shows of a manifest run. Called on the main thread only.
class IObservadorManifesto {
public:
    virtual ~IObservadorManifesto() = default;
    // One line appended to the memo (memoDadosManifesto). A line may hold line
    // breaks ("\r"); getMemo() keeps it split.
    virtual void linhaManifestoAdicionada(const QString& linha) { (void)linha; }
    // The flags, the buttons "Iniciar busca"/"Interromper busca" or the page state changed.
    virtual void estadoManifestoAlterado() {}
};

// The manifest run: for every row of `configuracao_manifesto`, the NF-e and then
// the CT-e documents addressed to that company since its last NSU are fetched
// from the national distribution (TManifesto), the acknowledgement is sent where
// it is missing, the returned XML files are saved under "Xml Manifesto" (which
// the send cycle scans as its folder row -1) and the NSUs of complete answers are
// stored back into the row.
//
// The trigger and the buttons run on the main thread; the run is one task of the
// pool over a copy of the rows taken on the main thread, and it hands every
// change of the memo, the flags, the page and the stored NSU to the main thread.
class TBuscaManifesto {
public:
    static constexpr int LIMITE_LINHAS_MEMO = 5000;

    TBuscaManifesto(TEstadoJanela& estado, TPaginaConfiguracaoManifesto& configuracao, TTemporizador& timerManifesto);
    // Cancels a running run and waits for it.
    ~TBuscaManifesto();
    TBuscaManifesto(const TBuscaManifesto&) = delete;
    TBuscaManifesto& operator=(const TBuscaManifesto&) = delete;

    void setObservador(IObservadorManifesto* observador) { fObservador = observador ? observador : &fObservadorPadrao; }

    // timerManifestoTimer: starts a run when allowed (no row being edited, a row
    // exists, online and not paused, no run going on).
    void timerManifestoTimer();
    // "Iniciar busca".
    void btnCertificadoAnteciparClick() { timerManifestoTimer(); }
    // "Interromper busca": the run stops at its next row or document.
    void btnInterromperCertificadoClick();

    bool isIniciarHabilitado() const { return fIniciarHabilitado; }
    bool isInterromperHabilitado() const { return fInterromperHabilitado; }
    // The memo's lines, the last LIMITE_LINHAS_MEMO of them (main thread).
    const QStringList& getMemo() const { return fMemo; }

    // The task of the last run (null before the first), for shutdown.
    std::shared_ptr<TTarefa> getTarefa() const { return fTarefa; }
    // Told on the main thread with each run's task as it starts.
    std::function<void(const std::shared_ptr<TTarefa>&)> aoIniciarTarefa;
    // Called with each row's engine before it is used (tests shorten its waits and limits).
    std::function<void(TManifesto&)> aoCriarMotor;

    // One document of a distribution (on the run's task). Raises only for what
    // fails the whole row (transport, certificate, interruption).
    void processarDocumentoManifesto(TDocumento& documento, TManifesto& motor, const TLinhaManifesto& linha);

private:
    void executar(TTarefa& tarefa, QList<TLinhaManifesto> linhas);
    void processarLinha(TLinhaManifesto& linha);
    void buscar(TManifesto& motor, const TLinhaManifesto& linha, TTipoDocumento tipo);
    // Hands one memo line to the main thread and waits.
    void memo(const QString& linha);
    void adicionarMemo(const QString& linha);
    void alterado();

    TEstadoJanela& fEstado;
    TPaginaConfiguracaoManifesto& fConfiguracao;
    TTemporizador& fTimerManifesto;
    IObservadorManifesto fObservadorPadrao;
    IObservadorManifesto* fObservador = &fObservadorPadrao;

    QStringList fMemo;
    bool fIniciarHabilitado = true;
    bool fInterromperHabilitado = false;
    std::shared_ptr<TTarefa> fTarefa;
    std::atomic_bool fInterrompido{false};
    // The engine of the row being handled, so that an interruption also stops its
    // walk between answers that bring no document.
    std::mutex fTravaMotor;
    TManifesto* fMotor = nullptr;
};
