/*
 * Walks the DF-e distribution from a given NSU, merges the items of each answer into one document
 * per access key, and sends manifestation events for single documents. Each request goes through a
 * component created on first use and kept per document family, with a second, auxiliary one for
 * queries by key and for events. The walk asks, handles the whole answer, tells the callback that
 * its NSU may be stored, and asks again from there until the service reports nothing higher. The
 * certificate is checked before the first request and again before each retry. The interruption
 * flag and the current TLS state belong to the engine and are shared by all its components.
 */
#include "manifesto/UManifestoMotor.h"

#include <QDateTime>
#include <QThread>

#include "UArquivos.h"
#include "UCertificados.h"
#include "UCodificacao.h"
#include "UDialogos.h"
#include "UHelpers.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "UStrings.h"

namespace {

const QString LOG = QStringLiteral("manifesto");
// Looked for inside error texts: the digits between this mark and the next "]" are the NSU from
// which getDocumentos may resume.
const QString MARCA_RETOMADA = QStringLiteral("[MenorNSUConsulta:");
// Only a failure whose text names this path is retried with another TLS state, so the message of
// the transport has to survive any wrapping on its way to getDocumentos.
const QString SERVICO_NFE = QStringLiteral("NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");

void depuracao(const QString& linha)
{
    Sistema::salvarLogDepuracao(LOG, linha);
}

QString textoTls(TSSLType tipo)
{
    switch (tipo) {
    case LT_all: return QStringLiteral("TLS All");
    case LT_TLSv1: return QStringLiteral("TLS 1.0");
    case LT_TLSv1_1: return QStringLiteral("TLS 1.1");
    case LT_TLSv1_2: return QStringLiteral("TLS 1.2");
    }
    return {};
}

// Several models share one family and so one component: NFC-e goes with NF-e and CT-e OS with
// CT-e. A model without a family raises.
TFamiliaDfe familiaDe(TTipoDocumento tipo)
{
    switch (tipo) {
    case tdNFe:
    case tdNFCe: return TFamiliaDfe::NFe;
    case tdCTe:
    case tdCTeOS: return TFamiliaDfe::CTe;
    case tdMDFe: return TFamiliaDfe::MDFe;
    default: break;
    }
    throw EErro(QStringLiteral("Tipo de documento inválido para esse tipo de operação"));
}

}  // namespace

TConfiguracaoManifesto::TConfiguracaoManifesto(const QString& numeroSerie, const QString& senha,
                                               const QString& inscricao, const QString& uf, bool certificadoNuvem)
    : fNumeroSerie(numeroSerie), fSenha(senha), fInscricao(inscricao), fUf(uf), fNuvem(certificadoNuvem)
{
}

// Leaves the serial number empty, as the other constructor leaves the PFX empty; configurar()
// picks the certificate source by which of them is filled.
TConfiguracaoManifesto::TConfiguracaoManifesto(const QString& senha, const QString& inscricao, const QString& uf,
                                               const QByteArray& pfx, bool certificadoNuvem)
    : fPfx(pfx), fSenha(senha), fInscricao(inscricao), fUf(uf), fNuvem(certificadoNuvem)
{
}

TManifesto::TManifesto(std::shared_ptr<TConfiguracaoManifesto> configuracao) : fConfiguracao(std::move(configuracao)) {}
TManifesto::~TManifesto() = default;

// The limits are kept for components still to be created and also applied to those that already
// exist, so the call works before or after the first request.
void TManifesto::setLimitesRequisicao(int conexaoMs, int totalMs)
{
    fLimiteConexaoMs = conexaoMs;
    fLimiteTotalMs = totalMs;
    for (auto& c : fComponentes) {
        if (c) {
            c->setLimites(conexaoMs, totalMs);
        }
    }
}

// The comparison ignores case and surrounding spaces, so " sp " gives 35.
int TManifesto::codigoUf(const QString& uf)
{
    static const std::pair<const char*, int> codigos[] = {
        {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17}, {"MA", 21}, {"PI", 22},
        {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32},
        {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
    for (const auto& [sigla, codigo] : codigos) {
        if (uf.trimmed().compare(QLatin1String(sigla), Qt::CaseInsensitive) == 0) {
            return codigo;
        }
    }
    return 0;
}

bool TManifesto::isRecusaTransitoria(int cStat)
{
    // 108 and 109: service stopped for a while or without forecast; 656: excessive
    // use, refused for the next hour; 999: an error of the service itself
    return cStat == 108 || cStat == 109 || cStat == 656 || cStat == 999;
}

void TManifesto::aguardar()
{
    if (fEsperaPassoMs > 0) {
        TObjectHelper::aguardarThread(fEsperaPassoMs);
    }
}

// The slot is the family's position times two, plus one for the auxiliary component: CT-e
// auxiliary is 1 * 2 + 1 = 3. This ties the order of TFamiliaDfe to the layout of fComponentes.
// The engine keeps ownership and callers get a plain pointer.
TComponenteDfe* TManifesto::componente(TTipoDocumento tipo, bool auxiliar)
{
    if (tipo == tdNaoDefinido || tipo == tdBPe) {
        throw EErro(QStringLiteral("Tipo de documento inválido para esse tipo de operação"));
    }
    // Relies on the order of the enum. The result is null here, so a caller that dereferences it
    // must have ruled these types out first, as validarTipoDocumento() does for the queries.
    if (tipo >= tdSat) {
        return nullptr;
    }
    const TFamiliaDfe familia = familiaDe(tipo);
    const int indice = static_cast<int>(familia) * 2 + (auxiliar ? 1 : 0);
    auto& c = fComponentes[indice];
    if (!c) {
        // Stored only after configurar() has succeeded; if it raises, the slot stays empty and the
        // next call builds the component anew.
        auto novo = std::make_unique<TComponenteDfe>(familia);
        configurar(*novo);
        c = std::move(novo);
    }
    return c.get();
}

void TManifesto::configurar(TComponenteDfe& componente)
{
    switch (componente.getFamilia()) {
    case TFamiliaDfe::NFe:
    case TFamiliaDfe::CTe:
    case TFamiliaDfe::MDFe:
        break;
    default:
        throw EErro(QStringLiteral("O componente informado não foi previsto."));
    }
    componente.setSalvarArquivos(Sistema::isModoDepuracao(), PastaPrograma::arquivo(QStringLiteral("Distribuição DFe")));
    componente.setLimites(fLimiteConexaoMs, fLimiteTotalMs);
    // The PFX bytes win over the serial number; the serial is used only when there are none.
    if (!fConfiguracao->getCertificadoPFX().isEmpty()) {
        componente.ssl().setDadosPFX(fConfiguracao->getCertificadoPFX());
    } else {
        componente.ssl().setNumeroSerie(fConfiguracao->getNumeroSerieCertificado());
    }
    componente.ssl().setSenha(Codificacao::paraWindows1252(fConfiguracao->getSenhaCertificado()));
    // A component created after a TLS change starts with the state reached so far, not with the
    // initial one.
    componente.setSSLType(fTipoSSL);
}

TComponenteDfe* TManifesto::getComponenteDfe(TTipoDocumento tipo)
{
    return componente(tipo, false);
}

TComponenteDfe* TManifesto::getComponenteDfeAuxiliar(TTipoDocumento tipo)
{
    return componente(tipo, true);
}

void TManifesto::validarTipoDocumento(TTipoDocumento tipo)
{
    if (tipo != tdNFe && tipo != tdCTe && tipo != tdCTeOS && tipo != tdMDFe && tipo != tdNFCe) {
        throw EErro(QStringLiteral("Tipo de documento não é aceito para essa operação."));
    }
}

// The summary's key comes first, then that of a processed event, then that of an event summary;
// the result is empty when the item has none of them. Events are matched to their document through
// this.
QString TManifesto::getChaveDocumento(const TDocZip& item)
{
    if (!item.resDFe.chDFe.isEmpty()) {
        return item.resDFe.chDFe;
    }
    if (!item.procEvento.chDFe.isEmpty()) {
        return item.procEvento.chDFe;
    }
    return item.resEvento.chDFe;
}

// Each failure has its own exception type, so that a caller can tell a refused PIN, an absent
// certificate and an expired one apart. Presence is tested before validity, so an absent
// certificate is never reported as expired.
void TManifesto::verificarCertificado(TComponenteDfe& componente)
{
    TCertificadoDigital& certificado = componente.ssl();
    certificado.setCertificadoNuvem(fConfiguracao->isCertificadoNuvem());
    // A token is logged in with the stored PIN once, here, so that a PIN it refuses is
    // told apart from an absent token: the presence test below would take it for one
    // and try the same PIN again at every check.
    if (!certificado.isCarregado() && !certificado.getNumeroSerie().isEmpty() && !certificado.getSenha().isEmpty()) {
        try {
            certificado.carregarCertificado();
        } catch (const EDFePinRecusado& e) {
            throw ECertificadoPinRecusado(e.mensagem());
        } catch (const std::exception&) {
            // absent or unreadable: the presence test tells it
        }
    }
    if (!Certificados::isPresente(&certificado)) {
        throw ECertificadoDesconectado(QStringLiteral(
            "Certificado desconectado, caso o certificado seja do tipo \"A1\" reinstalar marcando a chave como exportável."));
    }
    if (!Certificados::isValido(&certificado, false)) {
        throw ECertificadoVencido(QStringLiteral("Certificado vencido."));
    }
}

// Moves one step along the ring TLS 1.2, all, 1.1, 1.0 and back to 1.2. The state is the engine's,
// but only the component passed in is switched at once.
void TManifesto::nextSslType(TComponenteDfe& componente)
{
    // The states and their notices stay; none of them goes below TLS 1.2 (see TSSLType).
    switch (fTipoSSL) {
    case LT_TLSv1_2: fTipoSSL = LT_all; break;
    case LT_all: fTipoSSL = LT_TLSv1_1; break;
    case LT_TLSv1_1: fTipoSSL = LT_TLSv1; break;
    case LT_TLSv1: fTipoSSL = LT_TLSv1_2; break;
    }
    componente.setSSLType(fTipoSSL);
}

// The name carries day, hour, minute and second, as in "<inscricao> retWs 03140509.xml" for the
// 3rd at 14:05:09. Two saves within one second would collide, and a failed answer can be saved
// twice in a row, hence the wait afterwards.
void TManifesto::salvarRetornoWs(const QByteArray& retorno)
{
    if (retorno.isEmpty()) {
        return;
    }
    const QString nome = fConfiguracao->getInscricao() + QStringLiteral(" retWs ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("ddHHmmss")) + QStringLiteral(".xml");
    Sistema::salvarLog(nome, QString::fromUtf8(retorno), Sistema::tdDetectar, false);
    // two saves never share a name
    if (fEsperaRetornoMs > 0) {
        QThread::msleep(static_cast<unsigned long>(fEsperaRetornoMs));
    }
}

// Goes through the whole current answer of the component and merges every item with the document's
// key, so a full XML, a summary and events of one key end up in one object. A field already filled
// by an earlier item is mostly kept, while a full document overrides what a summary left.
void TManifesto::processarDocumento(TDocumento* documento, TComponenteDfe& componente)
{
    if (documento == nullptr) {
        throw EErro(QStringLiteral("Documento não informado."));
    }
    const TTipoDocumento tipo = documento->getTipoDocumento();
    if (tipo == tdNaoDefinido) {
        throw EErro(QStringLiteral("Tipo de documento não definido"));
    }
    if (tipo == tdBPe || tipo == tdSat) {
        throw EErro(QStringLiteral("Documentos do tipo \"%1\" não foram implementados.")
                        .arg(TDocumento::getTipoDocumentoString(tipo)));
    }
    for (const TDocZip& item : componente.getRetDistDFeInt().docZip) {
        aguardar();
        if (getChaveDocumento(item) != documento->getChave()) {
            continue;
        }
        // Set before the event summaries are skipped, so the document keeps the schema of its last
        // matching item, whatever that was. An event summary contributes nothing else.
        documento->schema = item.schema;
        if (item.schema == QLatin1String("resEvento")) {
            continue;
        }
        if (documento->getInscricaoEmitente().isEmpty()) {
            documento->setInscricaoEmitente(item.resDFe.CNPJCPF);
        }
        if (documento->getnomeEmitente().isEmpty()) {
            documento->setnomeEmitente(item.resDFe.xNome);
        }
        if (!documento->getDataHoraEmissao().isValid()) {
            documento->setDataHoraEmissao(item.resDFe.dhEmi);
        }
        // A schema such as "procNFe" brings the full XML and "procEventoNFe" an event; both
        // replace the stored summary and NSU. A schema such as "resNFe" falls to the branch below,
        // which fills the summary and the NSU only where they are missing.
        if (item.schema.contains(QLatin1String("proc"))) {
            documento->setResumoDfe(item.resDFe);
            documento->setNsu(item.NSU);
            if (item.schema.contains(QLatin1String("Evento"))) {
                documento->adicionarEvento(item.xml);
            } else {
                documento->setXmlString(item.xml);
                documento->setSituacaoManifesto(tsmXmlBaixado);
            }
            // Read from the full XML held so far; an absent or empty tag leaves the date unset,
            // and a date already valid is not replaced.
            if (!documento->getDataHoraSaida().isValid()) {
                const QString saida = Strings::getValorTag<QString>(documento->getXmlString(), QStringLiteral("ide.dhSaiEnt"));
                if (!saida.isEmpty()) {
                    documento->setDataHoraSaida(Manifesto::lerDataHoraPosicoes(saida));
                }
            }
        } else if (item.schema.contains(QLatin1String("res"))) {
            if (!documento->temResumoDfe()) {
                documento->setResumoDfe(item.resDFe);
            }
            if (documento->getNsu() == 0) {
                documento->setNsu(item.NSU);
            }
            documento->setXmlResumidoString(item.xml);
            // A summary may arrive after the acknowledgement or the full XML, and must not put the
            // document back to not manifested.
            if (documento->getSituacaoManifesto() != tsmManifestado && documento->getSituacaoManifesto() != tsmXmlBaixado) {
                documento->setSituacaoManifesto(tsmNaoManifestado);
            }
            // The company is taken as the recipient unless it issued the document itself.
            if (documento->getInscricaoEmitente() != fConfiguracao->getInscricao()) {
                documento->setinscricaoDestinatario(fConfiguracao->getInscricao());
            }
        }
    }
}

// The log is written with or without a callback. The `aviso` flag separates these notices from the
// TLS change, which reaches the callback without it.
void TManifesto::avisar(const TCallback& callback, const QString& mensagem, qint64 ultimoNsu, qint64 ultimoNsuWs)
{
    Sistema::salvarLog(LOG, mensagem);
    depuracao(mensagem);
    if (callback) {
        TProcessamento aviso;
        aviso.mensagem = mensagem;
        aviso.ultimoNsu = ultimoNsu;
        aviso.ultimoNsuWs = ultimoNsuWs;
        aviso.aviso = true;
        callback(aviso);
    }
}

// `documentos` lives for the whole walk, so a key seen in an earlier answer continues the same
// object. The return value decides whether the answer's NSU may be stored: after a false one the
// remaining items have not been handled.
bool TManifesto::processarRetornoWs(TComponenteDfe& componente, const TCallback& callback,
                                    std::map<QString, std::shared_ptr<TDocumento>>& documentos)
{
    const TRetDistDFeInt& ret = componente.getRetDistDFeInt();
    // One item this engine cannot handle (a model it does not know, such as CT-e OS or
    // GTV-e in the CT-e distribution, or content that cannot be unpacked) is told and
    // skipped: failing the answer for it would repeat that answer on every run for good.
    const auto ignorar = [&](const QString& mensagem) { avisar(callback, mensagem, ret.ultNSU, ret.maxNSU); };
    for (const TDocZip& item : ret.docZip) {
        aguardar();
        if (fInterromper) {
            return false;
        }
        if (!item.erro.isEmpty()) {
            ignorar(QStringLiteral("Item do NSU %1 ignorado, não foi possível lê-lo.\r%2").arg(item.NSU).arg(item.erro));
            continue;
        }
        // Such an item opens no document of its own and still counts as handled.
        // processarDocumento() can yet merge it when its key belongs to a document opened by
        // another item.
        if (item.resDFe.cSitDFe != snAutorizado || item.resDFe.chDFe.isEmpty()) {
            continue;
        }
        // The lookup inserts an empty entry for an unknown key, which `novo` detects. A failure
        // below must remove that entry again, or a half-filled document would appear in the
        // result.
        std::shared_ptr<TDocumento>& documento = documentos[item.resDFe.chDFe];
        const bool novo = !documento;
        if (novo) {
            documento = std::make_shared<TDocumento>();
            documento->setChave(getChaveDocumento(item));
            documento->setusarDataSaidaParaNfEntrada(fUsarDataSaida);
        }
        try {
            processarDocumento(documento.get(), componente);
        } catch (const TObjectHelper::EThreadTerminated&) {
            // The stop of the task must get through before the handlers below, which would turn it
            // into a skipped item or a failure.
            throw;
        } catch (const EErro& e) {
            // Copied before the erase, which destroys the entry that `documento` refers to. A
            // document that came from an earlier item stays in the map.
            const QString chave = documento->getChave();
            if (novo) {
                documentos.erase(item.resDFe.chDFe);
            }
            ignorar(QStringLiteral("Falha ao processar o documento \"%1\" do NSU %2, o item foi ignorado.\r%3")
                        .arg(chave)
                        .arg(item.NSU)
                        .arg(e.mensagem()));
            continue;
        } catch (const std::exception& e) {
            // Only EErro counts as a problem of the single item; any other exception fails the
            // whole answer.
            throw EErro(QStringLiteral("Falha ao processar o documento \"%1\".\r%2").arg(documento->getChave(), mensagemDe(e)));
        }
        // Called per item and not per key: when two accepted items share a key, the callback gets
        // the same object twice.
        if (callback) {
            callback({documento, {}, ret.ultNSU, ret.maxNSU});
        }
    }
    return true;
}

// Each round asks for what follows `ultimoNsu` and takes the new position from the answer. From
// 100, an answer with ultNSU 150 and maxNSU 180 leads to a request from 150, and one with 180 and
// 180 ends the walk. Documents reach the callback as they are handled; the returned list repeats
// them at the end, one per key.
TManifesto::TDocumentos TManifesto::getDocumentos(TTipoDocumento tipo, const TCallback& callback, qint64 nsu)
{
    validarTipoDocumento(tipo);
    std::map<QString, std::shared_ptr<TDocumento>> documentos;
    TComponenteDfe& comp = *getComponenteDfe(tipo);
    depuracao(QStringLiteral("Iniciando processo de busca de documentos para o CPF/CNPJ ") + fConfiguracao->getInscricao());
    verificarCertificado(comp);
    // An interruption left over from an earlier walk must not stop this one.
    fInterromper = false;
    int tentativa = 1;
    int retomadas = 0;
    qint64 ultimoNsuWs = 0;
    qint64 ultimoNsu = nsu;
    bool parado = false;
    const int uf = codigoUf(fConfiguracao->getUf());
    // The test stands at the end because a walk from NSU 0 starts with both positions at 0 and
    // still has to ask once.
    do {
        aguardar();
        if (fInterromper) {
            return {};
        }
        try {
            comp.limparDistribuicao();
            bool sucesso = false;
            try {
                QString arquivo;
                if ((tipo == tdNFe || tipo == tdNFCe) && Sistema::isModoDebug(true)) {
                    TObjectHelper::executarMetodoSincronizado([&] {
                        if (Dialogos::confirmar(QStringLiteral("Gostaria de escolher um arquivo de Distribuição DFe?")) &&
                            fEscolhaArquivo) {
                            arquivo = fEscolhaArquivo();
                        }
                    });
                }
                // No file chosen, which is also the case outside debug mode, means a real query.
                sucesso = arquivo.isEmpty()
                              ? comp.distribuicaoDFePorUltNSU(uf, fConfiguracao->getInscricao(), ultimoNsu)
                              : comp.carregarRetornoDistribuicao(Arquivos::lerBytes(arquivo));
            } catch (const ECertificadoExcecao&) {
                throw;
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                // The original text is kept after the prefix, because the handler further down
                // searches it for the resume mark and the service path.
                throw EErro(QStringLiteral("Erro ao realizar a consulta: ") + mensagemDe(e));
            }
            aguardar();
            if (fInterromper) {
                // An interruption returns an empty list even when documents were found; those
                // already given to the callback are not taken back.
                return {};
            }
            if (!sucesso) {
                throw EErro(QStringLiteral("Erro ao realizar a consulta: ") + comp.getMsgDistribuicao());
            }
            depuracao(QStringLiteral("Sucesso na busca dos documentos"));
            try {
                depuracao(QStringLiteral("Início do processamento do retorno WS"));
                const bool inteiro = processarRetornoWs(comp, callback, documentos);
                // Kept before `ultimoNsu` is overwritten, to tell whether the answer moved
                // forward.
                const qint64 pedido = ultimoNsu;
                ultimoNsuWs = comp.getRetDistDFeInt().maxNSU;
                ultimoNsu = comp.getRetDistDFeInt().ultNSU;
                // Sent only once every item has been handled. If the callback fails on a document,
                // the exception skips this notice and the NSU is not confirmed, so the answer can
                // be asked for again.
                if (inteiro && callback) {
                    callback({nullptr, {}, ultimoNsu, ultimoNsuWs, true});
                }
                // an answer that does not move past the NSU asked for, while the service
                // knows higher ones, would be asked for again without end
                if (inteiro && ultimoNsu != ultimoNsuWs && ultimoNsu <= pedido) {
                    // Asked from 150, an answer with ultNSU 150 and maxNSU 180 stops here, whereas
                    // 180 and 180 is the normal end. The walk finishes without an error and
                    // returns what it has found.
                    parado = true;
                    const QString aviso =
                        QStringLiteral("O web service não avançou a consulta (ultNSU %1, maxNSU %2); a busca "
                                       "continuará na próxima execução.")
                            .arg(ultimoNsu)
                            .arg(ultimoNsuWs);
                    avisar(callback, aviso, ultimoNsu, ultimoNsuWs);
                }
                depuracao(QStringLiteral("Retorno processado com sucesso"));
            } catch (const TObjectHelper::EThreadTerminated&) {
                throw;   // the task is being stopped: no failure of the answer
            } catch (const std::exception& e) {
                // a failure of the callback as well
                salvarRetornoWs(comp.getRetWsDistribuicao());
                throw EErro(QStringLiteral("Erro ao processar o retorno do Web Service: ") + mensagemDe(e));
            }
        } catch (const TObjectHelper::EThreadTerminated&) {
            throw;
        } catch (const EErro& e) {
            const QString mensagem = e.mensagem();
            depuracao(QStringLiteral("Erro na consulta: ") + mensagem);
            const qsizetype marca = mensagem.indexOf(MARCA_RETOMADA);
            if (marca >= 0) {
                // The resume is bounded: it must move forward and happens a few times at most.
                const qsizetype inicio = marca + MARCA_RETOMADA.size();
                // With "[MenorNSUConsulta:1234]" the slice between mark and bracket is "1234" and
                // the walk goes on from 1234. Text that is no number becomes 0, which the test
                // below refuses because it does not move forward.
                const qint64 retomada = mensagem.mid(inicio, mensagem.indexOf(u']', inicio) - inicio).trimmed().toLongLong();
                ++retomadas;
                // With the default limit of 5, the sixth resume of a walk raises, as does an NSU
                // not above the current one.
                if (retomada <= ultimoNsu || retomadas > fLimiteRetomadas) {
                    salvarRetornoWs(comp.getRetWsDistribuicao());
                    throw;
                }
                ultimoNsu = retomada;
            } else if (tentativa > 4 || !mensagem.contains(SERVICO_NFE)) {
                // A failure to save is swallowed so that the bare throw below still raises the
                // error of the query.
                try {
                    salvarRetornoWs(comp.getRetWsDistribuicao());
                } catch (...) {
                }
                throw;
            } else {
                // A certificate removed in the meantime is reported as such, instead of using up
                // the remaining attempts.
                verificarCertificado(comp);
                nextSslType(comp);
                ++tentativa;
                const QString aviso = QStringLiteral("Falha na consulta, tentando com o protocolo ") + textoTls(fTipoSSL);
                depuracao(aviso);
                if (callback) {
                    // Carries no position: the zeros are not an NSU to store.
                    callback({nullptr, aviso, 0, 0});
                }
                // Keeps the loop going. If the first request from NSU 0 fails, both positions are
                // 0 and the walk would end as if nothing newer existed.
                ultimoNsuWs = -1;
            }
        }
        if (Sistema::isModoDebug(false)) {
            bool continuar = true;
            TObjectHelper::executarMetodoSincronizado(
                [&] { continuar = Dialogos::confirmar(QStringLiteral("Gostaria de continuar o processo de Distribuição DFe?")); });
            if (!continuar) {
                // Declining ends the walk with the documents found so far, unlike an interruption,
                // which returns none.
                break;
            }
        }
        aguardar();
    } while (!parado && !fInterromper && ultimoNsu != ultimoNsuWs);
    depuracao(QStringLiteral("Finalizado processo de busca de documentos, preparando resultado."));
    if (fInterromper) {
        return {};
    }
    TDocumentos resultado;
    // The map yields the documents in the order of their keys, not in the order of arrival.
    for (auto& [chave, documento] : documentos) {
        resultado.append(documento);
    }
    depuracao(QStringLiteral("Busca de documentos finalizada."));
    return resultado;
}

// Walks the three families one after another, each from NSU 0. A failure in one raises and drops
// the lists already gathered, though the callback has seen their documents.
TManifesto::TDocumentos TManifesto::getTodosDocumentos(const TCallback& callback)
{
    TDocumentos todos = getDocumentos(tdNFe, callback, 0);
    todos += getDocumentos(tdCTe, callback, 0);
    todos += getDocumentos(tdMDFe, callback, 0);
    return todos;
}

// Uses the auxiliary component because a callback may call this in the middle of a walk: a query
// on the main one would replace the answer whose items processarRetornoWs() is still going
// through.
void TManifesto::atualizarDocumento(TDocumento& documento)
{
    const TTipoDocumento tipo = documento.getTipoDocumento();
    validarTipoDocumento(tipo);
    TComponenteDfe& comp = *getComponenteDfeAuxiliar(tipo);
    verificarCertificado(comp);
    const int uf = tipo == tdMDFe ? 0 : codigoUf(fConfiguracao->getUf());
    if (!comp.distribuicaoDFePorChave(uf, fConfiguracao->getInscricao(), documento.getChave())) {
        throw EErro(QStringLiteral("Erro ao realizar a consulta: ") + comp.getMsgDistribuicao());
    }
    processarDocumento(&documento, comp);
    documento.setMotivo(comp.getRetDistDFeInt().xMotivo);
}

// Never returns null: when the query fails, the error is dropped and the document has its key and
// whatever was filled before the failure.
std::shared_ptr<TDocumento> TManifesto::newDocumento(const QString& chave)
{
    auto documento = std::make_shared<TDocumento>();
    documento->setChave(chave);
    documento->setusarDataSaidaParaNfEntrada(fUsarDataSaida);
    try {
        atualizarDocumento(*documento);
    } catch (...) {
    }
    return documento;
}

// A failed query is not told here, since newDocumento() hides it; the result is then whatever the
// unfilled document gives.
QString TManifesto::getXml(const QString& chave)
{
    return newDocumento(chave)->getXmlString(true);
}

// Reports through the return value and the two outputs; a std::exception raised on the way becomes
// false with `cStat` 0 and its text in `mensagem`. A `cStat` other than 0 together with false is
// the document's own status, which isRecusaTransitoria() can classify.
bool TManifesto::manifestar(TDocumento& documento, int tipoEvento, int& cStat, QString& mensagem)
{
    fInterromper = false;
    try {
        const TTipoDocumento tipo = documento.getTipoDocumento();
        if (tipo == tdNaoDefinido || tipo == tdCTe || tipo == tdCTeOS || tipo == tdMDFe || tipo == tdSat) {
            documento.setMotivo(QStringLiteral("Manifestação para ") + TDocumento::getTipoDocumentoString(tipo) +
                                QStringLiteral(" não implementada."));
            cStat = documento.getStatusManifesto();
            mensagem = documento.getMotivo();
            return false;
        }
        const bool enviado = TObjectHelper::executarAcao(
            4, fIntervaloManifestacao, [&](int&, const EErro* erroAnterior) {
                TComponenteDfe& comp = *getComponenteDfeAuxiliar(tipo);
                verificarCertificado(comp);
                // Set when an earlier attempt failed. Its text is stored as the document's reason,
                // which is what the caller receives if no attempt succeeds, and the next TLS state
                // is tried.
                if (erroAnterior != nullptr) {
                    depuracao(QStringLiteral("Erro ao manifestar documento ") + documento.getChave() + " - " +
                              erroAnterior->mensagem());
                    documento.setMotivo(erroAnterior->mensagem());
                    nextSslType(comp);
                }
                comp.limparEventos();
                TEventoEnvio evento;
                evento.cOrgao = 91;
                evento.chave = documento.getChave();
                // Taken from the document and not from the configuration, so the recipient must be
                // filled before the call.
                evento.inscricao = documento.getinscricaoDestinatario();
                evento.dhEvento = QDateTime::currentDateTime();
                evento.tpEvento = tipoEvento;
                comp.adicionarEvento(evento);
                if (!comp.enviarEvento(1)) {
                    throw EErro(QStringLiteral("Falha ao enviar o evento para a sefaz."));
                }
                processarDocumento(&documento, comp);
                const TRetEnvEvento& ret = comp.getRetEnvEvento();
                // One event is sent per call, so only the first result matters. Without a result
                // the document keeps its previous status and reason.
                if (!ret.retEvento.isEmpty()) {
                    documento.setStatusManifesto(ret.retEvento.first().cStat);
                    documento.setMotivo(ret.retEvento.first().xMotivo);
                }
            });
        if (!enviado) {
            cStat = 0;
            mensagem = documento.getMotivo();
            return false;
        }
        cStat = documento.getStatusManifesto();
        mensagem = documento.getMotivo();
        // A delivered event is not enough: the document's situation decides. A refusal by the
        // service gives false, with its code and reason in the outputs.
        return documento.getSituacaoManifesto() == tsmManifestado || documento.getSituacaoManifesto() == tsmXmlBaixado;
    } catch (const std::exception& e) {
        cStat = 0;
        mensagem = mensagemDe(e);
        return false;
    }
}

bool TManifesto::manifestar(TDocumento& documento, int tipoEvento)
{
    int cStat = 0;
    QString mensagem;
    return manifestar(documento, tipoEvento, cStat, mensagem);
}

// Works on a temporary document with only the key and the company as recipient, the two values the
// event needs from it; what the answer fills in is lost except for the code and the reason.
bool TManifesto::manifestar(const QString& chave, int tipoEvento, int& cStat, QString& mensagem)
{
    TDocumento documento;
    documento.setChave(chave);
    documento.setinscricaoDestinatario(fConfiguracao->getInscricao());
    return manifestar(documento, tipoEvento, cStat, mensagem);
}
