#pragma once

#include <atomic>
#include <mutex>

#include <QDate>
#include <QString>

#include "servico/UEmpresas.h"

// The state of the main window that the send cycle, the upload and the account
// binding read and change, kept apart from any widget so that the cycle can run
// and be tested without a window. The main window owns one TEstadoJanela and
// implements IJanelaEnvio; the cycle reads the flags from its task and calls
// IJanelaEnvio only on the main thread (handed over synchronously).

enum class TEtapa { eInicializacao, eEnvio };

class TEstadoJanela {
public:
    // Flags shared between threads. Only their owners change them: `processando`
    // by the send cycle; `sistemaOnline` and `podePausar` by the binding check,
    // pause/resume and the installer check; `pausado` by pause/resume.
    std::atomic<TEtapa> etapa{TEtapa::eInicializacao};
    std::atomic_bool sistemaOnline{false};
    std::atomic_bool pausado{false};
    std::atomic_bool podePausar{false};
    std::atomic_bool processando{false};
    std::atomic_bool buscandoPorManifesto{false};
    std::atomic_bool manifestoAtivado{false};

    // Values written on the main thread and read by the tasks (each copy taken
    // under the lock).
    QString getHash() const { return ler(fHash); }
    void setHash(const QString& v) { escrever(fHash, v); }
    QString getIdOnline() const { return ler(fIdOnline); }
    void setIdOnline(const QString& v) { escrever(fIdOnline, v); }
    QString getNomeCliente() const { return ler(fNomeCliente); }
    void setNomeCliente(const QString& v) { escrever(fNomeCliente, v); }
    // The program's version in four parts (versaoSistema), sent with operation 1.
    QString getVersaoSistema() const { return ler(fVersaoSistema); }
    void setVersaoSistema(const QString& v) { escrever(fVersaoSistema, v); }
    // The company inscription of the configuration page, digits only (the main
    // company of the upload).
    QString getInscricaoEmpresa() const { return ler(fInscricaoEmpresa); }
    void setInscricaoEmpresa(const QString& v) { escrever(fInscricaoEmpresa, v); }
    QDate getFiltroData() const { return ler(fFiltroData); }
    void setFiltroData(const QDate& v) { escrever(fFiltroData, v); }
    int getVersaoSqliteOnline() const { return ler(fVersaoSqliteOnline); }
    void setVersaoSqliteOnline(int v) { escrever(fVersaoSqliteOnline, v); }
    // `empresas`: the account's company and the additional ones (rebuilt by the
    // binding; read by the scan and the upload).
    TListaEmpresas getEmpresas() const { return ler(fEmpresas); }
    void setEmpresas(const TListaEmpresas& v) { escrever(fEmpresas, v); }

private:
    template <typename T>
    T ler(const T& campo) const
    {
        std::lock_guard trava(fTrava);
        return campo;
    }
    template <typename T>
    void escrever(T& campo, const T& valor)
    {
        std::lock_guard trava(fTrava);
        campo = valor;
    }

    mutable std::mutex fTrava;
    QString fHash;
    QString fIdOnline;
    QString fNomeCliente;
    QString fVersaoSistema;
    QString fInscricaoEmpresa;
    QDate fFiltroData;
    int fVersaoSqliteOnline = 0;
    TListaEmpresas fEmpresas;
};

// What the send cycle and the binding ask of the main window. Every member is
// called on the main thread only. The defaults do nothing, so a window (or a
// test) implements what it shows.
class IJanelaEnvio {
public:
    virtual ~IJanelaEnvio() = default;

    // verificarConexaoInternet: the connectivity test; when it fails the window
    // starts its reconnect countdown. True when online.
    virtual bool verificarConexaoInternet() = 0;
    // habilitaCampos: the folder group only while no cycle runs, and so on.
    virtual void habilitaCampos() {}
    // Pauses/resumes the display of the folder list while the cycle walks it.
    virtual void pausarListaDiretorios(bool pausar) { (void)pausar; }

    // The check boxes "Exibir erros de leituras de XML" and "Cancelar próximo envio".
    virtual bool isExibirErrosLeitura() const { return false; }
    virtual bool isCancelarProximoEnvio() const { return false; }
    virtual void desmarcarCancelarProximoEnvio() {}

    // The date edit "A partir de:" takes the filter date and the label shows
    // "Data sincronizada." in green.
    virtual void mostrarFiltroData(const QDate& data) { (void)data; }

    // lblProcesso shown with this text.
    virtual void mostrarProcesso(const QString& texto) { (void)texto; }
    // The progress bar shown with this maximum, at position 0 (with lblProcesso).
    virtual void iniciarProgresso(int maximo) { (void)maximo; }
    virtual void avancarProgresso() {}
    // Traffic figures: megabytes ("1,5 MB") and time ("01:05").
    virtual void mostrarTrafego(const QString& megabytes, const QString& tempo) { (void)megabytes; (void)tempo; }
    // End of an upload: bar to 0, lblProcesso "Aguardando processamento...", both
    // hidden, traffic back to "00:00" and "0.00 MB".
    virtual void finalizarProgresso() {}
    // The caption of the tab "Em processo": "Em processo (n)".
    virtual void setTituloEmProcesso(int quantidade) { (void)quantidade; }
    // Refresh the log list / the sent list.
    virtual void atualizarLog() {}
    virtual void atualizarEnviados() {}

    // The installer and schema check (verificarVersaoBancoDados).
    virtual void verificarVersaoBancoDados() {}
    // atualizarVersaoBancoSqlite: operation 10 and the schema step.
    virtual void atualizarVersaoBancoSqlite() {}
    // nfeGerenciarBanco before an upload of `pendentes` rows (only when the
    // automatic management is checked).
    virtual void gerenciarRegistrosEnvio(int pendentes) { (void)pendentes; }

    // The waiting window of the binding ("Buscando dados online...").
    virtual void criaAguardandoConnect(const QString& texto) { (void)texto; }
    virtual void destroiAguardandoConnect() {}
};
