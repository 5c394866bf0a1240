/*
 * Queries the fiscal document distribution services and sends signed events: requests are built as
 * SOAP text, posted over TLS with the client certificate, and the answers are read with libxml2.
 * Both kinds of request go through postar, which reaches the certificate, saves copies and turns
 * transport and HTTP failures into EDFeTransporte. A distribution answer ends in fRetDist, with
 * each docZip unpacked and then summarised by lerItem. Events are queued with adicionarEvento and
 * stay queued after enviarEvento until limparEventos is called.
 */
#include "UTransporteDfe.h"

#include <functional>
#include <memory>

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>

#include "UHttp.h"
#include "UInstalacao.h"
#include "ULog.h"

namespace {

const char* NS_NFE = "http://www.portalfiscal.inf.br/nfe";
const char* NS_CTE = "http://www.portalfiscal.inf.br/cte";
const char* NS_MDFE = "http://www.portalfiscal.inf.br/mdfe";

// Largest unpacked document accepted from one docZip (a real one has a few hundred KB).
constexpr qsizetype LIMITE_DOCUMENTO = 64 * 1024 * 1024;

struct TServicoInfo {
    TServicoDfe servico;
    const char* url;
};

// The national services' own production addresses.
const TServicoInfo ENDERECOS[] = {
    {TServicoDfe::DistribuicaoNFe, "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"},
    {TServicoDfe::DistribuicaoCTe, "https://www1.cte.fazenda.gov.br/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx"},
    {TServicoDfe::DistribuicaoMDFe, "https://mdfe.svrs.rs.gov.br/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"},
    {TServicoDfe::RecepcaoEventoNFe, "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"},
};

// What differs between the document families in a distribution request; distribuir and
// distribuicaoDFePorChave build the same structure for all of them from these values.
struct TFamiliaInfo {
    const char* ns;
    const char* wsdl;
    const char* operacao;
    const char* dadosMsg;
    const char* versao;
    TServicoDfe servico;
    const char* chave;       // element of the key in the query by key
    const char* consChave;   // its group
};

// NFe leaves the switch and shares the final return, so a value outside the enumeration is also
// answered with the NFe data instead of leaving the function without a result.
TFamiliaInfo infoFamilia(TFamiliaDfe familia)
{
    switch (familia) {
    case TFamiliaDfe::CTe:
        return {NS_CTE, "http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe", "cteDistDFeInteresse",
                "cteDadosMsg", "1.00", TServicoDfe::DistribuicaoCTe, "chCTe", "consChCTe"};
    case TFamiliaDfe::MDFe:
        return {NS_MDFE, "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeDistribuicaoDFe", "mdfeDistDFeInteresse",
                "mdfeDadosMsg", "1.00", TServicoDfe::DistribuicaoMDFe, "chMDFe", "consChMDFe"};
    case TFamiliaDfe::NFe:
        break;
    }
    return {NS_NFE, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe", "nfeDistDFeInteresse",
            "nfeDadosMsg", "1.01", TServicoDfe::DistribuicaoNFe, "chNFe", "consChNFe"};
}

// Replaces &, <, > and the double quote, which is enough for element text; the apostrophe stays as
// it is.
QString escaparXml(const QString& texto)
{
    return texto.toHtmlEscaped();
}

QString elementoInscricao(const QString& inscricao)
{
    // a person's CPF has 11 digits, a company's CNPJ 14
    return inscricao.size() == 11 ? QStringLiteral("<CPF>%1</CPF>").arg(escaparXml(inscricao))
                                  : QStringLiteral("<CNPJ>%1</CNPJ>").arg(escaparXml(inscricao));
}

// `corpo` goes in as it stands, so it must already be well-formed XML with its values escaped. The
// final conversion matches the encoding named in the declaration.
QByteArray envelopeSoap(const QString& corpo)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>") +
            corpo + QStringLiteral("</soap12:Body></soap12:Envelope>"))
        .toUtf8();
}

// --- reading XML with libxml2 ---

struct LiberarDoc { void operator()(xmlDocPtr d) const { xmlFreeDoc(d); } };
using TDoc = std::unique_ptr<xmlDoc, LiberarDoc>;

// Gives a null pointer for text that is not well-formed, with libxml2's messages silenced, so
// callers must test the result. NONET keeps the parser from fetching anything over the network,
// and HUGE lifts its built-in limits for large documents.
TDoc lerXml(const QByteArray& xml)
{
    return TDoc(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
}

// Compares the local name and ignores prefix and namespace, so an element matches whether or not
// the service writes it with a prefix. A null node simply does not match.
bool nomeIgual(xmlNodePtr no, const char* nome)
{
    return no != nullptr && no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, BAD_CAST nome) == 0;
}

// First element of that local name in document order below `no` (itself included).
xmlNodePtr procurar(xmlNodePtr no, const char* nome)
{
    // The loop also visits the siblings after `no`, which is how one call on a first child covers
    // everything under its parent. For a node inside the document use procurarEm, which stays
    // within that node.
    for (xmlNodePtr atual = no; atual != nullptr; atual = atual->next) {
        if (nomeIgual(atual, nome)) {
            return atual;
        }
        if (atual->type == XML_ELEMENT_NODE) {
            if (xmlNodePtr achado = procurar(atual->children, nome)) {
                return achado;
            }
        }
    }
    return nullptr;
}

// Leaves `pai` itself out of the search. A null parent gives null, and texto turns that into an
// empty string, so lookups can be chained without tests between them.
xmlNodePtr procurarEm(xmlNodePtr pai, const char* nome)
{
    return pai != nullptr ? procurar(pai->children, nome) : nullptr;
}

// Looks at direct children only, so a field of the same name deeper down, in a nested group, is
// not taken by mistake.
xmlNodePtr filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr atual = pai != nullptr ? pai->children : nullptr; atual != nullptr; atual = atual->next) {
        if (nomeIgual(atual, nome)) {
            return atual;
        }
    }
    return nullptr;
}

// libxml2 returns an allocated copy holding the text of the node and all its descendants; it has
// to be released with xmlFree after the conversion.
QString texto(xmlNodePtr no)
{
    if (no == nullptr) {
        return {};
    }
    xmlChar* conteudo = xmlNodeGetContent(no);
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(conteudo)).trimmed();
    xmlFree(conteudo);
    return r;
}

QString atributo(xmlNodePtr no, const char* nome)
{
    if (no == nullptr) {
        return {};
    }
    xmlChar* valor = xmlGetProp(no, BAD_CAST nome);
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(valor));
    xmlFree(valor);
    return r;
}

// A value with an unreadable time falls back to its first ten characters at midnight, so the date
// survives: a good date followed by "8h" keeps the date. When those characters are no ISO date
// either, the result is an invalid QDateTime.
QDateTime lerDataHora(const QString& valor)
{
    if (valor.isEmpty()) {
        return {};
    }
    QDateTime d = QDateTime::fromString(valor, Qt::ISODate);
    if (!d.isValid()) {
        d = QDateTime(QDate::fromString(valor.left(10), Qt::ISODate), QTime(0, 0));
    }
    // kept as written, with its own offset: the date of a document is the one on it,
    // whatever the zone of this computer
    return d.isValid() ? d : QDateTime();
}

// Tries the names in the order given, at any depth under `pai`, and returns the first text that is
// not empty. An element that is present but empty does not stop the search.
QString textoDe(xmlNodePtr pai, std::initializer_list<const char*> nomes)
{
    for (const char* nome : nomes) {
        const QString valor = texto(procurarEm(pai, nome));
        if (!valor.isEmpty()) {
            return valor;
        }
    }
    return {};
}

// A missing element reaches this point as 0, because toInt gives 0 for empty text, and so counts
// as authorised like any code not listed.
TSituacaoDFe situacaoDeCodigo(int codigo)
{
    switch (codigo) {
    case 2: return snDenegado;
    case 3: return snCancelado;
    case 4: return snEncerrado;
    default: return snAutorizado;
    }
}

// Fills the summary and events of an item from its unpacked document.
void lerItem(TDocZip& item)
{
    // Text that is not well-formed leaves the item with its xml and schema but no summary; nothing
    // is thrown and `erro` stays as it was.
    TDoc doc = lerXml(item.xml.toUtf8());
    if (!doc) {
        return;
    }
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    const QString nomeRaiz = QString::fromUtf8(reinterpret_cast<const char*>(raiz->name));
    if (item.schema.startsWith(QLatin1String("procEvento")) || nomeRaiz.startsWith(QLatin1String("procEvento"))) {
        // A processed event may hold a second infEvento in its receipt. The search takes the first
        // in document order, which is the event's own when the event stands before the receipt.
        xmlNodePtr info = procurar(raiz, "infEvento");
        item.procEvento.chDFe = textoDe(info, {"chNFe", "chCTe", "chMDFe"});
        item.procEvento.tpEvento = textoDe(info, {"tpEvento"}).toInt();
        item.procEvento.CNPJCPF = textoDe(info, {"CNPJ", "CPF"});
        item.procEvento.dhEvento = lerDataHora(textoDe(info, {"dhEvento"}));
        return;
    }
    // This test must come before the general one for "res" below, which a root named resEvento
    // would also pass.
    if (item.schema == QLatin1String("resEvento") || nomeRaiz == QLatin1String("resEvento")) {
        item.resEvento.chDFe = textoDe(raiz, {"chNFe", "chCTe", "chMDFe"});
        item.resEvento.tpEvento = textoDe(raiz, {"tpEvento"}).toInt();
        item.resEvento.CNPJCPF = textoDe(raiz, {"CNPJ", "CPF"});
        item.resEvento.dhEvento = lerDataHora(textoDe(raiz, {"dhEvento"}));
        return;
    }
    TResumoDFe& r = item.resDFe;
    if (nomeRaiz.startsWith(QLatin1String("res"))) {
        // summary: the fields stand right under the root
        r.chDFe = texto(filho(raiz, "chNFe"));
        if (r.chDFe.isEmpty()) {
            r.chDFe = textoDe(raiz, {"chCTe", "chMDFe"});
        }
        r.CNPJCPF = texto(filho(raiz, "CNPJ"));
        if (r.CNPJCPF.isEmpty()) {
            r.CNPJCPF = texto(filho(raiz, "CPF"));
        }
        r.xNome = texto(filho(raiz, "xNome"));
        r.IE = texto(filho(raiz, "IE"));
        r.dhEmi = lerDataHora(texto(filho(raiz, "dhEmi")));
        const QString tpNF = texto(filho(raiz, "tpNF"));
        // -1 marks an absent tpNF, since 0 can be a written value.
        r.tpNF = tpNF.isEmpty() ? -1 : tpNF.toInt();
        r.vNF = texto(filho(raiz, "vNF")).toDouble();
        r.nProt = texto(filho(raiz, "nProt"));
        r.cSitDFe = situacaoDeCodigo(textoDe(raiz, {"cSitNFe", "cSitCTe", "cSitMDFe"}).toInt());
        return;
    }
    // full document with its protocol: the summary comes from the document itself
    xmlNodePtr infProt = procurar(raiz, "infProt");
    // The three families name this group differently, so each name is tried in turn. If none is
    // found infDoc stays null and the fields read from it come out empty or zero.
    xmlNodePtr infDoc = procurar(raiz, "infNFe");
    if (infDoc == nullptr) {
        infDoc = procurar(raiz, "infCte");
    }
    if (infDoc == nullptr) {
        infDoc = procurar(raiz, "infMDFe");
    }
    r.chDFe = textoDe(infProt, {"chNFe", "chCTe", "chMDFe"});
    if (r.chDFe.isEmpty()) {
        // Without a protocol the key is taken from the end of the Id. In an NFe that is "NFe" plus
        // 44 digits, 47 characters; counting from the right works for prefixes of other lengths
        // too.
        const QString id = atributo(infDoc, "Id");
        r.chDFe = id.right(44);
    }
    // The issuer is looked up first and its fields are then read as direct children, so the CNPJ
    // of another party in the document is not picked up.
    xmlNodePtr emitente = procurarEm(infDoc, "emit");
    r.CNPJCPF = texto(filho(emitente, "CNPJ"));
    if (r.CNPJCPF.isEmpty()) {
        r.CNPJCPF = texto(filho(emitente, "CPF"));
    }
    r.xNome = texto(filho(emitente, "xNome"));
    r.IE = texto(filho(emitente, "IE"));
    xmlNodePtr ide = procurarEm(infDoc, "ide");
    r.dhEmi = lerDataHora(texto(filho(ide, "dhEmi")));
    const QString tpNF = texto(filho(ide, "tpNF"));
    r.tpNF = tpNF.isEmpty() ? -1 : tpNF.toInt();
    // Takes vNF when it has text, else vTPrest; a document with neither gets 0.
    r.vNF = textoDe(infDoc, {"vNF", "vTPrest"}).toDouble();
    r.nProt = texto(procurarEm(infProt, "nProt"));
    // The listed codes give a denied document. Any other, including the 0 of a missing protocol,
    // gives an authorised one; a cancellation is never concluded from the document itself.
    const int cStat = texto(procurarEm(infProt, "cStat")).toInt();
    r.cSitDFe = (cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303) ? snDenegado : snAutorizado;
}

// LT_all gives 0, no cap; every other type gives the cap at TLS 1.2.
long versaoMaxima(TSSLType tipo)
{
    // The services' TLS troubles are met by capping the highest version; the
    // lowest stays TLS 1.2 in every state.
    return tipo == LT_all ? 0L : static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
}

}  // namespace

namespace EnderecosDfe {

// Without a configured base address the table's entry is returned unchanged. With one, only the
// path of the entry is kept, so a single base can serve all the services.
QString url(TServicoDfe servico)
{
    QString endereco;
    for (const TServicoInfo& info : ENDERECOS) {
        if (info.servico == servico) {
            endereco = QString::fromLatin1(info.url);
        }
    }
    const QString base = Instalacao::valor(Instalacao::DFE_ENDERECO_BASE).trimmed();
    if (base.isEmpty()) {
        return endereco;
    }
    const QUrl original(endereco);
    QString r = base;
    // The path already begins with a slash, so those at the end of the base are dropped: a base
    // ending in "//" still gives one slash at the join.
    while (r.endsWith(u'/')) {
        r.chop(1);
    }
    return r + original.path();
}

}  // namespace EnderecosDfe

// enviarEvento puts this text in descEvento before signing. An unknown code gives an empty string,
// so a new event type needs its case here.
QString descricaoEvento(int tpEvento)
{
    switch (tpEvento) {
    case 210200: return QStringLiteral("Confirmacao da Operacao");
    case 210210: return QStringLiteral("Ciencia da Operacao");
    case 210220: return QStringLiteral("Desconhecimento da Operacao");
    case 210240: return QStringLiteral("Operacao nao Realizada");
    default: return {};
    }
}

// The sequence is padded to two digits: type 210210, a key of 44 digits and sequence 1 give "ID",
// "210210", the key and "01", 54 characters in all.
QString idEvento(int tpEvento, const QString& chave, int nSeqEvento)
{
    return QStringLiteral("ID%1%2%3").arg(tpEvento).arg(chave).arg(nSeqEvento, 2, 10, QLatin1Char('0'));
}

// The sign is written apart from the digits, which come from the absolute offset: -10800 seconds
// are 180 minutes and give "-03:00", while 19800 seconds are 330 minutes and give "+05:30".
QString dataHoraDfe(const QDateTime& dataHora)
{
    const QDateTime local = dataHora.toLocalTime();
    const int deslocamento = local.offsetFromUtc();
    const int minutos = std::abs(deslocamento) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (deslocamento < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QByteArray descompactarDocZip(const QByteArray& base64)
{
    const QByteArray::FromBase64Result decodificado =
        QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado) {
        throw EErro(QStringLiteral("Conteúdo do docZip inválido (base64)."));
    }
    const QByteArray& zipado = *decodificado;
    z_stream z = {};
    // Adding 16 to the window size makes zlib expect a gzip header and trailer instead of its own
    // format.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        throw EErro(QStringLiteral("Falha ao descompactar o docZip."));
    }
    // The cast is needed because next_in may be declared without const; inflate only reads from
    // it. `zipado` has to live until inflateEnd.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipado.constData()));
    z.avail_in = static_cast<uInt>(zipado.size());
    QByteArray saida;
    char bloco[16384];
    int estado = Z_OK;
    while (estado == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        estado = inflate(&z, Z_NO_FLUSH);
        if (estado != Z_OK && estado != Z_STREAM_END) {
            break;
        }
        saida.append(bloco, static_cast<qsizetype>(sizeof bloco - z.avail_out));
        // Checked after every block of 16 KB, so a tiny input that expands enormously is stopped
        // at most one block past the limit. The error code set here merely has to differ from
        // Z_STREAM_END.
        if (saida.size() > LIMITE_DOCUMENTO) {
            estado = Z_MEM_ERROR;
            break;
        }
        // Input used up with room left in the block means the stream has no end mark. With a full
        // block there may still be output waiting, so the loop runs again before deciding.
        if (estado == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            estado = Z_DATA_ERROR;  // cut short
        }
    }
    // Releases zlib's state before the test below, so the failing path frees it too.
    inflateEnd(&z);
    if (estado != Z_STREAM_END) {
        throw EErro(QStringLiteral("Falha ao descompactar o docZip."));
    }
    return saida;
}

TRetDistDFeInt lerRetDistDFeInt(const QByteArray& xml)
{
    TDoc doc = lerXml(xml);
    // Searched at any depth, so the answer may come inside its SOAP envelope or as the bare group.
    xmlNodePtr ret = doc ? procurar(xmlDocGetRootElement(doc.get()), "retDistDFeInt") : nullptr;
    if (ret == nullptr) {
        throw EDFeTransporte(QStringLiteral("Retorno do web service sem o grupo retDistDFeInt."));
    }
    TRetDistDFeInt r;
    r.cStat = texto(filho(ret, "cStat")).toInt();
    r.xMotivo = texto(filho(ret, "xMotivo"));
    r.dhResp = lerDataHora(texto(filho(ret, "dhResp")));
    r.ultNSU = texto(filho(ret, "ultNSU")).toLongLong();
    r.maxNSU = texto(filho(ret, "maxNSU")).toLongLong();
    xmlNodePtr lote = filho(ret, "loteDistDFeInt");
    for (xmlNodePtr no = lote != nullptr ? lote->children : nullptr; no != nullptr; no = no->next) {
        if (!nomeIgual(no, "docZip")) {
            continue;
        }
        TDocZip item;
        item.NSU = atributo(no, "NSU").toLongLong();
        const QString schema = atributo(no, "schema");
        // "resNFe_v1.01.xsd" splits at position 6 into the schema "resNFe" and the version "1.01".
        // A name without "_v" is kept whole, with an empty version.
        const qsizetype v = schema.indexOf(QLatin1String("_v"));
        item.schema = v >= 0 ? schema.left(v) : schema;
        item.versaoSchema = v >= 0 ? schema.mid(v + 2).remove(QLatin1String(".xsd")) : QString();
        try {
            item.xml = QString::fromUtf8(descompactarDocZip(texto(no).toLatin1()));
            lerItem(item);
        } catch (const EErro& e) {
            // one broken item does not make the answer unreadable: it is kept with the reason
            item.xml.clear();
            item.erro = e.mensagem();
        }
        r.docZip.append(item);
    }
    return r;
}

TComponenteDfe::TComponenteDfe(TFamiliaDfe familia) : fFamilia(familia) {}
TComponenteDfe::~TComponenteDfe() = default;

void TComponenteDfe::setSalvarArquivos(bool salvar, const QString& pasta)
{
    fSalvarArquivos = salvar;
    fPastaArquivos = pasta;
}

void TComponenteDfe::setLimites(int conexaoMs, int totalMs)
{
    fLimiteConexaoMs = conexaoMs;
    fLimiteTotalMs = totalMs;
}

// Does nothing unless saving is on and a folder is set. The time goes first in the name, down to
// the millisecond, so the files sort in the order they were made.
void TComponenteDfe::salvar(const QString& nome, const QByteArray& conteudo)
{
    if (!fSalvarArquivos || fPastaArquivos.isEmpty()) {
        return;
    }
    const QString arquivo = QDir(fPastaArquivos).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'-' + nome + ".xml");
    Sistema::salvarLog(arquivo, QString::fromUtf8(conteudo), Sistema::tdDetectar, false);
}

QByteArray TComponenteDfe::postar(TServicoDfe servico, const QByteArray& acao, const QByteArray& envelope,
                                  const QString& nome, QByteArray* retorno)
{
    const QString url = EnderecosDfe::url(servico);
    // the certificate and its key are reached first, so that their own failure is told
    fCertificado.carregarCertificadoSeNecessario();
    fCertificado.getChavePrivada();

    THttpRequisicao req;
    req.metodo = QStringLiteral("POST");
    req.url = url;
    req.cabecalhos.append({"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + acao + "\""});
    req.corpo = envelope;
    req.limiteConexaoMs = fLimiteConexaoMs;
    req.limiteTotalMs = fLimiteTotalMs;
    req.arquivoCA = Instalacao::valor(Instalacao::DFE_ARQUIVO_CA);
    req.somenteArquivoCA = !req.arquivoCA.isEmpty();
    req.versaoTlsMaxima = versaoMaxima(fTipoSSL);
    req.configurarContextoSsl = [this](void* ctx) { fCertificado.configurarContextoSsl(ctx); };
    // Saved before the request goes out, so the envelope remains for inspection even when the
    // connection fails.
    salvar(nome + QStringLiteral("-env"), envelope);
    const THttpResposta resp = THttp::executar(req);
    if (!resp.transporteOk()) {
        throw EDFeTransporte(QStringLiteral("Erro de comunicação com o web service: %1\rURL: %2").arg(resp.erro, url));
    }
    // The answer is saved and handed to `retorno` before the status is tested, so the body of an
    // HTTP error is still available after the exception.
    salvar(nome + QStringLiteral("-ret"), resp.corpo);
    if (retorno != nullptr) {
        *retorno = resp.corpo;
    }
    if (resp.status != 200) {
        throw EDFeTransporte(QStringLiteral("Erro HTTP %1 do web service.\rURL: %2").arg(resp.status).arg(url));
    }
    return resp.corpo;
}

bool TComponenteDfe::distribuir(int cUFAutor, const QString& inscricao, const QByteArray& consulta)
{
    // Cleared before anything can fail, so an exception does not leave the previous answer looking
    // like this one's.
    limparDistribuicao();
    const TFamiliaInfo info = infoFamilia(fFamilia);
    QString dist = QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"%2\"><tpAmb>1</tpAmb>")
                       .arg(QLatin1String(info.ns), QLatin1String(info.versao));
    // The MDFe request carries no cUFAutor, so the caller's value is ignored for that family.
    if (fFamilia != TFamiliaDfe::MDFe) {
        dist += QStringLiteral("<cUFAutor>%1</cUFAutor>").arg(cUFAutor);
    }
    dist += elementoInscricao(inscricao) + QString::fromUtf8(consulta) + QStringLiteral("</distDFeInt>");
    const QByteArray envelope = envelopeSoap(QStringLiteral("<%1 xmlns=\"%2\"><%3>%4</%3></%1>")
                                                 .arg(QLatin1String(info.operacao), QLatin1String(info.wsdl),
                                                      QLatin1String(info.dadosMsg), dist));
    const QByteArray acao = QByteArray(info.wsdl) + "/" + info.operacao;
    const QByteArray resposta = postar(info.servico, acao, envelope, QStringLiteral("dist-dfe"), &fRetWsDist);
    return carregarRetornoDistribuicao(resposta);
}

// The number is padded with zeros to 15 digits: 123 is sent as 000000000000123.
bool TComponenteDfe::distribuicaoDFePorUltNSU(int cUFAutor, const QString& inscricao, qint64 ultNSU)
{
    return distribuir(cUFAutor, inscricao,
                      QStringLiteral("<distNSU><ultNSU>%1</ultNSU></distNSU>").arg(ultNSU, 15, 10, QLatin1Char('0')).toUtf8());
}

bool TComponenteDfe::distribuicaoDFePorChave(int cUFAutor, const QString& inscricao, const QString& chave)
{
    const TFamiliaInfo info = infoFamilia(fFamilia);
    return distribuir(cUFAutor, inscricao,
                      QStringLiteral("<%1><%2>%3</%2></%1>")
                          .arg(QLatin1String(info.consChave), QLatin1String(info.chave), escaparXml(chave))
                          .toUtf8());
}

// Also works on an answer obtained earlier, without any request. The raw text is stored before
// parsing, so it can be read even when parsing throws. Codes 137 and 138 return true; with any
// other the parsed answer and its message are still kept.
bool TComponenteDfe::carregarRetornoDistribuicao(const QByteArray& xml)
{
    fRetWsDist = xml;
    fRetDist = lerRetDistDFeInt(xml);
    fMsgDist = QStringLiteral("%1 - %2").arg(fRetDist.cStat).arg(fRetDist.xMotivo);
    return fRetDist.cStat == 137 || fRetDist.cStat == 138;
}

void TComponenteDfe::limparDistribuicao()
{
    fRetDist = {};
    fMsgDist.clear();
    fRetWsDist.clear();
}

// Call it before preparing a new batch: enviarEvento does not empty the queue, so events left
// there would be sent again.
void TComponenteDfe::limparEventos()
{
    fEventos.clear();
    fRetEvento = {};
    fMsgEvento.clear();
}

void TComponenteDfe::adicionarEvento(const TEventoEnvio& evento)
{
    fEventos.append(evento);
}

bool TComponenteDfe::enviarEvento(int idLote)
{
    if (fFamilia != TFamiliaDfe::NFe) {
        throw EErro(QStringLiteral("Envio de eventos não implementado para esse tipo de documento."));
    }
    fRetEvento = {};
    QByteArray lote = QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote>")
                          .arg(QLatin1String(NS_NFE)).arg(idLote).toUtf8();
    for (const TEventoEnvio& e : fEventos) {
        // Each arg call fills the lowest markers still left, so the calls have to follow the order
        // %1 to %9. An event without a valid date takes the current time.
        const QString evento =
            QStringLiteral("<evento xmlns=\"%1\" versao=\"1.00\"><infEvento Id=\"%2\"><cOrgao>%3</cOrgao>"
                           "<tpAmb>1</tpAmb>%4<chNFe>%5</chNFe><dhEvento>%6</dhEvento><tpEvento>%7</tpEvento>"
                           "<nSeqEvento>%8</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                           "<descEvento>%9</descEvento></detEvento></infEvento></evento>")
                .arg(QLatin1String(NS_NFE), idEvento(e.tpEvento, e.chave, e.nSeqEvento))
                .arg(e.cOrgao)
                .arg(elementoInscricao(e.inscricao), escaparXml(e.chave),
                     dataHoraDfe(e.dhEvento.isValid() ? e.dhEvento : QDateTime::currentDateTime()))
                .arg(e.tpEvento)
                .arg(e.nSeqEvento)
                .arg(descricaoEvento(e.tpEvento));
        // Every event is signed on its own before it joins the batch. After this point the text
        // may only be wrapped, since a change inside a signed element would break its signature.
        lote += fCertificado.assinar(evento.toUtf8(), QStringLiteral("evento"), QStringLiteral("infEvento"));
    }
    lote += "</envEvento>";
    fXmlEnvio = lote;
    const char* wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";
    const QByteArray envelope = envelopeSoap(
        QStringLiteral("<nfeDadosMsg xmlns=\"%1\">").arg(QLatin1String(wsdl)) + QString::fromUtf8(lote) +
        QStringLiteral("</nfeDadosMsg>"));
    const QByteArray resposta =
        postar(TServicoDfe::RecepcaoEventoNFe, QByteArray(wsdl) + "/nfeRecepcaoEvento", envelope, QStringLiteral("ped-eve"), nullptr);

    TDoc doc = lerXml(resposta);
    xmlNodePtr ret = doc ? procurar(xmlDocGetRootElement(doc.get()), "retEnvEvento") : nullptr;
    if (ret == nullptr) {
        throw EDFeTransporte(QStringLiteral("Retorno do web service sem o grupo retEnvEvento."));
    }
    fRetEvento.cStat = texto(filho(ret, "cStat")).toInt();
    fRetEvento.xMotivo = texto(filho(ret, "xMotivo"));
    // One result is added per retEvento. If its infEvento is missing, the helpers accept the null
    // node and the entry has a cStat of 0 and empty texts.
    for (xmlNodePtr no = ret->children; no != nullptr; no = no->next) {
        if (!nomeIgual(no, "retEvento")) {
            continue;
        }
        xmlNodePtr info = filho(no, "infEvento");
        TRetInfEvento r;
        r.cStat = texto(filho(info, "cStat")).toInt();
        r.xMotivo = texto(filho(info, "xMotivo"));
        r.chNFe = texto(filho(info, "chNFe"));
        r.tpEvento = texto(filho(info, "tpEvento")).toInt();
        r.nProt = texto(filho(info, "nProt"));
        r.dhRegEvento = lerDataHora(texto(filho(info, "dhRegEvento")));
        fRetEvento.retEvento.append(r);
    }
    fMsgEvento = QStringLiteral("%1 - %2").arg(fRetEvento.cStat).arg(fRetEvento.xMotivo);
    // True speaks for the batch as a whole. An event can still have been refused, so callers need
    // to look at the cStat of each entry in retEvento.
    return fRetEvento.cStat == 128;
}
