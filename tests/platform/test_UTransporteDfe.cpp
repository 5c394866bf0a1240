/*
 * Checks the distribution client at its two ends: the TLS connection and the reading of the
 * answer. The fixture test sends queries to a local service and checks which certificate chains
 * are accepted; the other tests hand lerRetDistDFeInt answers that a Python generator wrote or
 * that are built in place, and compare documents, keys, dates and errors. The service address and
 * the CA file reach the component through Instalacao, not through its setters, so they are written
 * before the query. openssl, python3 and gzip run as child processes and must be found in the
 * PATH.
 */
#include <gtest/gtest.h>

#include <ctime>

#include <QProcess>
#include <QTemporaryDir>

#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UTransporteDfe.h"
#include "comum/Espera.h"
#include "peers/dfe/ServicoDfeTeste.h"

namespace {

class TransporteDfeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, so restaurar may be
        // called without a definir before it.
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        ASSERT_TRUE(fPrograma.isValid());
        PastaPrograma::definir(fPrograma.path());
    }
    void TearDown() override { PastaPrograma::restaurar(); }

    // A certificate for 127.0.0.1 like the stand-in's own, issued by the PKI's other CA.
    bool servidorDeOutraAc(QString& certificado, QString& chave)
    {
        // Both results are paths, filled in before anything can fail; the files behind them exist
        // only when the method returns true, and go away with fPrograma.
        certificado = fPrograma.filePath(QStringLiteral("servidor_outra_ca.pem"));
        chave = fPrograma.filePath(QStringLiteral("servidor_outra_ca.key"));
        const QString pedido = fPrograma.filePath(QStringLiteral("servidor_outra_ca.csr"));
        const QString extensoes = fPrograma.filePath(QStringLiteral("servidor_outra_ca.ext"));
        QFile ext(extensoes);
        if (!ext.open(QIODevice::WriteOnly)) {
            return false;
        }
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
        // Closing writes out the buffered text, which the second openssl call reads from disk.
        ext.close();
        QProcess req;
        // With -nodes and -subj openssl asks for neither a passphrase nor a name, so it never
        // waits for a terminal.
        req.start(QStringLiteral("openssl"), {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", pedido,
                                              "-subj", "/CN=localhost"});
        QProcess x509;
        const bool ok = req.waitForFinished(Espera::LIMITE_MS) && req.exitCode() == 0;
        // The signing step reads the request file, so it starts only after the first process has
        // ended well.
        if (ok) {
            x509.start(QStringLiteral("openssl"),
                       {"x509", "-req", "-in", pedido, "-CA", PkiDfeTeste::arquivo("outra_ca_raiz.pem"), "-CAkey",
                        PkiDfeTeste::arquivo("outra_ca_raiz.key"), "-CAcreateserial", "-days", "30", "-extfile",
                        extensoes, "-out", certificado});
        }
        // When ok is false x509 was never started, and the && keeps the code from waiting for it.
        return ok && x509.waitForFinished(Espera::LIMITE_MS) && x509.exitCode() == 0;
    }

    // Each case calls this for a component of its own, so no connection or setting of one server
    // carries over to the next.
    static std::unique_ptr<TComponenteDfe> componente()
    {
        auto c = std::make_unique<TComponenteDfe>(TFamiliaDfe::NFe);
        c->ssl().setDadosPFX(PkiDfeTeste::bytes("ecnpj.pfx"));
        c->ssl().setSenha(PkiDfeTeste::SENHA.toLatin1());
        c->setLimites(10000, 30000);
        return c;
    }

    QTemporaryDir fPrograma;
};

// The national services are known by the chain of "DfeArquivoCA" only: a server whose
// certificate does not chain to it is refused before anything is sent.
TEST_F(TransporteDfeTeste, ServidorForaDaCadeiaDfeArquivoCAEhRecusado)
{
    QString certificadoOutraAc;
    QString chaveOutraAc;
    ASSERT_TRUE(servidorDeOutraAc(certificadoOutraAc, chaveOutraAc));
    // The flag picks the certificate the server shows and arquivoCA the chain the client is told
    // to trust; they are varied separately.
    struct Caso {
        const char* nome;
        bool servidorDeOutraAc;
        QString arquivoCA;
        bool aceito;
    };
    // Only the first row has a server and a configured chain that belong together. The second
    // changes the server and the third the chain, so a client that skipped the check or ignored
    // the setting would accept a server it must refuse.
    const QList<Caso> casos{
        {"servidor e cadeia da AC de teste", false, PkiDfeTeste::arquivo("ca.pem"), true},
        {"servidor emitido pela outra AC", true, PkiDfeTeste::arquivo("ca.pem"), false},
        {"cadeia configurada é a da outra AC", false, PkiDfeTeste::arquivo("outra_ca_raiz.pem"), false},
        // without the setting only the system's authorities count
        {"sem DfeArquivoCA", false, QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new server for each case starts with an empty request list, which the counts below
        // rely on.
        ServicoDfeTeste servico;
        const bool ativo = c.servidorDeOutraAc ? servico.iniciar(certificadoOutraAc, chaveOutraAc) : servico.iniciar();
        EXIGIR_PEER(ativo, servico.erro().toStdString());
        Instalacao::gravar(Instalacao::DFE_ENDERECO_BASE, servico.enderecoBase());
        // The empty value of the last case has to be written too, or the file of the case before
        // it would stay in force.
        Instalacao::gravar(Instalacao::DFE_ARQUIVO_CA, c.arquivoCA);
        auto comp = componente();
        if (c.aceito) {
            EXPECT_TRUE(comp->distribuicaoDFePorUltNSU(35, PkiDfeTeste::CNPJ, 0)) << comp->getMsgDistribuicao().toStdString();
            // An answer that brings no documents is still a success: the call returns true and the
            // code is left for the caller to read.
            EXPECT_EQ(comp->getRetDistDFeInt().cStat, 137);
            EXPECT_EQ(servico.requisicoes().size(), 1);
            continue;
        }
        try {
            comp->distribuicaoDFePorUltNSU(35, PkiDfeTeste::CNPJ, 0);
            // Reached only when the call did not throw. It records the failure without leaving the
            // loop, so the request count is still checked.
            ADD_FAILURE() << "a server outside the configured chain was accepted";
        } catch (const EDFeTransporte& e) {
            // The message must carry the full address that was called, not just the base, so that
            // a failure can be traced to one service.
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro de comunicação com o web service: ")))
                << e.what();
            EXPECT_TRUE(e.mensagem().contains(servico.enderecoBase() + "/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"))
                << e.what();
        }
        // The refusal happens in the TLS handshake, before any HTTP request, so the server has
        // nothing on record. The exception alone would not show that.
        EXPECT_TRUE(servico.requisicoes().isEmpty());
    }
}

// The answers the stand-in gives (the seeds of the answer reading's fuzzing) read
// as the engine needs them: every document kind, every cStat, a broken item.
TEST(TransporteDfeLeitura, RespostasDoServicoSimuladoDeCadaTipoDeDocumento)
{
    QTemporaryDir pasta;
    QProcess gerar;
    gerar.start(QStringLiteral("python3"),
                {Ambiente::arquivoTeste(QStringLiteral("peers/dfe/gerar_corpus_retorno.py")), pasta.path()});
    ASSERT_TRUE(gerar.waitForFinished(Espera::LIMITE_MS));
    // Checked before any file is read: if the generator failed, its error text says more than a
    // row of missing files.
    ASSERT_EQ(gerar.exitCode(), 0) << gerar.readAllStandardError().toStdString();
    // ASSERT cannot be used in a lambda that returns a value, so a file that does not open is
    // recorded as a failure and the reader gets empty bytes.
    const auto ler = [&](const QString& nome) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        return lerRetDistDFeInt(f.readAll());
    };
    // Builds a 44-digit key: 20 fixed digits, the model, 001, the number padded to nine digits and
    // 10 fixed digits. chave(1, "55") gives 35240399888777000166, 55, 001, 000000001, 1123456780.
    // The issuer's CNPJ compared below is digits 7 to 20.
    const auto chave = [](int n, const char* modelo) {
        return QStringLiteral("35240399888777000166") + QLatin1String(modelo) + QStringLiteral("001") +
               QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')) + QStringLiteral("1123456780");
    };

    struct Item {
        const char* arquivo;
        const char* schema;
        QString chave;           // of the summary, or of the event
        TSituacaoDFe situacao;
        int tpEvento;            // events only
    };
    // An event carries the key of the document it is about, so its rows repeat the number of a
    // document row: 1 and 4 for NFe, 8 for CTe. The situation in the event rows is not compared.
    const QList<Item> itens{
        {"NFe_138_resNFe.xml", "resNFe", chave(1, "55"), snAutorizado, 0},
        {"NFe_138_resNFe_cancelada.xml", "resNFe", chave(2, "55"), snCancelado, 0},
        {"NFe_138_resNFe_denegada.xml", "resNFe", chave(3, "55"), snDenegado, 0},
        {"NFe_138_procNFe.xml", "procNFe", chave(4, "55"), snAutorizado, 0},
        {"NFe_138_procNFe_denegada.xml", "procNFe", chave(5, "55"), snDenegado, 0},
        {"NFe_138_resEvento_NFe.xml", "resEvento", chave(1, "55"), snAutorizado, 110111},
        {"NFe_138_procEventoNFe.xml", "procEventoNFe", chave(4, "55"), snAutorizado, 110111},
        {"CTe_138_procCTe.xml", "procCTe", chave(8, "57"), snAutorizado, 0},
        {"CTe_138_procCTeOS.xml", "procCTeOS", chave(9, "67"), snAutorizado, 0},
        {"CTe_138_procGTVe.xml", "procGTVe", chave(10, "64"), snAutorizado, 0},
        {"CTe_138_resEvento_CTe.xml", "resEvento", chave(8, "57"), snAutorizado, 610110},
        {"MDFe_138_procMDFe.xml", "procMDFe", chave(12, "58"), snAutorizado, 0},
    };
    for (const Item& i : itens) {
        SCOPED_TRACE(i.arquivo);
        const TRetDistDFeInt r = ler(QString::fromLatin1(i.arquivo));
        EXPECT_EQ(r.cStat, 138);
        // Has to stop the test here, since the next line takes the first element.
        ASSERT_EQ(r.docZip.size(), 1);
        const TDocZip& d = r.docZip[0];
        EXPECT_EQ(d.schema, QLatin1String(i.schema));
        // With one document on the page, the last NSU of the answer is that document's own.
        EXPECT_EQ(r.ultNSU, d.NSU);
        if (i.tpEvento != 0) {
            // Summary and full event are read into different members, and the schema tells which
            // one is filled.
            const TEventoDFe& e = d.schema == QLatin1String("resEvento") ? d.resEvento : d.procEvento;
            EXPECT_EQ(e.chDFe, i.chave);
            EXPECT_EQ(e.tpEvento, i.tpEvento);
            EXPECT_EQ(e.CNPJCPF, QStringLiteral("99888777000166"));
            // An event must not leave a key in the document summary, or it could be taken for a
            // document.
            EXPECT_TRUE(d.resDFe.chDFe.isEmpty());
        } else {
            EXPECT_EQ(d.resDFe.chDFe, i.chave);
            EXPECT_EQ(d.resDFe.cSitDFe, i.situacao);
            EXPECT_EQ(d.resDFe.CNPJCPF, QStringLiteral("99888777000166"));
            EXPECT_TRUE(d.resDFe.dhEmi.isValid());
        }
    }

    // a whole page per family, and the answers without documents
    const std::tuple<const char*, int, qint64, qint64, qsizetype> paginas[] = {
        {"NFe_138_documentos.xml", 138, 12, 40, 7}, {"CTe_138_documentos.xml", 138, 12, 40, 4},
        {"MDFe_138_documentos.xml", 138, 12, 40, 1}, {"NFe_retDistDFeInt.xml", 138, 12, 40, 7},
        {"NFe_138_fim.xml", 138, 12, 12, 1},         {"NFe_137_nada.xml", 137, 40, 40, 0},
        {"CTe_593_outro_cnpj.xml", 593, 0, 0, 0},    {"NFe_656_retomada.xml", 656, 0, 0, 0},
        {"NFe_588_recusa.xml", 588, 0, 0, 0},        {"MDFe_215_recusa.xml", 215, 0, 0, 0},
        {"CTe_239_recusa.xml", 239, 0, 0, 0},        {"NFe_252_recusa.xml", 252, 0, 0, 0},
    };
    // The columns are cStat, ultNSU, maxNSU and the number of documents. 12 and 40 mean that more
    // pages follow, 12 and 12 that this was the last. A refusal is a normal result with its code
    // and zeros, not an exception.
    for (const auto& [arquivo, cStat, ult, max, documentos] : paginas) {
        SCOPED_TRACE(arquivo);
        const TRetDistDFeInt r = ler(QString::fromLatin1(arquivo));
        EXPECT_EQ(r.cStat, cStat);
        EXPECT_EQ(r.ultNSU, ult);
        EXPECT_EQ(r.maxNSU, max);
        EXPECT_EQ(r.docZip.size(), documentos);
        EXPECT_FALSE(r.xMotivo.isEmpty());
    }
    // The text is kept whole, so the 50 inside the brackets can still be taken from it.
    EXPECT_TRUE(ler(QStringLiteral("NFe_656_retomada.xml")).xMotivo.contains(QStringLiteral("[MenorNSUConsulta:50]")));

    // items that cannot be unpacked (a cut gzip, no base64) are kept with the reason
    const TRetDistDFeInt quebrados = ler(QStringLiteral("NFe_138_item_invalido.xml"));
    // A broken item keeps its place in the list; dropping it would hide that its NSU was received.
    ASSERT_EQ(quebrados.docZip.size(), 2);
    for (const TDocZip& d : quebrados.docZip) {
        EXPECT_FALSE(d.erro.isEmpty()) << d.NSU;
        EXPECT_TRUE(d.xml.isEmpty());
    }
    // a SOAP fault has no answer to read
    EXPECT_THROW(ler(QStringLiteral("falha_soap.xml")), EDFeTransporte);
}

TEST(RetornoDistribuicao, ItemIlegivelFicaComOMotivoEDatasComoEscritas)
{
    // this computer in São Paulo; a summary issued at 23:30 in Amazonas (-04:00)
    const QByteArray fusoAnterior = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library takes over a changed TZ when tzset is called.
    tzset();
    // 23:30 at -04:00 is 00:30 of March 1st in São Paulo, so a conversion to local time would
    // change the day as well as the hour.
    const QByteArray resumo =
        "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>35240299888777000166550010000000011"
        "123456780</chNFe><CNPJ>99888777000166</CNPJ><dhEmi>2024-02-29T23:30:00-04:00</dhEmi><cSitNFe>1</cSitNFe>"
        "</resNFe>";
    QByteArray gzip;
    {
        QProcess p;
        p.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
        p.write(resumo);
        // gzip writes its last block only at the end of its input; with the channel left open it
        // would wait for more until the time limit.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(Espera::LIMITE_MS));
        gzip = p.readAllStandardOutput();
    }
    const QByteArray retorno =
        "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cStat>138</cStat>"
        "<xMotivo>Documento localizado</xMotivo><ultNSU>000000000000002</ultNSU><maxNSU>000000000000002</maxNSU>"
        "<loteDistDFeInt><docZip NSU=\"000000000000001\" schema=\"resNFe_v1.01.xsd\">bm90IGd6aXA=</docZip>"
        "<docZip NSU=\"000000000000002\" schema=\"resNFe_v1.01.xsd\">" + gzip.toBase64() +
        "</docZip></loteDistDFeInt></retDistDFeInt>";

    const TRetDistDFeInt r = lerRetDistDFeInt(retorno);
    // The zone is put back before the results are checked, because a failed ASSERT leaves the
    // function at once. An empty earlier value counts as not set.
    if (fusoAnterior.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", fusoAnterior);
    }
    tzset();

    ASSERT_EQ(r.docZip.size(), 2);
    // The number comes from the attribute, so it is known even though the content could not be
    // unpacked.
    EXPECT_EQ(r.docZip[0].NSU, 1);
    EXPECT_EQ(r.docZip[0].erro, QStringLiteral("Falha ao descompactar o docZip."));
    EXPECT_TRUE(r.docZip[0].xml.isEmpty());
    EXPECT_TRUE(r.docZip[0].resDFe.chDFe.isEmpty());
    EXPECT_TRUE(r.docZip[1].erro.isEmpty());
    // Date, time and offset are compared one by one: two QDateTime values are equal when they name
    // the same instant, so a converted time would pass a single comparison.
    EXPECT_EQ(r.docZip[1].resDFe.dhEmi.date(), QDate(2024, 2, 29));
    EXPECT_EQ(r.docZip[1].resDFe.dhEmi.time(), QTime(23, 30));
    EXPECT_EQ(r.docZip[1].resDFe.dhEmi.offsetFromUtc(), -4 * 3600);
}

}  // namespace
