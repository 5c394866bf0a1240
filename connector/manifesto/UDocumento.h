#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "UTransporteDfe.h"

// One fiscal document as the manifest knows it: its access key, type, the
// summary and full XML the distribution service returned, its events, parties,
// dates and manifestation situation; and how its XML files are written.

enum TTipoDocumento { tdNaoDefinido, tdNFe, tdCTe, tdCTeOS, tdMDFe, tdBPe, tdNFCe, tdSat };
enum TTIpoXml { txmlOutros, txmlNormal, txmlCancelamento, txmlCartaCorrecao };
enum TTipoParticipacao { tpEmitente, tpDestinatario, tpKestroConnect, tpIndefinido };
enum TSituacaoManifesto {
    tsmNaoInformado,
    tsmNaoManifestado,
    tsmManifestado,
    tsmXmlBaixado,
    tsmDenegadaOuCancelada,
    tsmCienciaAposManifestacaoFinal,
    tsManifestadoForaDePrazo
};
enum TSituacaoImportacao { tsiNaoImportado, tsiImportado, tsiErroImportacao, tsiEventoCancelamento, tsiArquivoNaoLocalizado };

class TEmpresaPesquisa;

class TDocumento {
public:
    // Called with the full name of each file a save writes (or finds already written).
    using TProcedureSalvar = std::function<void(const QString& arquivo)>;

    TDocumento() = default;

    int getId() const { return fId; }
    void setId(int id) { fId = id; }
    QString getXmlString() const { return fXmlString; }
    // The full XML, or the summary when there is none and `retornarResumoSeIndisponivel`.
    QString getXmlString(bool retornarResumoSeIndisponivel) const;
    void setXmlString(const QString& xml);
    // Reads a full XML or an event XML from its bytes (a zip holding it when the document
    // came through the connector, see isKestroConnect); the MD5 of the content read
    // becomes getHashArquivoBaixado.
    void setXml(const QByteArray& conteudo);
    QString getXmlResumidoString() const { return fXmlResumidoString; }
    void setXmlResumidoString(const QString& xml);
    qint64 getNsu() const { return fNsu; }
    void setNsu(qint64 nsu) { fNsu = nsu; }
    QString getChave() const { return fChave; }
    void setChave(const QString& chave);
    QDateTime getDataHoraEmissao() const { return fDataHoraEmissao; }
    void setDataHoraEmissao(const QDateTime& d) { fDataHoraEmissao = d; }
    QDateTime getDataHoraSaida() const { return fDataHoraSaida; }
    void setDataHoraSaida(const QDateTime& d) { fDataHoraSaida = d; }
    QString getInscricaoEmitente() const { return fInscricaoEmitente; }
    void setInscricaoEmitente(const QString& v) { fInscricaoEmitente = v; }
    QString getnomeEmitente() const { return fNomeEmitente; }
    void setnomeEmitente(const QString& v) { fNomeEmitente = v; }
    QString getinscricaoDestinatario() const { return fInscricaoDestinatario; }
    void setinscricaoDestinatario(const QString& v) { fInscricaoDestinatario = v; }
    QString getnomeDestinatario() const { return fNomeDestinatario; }
    void setnomeDestinatario(const QString& v) { fNomeDestinatario = v; }
    const QStringList& getEventos() const { return fEventos; }
    void adicionarEvento(const QString& xml) { fEventos.append(xml); }
    TSituacaoManifesto getSituacaoManifesto() const { return fSituacaoManifesto; }
    void setSituacaoManifesto(TSituacaoManifesto s) { fSituacaoManifesto = s; }
    QString getMotivo() const { return fMotivo; }
    void setMotivo(const QString& m) { fMotivo = m; }
    bool isUsarDataSaidaParaNfEntrada() const { return fUsarDataSaidaParaNfEntrada; }
    void setusarDataSaidaParaNfEntrada(bool v) { fUsarDataSaidaParaNfEntrada = v; }
    QString getHashArquivoBaixado() const { return fHashArquivoBaixado; }
    QString getHashArquivoServidor() const { return fHashArquivoServidor; }
    void setHashArquivoServidor(const QString& v) { fHashArquivoServidor = v; }
    // Whether the XML read is the one the server knows (equal digests).
    bool isXmlConsistente() const { return fHashArquivoServidor == fHashArquivoBaixado; }
    // The checks of the parties against the key and the XML (the given text, else the
    // full XML); `mensagem` lists what diverges.
    bool isConsistente(QString& mensagem, const QString& xml = {}) const;
    bool isConsistente(const QString& xml) const;
    // The value at a dotted tag path of the full XML.
    template <typename T>
    T getValorTag(const QString& caminhoTag) const;
    // Kept per party by the office-side import; not set by this program.
    TSituacaoImportacao getSituacaoImportacaoEmitente() const { return fSituacaoImportacaoEmitente; }
    void setSituacaoImportacaoEmitente(TSituacaoImportacao v) { fSituacaoImportacaoEmitente = v; }
    TSituacaoImportacao getSituacaoImportacaoDestinatario() const { return fSituacaoImportacaoDestinatario; }
    void setSituacaoImportacaoDestinatario(TSituacaoImportacao v) { fSituacaoImportacaoDestinatario = v; }
    QDateTime getTimeout() const { return fTimeout; }
    void setTimeout(const QDateTime& v) { fTimeout = v; }
    bool isLiberadoManifestomanual() const { return fLiberadoManifestomanual; }
    void setLiberadoManifestomanual(bool v) { fLiberadoManifestomanual = v; }
    // The document came through the connector: its input XML is a zip, and a save without
    // a folder goes only to the processing company's folder.
    bool isKestroConnect() const { return fKestroConnect; }
    void setKestroConnect(bool v) { fKestroConnect = v; }
    QString getNomeArquivo() const { return fNomeArquivo; }
    void setNomeArquivo(const QString& v) { fNomeArquivo = v; }
    // The company the document is being processed for, held with the company map (a
    // rebuilt map does not free it while the document uses it).
    const std::shared_ptr<TEmpresaPesquisa>& getEmpresaProcessou() const { return fEmpresaProcessou; }
    void setEmpresaProcessou(std::shared_ptr<TEmpresaPesquisa> v) { fEmpresaProcessou = std::move(v); }
    QString getInscricaoDownload() const { return fInscricaoDownload; }
    void setInscricaoDownload(const QString& v) { fInscricaoDownload = v; }
    int getStatusManifesto() const { return fCStat; }
    // Sets the answer code and the situation it means.
    void setStatusManifesto(int cStat);

    // The summary of the distribution item that brought the document (a copy).
    bool temResumoDfe() const { return fTemResumo; }
    const TResumoDFe& getResumoDfe() const { return fResumoDfe; }
    void setResumoDfe(const TResumoDFe& r) { fResumoDfe = r; fTemResumo = true; }
    // Schema name of the last distribution item that filled the document.
    QString schema;

    TTipoDocumento getTipoDocumento();
    int getModeloDocumento() const;
    QString getTipoDocumentoString();
    static QString getTipoDocumentoString(TTipoDocumento tipo);
    bool isTipo(TTipoDocumento tipo) { return getTipoDocumento() == tipo; }
    static TTIpoXml getTipoXml(const QString& xml);

    // Writes one kind of file under a folder (or as a file name with extension). With an
    // empty path the participation rules give the folders, and the file is written once in
    // each (the office-side product; the connector always gives its own folder).
    void salvar(const QString& pastaOuArquivo, TTIpoXml tipo, const TProcedureSalvar& callback = {});
    void salvarXml(const QString& pasta, const TProcedureSalvar& callback = {});
    void salvarXmlCancelamento(const QString& pasta, const TProcedureSalvar& callback = {});
    void salvarXmlCartaCorrecao(const QString& pasta, const TProcedureSalvar& callback = {});
    void salvarTodosXml(const QString& pasta, const TProcedureSalvar& callback = {});
    // Reads a file through setXml; true when a key was found.
    bool loadFromFile(const QString& arquivo);
    // Reads the known files of the document's key (getNomesArquivos); true when a full
    // XML or at least one event was read. Any failure gives false.
    bool carregarXmls();
    // The files of a key that the framework's file map knows: "<key>-procNFe.xml",
    // "<key>.xml", "<key>-canc.xml", in that order.
    static QStringList getNomesArquivos(const QString& chave);
    // The "-procNFe.xml" file when known, else the ".xml" one, then the "-canc.xml" one.
    static QStringList listarArquivosXmlsCorrespondentes(const QString& chave);

private:
    void lerXml(const QString& texto);
    void salvarNaPasta(const QString& pastaOuArquivo, TTIpoXml tipo, const TProcedureSalvar& callback);

    int fId = 0;
    QString fXmlString;
    QString fXmlResumidoString;
    qint64 fNsu = 0;
    QString fChave;
    QDateTime fDataHoraEmissao;
    QDateTime fDataHoraSaida;
    QString fInscricaoEmitente;
    QString fNomeEmitente;
    QString fInscricaoDestinatario;
    QString fNomeDestinatario;
    QStringList fEventos;
    TSituacaoManifesto fSituacaoManifesto = tsmNaoInformado;
    QString fMotivo;
    bool fUsarDataSaidaParaNfEntrada = false;
    QString fHashArquivoBaixado;
    QString fHashArquivoServidor;
    TSituacaoImportacao fSituacaoImportacaoEmitente = tsiNaoImportado;
    TSituacaoImportacao fSituacaoImportacaoDestinatario = tsiNaoImportado;
    QDateTime fTimeout;
    bool fLiberadoManifestomanual = false;
    bool fKestroConnect = false;
    QString fNomeArquivo;
    std::shared_ptr<TEmpresaPesquisa> fEmpresaProcessou;
    QString fInscricaoDownload;
    int fCStat = 0;
    TResumoDFe fResumoDfe;
    bool fTemResumo = false;
    bool fTipoCalculado = false;
    TTipoDocumento fTipoDocumento = tdNaoDefinido;
};

namespace Manifesto {
// The connector's folder for a document's files: <program>/Xml Manifesto/<year>/<month>/<type>/
// (the base folder alone without a document or an issue date).
QString getDiretorioManifesto(TDocumento* documento);
// Date and time of the services' texts: year 1-4, month 6-7, day 9-10, hour
// 12-13, minute 15-16, second 18-19 (the offset is ignored); invalid when unreadable.
QDateTime lerDataHoraPosicoes(const QString& texto);
}  // namespace Manifesto
