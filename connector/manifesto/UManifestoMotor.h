#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

#include "manifesto/UDocumento.h"
#include "UTransporteDfe.h"

// The DF-e distribution engine of one company and one certificate: walks the
// national distribution by last NSU, turns the answers into documents handed to a
// callback, queries documents by key and sends the recipient's acknowledgement.

// What the engine needs of a manifest configuration row.
class TConfiguracaoManifesto {
public:
    // A store certificate by serial.
    TConfiguracaoManifesto(const QString& numeroSerie, const QString& senha, const QString& inscricao, const QString& uf,
                           bool certificadoNuvem);
    // A PFX file's bytes.
    TConfiguracaoManifesto(const QString& senha, const QString& inscricao, const QString& uf, const QByteArray& pfx,
                           bool certificadoNuvem);

    QString getNumeroSerieCertificado() const { return fNumeroSerie; }
    QByteArray getCertificadoPFX() const { return fPfx; }
    QString getSenhaCertificado() const { return fSenha; }
    QString getInscricao() const { return fInscricao; }
    QString getUf() const { return fUf; }
    bool isCertificadoNuvem() const { return fNuvem; }

private:
    QString fNumeroSerie;
    QByteArray fPfx;
    QString fSenha;
    QString fInscricao;
    QString fUf;
    bool fNuvem = false;
};

// Acknowledgement event codes (the event types the engine sends).
enum TTipoEventoManifesto { teManifDestConfirmacao = 210200, teManifDestCiencia = 210210,
                            teManifDestDesconhecimento = 210220, teManifDestOperNaoRealizada = 210240 };

class TManifesto {
public:
    // What the callback receives: a document of an answer (with that answer's
    // ultNSU and the service's maxNSU); or, without a document, either a notice in
    // `mensagem` (the TLS change; with `aviso`, one for the user: an item skipped, a
    // walk ended because the service did not move on) or, with `respostaProcessada`,
    // the notice that every item of the answer ending at `ultimoNsu` was handled
    // (also when none of them reached the callback), so that this NSU may be stored.
    struct TProcessamento {
        std::shared_ptr<TDocumento> documento;
        QString mensagem;
        qint64 ultimoNsu = 0;
        qint64 ultimoNsuWs = 0;
        bool respostaProcessada = false;
        bool aviso = false;
    };
    // Runs on the engine's thread. An exception thrown here ends the walk as a failure
    // of the answer: EErro "Erro ao processar o retorno do Web Service: " followed by its
    // message (the stop of the task, EThreadTerminated, passes as it is).
    using TCallback = std::function<void(const TProcessamento&)>;
    using TDocumentos = QList<std::shared_ptr<TDocumento>>;

    explicit TManifesto(std::shared_ptr<TConfiguracaoManifesto> configuracao);
    ~TManifesto();

    // The walk from `nsu` until the service has nothing newer; the documents found
    // (none when interrupted). Raises on failures that end it.
    TDocumentos getDocumentos(TTipoDocumento tipo, const TCallback& callback, qint64 nsu);
    TDocumentos getDocumentos(TTipoDocumento tipo, qint64 nsu) { return getDocumentos(tipo, {}, nsu); }
    TDocumentos getTodosDocumentos(const TCallback& callback);

    // Query by key; fills the document.
    void atualizarDocumento(TDocumento& documento);
    std::shared_ptr<TDocumento> newDocumento(const QString& chave);
    QString getXml(const QString& chave);

    // The acknowledgement (or another manifestation) of a document. True when the
    // document ends manifested or with its XML downloaded.
    bool manifestar(TDocumento& documento, int tipoEvento, int& cStat, QString& mensagem);
    bool manifestar(TDocumento& documento, int tipoEvento);
    bool manifestar(const QString& chave, int tipoEvento, int& cStat, QString& mensagem);

    void processarDocumento(TDocumento* documento, TComponenteDfe& componente);
    // False when an interruption stopped it before the answer's last item.
    bool processarRetornoWs(TComponenteDfe& componente, const TCallback& callback,
                            std::map<QString, std::shared_ptr<TDocumento>>& documentos);
    void verificarCertificado(TComponenteDfe& componente);
    void nextSslType(TComponenteDfe& componente);
    // Sets a new component up for this engine (debug files, limits, certificate, password,
    // TLS); only the NF-e, CT-e and MDF-e components are known.
    void configurar(TComponenteDfe& componente);
    TComponenteDfe* getComponenteDfe(TTipoDocumento tipo);
    TComponenteDfe* getComponenteDfeAuxiliar(TTipoDocumento tipo);
    static void validarTipoDocumento(TTipoDocumento tipo);
    static QString getChaveDocumento(const TDocZip& item);
    void salvarRetornoWs(const QByteArray& retorno);

    // May be set from another thread: the walk stops at its next check.
    void setInterromperProcesso(bool valor) { fInterromper = valor; }
    bool isInterromperProcesso() const { return fInterromper; }
    void setusarDataSaidaParaNfEntrada(bool valor) { fUsarDataSaida = valor; }
    bool isUsarDataSaidaParaNfEntrada() const { return fUsarDataSaida; }
    TConfiguracaoManifesto& getConfiguracao() { return *fConfiguracao; }
    TSSLType getTipoSSL() const { return fTipoSSL; }

    // Limits and waits (tests shorten them).
    void setIntervaloTentativasManifestacao(int segundos) { fIntervaloManifestacao = segundos; }
    void setEsperaAposSalvarRetornoMs(int ms) { fEsperaRetornoMs = ms; }
    void setLimiteRetomadas(int limite) { fLimiteRetomadas = limite; }
    void setLimitesRequisicao(int conexaoMs, int totalMs);
    // The yield before each step and item of the walk (1 ms; 0: none).
    void setEsperaPassoMs(int ms) { fEsperaPassoMs = ms; }
    // Debug mode with the file switch: picks a saved distribution answer to be
    // processed instead of querying (returns the file name, empty for none).
    void setEscolhaArquivoDistribuicao(std::function<QString()> escolha) { fEscolhaArquivo = std::move(escolha); }

    // Whether an answer code of an event is a refusal that may pass later (the
    // service failing or out of order for a while, excessive use): 108, 109, 656, 999.
    static bool isRecusaTransitoria(int cStat);

    // IBGE code of a state ("SP" -> 35); 0 when unknown.
    static int codigoUf(const QString& uf);

private:
    TComponenteDfe* componente(TTipoDocumento tipo, bool auxiliar);
    // A notice for the user: to the log and to the callback (`aviso`).
    void avisar(const TCallback& callback, const QString& mensagem, qint64 ultimoNsu, qint64 ultimoNsuWs);
    void aguardar();

    std::shared_ptr<TConfiguracaoManifesto> fConfiguracao;
    TSSLType fTipoSSL = LT_TLSv1_2;
    std::unique_ptr<TComponenteDfe> fComponentes[6];  // NF-e, NF-e aux, CT-e, CT-e aux, MDF-e, MDF-e aux
    bool fUsarDataSaida = false;
    std::atomic_bool fInterromper{false};
    int fIntervaloManifestacao = 1;
    int fEsperaRetornoMs = 1000;
    int fLimiteRetomadas = 5;
    int fLimiteConexaoMs = 15000;
    int fLimiteTotalMs = 60000;
    int fEsperaPassoMs = 1;
    std::function<QString()> fEscolhaArquivo;
};
