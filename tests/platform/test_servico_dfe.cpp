// The stand-in national DF-e services (tests/peers/dfe) refuse what the national
// services refuse. Proven here against requests that owe nothing to the program's
// own code: envelopes written out by hand and events signed by the xmlsec1 command
// from a signature template, sent with the e-CNPJ as TLS client certificate.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "UHttp.h"
#include "comum/Espera.h"
#include "peers/dfe/ServicoDfeTeste.h"

namespace {

// The 44-digit access key that every event carries twice: as chNFe in the body and inside the Id,
// between the event type and the sequence.
const QString CHAVE = QStringLiteral("35240399888777000166550010000000011123456780");
const QByteArray WSDL_EVENTO = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";
// The SOAP action is the WSDL namespace plus the operation's name. It is passed to postar apart
// from the envelope, so a case can make the two disagree.
const QByteArray ACAO_EVENTO = WSDL_EVENTO + "/nfeRecepcaoEvento";
const QByteArray WSDL_DIST = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe";
const QByteArray ACAO_DIST = WSDL_DIST + "/nfeDistDFeInteresse";
const QString CAMINHO_EVENTO = QStringLiteral("/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx");
const QString CAMINHO_DIST = QStringLiteral("/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");
const QByteArray WSDL_MDFE = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeDistribuicaoDFe";
const QByteArray ACAO_MDFE = WSDL_MDFE + "/mdfeDistDFeInteresse";
const QString CAMINHO_MDFE = QStringLiteral("/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx");
const QByteArray NS_MDFE = "http://www.portalfiscal.inf.br/mdfe";

// The fields of one acknowledgement, as a case changes them.
struct TEvento {
    // The defaults describe the event that is accepted. A case changes one field and leaves the
    // others alone, so a refusal points to that field.
    QString cOrgao = QStringLiteral("91");
    QString tpAmb = QStringLiteral("1");
    QString nSeqEvento = QStringLiteral("1");
    // "ID", the event type 210210, the key and the sequence in two digits. It is not built from
    // nSeqEvento, so changing one of them without the other gives an event that contradicts
    // itself.
    QString id = QStringLiteral("ID210210") + CHAVE + QStringLiteral("01");
    bool ordemTrocada = false;  // tpAmb before cOrgao
    QByteArray entreTags;       // put between the tags of the Signature (a pretty-printed template)
};

// The event with an empty signature template for xmlsec1 to fill.
QByteArray modelo(const TEvento& e)
{
    // These two elements are built apart from the rest because their order is what ordemTrocada
    // swaps.
    const QString orgao = QStringLiteral("<cOrgao>%1</cOrgao>").arg(e.cOrgao);
    const QString ambiente = QStringLiteral("<tpAmb>%1</tpAmb>").arg(e.tpAmb);
    // Each arg call fills only the literal it is attached to: %1 is the Id in the opening tag and
    // the access key in the remaining elements.
    const QString info =
        QStringLiteral("<infEvento Id=\"%1\">").arg(e.id) + (e.ordemTrocada ? ambiente + orgao : orgao + ambiente) +
        QStringLiteral("<CNPJ>11222333000181</CNPJ><chNFe>%1</chNFe><dhEvento>2024-03-20T10:00:00-03:00</dhEvento>"
                       "<tpEvento>210210</tpEvento><nSeqEvento>%2</nSeqEvento><verEvento>1.00</verEvento>"
                       "<detEvento versao=\"1.00\"><descEvento>Ciencia da Operacao</descEvento></detEvento>"
                       "</infEvento>")
            .arg(CHAVE, e.nSeqEvento);
    // Empty by default, which leaves no text between the tags. Any other value also lands inside
    // SignedInfo, where it becomes part of what is signed and cannot be taken out afterwards
    // without breaking the signature.
    const QByteArray s = e.entreTags;
    // xmlsec1 fills the three empty elements: DigestValue, SignatureValue and X509Certificate. The
    // Reference repeats e.id, so it still points at infEvento when a case changes the Id, and the
    // signature stays valid.
    const QByteArray assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + s + "<SignedInfo>" + s +
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>" + s +
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>" + s + "<Reference URI=\"#" +
        e.id.toLatin1() + "\">" + s + "<Transforms>" + s +
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>" + s +
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>" + s + "</Transforms>" + s +
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>" + s + "<DigestValue></DigestValue>" + s +
        "</Reference>" + s + "</SignedInfo>" + s + "<SignatureValue></SignatureValue>" + s + "<KeyInfo>" + s +
        "<X509Data>" + s + "<X509Certificate></X509Certificate>" + s + "</X509Data>" + s + "</KeyInfo>" + s +
        "</Signature>";
    // The Signature is a sibling of infEvento, not its child. The default namespace is declared on
    // evento itself, so the signed element keeps the same namespace, and the same digest, whatever
    // batch the event is later placed in.
    return "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" + info.toUtf8() + assinatura +
           "</evento>";
}

// Wraps the signed event byte for byte. The version and namespace given here apply to the batch
// element only; the event keeps its own, so these two can be wrong while the signature remains
// good.
QByteArray envEvento(const QByteArray& evento, const QByteArray& versao = "1.00",
                     const QByteArray& ns = "http://www.portalfiscal.inf.br/nfe")
{
    return "<envEvento xmlns=\"" + ns + "\" versao=\"" + versao + "\"><idLote>1</idLote>" + evento + "</envEvento>";
}

// Puts the message in a SOAP 1.2 envelope, inside the element named by `dados`. An empty
// `operacao` leaves out the operation's element, the form used for events; the distribution
// services are sent with it, and both elements then declare the same WSDL namespace.
QByteArray envelope(const QByteArray& conteudo, const QByteArray& operacao, const QByteArray& wsdl,
                    const QByteArray& dados)
{
    const QByteArray msg = "<" + dados + " xmlns=\"" + wsdl + "\">" + conteudo + "</" + dados + ">";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>" +
           (operacao.isEmpty() ? msg : "<" + operacao + " xmlns=\"" + wsdl + "\">" + msg + "</" + operacao + ">") +
           "</soap12:Body></soap12:Envelope>";
}

// The event service takes nfeDadosMsg directly under the Body, hence the empty operation. The
// namespace is a parameter for the case that sends another service's.
QByteArray envelopeEvento(const QByteArray& env, const QByteArray& wsdl = WSDL_EVENTO)
{
    return envelope(env, {}, wsdl, "nfeDadosMsg");
}

// The NF-e distribution query. `uf` is the whole element rather than its value, so an empty array
// removes cUFAutor altogether instead of leaving an empty tag.
QByteArray distDFeInt(const QByteArray& tpAmb = "1", const QByteArray& entreTags = {},
                      const QByteArray& ns = "http://www.portalfiscal.inf.br/nfe", const QByteArray& uf = "<cUFAutor>35</cUFAutor>")
{
    const QByteArray s = entreTags;
    return "<distDFeInt xmlns=\"" + ns + "\" versao=\"1.01\">" + s + "<tpAmb>" + tpAmb + "</tpAmb>" + s + uf + s +
           "<CNPJ>11222333000181</CNPJ>" + s + "<distNSU>" + s + "<ultNSU>000000000000000</ultNSU>" + s +
           "</distNSU>" + s + "</distDFeInt>";
}

// The MDF-e distribution's message: no cUFAutor; `consulta` is the distNSU or consChMDFe group.
struct TDistMDFe {
    // As in TEvento, the defaults make the query that is accepted and a case changes one field.
    // The taxpayer and the query group are whole elements, so that a case can replace their names
    // as well as their values.
    QByteArray ns = NS_MDFE;
    QByteArray versao = "1.00";
    QByteArray tpAmb = "1";
    QByteArray antesDaInscricao;   // an element the MDF-e message does not have
    QByteArray inscricao = "<CNPJ>11222333000181</CNPJ>";
    QByteArray consulta = "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>";
    QByteArray entreTags;
};

QByteArray distMDFe(const TDistMDFe& d)
{
    // No separator follows antesDaInscricao: it is empty in all cases but one, and the unformatted
    // message must have no text between its tags.
    const QByteArray& s = d.entreTags;
    return "<distDFeInt xmlns=\"" + d.ns + "\" versao=\"" + d.versao + "\">" + s + "<tpAmb>" + d.tpAmb + "</tpAmb>" + s +
           d.antesDaInscricao + d.inscricao + s + d.consulta + s + "</distDFeInt>";
}

// Changing `operacao` alters only the element in the Body. The SOAP action goes separately to
// postar, so either can be wrong while the other is right.
QByteArray envelopeMDFe(const TDistMDFe& d, const QByteArray& operacao = "mdfeDistDFeInteresse")
{
    return envelope(distMDFe(d), operacao, WSDL_MDFE, "mdfeDadosMsg");
}

class ServicoDfeConferencia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the service starts, because signing and the client side of the TLS
        // connection both read files of this PKI.
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        EXIGIR_PEER(!QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty(), "xmlsec1");
        const bool ativo = fServico.iniciar();
        EXIGIR_PEER(ativo, fServico.erro().toStdString());
    }

    // Signs the template with the xmlsec1 command and the key of `certificado` (.key/.pem of the PKI).
    QByteArray assinarComXmlsec1(const QByteArray& modeloEvento, const QString& certificado = QStringLiteral("ecnpj"))
    {
        // The same two files are rewritten by each call. The signed event is returned as bytes, so
        // earlier results do not depend on them.
        const QString entrada = fPasta.filePath(QStringLiteral("modelo.xml"));
        const QString saida = fPasta.filePath(QStringLiteral("assinado.xml"));
        QFile f(entrada);
        // EXPECT rather than ASSERT here and below: the fatal form returns without a value and
        // does not compile in a function that has a result.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(modeloEvento);
        // QFile buffers its writes. Without this close xmlsec1 could read a template that is still
        // incomplete on disk.
        f.close();
        QProcess p;
        // The key is followed by its certificate, separated by a comma, and that certificate is
        // what goes into X509Certificate. The template has no DTD, so --id-attr must say that Id
        // identifies infEvento; otherwise the Reference "#ID..." would not be resolved.
        p.start(QStringLiteral("xmlsec1"),
                {"--sign", "--privkey-pem",
                 PkiDfeTeste::arquivo(certificado + ".key") + "," + PkiDfeTeste::arquivo(certificado + ".pem"),
                 "--id-attr:Id", "http://www.portalfiscal.inf.br/nfe:infEvento", "--output", saida, entrada});
        p.waitForFinished(Espera::LIMITE_MS);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile assinado(saida);
        EXPECT_TRUE(assinado.open(QIODevice::ReadOnly));
        QByteArray xml = assinado.readAll();
        // without its XML declaration: the event goes inside envEvento
        xml.remove(0, xml.indexOf("<evento"));
        return xml;
    }

    // xmlsec1 breaks the base64 values (signature, certificate) into lines of 64
    // columns and ends its output with a line feed; those values are not signed, so
    // their line breaks may be taken out. Whatever stands between tags stays.
    static QByteArray emUmaLinha(const QByteArray& xml)
    {
        // The trim removes the line feed at the end of the output. It touches nothing signed,
        // since it lies after the closing evento tag.
        QString texto = QString::fromUtf8(xml).trimmed();
        for (const QString& elemento : {QStringLiteral("SignatureValue"), QStringLiteral("X509Certificate")}) {
            // The class [^<] keeps the capture inside one element, and the tags stay outside the
            // group, so only the text of the value is replaced.
            const QRegularExpression valor(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
            const QRegularExpressionMatch m = valor.match(texto);
            if (m.hasMatch()) {
                texto.replace(m.capturedStart(1), m.capturedLength(1), m.captured(1).remove(u'\n'));
            }
        }
        return texto.toUtf8();
    }

    THttpResposta postar(const QString& caminho, const QByteArray& acao, const QByteArray& corpo)
    {
        THttpRequisicao r;
        r.metodo = QStringLiteral("POST");
        r.url = fServico.enderecoBase() + caminho;
        // SOAP 1.2 carries the action as a parameter of Content-Type; there is no SOAPAction
        // header.
        r.cabecalhos.append({"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + acao + "\""});
        r.corpo = corpo;
        r.arquivoCA = PkiDfeTeste::arquivo("ca.pem");
        r.somenteArquivoCA = true;
        // The connection is made with the e-CNPJ in every case, even when the event was signed
        // with another certificate. A refusal of that event therefore concerns its signature and
        // not the TLS connection.
        r.arquivoCertificadoCliente = PkiDfeTeste::arquivo("ecnpj.pem");
        r.arquivoChaveCliente = PkiDfeTeste::arquivo("ecnpj.key");
        r.limiteTotalMs = 60000;
        return THttp::executar(r);
    }

    // The cStat values of an answer, in document order (batch first, then its events).
    static QStringList codigos(const QByteArray& resposta)
    {
        // An answer without cStat gives an empty list, which is what the cases with status 500
        // expect. An accepted event gives {"128", "135"}.
        QStringList r;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<cStat>(\\d+)</cStat>"))
                                                 .globalMatch(QString::fromUtf8(resposta));
        while (it.hasNext()) {
            r.append(it.next().captured(1));
        }
        return r;
    }

    QTemporaryDir fPasta;
    ServicoDfeTeste fServico;
};

// Sends one good event and then variations of it to the event service, checking for each the HTTP
// status, the codes and the rejection that the service records.
TEST_F(ServicoDfeConferencia, EventoAssinadoPeloXmlsec1EhAceitoEOsDesviosRecusados)
{
    // Signed once and used in several cases. Those that change only the batch, the envelope or the
    // action therefore start from a signature known to be accepted.
    const QByteArray bom = emUmaLinha(assinarComXmlsec1(modelo({})));
    // changed after signing
    QByteArray adulterado = bom;
    // Only the day changes, 20 to 21. The event keeps its form and its order, and just the digest
    // of infEvento stops matching, which is answered with 297 on the event.
    adulterado.replace("<dhEvento>2024-03-20T10:00:00-03:00", "<dhEvento>2024-03-21T10:00:00-03:00");
    QByteArray idErrado;
    {
        TEvento e;
        // modelo puts this id in the Reference too, and the signing comes after the change. The
        // signature is valid and the refusal, 215, comes from 02 not agreeing with nSeqEvento 1.
        e.id = QStringLiteral("ID210210") + CHAVE + QStringLiteral("02");  // the sequence is 1
        idErrado = emUmaLinha(assinarComXmlsec1(modelo(e)));
    }
    // This event and the next ones are signed after their change, so their refusals cannot be put
    // down to a broken signature.
    TEvento ambiente;
    ambiente.tpAmb = QStringLiteral("2");
    TEvento orgao;
    orgao.cOrgao = QStringLiteral("35");
    TEvento ordem;
    ordem.ordemTrocada = true;
    TEvento formatado;
    formatado.entreTags = "\n";
    TEvento tabulado;
    // An XML parser reads \r\n as a single line feed, so what xmlsec1 signs between the tags is a
    // line feed and a tab.
    tabulado.entreTags = "\r\n\t";

    struct Caso {
        const char* nome;
        QByteArray corpo;
        QByteArray acao;
        // A refusal by content still comes with 200 and its cStat. The wrong WSDL namespace,
        // action or SOAP version gives 500 without any cStat.
        long status;
        QStringList cStat;  // batch, then the event
    };
    // The number of codes shows where the refusal happened. One code, such as 588 or 239, means
    // that the batch was refused whole; two mean that the batch was processed, 128, and the second
    // code is the event's own result.
    const QList<Caso> casos{
        {"assinado pelo xmlsec1", envelopeEvento(envEvento(bom)), ACAO_EVENTO, 200, {"128", "135"}},
        // the signature as xmlsec1 prints it: its base64 values broken into lines
        {"base64 em linhas", envelopeEvento(envEvento(assinarComXmlsec1(modelo({})))), ACAO_EVENTO, 200, {"588"}},
        // a pretty-printed template: the line feeds are signed and the signature is valid
        {"assinatura formatada", envelopeEvento(envEvento(emUmaLinha(assinarComXmlsec1(modelo(formatado))))),
         ACAO_EVENTO, 200, {"588"}},
        {"assinatura com tabulação", envelopeEvento(envEvento(assinarComXmlsec1(modelo(tabulado)))), ACAO_EVENTO, 200,
         {"588"}},
        {"quebra de linha no fim", envelopeEvento(envEvento(bom)) + "\r\n", ACAO_EVENTO, 200, {"588"}},
        {"alterado depois de assinado", envelopeEvento(envEvento(adulterado)), ACAO_EVENTO, 200, {"128", "297"}},
        {"assinado por outra AC", envelopeEvento(envEvento(emUmaLinha(assinarComXmlsec1(modelo({}), "outra_ca")))),
         ACAO_EVENTO, 200, {"128", "297"}},
        {"tpAmb de homologação", envelopeEvento(envEvento(emUmaLinha(assinarComXmlsec1(modelo(ambiente))))),
         ACAO_EVENTO, 200, {"128", "252"}},
        {"cOrgao da UF", envelopeEvento(envEvento(emUmaLinha(assinarComXmlsec1(modelo(orgao))))), ACAO_EVENTO, 200,
         {"128", "250"}},
        {"Id com outra sequência", envelopeEvento(envEvento(idErrado)), ACAO_EVENTO, 200, {"128", "215"}},
        {"ordem dos elementos", envelopeEvento(envEvento(emUmaLinha(assinarComXmlsec1(modelo(ordem))))), ACAO_EVENTO,
         200, {"215"}},
        {"versao do lote", envelopeEvento(envEvento(bom, "1.01")), ACAO_EVENTO, 200, {"239"}},
        {"namespace do lote", envelopeEvento(envEvento(bom, "1.00", "http://www.portalfiscal.inf.br/cte")),
         ACAO_EVENTO, 200, {"215"}},
        {"namespace do WSDL", envelopeEvento(envEvento(bom), WSDL_DIST), ACAO_EVENTO, 500, {}},
        {"ação SOAP de outro serviço", envelopeEvento(envEvento(bom)), ACAO_DIST, 500, {}},
        {"envelope SOAP 1.1",
         QByteArray(envelopeEvento(envEvento(bom))).replace("http://www.w3.org/2003/05/soap-envelope",
                                                            "http://schemas.xmlsoap.org/soap/envelope/"),
         ACAO_EVENTO, 500, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The service's list of rejections grows through the whole test. Taking the entries from
        // this position on leaves just those that the current case added.
        const qsizetype antes = fServico.rejeicoes().size();
        const THttpResposta resposta = postar(CAMINHO_EVENTO, c.acao, c.corpo);
        // Fatal, because without an answer the checks below would say nothing. The status and code
        // checks let the remaining cases run.
        ASSERT_TRUE(resposta.transporteOk()) << resposta.erro.toStdString();
        EXPECT_EQ(resposta.status, c.status) << resposta.corpo.toStdString();
        EXPECT_EQ(codigos(resposta.corpo), c.cStat) << resposta.corpo.toStdString();
        const QStringList rejeicoes = fServico.rejeicoes().mid(antes);
        if (c.cStat == QStringList{"128", "135"}) {
            EXPECT_EQ(rejeicoes, QStringList{});
        } else {
            // Fatal so that rejeicoes[0] is not read from an empty list.
            ASSERT_EQ(rejeicoes.size(), 1);
            // The entry begins with the path, a colon and the last code, the event's when there
            // are two: {"128", "297"} expects "...asmx: 297". Cases without cStat expect 0. The
            // text that follows is not compared.
            EXPECT_TRUE(rejeicoes[0].startsWith(CAMINHO_EVENTO + ": " + (c.cStat.isEmpty() ? "0" : c.cStat.last())))
                << rejeicoes[0].toStdString();
        }
    }
    // the accepted event is kept as received and verifies on its own
    ASSERT_FALSE(fServico.eventos().isEmpty());
    QString saida;
    // The condition is evaluated before the message, so saida already holds what the verification
    // wrote when it is printed.
    EXPECT_TRUE(ServicoDfeTeste::verificarAssinatura(fServico.eventos().first(), saida)) << saida.toStdString();
}

// The same checks for the two distribution services. Here the path is part of the case, since a
// message may be sent to the other service's address, and an answer has at most one code.
TEST_F(ServicoDfeConferencia, ConsultaDaDistribuicaoConferida)
{
    struct Caso {
        const char* nome;
        QString caminho;
        QByteArray corpo;
        QByteArray acao;
        long status;
        QString cStat;
    };
    const QByteArray ns = "http://www.portalfiscal.inf.br/nfe";
    // Also 44 digits. It differs from CHAVE only in the 21st and 22nd, 58 instead of 55.
    const QByteArray chaveMdfe = "35240399888777000166580010000000011123456780";
    TDistMDFe porChave;
    porChave.consulta = "<consChMDFe><chMDFe>" + chaveMdfe + "</chMDFe></consChMDFe>";
    TDistMDFe comUf;
    comUf.antesDaInscricao = "<cUFAutor>35</cUFAutor>";
    TDistMDFe versaoDaNfe;
    // 1.01 is the version that distDFeInt sends for the NF-e; here it is answered with 239.
    versaoDaNfe.versao = "1.01";
    TDistMDFe namespaceDaNfe;
    namespaceDaNfe.ns = ns;
    TDistMDFe chaveDaNfe;
    // The key is the same one that porChave sends with success, so only the names of the elements
    // are wrong.
    chaveDaNfe.consulta = "<consChNFe><chNFe>" + chaveMdfe + "</chNFe></consChNFe>";
    TDistMDFe chaveCurta;
    // One digit short of the 44, in an otherwise correct group.
    chaveCurta.consulta = "<consChMDFe><chMDFe>" + chaveMdfe.left(43) + "</chMDFe></consChMDFe>";
    TDistMDFe homologacao;
    homologacao.tpAmb = "2";
    TDistMDFe formatada;
    formatada.entreTags = "\n  ";
    TDistMDFe outraEmpresa;   // the client certificate is the e-CNPJ of 11222333000181
    outraEmpresa.inscricao = "<CNPJ>55666777000100</CNPJ>";
    TDistMDFe pessoa;
    pessoa.inscricao = "<CPF>12345678909</CPF>";
    // 137 marks the accepted queries. Each other case departs from them in one point, and an empty
    // cStat goes with status 500.
    const QList<Caso> casos{
        {"consulta correta", CAMINHO_DIST, envelope(distDFeInt(), "nfeDistDFeInteresse", WSDL_DIST, "nfeDadosMsg"),
         ACAO_DIST, 200, "137"},
        {"formatada", CAMINHO_DIST, envelope(distDFeInt("1", "\n  "), "nfeDistDFeInteresse", WSDL_DIST, "nfeDadosMsg"),
         ACAO_DIST, 200, "588"},
        {"tpAmb de homologação", CAMINHO_DIST,
         envelope(distDFeInt("2"), "nfeDistDFeInteresse", WSDL_DIST, "nfeDadosMsg"), ACAO_DIST, 200, "252"},
        {"sem cUFAutor", CAMINHO_DIST,
         envelope(distDFeInt("1", {}, ns, {}), "nfeDistDFeInteresse", WSDL_DIST, "nfeDadosMsg"), ACAO_DIST, 200, "215"},
        {"namespace do CT-e", CAMINHO_DIST,
         envelope(distDFeInt("1", {}, "http://www.portalfiscal.inf.br/cte"), "nfeDistDFeInteresse", WSDL_DIST,
                  "nfeDadosMsg"),
         ACAO_DIST, 200, "215"},
        {"sem a operação", CAMINHO_DIST, envelope(distDFeInt(), {}, WSDL_DIST, "nfeDadosMsg"), ACAO_DIST, 500, {}},
        {"ação SOAP do evento", CAMINHO_DIST, envelope(distDFeInt(), "nfeDistDFeInteresse", WSDL_DIST, "nfeDadosMsg"),
         ACAO_EVENTO, 500, {}},
        // the MDF-e distribution
        {"MDF-e por NSU", CAMINHO_MDFE, envelopeMDFe({}), ACAO_MDFE, 200, "137"},
        {"MDF-e por chave", CAMINHO_MDFE, envelopeMDFe(porChave), ACAO_MDFE, 200, "137"},
        {"MDF-e com cUFAutor", CAMINHO_MDFE, envelopeMDFe(comUf), ACAO_MDFE, 200, "215"},
        {"MDF-e na versão da NF-e", CAMINHO_MDFE, envelopeMDFe(versaoDaNfe), ACAO_MDFE, 200, "239"},
        {"MDF-e no namespace da NF-e", CAMINHO_MDFE, envelopeMDFe(namespaceDaNfe), ACAO_MDFE, 200, "215"},
        {"MDF-e com consChNFe", CAMINHO_MDFE, envelopeMDFe(chaveDaNfe), ACAO_MDFE, 200, "215"},
        {"MDF-e com chave de 43 dígitos", CAMINHO_MDFE, envelopeMDFe(chaveCurta), ACAO_MDFE, 200, "215"},
        {"MDF-e de homologação", CAMINHO_MDFE, envelopeMDFe(homologacao), ACAO_MDFE, 200, "252"},
        {"MDF-e formatada", CAMINHO_MDFE, envelopeMDFe(formatada), ACAO_MDFE, 200, "588"},
        {"MDF-e de outra empresa", CAMINHO_MDFE, envelopeMDFe(outraEmpresa), ACAO_MDFE, 200, "593"},
        {"MDF-e de uma pessoa com o e-CNPJ", CAMINHO_MDFE, envelopeMDFe(pessoa), ACAO_MDFE, 200, "593"},
        {"MDF-e com a operação da NF-e", CAMINHO_MDFE, envelopeMDFe({}, "nfeDistDFeInteresse"), ACAO_MDFE, 500, {}},
        {"MDF-e com a ação SOAP da NF-e", CAMINHO_MDFE, envelopeMDFe({}), ACAO_DIST, 500, {}},
        {"MDF-e no endereço da NF-e", CAMINHO_DIST, envelopeMDFe({}), ACAO_MDFE, 500, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const qsizetype antes = fServico.rejeicoes().size();
        const THttpResposta resposta = postar(c.caminho, c.acao, c.corpo);
        ASSERT_TRUE(resposta.transporteOk()) << resposta.erro.toStdString();
        EXPECT_EQ(resposta.status, c.status) << resposta.corpo.toStdString();
        // Compared as a list, so an answer that repeated the code or added another would fail too.
        EXPECT_EQ(codigos(resposta.corpo), c.cStat.isEmpty() ? QStringList{} : QStringList{c.cStat});
        const QStringList rejeicoes = fServico.rejeicoes().mid(antes);
        if (c.cStat == QStringLiteral("137")) {
            EXPECT_EQ(rejeicoes, QStringList{});
        } else {
            ASSERT_EQ(rejeicoes.size(), 1);
            // The rejection is recorded under the address that received the request: the MDF-e
            // message posted to the NF-e path appears under CAMINHO_DIST.
            EXPECT_TRUE(rejeicoes[0].startsWith(c.caminho + ": " + (c.cStat.isEmpty() ? "0" : c.cStat)))
                << rejeicoes[0].toStdString();
        }
    }
}

}  // namespace
