#pragma once

#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "UCertificadoDigital.h"
#include "UExcecoes.h"

// The client of the national DF-e web services: SOAP 1.2 over HTTPS with the
// company's certificate as client certificate (THttp), peer verification against
// the installation's "DfeArquivoCA" chain, never below TLS 1.2.
//   - distribution (distDFeInt by last NSU, 15 digits, or by access key) and its
//     answer retDistDFeInt with the docZip items (base64 of gzip);
//   - the recipient's events (envEvento, enveloped XMLDSig) on the national
//     environment's NFeRecepcaoEvento4.

// Transport failures (no answer, HTTP error, TLS refusal, unreadable answer).
// The message names the service's address.
class EDFeTransporte : public EErro {
public:
    using EErro::EErro;
};

enum class TFamiliaDfe { NFe, CTe, MDFe };

// TLS versions the component is asked for. Only the highest version changes:
// every state keeps TLS 1.2 as the lowest.
enum TSSLType { LT_all, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2 };

// The situation of a distributed document (first value: authorised).
enum TSituacaoDFe { snAutorizado, snDenegado, snCancelado, snEncerrado };

enum class TServicoDfe { DistribuicaoNFe, DistribuicaoCTe, DistribuicaoMDFe, RecepcaoEventoNFe };

namespace EnderecosDfe {
// The production address of a service, with scheme://host[:port] replaced by the
// installation setting "DfeEnderecoBase" when it is set.
QString url(TServicoDfe servico);
}  // namespace EnderecosDfe

// The summary of one distributed item. Filled for summaries and for full
// documents alike (from the document and its protocol).
struct TResumoDFe {
    QString chDFe;
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QDateTime dhEmi;
    int tpNF = -1;
    double vNF = 0;
    QString nProt;
    TSituacaoDFe cSitDFe = snAutorizado;
};

// An event inside an item (processed event or event summary).
struct TEventoDFe {
    QString chDFe;
    int tpEvento = 0;
    QString CNPJCPF;
    QDateTime dhEvento;
};

struct TDocZip {
    qint64 NSU = 0;
    QString schema;        // the name before "_v": "resNFe", "procNFe", "procEventoNFe", "resEvento"
    QString versaoSchema;  // what followed "_v"
    QString xml;           // the unpacked document
    QString erro;          // why the item could not be unpacked (empty when it was)
    TResumoDFe resDFe;
    TEventoDFe procEvento;
    TEventoDFe resEvento;
};

struct TRetDistDFeInt {
    int cStat = 0;
    QString xMotivo;
    QDateTime dhResp;
    qint64 ultNSU = 0;
    qint64 maxNSU = 0;
    QList<TDocZip> docZip;
};

// One event to send.
struct TEventoEnvio {
    int cOrgao = 91;         // the national environment
    QString chave;           // access key (44 digits)
    QString inscricao;       // author: CNPJ (14 digits) or CPF (11)
    QDateTime dhEvento;
    int tpEvento = 210210;
    int nSeqEvento = 1;
};

struct TRetInfEvento {
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    int tpEvento = 0;
    QString nProt;
    QDateTime dhRegEvento;
};

struct TRetEnvEvento {
    int cStat = 0;
    QString xMotivo;
    QList<TRetInfEvento> retEvento;
};

// Event codes and their descriptions.
QString descricaoEvento(int tpEvento);
// "ID" + event code + key + sequence in two digits (54 characters for a 44-digit key).
QString idEvento(int tpEvento, const QString& chave, int nSeqEvento);
// ISO date and time with the numeric offset the services want ("-03:00", never "Z").
QString dataHoraDfe(const QDateTime& dataHora);
// Unpacks one docZip content: base64, then gzip. Raises EErro when broken or too large.
QByteArray descompactarDocZip(const QByteArray& base64);
// Reads a distribution answer (the SOAP envelope or the bare retDistDFeInt). Raises EDFeTransporte.
// An item that cannot be unpacked is kept with its `erro` and nothing else read from it.
// Dates are kept as written (with the offset they carry), never moved to this computer's zone.
TRetDistDFeInt lerRetDistDFeInt(const QByteArray& xml);

// One component per family (NF-e, CT-e, MDF-e): the certificate it signs and
// connects with, its TLS state, the last distribution answer and the events.
class TComponenteDfe {
public:
    explicit TComponenteDfe(TFamiliaDfe familia);
    ~TComponenteDfe();

    TFamiliaDfe getFamilia() const { return fFamilia; }
    TCertificadoDigital& ssl() { return fCertificado; }

    TSSLType getSSLType() const { return fTipoSSL; }
    void setSSLType(TSSLType tipo) { fTipoSSL = tipo; }

    // Saves requests and answers as files under `pasta` (debug).
    void setSalvarArquivos(bool salvar, const QString& pasta);
    // Time limits of one request (ms).
    void setLimites(int conexaoMs, int totalMs);

    // Distribution. True when the service found documents or had nothing new
    // (137, 138); false for any other answer, with msgDistribuicao() telling it.
    // Transport failures raise EDFeTransporte; certificate failures EDFeSSL.
    bool distribuicaoDFePorUltNSU(int cUFAutor, const QString& inscricao, qint64 ultNSU);
    bool distribuicaoDFePorChave(int cUFAutor, const QString& inscricao, const QString& chave);
    // Takes a saved answer as the last one (debug).
    bool carregarRetornoDistribuicao(const QByteArray& xml);
    void limparDistribuicao();
    const TRetDistDFeInt& getRetDistDFeInt() const { return fRetDist; }
    QString getMsgDistribuicao() const { return fMsgDist; }
    QByteArray getRetWsDistribuicao() const { return fRetWsDist; }

    // Events (NF-e family only).
    void limparEventos();
    void adicionarEvento(const TEventoEnvio& evento);
    // Signs and sends the events as batch `idLote`. True when the batch was processed (128).
    bool enviarEvento(int idLote);
    const TRetEnvEvento& getRetEnvEvento() const { return fRetEvento; }
    QString getMsgEvento() const { return fMsgEvento; }
    // The signed envEvento of the last sending.
    QByteArray getXmlEnvioEvento() const { return fXmlEnvio; }

private:
    // `retorno` receives the answer's body also when the service answers an HTTP error.
    QByteArray postar(TServicoDfe servico, const QByteArray& acao, const QByteArray& envelope, const QString& nome,
                      QByteArray* retorno);
    bool distribuir(int cUFAutor, const QString& inscricao, const QByteArray& consulta);
    void salvar(const QString& nome, const QByteArray& conteudo);

    TFamiliaDfe fFamilia;
    TCertificadoDigital fCertificado;
    TSSLType fTipoSSL = LT_TLSv1_2;
    bool fSalvarArquivos = false;
    QString fPastaArquivos;
    int fLimiteConexaoMs = 15000;
    int fLimiteTotalMs = 60000;
    TRetDistDFeInt fRetDist;
    QString fMsgDist;
    QByteArray fRetWsDist;
    QList<TEventoEnvio> fEventos;
    TRetEnvEvento fRetEvento;
    QString fMsgEvento;
    QByteArray fXmlEnvio;
};
