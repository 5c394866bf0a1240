#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QTemporaryDir>

#include "UArquivos.h"
#include "UCertificados.h"
#include "UInstalacao.h"
#include "ULog.h"
#include "manifesto/UManifestoMotor.h"
#include "UPastaPrograma.h"
#include "UStrings.h"
#include "peers/dfe/ServicoDfeTeste.h"

namespace {

// Issuer of the sample documents. It differs from the company that queries, so a mix-up between
// issuer and recipient shows.
const QString EMITENTE = QStringLiteral("99888777000166");

// A 44-digit NF-e key of March 2024 issued by EMITENTE, number `n`.
QString chave(int n, const QString& modelo = QStringLiteral("55"))
{
    // Adds up to 44 digits: 2 for the state, 4 for year and month, 14 for the issuer, 2 for the
    // model, 3 for the series, 9 for the number and 10 fixed ones. For chave(2) the number part is
    // 000000002. The model decides the document type: 55 for NF-e, 57 for CT-e, 58 for MDF-e.
    return QStringLiteral("352403") + EMITENTE + modelo + QStringLiteral("001") +
           QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')) + QStringLiteral("1123456780");
}

// A full NF-e with its protocol. The key appears in the Id and in the protocol. Tests compare the
// stored and saved text with this string, so the engine must keep it unchanged.
QString procNFe(const QString& c)
{
    return QStringLiteral(
               "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" "
               "versao=\"4.00\"><ide><cUF>35</cUF><mod>55</mod><dhEmi>2024-03-15T10:00:00-03:00</dhEmi>"
               "<dhSaiEnt>2024-03-16T08:30:00-03:00</dhSaiEnt><tpNF>1</tpNF></ide><emit><CNPJ>%2</CNPJ>"
               "<xNome>FORNECEDOR SA</xNome><IE>1</IE></emit><dest><CNPJ>%3</CNPJ><xNome>EMPRESA TESTE LTDA</xNome>"
               "</dest><total><ICMSTot><vNF>10.00</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\">"
               "<infProt><chNFe>%1</chNFe><nProt>135240000000001</nProt><cStat>100</cStat></infProt></protNFe>"
               "</nfeProc>")
        .arg(c, EMITENTE, PkiDfeTeste::CNPJ);
}

// The summary of an NF-e, which names the issuer but has no recipient. A situation of 3 marks it
// as cancelled.
QString resNFe(const QString& c, int situacao = 1)
{
    return QStringLiteral(
               "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>%1</chNFe><CNPJ>%2</CNPJ>"
               "<xNome>FORNECEDOR SA</xNome><IE>1</IE><dhEmi>2024-03-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF>"
               "<vNF>10.00</vNF><digVal>abc=</digVal><dhRecbto>2024-03-15T10:00:01-03:00</dhRecbto>"
               "<nProt>135240000000001</nProt><cSitNFe>%3</cSitNFe></resNFe>")
        .arg(c, EMITENTE)
        .arg(situacao);
}

// An MDF-e (model 58) issued by EMITENTE, with its protocol.
QString procMDFe(const QString& c)
{
    return QStringLiteral(
               "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\" "
               "versao=\"3.00\"><ide><cUF>35</cUF><tpAmb>1</tpAmb><mod>58</mod><dhEmi>2024-03-15T10:00:00-03:00</dhEmi>"
               "</ide><emit><CNPJ>%2</CNPJ><xNome>TRANSPORTADORA SA</xNome></emit></infMDFe></MDFe>"
               "<protMDFe versao=\"3.00\"><infProt><chMDFe>%1</chMDFe><nProt>958240000000001</nProt><cStat>100</cStat>"
               "</infProt></protMDFe></mdfeProc>")
        .arg(c, EMITENTE);
}

// The closing event of an MDF-e.
QString procEventoMDFe(const QString& c)
{
    // The Id is the event type 110112 followed by the key and the sequence 01. It is joined
    // outside the template and put in by the same arg call as the other two values.
    return QStringLiteral(
               "<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><eventoMDFe versao=\"3.00\">"
               "<infEvento Id=\"%3\"><cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>%2</CNPJ><chMDFe>%1</chMDFe>"
               "<dhEvento>2024-03-16T10:00:00-03:00</dhEvento><tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento>"
               "</infEvento></eventoMDFe></procEventoMDFe>")
        .arg(c, EMITENTE, QStringLiteral("ID110112") + c + QStringLiteral("01"));
}

// A full CT-e with its protocol. Its key must be made with model 57, because the engine takes the
// type from the key.
QString procCTe(const QString& c)
{
    return QStringLiteral(
               "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe><infCte Id=\"CTe%1\" "
               "versao=\"4.00\"><ide><cUF>35</cUF><mod>57</mod><dhEmi>2024-03-15T10:00:00-03:00</dhEmi></ide>"
               "<emit><CNPJ>%2</CNPJ><xNome>TRANSPORTES SA</xNome></emit></infCte></CTe><protCTe versao=\"4.00\">"
               "<infProt><chCTe>%1</chCTe><nProt>135240000000002</nProt><cStat>100</cStat></infProt></protCTe></cteProc>")
        .arg(c, EMITENTE);
}

using RoteiroDfe::doc;
using RoteiroDfe::pagina;

// Starts a separate service for each test, so requests, events and refusals are counted from zero.
class ManifestoMotorTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        const bool ativo = fServico.iniciar();
        EXIGIR_PEER(ativo, fServico.erro().toStdString());
        // The folder is set before the two settings below, which are written into it.
        PastaPrograma::definir(fPrograma.path());
        Instalacao::gravar(Instalacao::DFE_ENDERECO_BASE, fServico.enderecoBase());
        Instalacao::gravar(Instalacao::DFE_ARQUIVO_CA, PkiDfeTeste::arquivo("ca.pem"));
    }
    void TearDown() override
    {
        // every request of the engine passes the checks of the national services
        const QStringList rejeicoes = fServico.rejeicoes();
        EXPECT_TRUE(rejeicoes.isEmpty()) << rejeicoes.join(u'\n').toStdString();
        PastaPrograma::restaurar();
    }

    // Builds an engine from PFX bytes, by default with the certificate of the company and its own
    // inscription. A test passes other values to get a wrong certificate or a mismatched pair.
    std::unique_ptr<TManifesto> motor(const QString& pfx = QStringLiteral("ecnpj.pfx"),
                                      const QString& inscricao = PkiDfeTeste::CNPJ)
    {
        auto configuracao = std::make_shared<TConfiguracaoManifesto>(PkiDfeTeste::SENHA, inscricao, QStringLiteral("SP"),
                                                                     PkiDfeTeste::bytes(pfx), false);
        auto m = std::make_unique<TManifesto>(configuracao);
        // The pauses between attempts and steps are set to zero. They have no bearing on the
        // results and would make the long walks slow.
        m->setIntervaloTentativasManifestacao(0);
        m->setEsperaAposSalvarRetornoMs(0);
        m->setEsperaPassoMs(0);
        return m;
    }

    // Gives the content of one element for each recorded request, in order. A request without the
    // element gives an empty entry and is not skipped, so positions still match the requests.
    QStringList consultas(const QString& elemento) const
    {
        QStringList r;
        for (const QJsonObject& q : fServico.requisicoes()) {
            const QString corpo = q.value("corpo").toString();
            r.append(Strings::extrairTag(corpo, elemento));
        }
        return r;
    }

    QTemporaryDir fPrograma;
    ServicoDfeTeste fServico;
};

TEST_F(ManifestoMotorTeste, CaminhadaDe120DocumentosEmTresPaginasSalvaOsArquivosEDaCiencia)
{
    // NSU n: a full document for even n, a summary for odd n; NSU 7 is a cancelled summary
    QJsonObject paginas;
    // Three pages of 40 documents, under the NSU that asks for them: 0, 40 and 80. The page for 40
    // holds NSUs 41 to 80 and says that 80 is the last covered and 120 the highest, which makes
    // the engine ask again. The page for 80 ends the walk.
    for (int p = 0; p < 3; ++p) {
        QJsonArray docs;
        for (int n = p * 40 + 1; n <= p * 40 + 40; ++n) {
            docs.append(n % 2 == 0 ? doc(n, "procNFe_v4.00.xsd", procNFe(chave(n)))
                                   : doc(n, "resNFe_v1.01.xsd", resNFe(chave(n), n == 7 ? 3 : 1)));
        }
        paginas.insert(QString::number(p * 40), pagina(138, p * 40 + 40, 120, docs));
    }
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}, {"maxNSU", 120}}}}}});

    auto m = motor();
    QList<TManifesto::TProcessamento> recebidos;
    // each answer's notice: its ultNSU and how many documents had come before it
    QList<std::pair<qint64, qsizetype>> respostas;
    const TManifesto::TDocumentos documentos = m->getDocumentos(tdNFe, [&](const TManifesto::TProcessamento& p) {
        // This notice comes once an answer has been handled whole and carries no document.
        // Counting the documents before it shows that it follows the last one of its answer.
        if (p.respostaProcessada) {
            EXPECT_FALSE(p.documento);
            respostas.append({p.ultimoNsu, recebidos.size()});
            return;
        }
        recebidos.append(p);
        // Saving is up to the caller. Only documents whose full XML has come are written, which
        // leaves the summaries without a file.
        if (p.documento && p.documento->getSituacaoManifesto() == tsmXmlBaixado) {
            p.documento->salvarTodosXml(Manifesto::getDiretorioManifesto(p.documento.get()));
        }
    }, 0);

    // The NSU goes out as 15 digits with leading zeros, and each request starts from the last NSU
    // of the answer before.
    EXPECT_EQ(consultas("ultNSU"), (QStringList{"000000000000000", "000000000000040", "000000000000080"}));
    EXPECT_EQ(consultas("cUFAutor"), (QStringList{"35", "35", "35"}));
    EXPECT_EQ(consultas("CNPJ"), (QStringList{PkiDfeTeste::CNPJ, PkiDfeTeste::CNPJ, PkiDfeTeste::CNPJ}));
    ASSERT_EQ(documentos.size(), 119);  // the cancelled summary makes no document
    ASSERT_EQ(recebidos.size(), 119);
    EXPECT_EQ(recebidos.last().ultimoNsu, 120);
    EXPECT_EQ(recebidos.last().ultimoNsuWs, 120);
    // The NSU in a notice is the last one of the whole answer, not that of the document: the first
    // document has NSU 1 but is told with 40.
    EXPECT_EQ(recebidos.first().ultimoNsu, 40);
    // The first answer gives 39 documents, as NSU 7 is left out, and the next two give 40 each:
    // 39, 79, 119.
    EXPECT_EQ(respostas, (QList<std::pair<qint64, qsizetype>>{{40, 39}, {80, 79}, {120, 119}}));

    // The folders are the year, the month without a leading zero and the document type.
    const QString pasta = QDir(fPrograma.path()).filePath(QStringLiteral("Xml Manifesto/2024/3/NFe"));
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
    // The 60 even NSUs, all full documents.
    EXPECT_EQ(arquivos.size(), 60);
    EXPECT_TRUE(arquivos.contains(chave(2) + ".xml"));
    EXPECT_FALSE(arquivos.contains(chave(3) + ".xml"));
    QFile salvo(QDir(pasta).filePath(chave(120) + ".xml"));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(salvo.readAll()), procNFe(chave(120)));

    for (const auto& d : documentos) {
        if (d->getChave() == chave(4)) {
            EXPECT_EQ(d->getSituacaoManifesto(), tsmXmlBaixado);
            EXPECT_EQ(d->getNsu(), 4);
            // Taken from dhSaiEnt, a day after the emission, so the two dates cannot be mistaken
            // for each other.
            EXPECT_EQ(d->getDataHoraSaida(), QDateTime(QDate(2024, 3, 16), QTime(8, 30)));
            // a full document brings its summary as well, read from the document and its protocol
            EXPECT_EQ(d->schema, QStringLiteral("procNFe"));
            EXPECT_EQ(d->getInscricaoEmitente(), EMITENTE);
            EXPECT_EQ(d->getnomeEmitente(), QStringLiteral("FORNECEDOR SA"));
            EXPECT_EQ(d->getDataHoraEmissao().date(), QDate(2024, 3, 15));
        } else if (d->getChave() == chave(5)) {
            EXPECT_EQ(d->getSituacaoManifesto(), tsmNaoManifestado);
            EXPECT_EQ(d->schema, QStringLiteral("resNFe"));
            // The summary has no recipient, so the inscription that made the query is filled in.
            EXPECT_EQ(d->getinscricaoDestinatario(), PkiDfeTeste::CNPJ);
            EXPECT_EQ(d->getInscricaoEmitente(), EMITENTE);
            EXPECT_EQ(d->getnomeEmitente(), QStringLiteral("FORNECEDOR SA"));
        }
    }

    // every summary is acknowledged: the stand-in checks each request as the national
    // service does, each event's signature verified with xmlsec1 against the test CA
    // (no rejection, see TearDown)
    int ciencias = 0;
    for (const auto& d : documentos) {
        // Documents with the full XML are passed over. Of the 60 odd NSUs, number 7 made no
        // document, which leaves 59 to acknowledge.
        if (d->getSituacaoManifesto() != tsmNaoManifestado) {
            continue;
        }
        int cStat = 0;
        QString mensagem;
        EXPECT_TRUE(m->manifestar(*d, teManifDestCiencia, cStat, mensagem)) << mensagem.toStdString();
        EXPECT_EQ(cStat, 135) << mensagem.toStdString();
        ++ciencias;
    }
    EXPECT_EQ(ciencias, 59);
    EXPECT_EQ(fServico.eventos().size(), 59);
}

TEST_F(ManifestoMotorTeste, ConsultaPorChaveECienciaAssinadaVerificam)
{
    const QString c = chave(9);
    // The script answers by key: one summary for the query, and for the events one status for each
    // key. The statuses 573, 596 and 650 are used further down to see which ones count as success.
    fServico.definirRoteiro(
        {{"porChave", QJsonObject{{c, pagina(138, 0, 0, QJsonArray{doc(9, "resNFe_v1.01.xsd", resNFe(c))})}}},
         {"eventos", QJsonObject{{c, QJsonObject{{"cStat", 135}, {"xMotivo", "Evento registrado e vinculado a NF-e"}}},
                                 {chave(10), QJsonObject{{"cStat", 573}, {"xMotivo", "Duplicidade de evento"}}},
                                 {chave(11), QJsonObject{{"cStat", 596}, {"xMotivo", "Evento fora de prazo"}}},
                                 {chave(13), QJsonObject{{"cStat", 650}, {"xMotivo", "NF-e cancelada"}}}}}});
    auto m = motor();
    TDocumento documento;
    documento.setChave(c);
    // Starts from a document that has nothing but its key. The query fills in the text of the
    // summary and the situation.
    m->atualizarDocumento(documento);
    EXPECT_EQ(documento.getSituacaoManifesto(), tsmNaoManifestado);
    EXPECT_EQ(documento.getXmlResumidoString(), resNFe(c));
    EXPECT_EQ(consultas("chNFe").last(), c);

    int cStat = 0;
    QString mensagem;
    EXPECT_TRUE(m->manifestar(documento, teManifDestCiencia, cStat, mensagem)) << mensagem.toStdString();
    EXPECT_EQ(cStat, 135);
    // A registered event also moves the document on, so the caller need not query it again.
    EXPECT_EQ(documento.getSituacaoManifesto(), tsmManifestado);

    // 573 counts as manifested; 596 and 650 do not
    const std::tuple<int, bool, int, QString> outros[] = {{10, true, 573, "Duplicidade de evento"},
                                                          {11, false, 596, "Evento fora de prazo"},
                                                          {13, false, 650, "NF-e cancelada"}};
    for (const auto& [n, esperado, codigo, motivo] : outros) {
        // This form takes the key alone, with no document to update, so the result is read from
        // the return value, the status and the message.
        EXPECT_EQ(m->manifestar(chave(n), teManifDestCiencia, cStat, mensagem), esperado) << n;
        EXPECT_EQ(cStat, codigo);
        EXPECT_EQ(mensagem, motivo);
    }

    const QStringList eventos = fServico.eventos();
    // One event for each of the keys 9, 10, 11 and 13. The refused ones were also signed and sent.
    ASSERT_EQ(eventos.size(), 4);
    for (const QString& arquivo : eventos) {
        QString saida;
        EXPECT_TRUE(ServicoDfeTeste::verificarAssinatura(arquivo, saida)) << saida.toStdString();
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        const QString id = Strings::extrair(xml, QStringLiteral("<infEvento Id=\""), QStringLiteral("\""));
        // 54 characters: the letters ID, 6 digits of the event type 210210, 44 of the key and 2 of
        // the sequence 01.
        EXPECT_EQ(id.size(), 54);
        EXPECT_TRUE(id.startsWith(QStringLiteral("ID210210")));
        EXPECT_TRUE(id.endsWith(QStringLiteral("01")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<cOrgao>91</cOrgao>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<CNPJ>") + PkiDfeTeste::CNPJ + QStringLiteral("</CNPJ>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<descEvento>Ciencia da Operacao</descEvento>")));
    }

    // a CT-e is not acknowledged and nothing is sent
    TDocumento cte;
    cte.setChave(chave(12, QStringLiteral("57")));
    EXPECT_FALSE(m->manifestar(cte, teManifDestCiencia, cStat, mensagem));
    // The reason is left in the document, and the count of events stays at 4.
    EXPECT_EQ(cte.getMotivo(), QStringLiteral("Manifestação para CTe não implementada."));
    EXPECT_EQ(fServico.eventos().size(), 4);
}

TEST_F(ManifestoMotorTeste, CertificadoDeOutraAcOuVencidoEhRecusado)
{
    // The certificate comes from an authority other than the test CA. The connection fails before
    // the service records a request, and the error names the address that was being called.
    auto outra = motor(QStringLiteral("outra_ca.pfx"));
    try {
        outra->getDocumentos(tdNFe, 0);
        FAIL() << "a certificate of another CA was accepted";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro ao realizar a consulta: "))) << e.what();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"))) << e.what();
    }
    EXPECT_TRUE(fServico.requisicoes().isEmpty());

    // An expired certificate is reported by an exception type of its own, so a caller can tell it
    // from a failed query. It too is stopped before any request goes out.
    auto vencido = motor(QStringLiteral("vencido.pfx"));
    try {
        vencido->getDocumentos(tdNFe, 0);
        FAIL() << "an expired certificate was used";
    } catch (const ECertificadoVencido& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Certificado vencido."));
    }
    EXPECT_TRUE(fServico.requisicoes().isEmpty());
}

TEST_F(ManifestoMotorTeste, FalhasDoServicoNFeGiramOTlsSemDescerDe12)
{
    // Five HTTP failures in a row, one for each attempt the engine makes on the NF-e service.
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"falhasHttp", 5}}}}}});
    auto m = motor();
    QStringList avisos;
    EXPECT_THROW(m->getDocumentos(tdNFe, [&](const TManifesto::TProcessamento& p) { avisos.append(p.mensagem); }, 0),
                 EErro);
    const QString prefixo = QStringLiteral("Falha na consulta, tentando com o protocolo ");
    // The first attempt fails without a notice, then each change of protocol is told before the
    // next attempt. The turn ends back at TLS 1.2, and the failure there is thrown: four notices,
    // five requests.
    EXPECT_EQ(avisos, (QStringList{prefixo + "TLS All", prefixo + "TLS 1.1", prefixo + "TLS 1.0", prefixo + "TLS 1.2"}));
    EXPECT_EQ(fServico.requisicoes().size(), 5);
    // the raw answer of the failure that ended the walk is kept in the log folder
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    QDirIterator it(fPrograma.path(), {PkiDfeTeste::CNPJ + " retWs *.xml"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(it.hasNext());
}

TEST_F(ManifestoMotorTeste, RetomadaPeloMenorNsuEhLimitada)
{
    // Status 656 refuses the query but names an NSU to resume from inside its message. The engine
    // reads the 50 out of the text and asks again from there. That page ends at 60 of 60, so the
    // walk stops with one document.
    QJsonObject paginas{
        {"0", pagina(656, 0, 0, {}, QStringLiteral("Rejeicao: Consumo Indevido [MenorNSUConsulta:50]"))},
        {"50", pagina(138, 60, 60, QJsonArray{doc(55, "resNFe_v1.01.xsd", resNFe(chave(55)))})}};
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}}}}}});
    auto m = motor();
    EXPECT_EQ(m->getDocumentos(tdNFe, 0).size(), 1);
    EXPECT_EQ(consultas("ultNSU"), (QStringList{"000000000000000", "000000000000050"}));

    // a resume point that does not move forward ends the walk
    paginas.insert("0", pagina(656, 0, 0, {}, QStringLiteral("Rejeicao: Consumo Indevido [MenorNSUConsulta:0]")));
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}}}}}});
    EXPECT_THROW(m->getDocumentos(tdNFe, 0), EErro);
    EXPECT_EQ(consultas("ultNSU").size(), 3);

    // resume points that keep moving forward are followed a few times only
    QJsonObject sempre;
    // Each page refuses and points 10 further on: 0 to 10, 10 to 20 and so on. Every step looks
    // like progress, so the rule about moving forward cannot stop it and the limit has to.
    for (int n = 0; n <= 40; n += 10) {
        const QString motivo = QStringLiteral("Rejeicao: Consumo Indevido [MenorNSUConsulta:%1]").arg(n + 10);
        sempre.insert(QString::number(n), pagina(656, 0, 0, {}, motivo));
    }
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", sempre}}}}}});
    m->setLimiteRetomadas(2);
    EXPECT_THROW(m->getDocumentos(tdNFe, 0), EErro);
    // The first three requests belong to the walks above. A limit of 2 allows the first query and
    // two resumes, so the page for 20 is the last one asked for.
    EXPECT_EQ(consultas("ultNSU").mid(3),
              (QStringList{"000000000000000", "000000000000010", "000000000000020"}));
}

TEST_F(ManifestoMotorTeste, CertificadoDoTokenConsultaEManifesta)
{
    if (!TokenSoftHsm::disponivel()) {
        EXIGIR_PEER(false, "softhsm2 / pkcs11-tool");
    }
    TokenSoftHsm token;
    ASSERT_TRUE(token.criar(QStringLiteral("ecnpj"))) << token.erro().toStdString();
    // The module has to be in the settings before the engine looks for the certificate by its
    // serial number.
    Instalacao::gravar(Instalacao::PKCS11_MODULO, TokenSoftHsm::modulo());
    const QString c = chave(21);
    fServico.definirRoteiro({{"distribuicao",
                              QJsonObject{{"NFe", QJsonObject{{"paginas", QJsonObject{{"0", pagina(138, 21, 21,
                                  QJsonArray{doc(21, "resNFe_v1.01.xsd", resNFe(c))})}}}}}}}});
    // This constructor takes the serial of a store certificate and the PIN in place of PFX bytes
    // and a password. The private key stays in the token for both the connection and the
    // signature.
    auto configuracao = std::make_shared<TConfiguracaoManifesto>(PkiDfeTeste::serie(QStringLiteral("ecnpj.pem")),
                                                                 QStringLiteral("4321"), PkiDfeTeste::CNPJ,
                                                                 QStringLiteral("SP"), false);
    TManifesto m(configuracao);
    m.setIntervaloTentativasManifestacao(0);
    const TManifesto::TDocumentos documentos = m.getDocumentos(tdNFe, 0);
    ASSERT_EQ(documentos.size(), 1);
    EXPECT_TRUE(m.manifestar(*documentos[0], teManifDestCiencia));
    ASSERT_EQ(fServico.eventos().size(), 1);
    QString saida;
    EXPECT_TRUE(ServicoDfeTeste::verificarAssinatura(fServico.eventos()[0], saida)) << saida.toStdString();
    // The service reads this from the client certificate of the connection, so the token was used
    // for TLS and not just for signing the event.
    EXPECT_EQ(fServico.requisicoes()[0].value("inscricaoCertificado").toString(), PkiDfeTeste::CNPJ);
}

TEST_F(ManifestoMotorTeste, MesmoDocumentoEmDuasRespostasEInterrupcao)
{
    const QString c = chave(30);
    // The same key comes twice: as a summary at NSU 1 and, in the next answer, as the full
    // document at NSU 3.
    QJsonObject paginas{{"0", pagina(138, 1, 3, QJsonArray{doc(1, "resNFe_v1.01.xsd", resNFe(c))})},
                        {"1", pagina(138, 3, 3, QJsonArray{doc(3, "procNFe_v4.00.xsd", procNFe(c))})}};
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}}}}}});
    auto m = motor();
    QList<std::shared_ptr<TDocumento>> vistos;
    const auto documentos = m->getDocumentos(tdNFe, [&](const TManifesto::TProcessamento& p) {
        if (p.documento) {
            vistos.append(p.documento);
        }
    }, 0);
    ASSERT_EQ(documentos.size(), 1);
    ASSERT_EQ(vistos.size(), 2);
    // Both notices carry the same object. The second answer updates it: the situation changes to
    // downloaded and the NSU to 3, while the summary text of the first answer is kept.
    EXPECT_EQ(vistos[0], vistos[1]);
    EXPECT_EQ(documentos[0]->getSituacaoManifesto(), tsmXmlBaixado);
    EXPECT_EQ(documentos[0]->getXmlResumidoString(), resNFe(c));
    EXPECT_EQ(documentos[0]->getNsu(), 3);

    // the interruption stops the walk at its next check and gives no documents
    const qsizetype antes = fServico.requisicoes().size();
    TManifesto* motorAtual = m.get();
    // The callback asks for the stop at its first notice. The request already made is the only
    // one, and the result is empty even though a document had been read.
    EXPECT_TRUE(m->getDocumentos(tdNFe, [&](const TManifesto::TProcessamento&) {
        motorAtual->setInterromperProcesso(true);
    }, 0).isEmpty());
    EXPECT_EQ(fServico.requisicoes().size(), antes + 1);

    // an answer cut by the interruption is not told as processed
    paginas.insert("0", pagina(138, 2, 3, QJsonArray{doc(1, "resNFe_v1.01.xsd", resNFe(c)),
                                                     doc(2, "resNFe_v1.01.xsd", resNFe(chave(31)))}));
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}}}}}});
    int avisosDeResposta = 0;
    int documentosVistos = 0;
    m->getDocumentos(tdNFe, [&](const TManifesto::TProcessamento& p) {
        avisosDeResposta += p.respostaProcessada ? 1 : 0;
        documentosVistos += p.documento ? 1 : 0;
        motorAtual->setInterromperProcesso(true);
    }, 0);
    EXPECT_EQ(documentosVistos, 1);
    // A caller stores the NSU when it is told that an answer was processed. Telling it here would
    // move the stored NSU past the second document, which nobody has seen.
    EXPECT_EQ(avisosDeResposta, 0);
}

TEST_F(ManifestoMotorTeste, FalhaDoServicoCTeEncerraSemGirarOTls)
{
    // One failure is enough: unlike the NF-e service, the CT-e service gets no further attempt
    // with another protocol.
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"CTe", QJsonObject{{"falhasHttp", 1}}}}}});
    auto m = motor();
    QStringList avisos;
    try {
        m->getDocumentos(tdCTe, [&](const TManifesto::TProcessamento& p) { avisos.append(p.mensagem); }, 0);
        FAIL() << "the failure did not end the walk";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx"))) << e.what();
    }
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_EQ(m->getTipoSSL(), LT_TLSv1_2);
    ASSERT_EQ(fServico.requisicoes().size(), 1);
    // Confirms that the request was written for the CT-e service, with its own namespace.
    EXPECT_TRUE(fServico.requisicoes()[0].value("corpo").toString().contains(
        QStringLiteral("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/cte\"")));
}

TEST_F(ManifestoMotorTeste, ModoDepuracaoGuardaPedidosERespostas)
{
    // Debug mode is a process-wide switch. It is turned off right after the query, so the tests
    // that follow do not write these files.
    Sistema::setModoDepuracao(true);
    auto m = motor();
    m->getDocumentos(tdNFe, 0);
    Sistema::setModoDepuracao(false);
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    const QDir pasta(QDir(fPrograma.path()).filePath(QStringLiteral("Distribuição DFe")));
    const QStringList arquivos = pasta.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    // The one query leaves a pair of files, the request and the answer. Sorted by name, the
    // request comes first.
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(u' ').toStdString();
    EXPECT_TRUE(arquivos[0].endsWith(QStringLiteral("dist-dfe-env.xml")));
    EXPECT_TRUE(arquivos[1].endsWith(QStringLiteral("dist-dfe-ret.xml")));
    QFile log(Sistema::resolverNomeLog(QStringLiteral("manifesto")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray linhas = log.readAll();
    EXPECT_TRUE(linhas.contains("Iniciando processo de busca de documentos para o CPF/CNPJ " + PkiDfeTeste::CNPJ.toLatin1()))
        << linhas.toStdString();
    EXPECT_TRUE(linhas.contains("Busca de documentos finalizada."));
}

TEST_F(ManifestoMotorTeste, InscricaoDePessoaVaiNoElementoCpfEBaseDiferenteEhRecusada)
{
    const QString c = chave(40);
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", QJsonObject{{"0", pagina(138, 1, 1,
                                  QJsonArray{doc(1, "resNFe_v1.01.xsd", resNFe(c))})}}}}}}}});
    auto pessoa = motor(QStringLiteral("ecpf.pfx"), PkiDfeTeste::CPF);
    const auto documentos = pessoa->getDocumentos(tdNFe, 0);
    ASSERT_EQ(documentos.size(), 1);
    // The summary names no recipient, so the CPF of the configuration is filled in, as is done
    // with the CNPJ of a company.
    EXPECT_EQ(documentos[0]->getinscricaoDestinatario(), PkiDfeTeste::CPF);
    EXPECT_TRUE(pessoa->manifestar(*documentos[0], teManifDestCiencia));
    EXPECT_EQ(consultas("CPF").first(), PkiDfeTeste::CPF);
    // The request carries one of the two elements and not both. For a person the CNPJ element is
    // absent, which consultas gives as an empty entry.
    EXPECT_TRUE(consultas("CNPJ").first().isEmpty());
    ASSERT_EQ(fServico.eventos().size(), 1);
    QFile evento(fServico.eventos()[0]);
    ASSERT_TRUE(evento.open(QIODevice::ReadOnly));
    const QByteArray xml = evento.readAll();
    EXPECT_TRUE(xml.contains("<CPF>" + PkiDfeTeste::CPF.toLatin1() + "</CPF><chNFe>" + c.toLatin1() + "</chNFe>"));

    // a company whose CNPJ base is not the certificate's
    auto outra = motor(QStringLiteral("ecnpj.pfx"), QStringLiteral("55666777000100"));
    try {
        outra->getDocumentos(tdNFe, 0);
        FAIL() << "the service accepted another CNPJ base";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro ao realizar a consulta: 593 - "))) << e.what();
    }
    const QStringList rejeicoes = fServico.rejeicoes();
    ASSERT_EQ(rejeicoes.size(), 1);
    EXPECT_TRUE(rejeicoes[0].startsWith(QStringLiteral("/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx: 593 ")))
        << rejeicoes[0].toStdString();
    // The refusal was wanted. Left in the record, it would make TearDown fail the test.
    fServico.esquecerRejeicoes();
}

// The MDF-e distribution against the stand-in: the walk by NSU and the query by key
// go out as the MDF-e service takes them (checked by the stand-in, no refusal: see
// TearDown); the documents of model 58 are not recognised from their key, so each
// one is told and passed over, no MDF-e is returned or queried by key through the
// engine, and the NSUs of the answers still move on.
TEST_F(ManifestoMotorTeste, CaminhadaMDFeEmDuasPaginasEConsultaPorChave)
{
    const QString k1 = chave(1, QStringLiteral("58")), k3 = chave(3, QStringLiteral("58")),
                  k4 = chave(4, QStringLiteral("58"));
    // NSU 2 holds an event and the other three hold full documents, so the walk passes over both
    // kinds.
    const QJsonObject paginas{
        {"0", pagina(138, 2, 4,
                     QJsonArray{doc(1, "procMDFe_v3.00.xsd", procMDFe(k1)),
                                doc(2, "procEventoMDFe_v3.00.xsd", procEventoMDFe(k1))})},
        {"2", pagina(138, 4, 4,
                     QJsonArray{doc(3, "procMDFe_v3.00.xsd", procMDFe(k3)), doc(4, "procMDFe_v3.00.xsd", procMDFe(k4))})}};
    fServico.definirRoteiro(
        {{"distribuicao", QJsonObject{{"MDFe", QJsonObject{{"paginas", paginas}, {"maxNSU", 4}}}}},
         {"porChave", QJsonObject{{k3, pagina(138, 0, 0, QJsonArray{doc(3, "procMDFe_v3.00.xsd", procMDFe(k3))})}}}});
    auto m = motor();

    QStringList avisos;
    QList<qint64> respostas;   // the NSU a caller stores after each answer handled whole
    int documentosVistos = 0;
    // Sorts the notices into three kinds. One with neither a document nor the end of an answer
    // must be marked as a warning, which tells a skipped item from a failure.
    const auto callback = [&](const TManifesto::TProcessamento& p) {
        if (p.respostaProcessada) {
            respostas.append(p.ultimoNsu);
        } else if (p.documento) {
            ++documentosVistos;
        } else {
            EXPECT_TRUE(p.aviso) << p.mensagem.toStdString();
            avisos.append(p.mensagem);
        }
    };
    EXPECT_TRUE(m->getDocumentos(tdMDFe, callback, 0).isEmpty());
    EXPECT_EQ(documentosVistos, 0);
    // Builds the expected warning from the key and the NSU, with the carriage return the engine
    // puts between the two sentences.
    const auto ignorado = [](const QString& c, int nsu) {
        return QStringLiteral("Falha ao processar o documento \"%1\" do NSU %2, o item foi ignorado.\r"
                              "Tipo de documento não definido")
            .arg(c)
            .arg(nsu);
    };
    // The full documents at NSUs 1, 3 and 4 are told as passed over. The event at NSU 2 brings no
    // notice at all.
    EXPECT_EQ(avisos, (QStringList{ignorado(k1, 1), ignorado(k3, 3), ignorado(k4, 4)}));
    EXPECT_EQ(respostas, (QList<qint64>{2, 4}));

    // the requests, as the MDF-e service takes them: its address and action, its
    // namespace and version, no state code
    const QList<QJsonObject> requisicoes = fServico.requisicoes();
    ASSERT_EQ(requisicoes.size(), 2);
    for (const QJsonObject& q : requisicoes) {
        EXPECT_EQ(q.value("caminho").toString(), QStringLiteral("/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"));
        EXPECT_TRUE(q.value("tipo").toString().contains(
            QStringLiteral("action=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeDistribuicaoDFe/mdfeDistDFeInteresse\"")))
            << q.value("tipo").toString().toStdString();
        EXPECT_TRUE(q.value("corpo").toString().contains(
            QStringLiteral("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><tpAmb>1</tpAmb>"
                           "<CNPJ>%1</CNPJ><distNSU>")
                .arg(PkiDfeTeste::CNPJ)));
        EXPECT_EQ(q.value("inscricaoCertificado").toString(), PkiDfeTeste::CNPJ);
    }
    EXPECT_EQ(consultas("ultNSU"), (QStringList{"000000000000000", "000000000000002"}));
    // One empty entry for each of the two requests: the state code is left out, although the
    // configuration has SP.
    EXPECT_EQ(consultas("cUFAutor"), (QStringList{QString(), QString()}));

    // from the NSU stored: one query, nothing new
    EXPECT_TRUE(m->getDocumentos(tdMDFe, callback, respostas.last()).isEmpty());
    EXPECT_EQ(consultas("ultNSU").mid(2), QStringList{"000000000000004"});
    // An answer with nothing new is told as processed too, with the same NSU 4, so storing it
    // again does no harm.
    EXPECT_EQ(respostas, (QList<qint64>{2, 4, 4}));

    // the query by key (consChMDFe) of the engine's MDF-e component
    TComponenteDfe& componente = *m->getComponenteDfeAuxiliar(tdMDFe);
    ASSERT_TRUE(componente.distribuicaoDFePorChave(0, PkiDfeTeste::CNPJ, k3)) << componente.getMsgDistribuicao().toStdString();
    ASSERT_EQ(componente.getRetDistDFeInt().docZip.size(), 1);
    const TDocZip& item = componente.getRetDistDFeInt().docZip.first();
    EXPECT_EQ(item.schema, QStringLiteral("procMDFe"));
    // The component reads the key and the issuer out of the full document, so the MDF-e is
    // understood at this level. It is the engine above it that has no type for model 58.
    EXPECT_EQ(item.resDFe.chDFe, k3);
    EXPECT_EQ(item.resDFe.CNPJCPF, EMITENTE);
    EXPECT_EQ(item.xml, procMDFe(k3));
    // Two requests of the first walk, one of the query from NSU 4 and this one by key.
    ASSERT_EQ(fServico.requisicoes().size(), 4);
    EXPECT_TRUE(fServico.requisicoes().last().value("corpo").toString().contains(
        QStringLiteral("<tpAmb>1</tpAmb><CNPJ>%1</CNPJ><consChMDFe><chMDFe>%2</chMDFe></consChMDFe></distDFeInt>")
            .arg(PkiDfeTeste::CNPJ, k3)));

    // through the engine, a key of model 58 names no type it can query or fill
    TDocumento mdfe;
    mdfe.setChave(k3);
    EXPECT_EQ(mdfe.getTipoDocumento(), tdNaoDefinido);
    try {
        m->atualizarDocumento(mdfe);
        ADD_FAILURE() << "queried";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Tipo de documento não é aceito para essa operação."));
    }
    try {
        // The component still holds the answer for this very key, so the document is there to be
        // read. The failure is about the type alone.
        m->processarDocumento(&mdfe, componente);
        ADD_FAILURE() << "filled";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Tipo de documento não definido"));
    }
    // Asking for the XML gives an empty text and does not throw, unlike the two calls above. The
    // count of 4 shows that none of the three reached the service.
    EXPECT_TRUE(m->getXml(k3).isEmpty());
    EXPECT_EQ(fServico.requisicoes().size(), 4);
}

// The three walks, each from NSU 0, their documents in the order NF-e, CT-e, MDF-e.
TEST_F(ManifestoMotorTeste, TodosOsDocumentosNFeCTeEMDFe)
{
    const QString nfe = chave(1), cte = chave(2, QStringLiteral("57")), mdfe = chave(3, QStringLiteral("58"));
    // One page under NSU 0 with a single document, where 1 is both the last and the highest NSU,
    // so each service is asked once.
    const auto umaPagina = [](const QJsonObject& item) {
        return QJsonObject{{"maxNSU", 1}, {"paginas", QJsonObject{{"0", pagina(138, 1, 1, QJsonArray{item})}}}};
    };
    fServico.definirRoteiro(
        {{"distribuicao", QJsonObject{{"NFe", umaPagina(doc(1, "procNFe_v4.00.xsd", procNFe(nfe)))},
                                      {"CTe", umaPagina(doc(1, "procCTe_v4.00.xsd", procCTe(cte)))},
                                      {"MDFe", umaPagina(doc(1, "procMDFe_v3.00.xsd", procMDFe(mdfe)))}}}});
    auto m = motor();
    QStringList avisos;
    const TManifesto::TDocumentos documentos = m->getTodosDocumentos([&](const TManifesto::TProcessamento& p) {
        if (p.aviso) {
            avisos.append(p.mensagem);
        }
    });
    // The MDF-e is passed over with a warning and does not stop the other two from being returned.
    ASSERT_EQ(documentos.size(), 2);
    EXPECT_EQ(documentos[0]->getChave(), nfe);
    EXPECT_EQ(documentos[0]->getSituacaoManifesto(), tsmXmlBaixado);
    EXPECT_EQ(documentos[1]->getChave(), cte);
    EXPECT_EQ(documentos[1]->getXmlString(), procCTe(cte));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Falha ao processar o documento \"%1\" do NSU 1, o item foi ignorado.\r"
                                                 "Tipo de documento não definido")
                                      .arg(mdfe)});
    QStringList caminhos;
    for (const QJsonObject& q : fServico.requisicoes()) {
        caminhos.append(q.value("caminho").toString());
    }
    // The paths show the order of the services, and the NSUs below show that none of them takes
    // over the last NSU of the one before.
    EXPECT_EQ(caminhos, (QStringList{"/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx",
                                     "/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx",
                                     "/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"}));
    EXPECT_EQ(consultas("ultNSU"), (QStringList{"000000000000000", "000000000000000", "000000000000000"}));
}

TEST_F(ManifestoMotorTeste, NsuAcimaDe32BitsSegueInteiro)
{
    const qint64 grande = 5000000000LL;  // above 2^32
    // The page sits under 5000000000 and holds a document at 5000000001. Cut to 32 bits, the
    // starting NSU would become 705032704, which has no page in the script.
    QJsonObject paginas{{QString::number(grande), pagina(138, grande + 2, grande + 2,
                                                           QJsonArray{doc(grande + 1, "resNFe_v1.01.xsd", resNFe(chave(50)))})}};
    fServico.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}}}}}});
    auto m = motor();
    qint64 ultimo = 0;
    const auto documentos =
        m->getDocumentos(tdNFe, [&](const TManifesto::TProcessamento& p) { ultimo = p.ultimoNsu; }, grande);
    ASSERT_EQ(documentos.size(), 1);
    EXPECT_EQ(documentos[0]->getNsu(), grande + 1);
    // The last notice carries the NSU of the answer, 5000000002, one above that of the document.
    EXPECT_EQ(ultimo, grande + 2);
    EXPECT_EQ(consultas("ultNSU"), QStringList{"000005000000000"});
}

}  // namespace

namespace {

// Only the three components of the distribution are set up; a component of any other
// kind is refused before anything of the certificate is handed to it.
TEST(ManifestoMotor, ComponenteNaoPrevistoEhRecusado)
{
    // Needs neither the service nor a real certificate: the three bytes stand where a PFX would
    // be, and configuring a component does not open them.
    TManifesto m(std::make_shared<TConfiguracaoManifesto>(QStringLiteral("senha"), EMITENTE, QStringLiteral("SP"),
                                                          QByteArray("pfx"), false));
    for (const TFamiliaDfe familia : {TFamiliaDfe::NFe, TFamiliaDfe::CTe, TFamiliaDfe::MDFe}) {
        TComponenteDfe componente(familia);
        m.configurar(componente);
        // The password is what shows that the settings of the certificate reached the component.
        EXPECT_EQ(componente.ssl().getSenha(), QByteArray("senha"));
    }
    // The value 7 belongs to none of the three families, so it takes the path for an unknown
    // component.
    TComponenteDfe estranho(static_cast<TFamiliaDfe>(7));
    try {
        m.configurar(estranho);
        ADD_FAILURE() << "configurado";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("O componente informado não foi previsto."));
    }
    // Still empty after the exception, so the family is checked before the password is handed
    // over.
    EXPECT_TRUE(estranho.ssl().getSenha().isEmpty());
}

}  // namespace
