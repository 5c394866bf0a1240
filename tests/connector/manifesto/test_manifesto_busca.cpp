/*
 * Runs the whole manifest search against simulated peers: a local tax service that answers from a
 * script, a local program service, a test database and, in two tests, a software token. A test
 * scripts the answers, inserts configuration rows and starts a run as the button would; the run
 * walks the answers by NSU, handles each document, writes files and memo lines, and stores the NSU
 * per row. The checks then compare the memo, the folder, the stored NSUs and the requests
 * received. State object, timer, page and search are shared by a fixture that rebuilds them for
 * each test. A callback on the memo lines lets a test act at an exact moment of a run.
 */
#include <gtest/gtest.h>

#include <ctime>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "AplicacaoTeste.h"
#include "ImpressaoQt.h"
#include "S3Simulado.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "UArquivos.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "comum/Espera.h"
#include "envio/UCicloEnvio.h"
#include "manifesto/UConfiguracaoManifesto.h"
#include "UDataSet.h"
#include "UEmbaralhamento.h"
#include "envio/UEstadoEnvio.h"
#include "UInstalacao.h"
#include "manifesto/UManifesto.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "janela/UTemporizador.h"
#include "servico/UWebBrowserKestro.h"
#include "UZip.h"
#include "comum/Ambiente.h"
#include "comum/DialogosTeste.h"
#include "peers/dfe/ServicoDfeTeste.h"

KESTRO_APLICACAO_TESTE();

namespace {

const QString EMPRESA = PkiDfeTeste::CNPJ;  // the e-CNPJ of the test PKI
const QString FORNECEDOR = QStringLiteral("99888777000166");

// A 44-digit NF-e key issued by FORNECEDOR in `aamm`, number `n`.
QString chave(int n, const QString& aamm = QStringLiteral("2403"), const QString& modelo = QStringLiteral("55"))
{
    // The lengths are 2 + 4 + 14 + 2 + 3 + 9 + 10 = 44. The number therefore sits at positions 25
    // to 33, which procNFe relies on, and the model at 20 and 21, which procCTe relies on.
    // chave(12) has 000000012 there.
    return QStringLiteral("35") + aamm + FORNECEDOR + modelo + QStringLiteral("001") +
           QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')) + QStringLiteral("1123456780");
}

QString procNFe(const QString& c, const QString& emissao = QStringLiteral("2024-03-15"))
{
    // The arg call with several texts replaces all markers in one pass, so their order in the XML
    // is free. The invoice number is cut back out of the key, 000000012 becoming 12, to keep key
    // and content in agreement; zero is written as 1. The send test compares uploaded content with
    // this text, so it must give the same result for the same key.
    return QStringLiteral(
               "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" "
               "versao=\"4.00\"><ide><cUF>35</cUF><mod>55</mod><serie>1</serie><nNF>%4</nNF>"
               "<dhEmi>%3T10:00:00-03:00</dhEmi><tpNF>1</tpNF></ide><emit><CNPJ>%2</CNPJ><xNome>FORNECEDOR SA</xNome>"
               "</emit><dest><CNPJ>%5</CNPJ><xNome>EMPRESA TESTE LTDA</xNome></dest><total><ICMSTot><vNF>10.00</vNF>"
               "</ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe>"
               "<nProt>135240000000001</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>")
        .arg(c, FORNECEDOR, emissao,
             c.mid(25, 9).toInt() == 0 ? QStringLiteral("1") : QString::number(c.mid(25, 9).toInt()), EMPRESA);
}

QString resNFe(const QString& c, const QString& emissao = QStringLiteral("2024-03-15"))
{
    // A summary carries no invoice body, which is what makes the search ask for the document by
    // key and then acknowledge it. Tests alter this text by replacing exact pieces of it, the
    // cSitNFe element and the time in dhEmi, so a change of wording here would turn those
    // replacements into no-ops.
    return QStringLiteral(
               "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>%1</chNFe><CNPJ>%2</CNPJ>"
               "<xNome>FORNECEDOR SA</xNome><IE>1</IE><dhEmi>%3T10:00:00-03:00</dhEmi><tpNF>1</tpNF>"
               "<vNF>10.00</vNF><digVal>abc=</digVal><dhRecbto>%3T10:00:01-03:00</dhRecbto>"
               "<nProt>135240000000001</nProt><cSitNFe>1</cSitNFe></resNFe>")
        .arg(c, FORNECEDOR, emissao);
}

// A CT-e (model 57) or a CT-e OS (model 67, "cteOSProc") with its protocol, issued by FORNECEDOR.
QString procCTe(const QString& c, bool os = false)
{
    // Root and document element change together with the flag, while the model is read from
    // positions 20 and 21 of the key. The caller has to pass a key of model 67 along with os =
    // true for the two to match.
    const QString raiz = os ? QStringLiteral("cteOSProc") : QStringLiteral("cteProc");
    const QString documento = os ? QStringLiteral("CTeOS") : QStringLiteral("CTe");
    return QStringLiteral(
               "<%3 xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><%4><infCte Id=\"CTe%1\" "
               "versao=\"4.00\"><ide><cUF>35</cUF><mod>%5</mod><dhEmi>2024-03-15T10:00:00-03:00</dhEmi></ide>"
               "<emit><CNPJ>%2</CNPJ><xNome>TRANSPORTES SA</xNome></emit><vPrest><vTPrest>50.00</vTPrest></vPrest>"
               "</infCte></%4><protCTe versao=\"4.00\"><infProt><chCTe>%1</chCTe><nProt>135240000000002</nProt>"
               "<cStat>100</cStat></infProt></protCTe></%3>")
        .arg(c, FORNECEDOR, raiz, documento, c.mid(20, 2));
}

QString resEventoCTe(const QString& c)
{
    // This is an event about a CT-e and not a CT-e. The search is expected to advance past it
    // without a memo line or a file.
    return QStringLiteral(
               "<resEvento xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.00\"><cOrgao>35</cOrgao>"
               "<CNPJ>%2</CNPJ><chCTe>%1</chCTe><dhEvento>2024-03-15T10:00:00-03:00</dhEvento>"
               "<tpEvento>610110</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>Prestacao em desacordo</xEvento>"
               "<dhRecbto>2024-03-15T10:00:01-03:00</dhRecbto><nProt>135240000000009</nProt></resEvento>")
        .arg(c, FORNECEDOR);
}

using RoteiroDfe::doc;
using RoteiroDfe::pagina;

QString aspas(const QString& t)
{
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// What the main window would show, kept for the checks.
class ObservadorTeste : public IObservadorManifesto {
public:
    // Runs inside the notification itself, so the search is still at the step that wrote the line.
    // That is how a test interrupts during a chosen document and not at some random time.
    std::function<void(const QString&)> aoAdicionar;
    QStringList linhas;
    int alteracoes = 0;
    void linhaManifestoAdicionada(const QString& linha) override
    {
        // Stored before the callback runs, so the line that triggers an interruption is part of
        // the record as well.
        linhas.append(linha);
        if (aoAdicionar) {
            aoAdicionar(linha);
        }
    }
    void estadoManifestoAlterado() override { ++alteracoes; }
};

// Answers that the connection is up, so the send cycle's own check does not depend on the network
// of the computer running the tests.
class JanelaEnvioTeste : public IJanelaEnvio {
public:
    bool verificarConexaoInternet() override { return true; }
};

class ManifestoBuscaTeste : public SuiteComServico {
protected:

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can count on the
        // certificates being there.
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        const bool dfe = fDfe.iniciar();
        EXIGIR_PEER(dfe, fDfe.erro().toStdString());

        // Everything the program writes goes below this temporary folder. It has to be set before
        // the settings and the database path that follow, since both are located through it or
        // belong to this installation.
        PastaPrograma::definir(fPrograma.path(), QStringLiteral("KestroConnect_HASHCONTA"));
        sServico->configurarInstalacao();
        sServico->limparRespostas();
        sServico->limparRegistro();
        // Sends the national service calls to the local server and makes its certificate authority
        // the trusted one. Without the second setting the TLS connection to the local server would
        // be refused.
        Instalacao::gravar(Instalacao::DFE_ENDERECO_BASE, fDfe.enderecoBase());
        Instalacao::gravar(Instalacao::DFE_ARQUIVO_CA, PkiDfeTeste::arquivo("ca.pem"));
        // the XML schemas, served where the program downloads them from
        const QString zip = fPrograma.filePath(QStringLiteral("origem/Schemas.zip"));
        // The schema contents are minimal because the tests look just at the folders. Serving the
        // zip lets a test without criarSchemas go through the download as well.
        Arquivos::compactar(zip, {{QStringLiteral("NFe/leiauteNFe_v4.00.xsd"), QByteArray("<xs:schema/>")},
                                  {QStringLiteral("CTe/leiauteCTe_v4.00.xsd"), QByteArray("<xs:schema/>")}});
        sServico->colocarArquivo(QStringLiteral("ruvididuzudode/Outros/KestroConnect/Schemas.zip"),
                                 Arquivos::lerBytes(zip));

        QString erro;
        const QString arquivoBanco = PastaPrograma::arquivo(QStringLiteral("KestroConnect.db"));
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(arquivoBanco, &erro)) << erro.toStdString();
        fBanco.abrir(arquivoBanco);
        fConexao = std::make_unique<TBancoLocalConnect>(fBanco);

        fEstado.sistemaOnline = true;
        fEstado.setIdOnline(QStringLiteral("10"));
        fEstado.setInscricaoEmpresa(EMPRESA);
        fEstado.setEmpresas({{EMPRESA, QStringLiteral("10"), {}}});
        // The companies are passed as a function, so the page reads them from the state when it
        // needs them instead of keeping a copy made here.
        fPagina = std::make_unique<TPaginaConfiguracaoManifesto>(*fConexao, fEstado, fTimer,
                                                                 [this] { return fEstado.getEmpresas(); });
        fBusca = std::make_unique<TBuscaManifesto>(fEstado, *fPagina, fTimer);
        fBusca->setObservador(&fObservador);
        // Called with the engine of a run before it works. Removing the pauses between
        // acknowledgement attempts and after a saved answer keeps the retry tests short without
        // changing how many attempts are made.
        fBusca->aoCriarMotor = [](TManifesto& motor) {
            motor.setIntervaloTentativasManifestacao(0);
            motor.setEsperaAposSalvarRetornoMs(0);
            motor.setLimitesRequisicao(5000, 20000);
        };
    }

    void TearDown() override
    {
        // Released in the reverse order of creation: the search refers to the page, the page to
        // the connection and the connection to the database. Closing the database first would
        // leave the others holding something already closed.
        fBusca.reset();
        fPagina.reset();
        fConexao.reset();
        fBanco.fechar();
        PastaPrograma::restaurar();
        // every request of the run passes the checks of the national services
        const QStringList rejeicoes = fDfe.rejeicoes();
        EXPECT_TRUE(rejeicoes.isEmpty()) << rejeicoes.join(u'\n').toStdString();
    }

    // A row as the page would save it (the password in its stored form).
    qint64 inserirLinha(const QByteArray& pfx, const QString& serie = {}, const QDate& inicio = QDate(2024, 3, 1),
                        qint64 nsuNfe = 0, qint64 nsuCte = 0, const QString& senha = PkiDfeTeste::SENHA)
    {
        // An empty serial number or PFX is stored as null and not as an empty value. The two tell
        // the kinds of row apart: one brings its certificate as bytes, the other names one held in
        // a token by its serial number.
        fBanco.executar(QStringLiteral("insert into configuracao_manifesto (inscricao, uf, data_inicial, "
                                       "certificado_numero_serie, certificado_senha, CERTIFICADOPFX, ultimo_nsu_nfe, "
                                       "ultimo_nsu_cte) values (:I, 'SP', :D, :S, :SENHA, :PFX, :N, :C)"),
                        {{"I", EMPRESA},
                         {"D", inicio},
                         {"S", serie.isEmpty() ? QVariant() : QVariant(serie)},
                         {"SENHA", ConfiguracaoManifesto::embaralharSenha(senha)},
                         {"PFX", pfx.isEmpty() ? QVariant() : QVariant(pfx)},
                         {"N", nsuNfe},
                         {"C", nsuCte}});
        // The search takes its rows from the page, so the page has to load them again or the new
        // row would not take part in the run. The highest rowid is then the row just inserted.
        fPagina->abrir();
        return fBanco.valor(QStringLiteral("select max(rowid) from configuracao_manifesto")).toLongLong();
    }

    // A row of the token's certificate (SoftHSM2) with `pin`, the schemas in place, and
    // one NF-e answer holding the summary of `k`.
    qint64 linhaDoTokenComUmResumo(const QString& k, const QString& pin)
    {
        // The scripted pages are indexed by the NSU a query starts from. This one is served from 0
        // and reports 1 as both last and highest NSU, so a single query completes the walk.
        fDfe.definirRoteiro(
            {{"distribuicao",
              QJsonObject{{"NFe", QJsonObject{{"maxNSU", 1},
                                              {"paginas", QJsonObject{{"0", pagina(138, 1, 1,
                                                                                   {doc(1, "resNFe_v1.01.xsd",
                                                                                        resNFe(k))})}}}}}}}});
        criarSchemas();
        return inserirLinha({}, PkiDfeTeste::serie(QStringLiteral("ecnpj.pem")), QDate(2024, 3, 1), 0, 0, pin);
    }

    // The XML schemas already in place (no download).
    void criarSchemas()
    {
        // The presence of the two folders is enough to skip the download, which also removes the
        // first memo line about it. Tests that compare the whole memo differ in that line
        // depending on this call.
        QDir().mkpath(fPrograma.filePath(QStringLiteral("Schemas/NFe")));
        QDir().mkpath(fPrograma.filePath(QStringLiteral("Schemas/CTe")));
    }

    // Starts a run through the button and waits for its end. The assertions in here leave this
    // helper and not the test that called it, so the checks after a call still execute when a run
    // fails to start or to finish.
    void rodar(int limiteMs = 120000)
    {
        fBusca->btnCertificadoAnteciparClick();
        const std::shared_ptr<TTarefa> tarefa = fBusca->getTarefa();
        ASSERT_TRUE(tarefa);
        // An endless walk would otherwise go on using the fixture's objects while they are being
        // destroyed. The run is therefore interrupted and given another 30 seconds before the
        // failure is reported.
        if (!tarefa->aguardar(limiteMs)) {
            // a walk that does not end is stopped before it is reported
            fBusca->btnInterromperCertificadoClick();
            tarefa->aguardar(30000);
            FAIL() << "the run did not end within " << limiteMs << " ms";
        }
        // Rethrows in the test what was thrown inside the task; without it, an error in the
        // background would show up just as missing memo lines.
        tarefa->lancarErro();
    }

    std::pair<qint64, qint64> nsus(qint64 rowid)
    {
        TDataSet d;
        // Read from the database and not from the page, because the stored value is what the next
        // run starts from.
        fBanco.consultar(
            QStringLiteral("select ultimo_nsu_nfe, ultimo_nsu_cte from configuracao_manifesto where rowid = :R"), d,
            {{"R", rowid}});
        return {d.valor(QStringLiteral("ultimo_nsu_nfe")).toLongLong(),
                d.valor(QStringLiteral("ultimo_nsu_cte")).toLongLong()};
    }

    QString pastaNFe() const
    {
        // Holds for documents issued in March 2024, which is the default date of the helpers. The
        // separators and the closing one match the memo text, so the same value serves both for
        // listing the folder and for comparing lines.
        return QDir::toNativeSeparators(fPrograma.path() + QStringLiteral("/Xml Manifesto/2024/3/NFe/"));
    }

    QStringList caminhosConsultados() const
    {
        QStringList r;
        // Keeps the order in which the requests arrived and repeats a path for each request, so
        // tests can both count the queries and prove that a service was not called.
        for (const QJsonObject& q : fDfe.requisicoes()) {
            r.append(q.value("caminho").toString());
        }
        return r;
    }

    // Members are destroyed from last to first, so this folder is removed after the database and
    // the objects that use files inside it.
    QTemporaryDir fPrograma;
    ServicoDfeTeste fDfe;
    TBancoLocal fBanco;
    std::unique_ptr<TBancoLocalConnect> fConexao;
    TEstadoJanela fEstado;
    // 45 * 60 * 1000 is 2,700,000 ms, or 45 minutes. It is far beyond the length of a test, so the
    // timer can be checked for running without firing a search of its own.
    TTemporizador fTimer{45 * 60 * 1000};
    ObservadorTeste fObservador;
    std::unique_ptr<TPaginaConfiguracaoManifesto> fPagina;
    std::unique_ptr<TBuscaManifesto> fBusca;
};

TEST_F(ManifestoBuscaTeste, IniciarBuscaComPfxSalvaArquivosGuardaNsuEOCicloSeguinteEnvia)
{
    // NF-e: a full document, a summary the by-key query completes, a summary that is
    // acknowledged, one issued before the start date; CT-e: an answer with an event only
    const QString k1 = chave(1), k2 = chave(2), k3 = chave(3), k4 = chave(4, QStringLiteral("2402"));
    // The walk takes two queries: from 0 the answer ends at 2 while 4 is the highest, so it asks
    // again from 2 and stops at 4.
    const QJsonObject nfe{
        {"maxNSU", 4},
        {"paginas",
         QJsonObject{{"0", pagina(138, 2, 4,
                                  {doc(1, "procNFe_v4.00.xsd", procNFe(k1)), doc(2, "resNFe_v1.01.xsd", resNFe(k2))})},
                     {"2", pagina(138, 4, 4,
                                  {doc(3, "resNFe_v1.01.xsd", resNFe(k3)),
                                   doc(4, "resNFe_v1.01.xsd", resNFe(k4, QStringLiteral("2024-02-29")))})}}}};
    const QJsonObject cte{
        {"maxNSU", 5},
        {"paginas",
         QJsonObject{{"0", pagina(138, 5, 5, {doc(5, "resEvento_v1.00.xsd", resEventoCTe(chave(9, "2403", "57")))})}}}};
    // Just k2 has an answer by key. Its summary is thus completed and saved at once, while k3 gets
    // no document and has to be acknowledged.
    fDfe.definirRoteiro(
        {{"distribuicao", QJsonObject{{"NFe", nfe}, {"CTe", cte}}},
         {"porChave", QJsonObject{{k2, pagina(138, 0, 0, {doc(2, "procNFe_v4.00.xsd", procNFe(k2))})}}}});
    const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));

    rodar();

    // The order shows the rules. k4 has no checking line because the start date is compared first,
    // and the CT-e event leaves no line at all. The schema download comes first, as this test did
    // not create the folders.
    const QStringList esperado{
        "Baixando Schemas xml...",
        "Iniciando busca por manifesto inscrição \"11.222.333/0001-81\".",
        "Verificando NFe " + aspas(k1) + ".",
        "Salvando arquivo na pasta " + aspas(pastaNFe()) + ".",
        "Verificando NFe " + aspas(k2) + ".",
        "Salvando arquivo na pasta " + aspas(pastaNFe()) + ".",
        "Verificando NFe " + aspas(k3) + ".",
        "Manifestando ciência NFe " + aspas(k3) + ".",
        "Arquivo xml não retornado pelo web service, o xml será baixado assim que disponível.",
        "NFe " + aspas(k4) + ". Não será salvo, foi emitido antes da data de início da configuração.",
        "Busca por manifesto concluída com sucesso."};
    EXPECT_EQ(fObservador.linhas, esperado);
    EXPECT_EQ(fBusca->getMemo(), esperado);

    // the files, the schemas, the folder row -1 and the NSUs of the last answers
    EXPECT_EQ(QDir(pastaNFe()).entryList(QDir::Files), (QStringList{k1 + ".xml", k2 + ".xml"}));
    EXPECT_TRUE(QDir(fPrograma.filePath(QStringLiteral("Schemas/NFe"))).exists());
    // The downloaded zip is removed once unpacked, so what remains are the schema folders.
    EXPECT_FALSE(QFile::exists(fPrograma.filePath(QStringLiteral("Schemas/Schemas.zip"))));
    EXPECT_EQ(fBanco.valor(QStringLiteral("select caminho from diretorio where id = -1")).toString(),
              ConfiguracaoManifesto::getPastaManifesto());
    // Each service has its own counter: 4 from the second NF-e answer and 5 from the CT-e answer,
    // stored although the latter brought no document to save.
    EXPECT_EQ(nsus(linha), std::make_pair(qint64(4), qint64(5)));
    ASSERT_EQ(fDfe.eventos().size(), 1);
    EXPECT_TRUE(Arquivos::lerBytes(fDfe.eventos().first()).contains(k3.toLatin1()));

    // idle again, the timer counting from the end of the run
    EXPECT_FALSE(fEstado.manifestoAtivado);
    EXPECT_FALSE(fEstado.buscandoPorManifesto);
    EXPECT_TRUE(fBusca->isIniciarHabilitado());
    EXPECT_FALSE(fBusca->isInterromperHabilitado());
    EXPECT_TRUE(fTimer.isAtivo());

    // the next send cycle scans the folder row -1 and uploads both files
    QString erro;
    TS3Simulado s3;
    const bool s3Ativo = s3.iniciar(&erro);
    EXIGIR_PEER(s3Ativo, "s3rver: " + erro.toStdString());
    // The replies are registered under the number of each request the send cycle makes. The filter
    // date is 2024-03-01 and both files are dated 15 March; the current value of 0 stays below the
    // limit of 1000.
    sServico->responder(QStringLiteral("3"), QStringLiteral("/md5/X/-md5//filtro/2024-03-01/-filtro//advertencia/0/"
                                                            "-advertencia//status/0/-status/"));
    sServico->responder(QStringLiteral("12"),
                        QStringLiteral("/valorAtual/0/-valorAtual//valorLimite/1000/-valorLimite/"));
    sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
    sServico->responder(QStringLiteral("11"), QString());
    TWebBrowserKestro navegador;
    JanelaEnvioTeste janela;
    TCicloEnvio ciclo(fEstado, janela, *fConexao, &navegador, s3.getConexao());
    ciclo.setIntervaloTelaMs(0);
    const std::shared_ptr<TTarefa> tarefa = ciclo.carregarNotas();
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    tarefa->lancarErro();
    const TClienteS3 cliente(s3.getConexao());
    for (const QString& k : {k1, k2}) {
        // Each file is uploaded as its own zip, named after the key, into the bucket named after
        // the company. The XML inside has to equal the text first served by the tax service, which
        // proves the whole way from download to upload.
        const std::optional<QByteArray> objeto = cliente.lerObjeto(EMPRESA, k + QStringLiteral(".zip"));
        ASSERT_TRUE(objeto.has_value()) << k.toStdString();
        const TZip zip(*objeto);
        ASSERT_EQ(zip.listar().size(), 1);
        EXPECT_EQ(QString::fromUtf8(zip.ler(0)), procNFe(k));
    }
    EXPECT_EQ(fBanco.valor(QStringLiteral("select count(*) from NOTA")).toInt(), 2);
}

TEST_F(ManifestoBuscaTeste, InterromperParaNoProximoDocumentoComONsuDoQueFoiFeito)
{
    QJsonObject paginas;
    for (int p = 0; p < 3; ++p) {
        QJsonArray docs;
        // Page p starts from NSU p * 3 and holds documents p * 3 + 1 to p * 3 + 3. The second
        // page, for example, answers from 3 with documents 4, 5 and 6 and reports 6 as its last
        // NSU.
        for (int n = p * 3 + 1; n <= p * 3 + 3; ++n) {
            docs.append(doc(n, "procNFe_v4.00.xsd", procNFe(chave(n))));
        }
        paginas.insert(QString::number(p * 3), pagina(138, p * 3 + 3, 9, docs));
    }
    fDfe.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}, {"maxNSU", 9}}}}}});
    const qint64 primeira = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    // The second row already has counters of its own, 9 and 3. The interruption has to leave them
    // alone, which would not be visible with zeros.
    const qint64 segunda = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"), {}, QDate(2024, 3, 1), 9, 3);
    // the user interrupts while the first document of the second answer is handled
    fObservador.aoAdicionar = [this](const QString& linha) {
        if (linha == "Verificando NFe " + aspas(chave(4)) + ".") {
            fBusca->btnInterromperCertificadoClick();
        }
    };

    rodar();

    const QStringList& memo = fObservador.linhas;
    ASSERT_GE(memo.size(), 4);
    EXPECT_EQ(
        memo.mid(memo.size() - 3),
        (QStringList{"Falha ao buscar os documentos \r\"Operação cancelada pelo usuário - Status: Busca de NF-e.\"",
                     "Falha ao buscar os documentos \r\"Operação cancelada pelo usuário - Status: Inicio da leitura "
                     "do certificado.\"",
                     "Busca por manifesto interrompida pelo usuário."}));
    // the first answer was handled whole and is stored; the document after the
    // interruption was not handled, and the CT-e part of the row was not done
    EXPECT_EQ(nsus(primeira), std::make_pair(qint64(3), qint64(0)));
    EXPECT_EQ(nsus(segunda), std::make_pair(qint64(9), qint64(3)));
    const QStringList arquivos = QDir(pastaNFe()).entryList(QDir::Files);
    // Document 4 was in hand when the stop came, so it is finished and saved. Its answer is not
    // complete, however, and the stored NSU stays at 3.
    EXPECT_EQ(arquivos, (QStringList{chave(1) + ".xml", chave(2) + ".xml", chave(3) + ".xml", chave(4) + ".xml"}));
    for (const QString& caminho : caminhosConsultados()) {
        EXPECT_FALSE(caminho.contains(QStringLiteral("CTe"))) << caminho.toStdString();
    }
    EXPECT_FALSE(fEstado.manifestoAtivado);
    EXPECT_FALSE(fEstado.buscandoPorManifesto);
    EXPECT_TRUE(fBusca->isIniciarHabilitado());

    // a new run starts from the stored NSU and repeats the unfinished answer
    fObservador.aoAdicionar = {};
    fObservador.linhas.clear();
    rodar();
    EXPECT_EQ(fObservador.linhas.last(), QStringLiteral("Busca por manifesto concluída com sucesso."));
    EXPECT_EQ(nsus(primeira).first, 9);
    // Document 4 was already on disk and is repeated without a second file, so documents 1 to 9
    // give exactly 9 files.
    EXPECT_EQ(QDir(pastaNFe()).entryList(QDir::Files).size(), 9);
}

TEST_F(ManifestoBuscaTeste, RespostaSemDocumentosNoMeioDaCaminhadaAvancaONsu)
{
    // the middle answer holds cancelled summaries only: none of them reaches a document
    auto cancelado = [](int n) {
        // Status 3 in place of 1 marks the summary as cancelled. Such an item is dropped before it
        // becomes a document.
        return resNFe(chave(n)).replace(QStringLiteral("<cSitNFe>1</cSitNFe>"), QStringLiteral("<cSitNFe>3</cSitNFe>"));
    };
    const QJsonObject paginas{
        {"0", pagina(138, 2, 7,
                     {doc(1, "procNFe_v4.00.xsd", procNFe(chave(1))), doc(2, "procNFe_v4.00.xsd", procNFe(chave(2)))})},
        {"2", pagina(138, 5, 7,
                     {doc(3, "resNFe_v1.01.xsd", cancelado(3)), doc(4, "resNFe_v1.01.xsd", cancelado(4)),
                      doc(5, "resNFe_v1.01.xsd", cancelado(5))})},
        {"5", pagina(138, 7, 7,
                     {doc(6, "procNFe_v4.00.xsd", procNFe(chave(6))),
                      doc(7, "procNFe_v4.00.xsd", procNFe(chave(7)))})}};
    fDfe.definirRoteiro({{"distribuicao", QJsonObject{{"NFe", QJsonObject{{"paginas", paginas}, {"maxNSU", 7}}}}}});
    const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    criarSchemas();
    // interrupted while the first document of the last answer is handled
    fObservador.aoAdicionar = [this](const QString& texto) {
        if (texto == "Verificando NFe " + aspas(chave(6)) + ".") {
            fBusca->btnInterromperCertificadoClick();
        }
    };

    rodar();

    EXPECT_EQ(fObservador.linhas.last(), QStringLiteral("Busca por manifesto interrompida pelo usuário."));
    // The value 5 belongs to the answer without documents. If storing depended on a document
    // having been handled, the counter would have stayed at 2 and the next run would fetch the
    // cancelled summaries again.
    EXPECT_EQ(nsus(linha).first, 5);
    EXPECT_EQ(QDir(pastaNFe()).entryList(QDir::Files),
              (QStringList{chave(1) + ".xml", chave(2) + ".xml", chave(6) + ".xml"}));
}

TEST_F(ManifestoBuscaTeste, InterromperAntesDaDistribuicaoNaoConsultaNada)
{
    const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"), {}, QDate(2024, 3, 1), 5, 6);
    fObservador.aoAdicionar = [this](const QString& texto) {
        // This line is written before the first query of the row, so stopping here shows that the
        // stop is looked at before the service is contacted.
        if (texto.startsWith(QStringLiteral("Iniciando busca"))) {
            fBusca->btnInterromperCertificadoClick();
        }
    };
    rodar();
    EXPECT_EQ(
        fObservador.linhas.mid(fObservador.linhas.size() - 2),
        (QStringList{"Falha ao buscar os documentos \r\"Operação cancelada pelo usuário - Status: Busca de NF-e.\"",
                     "Busca por manifesto interrompida pelo usuário."}));
    // Nothing was asked and nothing was handled, so both counters keep the values the row was
    // inserted with.
    EXPECT_TRUE(fDfe.requisicoes().isEmpty());
    EXPECT_EQ(nsus(linha), std::make_pair(qint64(5), qint64(6)));
}

TEST_F(ManifestoBuscaTeste, EncerramentoDoProgramaParaABuscaSemReligarOTimer)
{
    QJsonArray docs;
    for (int n = 1; n <= 3; ++n) {
        docs.append(doc(n, "procNFe_v4.00.xsd", procNFe(chave(n))));
    }
    fDfe.definirRoteiro(
        {{"distribuicao",
          QJsonObject{{"NFe", QJsonObject{{"maxNSU", 3}, {"paginas", QJsonObject{{"0", pagina(138, 3, 3, docs)}}}}}}}});
    const qint64 primeira = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    fObservador.aoAdicionar = [this](const QString& texto) {
        if (texto == "Verificando NFe " + aspas(chave(1)) + ".") {
            // Cancels the task itself, as closing the program does, and not through the button.
            // The difference shows below: after a normal run the timer is started again, here it
            // has to stay off.
            fBusca->getTarefa()->cancelar();
        }
    };
    rodar();
    EXPECT_FALSE(fTimer.isAtivo());
    EXPECT_FALSE(fEstado.manifestoAtivado);
    EXPECT_FALSE(fEstado.buscandoPorManifesto);
    // The answer holds three documents and the stop came at the first one, so the answer is
    // incomplete and its NSU 3 is not stored.
    EXPECT_EQ(nsus(primeira).first, 0);
    // the second row was not started
    EXPECT_EQ(fObservador.linhas.filter(QStringLiteral("Iniciando busca")).size(), 1);
    // the stop is no failure of the answer: it is not kept as one
    ASSERT_TRUE(Arquivos::aguardarEscrita());
    QDirIterator retorno(fPrograma.path(), {EMPRESA + " retWs *.xml"}, QDir::Files, QDirIterator::Subdirectories);
    // The text after the check is evaluated just when the check fails, so next() is called when
    // there is a file to name.
    EXPECT_FALSE(retorno.hasNext()) << retorno.next().toStdString();
}

TEST_F(ManifestoBuscaTeste, RecusaDeUmDocumentoNaoDerrubaAEmpresa)
{
    // The four keys cover the outcomes for a single document: refused as too late, refused as
    // cancelled, answered as a duplicate, and accepted by the default answer, since boa has no
    // entry of its own in the script.
    const QString fora = chave(1), cancelada = chave(2), duplicada = chave(3), boa = chave(4);
    QJsonArray docs;
    for (int n = 1; n <= 4; ++n) {
        docs.append(doc(n, "resNFe_v1.01.xsd", resNFe(chave(n))));
    }
    fDfe.definirRoteiro(
        {{"distribuicao",
          QJsonObject{{"NFe", QJsonObject{{"maxNSU", 4}, {"paginas", QJsonObject{{"0", pagina(138, 4, 4, docs)}}}}}}},
         {"porChave", QJsonObject{{fora, pagina(632, 0, 0, {}, "Rejeicao: Solicitacao fora de prazo")},
                                  {cancelada, pagina(653, 0, 0, {},
                                                     "Rejeicao: NF-e cancelada, arquivo indisponivel para download")}}},
         {"eventos",
          QJsonObject{{fora, QJsonObject{{"cStat", 596}, {"xMotivo", "Rejeicao: Evento fora de prazo"}}},
                      {cancelada, QJsonObject{{"cStat", 650}, {"xMotivo", "Rejeicao: NF-e cancelada"}}},
                      {duplicada, QJsonObject{{"cStat", 573}, {"xMotivo", "Rejeicao: Duplicidade de evento"}}}}}});
    const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    criarSchemas();

    rodar();

    // The duplicate and the accepted one end with the same line, because 573 means that the
    // acknowledgement already exists. The two refusals are told in the memo, but the walk goes on
    // to the next key and the run still ends as a success.
    const QString naoRetornado =
        QStringLiteral("Arquivo xml não retornado pelo web service, o xml será baixado assim que disponível.");
    const QStringList esperado{
        "Iniciando busca por manifesto inscrição \"11.222.333/0001-81\".",
        "Verificando NFe " + aspas(fora) + ".",
        "Falha ao consultar NFe " + aspas(fora) +
            ".\rMotivo \"Erro ao realizar a consulta: 632 - Rejeicao: Solicitacao "
            "fora de prazo\"",
        "Manifestando ciência NFe " + aspas(fora) + ".",
        "Falha ao manifestar NFe " + aspas(fora) + ".\rMotivo \"Rejeicao: Evento fora de prazo\"",
        "Verificando NFe " + aspas(cancelada) + ".",
        "Falha ao consultar NFe " + aspas(cancelada) +
            ".\rMotivo \"Erro ao realizar a consulta: 653 - Rejeicao: NF-e "
            "cancelada, arquivo indisponivel para download\"",
        "Manifestando ciência NFe " + aspas(cancelada) + ".",
        "Falha ao manifestar NFe " + aspas(cancelada) + ".\rMotivo \"Rejeicao: NF-e cancelada\"",
        "Verificando NFe " + aspas(duplicada) + ".",
        "Manifestando ciência NFe " + aspas(duplicada) + ".",
        naoRetornado,
        "Verificando NFe " + aspas(boa) + ".",
        "Manifestando ciência NFe " + aspas(boa) + ".",
        naoRetornado,
        "Busca por manifesto concluída com sucesso."};
    EXPECT_EQ(fObservador.linhas, esperado);
    // The counter reaches 4 despite the two refusals, so those documents are not asked for again
    // by the next run.
    EXPECT_EQ(nsus(linha).first, 4);
    // each memo line with a break is kept as its lines
    EXPECT_EQ(fBusca->getMemo().size(), esperado.size() + 4);
}

TEST_F(ManifestoBuscaTeste, FalhaDeCertificadoFalhaSoALinhaEOFimDizQueHouveFalha)
{
    fDfe.definirRoteiro(
        {{"distribuicao",
          QJsonObject{{"NFe", QJsonObject{{"maxNSU", 2},
                                          {"paginas", QJsonObject{{"0", pagina(138, 2, 2,
                                                                               {doc(2, "procNFe_v4.00.xsd",
                                                                                    procNFe(chave(2)))})}}}}}}}});
    criarSchemas();
    // The three rows differ just in their certificate: one expired, one whose serial number is not
    // found in any token, one usable. The good row is last, so it runs only if the failures before
    // it stay within their own rows.
    const qint64 vencido = inserirLinha(PkiDfeTeste::bytes("vencido.pfx"));
    const qint64 token = inserirLinha({}, QStringLiteral("0A1B2C3D"));
    const qint64 boa = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));

    rodar();

    const QStringList& memo = fObservador.linhas;
    EXPECT_TRUE(memo.contains(QStringLiteral("Falha ao buscar os documentos \r\"Certificado vencido.\"")));
    EXPECT_TRUE(memo.contains(QStringLiteral("Falha ao buscar os documentos \r\"Certificado digital desconectado.\"")));
    EXPECT_TRUE(memo.contains("Verificando NFe " + aspas(chave(2)) + "."));
    // The count is made per configuration row. All three rows here belong to the same company and
    // still give 2 of 3.
    EXPECT_EQ(memo.last(), QStringLiteral("Busca por manifesto concluída com falha em 2 de 3 empresas."));
    EXPECT_EQ(nsus(vencido).first, 0);
    EXPECT_EQ(nsus(token).first, 0);
    EXPECT_EQ(nsus(boa).first, 2);
}

TEST_F(ManifestoBuscaTeste, ServicoForaDoArFalhaALinhaDepoisDasTentativas)
{
    // the first five NF-e queries are answered HTTP 500: the first row gives up after
    // its TLS retries, the second finds the service back
    fDfe.definirRoteiro(
        {{"distribuicao",
          QJsonObject{{"NFe", QJsonObject{{"falhasHttp", 5},
                                          {"maxNSU", 2},
                                          {"paginas", QJsonObject{{"0", pagina(138, 2, 2,
                                                                               {doc(2, "procNFe_v4.00.xsd",
                                                                                    procNFe(chave(2)))})}}}}}}}});
    criarSchemas();
    const qint64 primeira = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    const qint64 segunda = inserirLinha(PkiDfeTeste::bytes("legado.pfx"));

    rodar();

    const QStringList& memo = fObservador.linhas;
    // The six lines are the start and the failure of the first row, then the start, the check, the
    // save and the closing line of the second.
    ASSERT_EQ(memo.size(), 6);
    EXPECT_TRUE(
        memo.at(1).startsWith(QStringLiteral("Falha ao buscar os documentos \r\"Erro ao realizar a consulta: "
                                             "Erro HTTP 500")))
        << memo.at(1).toStdString();
    EXPECT_EQ(memo.at(3), "Verificando NFe " + aspas(chave(2)) + ".");
    EXPECT_EQ(memo.last(), QStringLiteral("Busca por manifesto concluída com falha em 1 de 2 empresas."));
    EXPECT_EQ(nsus(primeira).first, 0);
    EXPECT_EQ(nsus(segunda).first, 2);
    // The first row uses up five queries and the second needs one, 5 + 1 = 6. The number of
    // scripted failures is tied to the number of attempts: with one more attempt the first row
    // would succeed, with one less the second would still meet an error.
    EXPECT_EQ(caminhosConsultados().count(QStringLiteral("/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx")), 6);
}

TEST_F(ManifestoBuscaTeste, CertificadoDoArmazemComPin)
{
    TokenSoftHsm token;
    if (!TokenSoftHsm::disponivel()) {
        EXIGIR_PEER(false, "softhsm2 / pkcs11-tool");
    }
    ASSERT_TRUE(token.criar(QStringLiteral("ecnpj"))) << token.erro().toStdString();
    // The program reaches the token through the PKCS#11 module named in this setting, so it has to
    // be stored before the run looks for the certificate.
    Instalacao::gravar(Instalacao::PKCS11_MODULO, TokenSoftHsm::modulo());
    const QString k = chave(1);
    // The row holds no PFX, just the serial number and the PIN, which makes the run take both
    // certificate and key from the token.
    const qint64 linha = linhaDoTokenComUmResumo(k, QStringLiteral("4321"));

    rodar();

    EXPECT_EQ(fObservador.linhas,
              (QStringList{"Iniciando busca por manifesto inscrição \"11.222.333/0001-81\".",
                           "Verificando NFe " + aspas(k) + ".", "Manifestando ciência NFe " + aspas(k) + ".",
                           "Arquivo xml não retornado pelo web service, o xml será baixado assim que disponível.",
                           "Busca por manifesto concluída com sucesso."}));
    EXPECT_EQ(nsus(linha).first, 1);
    // the token signed the acknowledgement and was the client certificate
    ASSERT_EQ(fDfe.eventos().size(), 1);
    QString saida;
    EXPECT_TRUE(ServicoDfeTeste::verificarAssinatura(fDfe.eventos().first(), saida)) << saida.toStdString();
    for (const QJsonObject& q : fDfe.requisicoes()) {
        // The server notes the CNPJ of the client certificate of each connection. Checking every
        // request shows that the token was used for the queries too, and not just for the
        // signature.
        EXPECT_EQ(q.value("inscricaoCertificado").toString(), EMPRESA);
    }
}

TEST_F(ManifestoBuscaTeste, ItemDesconhecidoOuIlegivelEIgnoradoERecusaPassageiraRepeteNaProximaBusca)
{
    // NF-e: a summary, an item that cannot be unpacked, a summary whose acknowledgement
    // is answered 999 once, then (after the acknowledgement) its full document;
    // CT-e: a CT-e OS (model 67), which the engine does not handle, and a CT-e
    const QString k1 = chave(1), k2 = chave(2), os = chave(7, "2403", "67"), cte = chave(8, "2403", "57");
    // The item is built normally and its packed content is then replaced, so its NSU and schema
    // name stay valid and just the unpacking fails.
    QJsonObject quebrado = doc(2, "resNFe_v1.01.xsd", QString());
    quebrado.insert("docZipBruto", QStringLiteral("bm90IGd6aXA="));  // base64 of "not gzip"
    const QJsonObject nfe{
        {"maxNSU", 4},
        {"paginas",
         QJsonObject{{"0", pagina(138, 3, 4,
                                  {doc(1, "resNFe_v1.01.xsd", resNFe(k1)), quebrado,
                                   doc(3, "resNFe_v1.01.xsd", resNFe(k2))})},
                     {"3", pagina(138, 4, 4, {doc(4, "procNFe_v4.00.xsd", procNFe(k2))})}}}};
    const QJsonObject ctes{
        {"maxNSU", 11},
        {"paginas", QJsonObject{{"0", pagina(138, 11, 11,
                                             {doc(10, "procCTeOS_v4.00.xsd", procCTe(os, true)),
                                              doc(11, "procCTe_v4.00.xsd", procCTe(cte))})}}}};
    const QJsonObject registrado{{"cStat", 135}, {"xMotivo", "Evento registrado e vinculado a NF-e"}};
    fDfe.definirRoteiro(
        {{"distribuicao", QJsonObject{{"NFe", nfe}, {"CTe", ctes}}},
         {"eventos",
          QJsonObject{{k1, QJsonArray{registrado, QJsonObject{{"cStat", 573}, {"xMotivo", "Rejeicao: Duplicidade de evento"}}}},
                      {k2, QJsonArray{QJsonObject{{"cStat", 999}, {"xMotivo", "Rejeicao: Erro nao catalogado"}},
                                      registrado}}}}});
    const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    criarSchemas();
    const QString naoRetornado =
        QStringLiteral("Arquivo xml não retornado pelo web service, o xml será baixado assim que disponível.");
    const QString ilegivel = QStringLiteral("Item do NSU 2 ignorado, não foi possível lê-lo.\rFalha ao descompactar o docZip.");

    // the passing refusal fails the row as a transport failure would: nothing stored
    rodar();
    EXPECT_EQ(fObservador.linhas,
              (QStringList{"Iniciando busca por manifesto inscrição \"11.222.333/0001-81\".",
                           "Verificando NFe " + aspas(k1) + ".", "Manifestando ciência NFe " + aspas(k1) + ".",
                           naoRetornado, ilegivel, "Verificando NFe " + aspas(k2) + ".",
                           "Manifestando ciência NFe " + aspas(k2) + ".",
                           "Falha ao buscar os documentos \r\"Erro ao processar o retorno do Web Service: "
                           "Falha ao manifestar NFe " + aspas(k2) + ".\rMotivo \"Rejeicao: Erro nao catalogado\"\"",
                           "Busca por manifesto concluída com falha em 1 de 1 empresas."}));
    // The refusal with 999 is not final for the document, so the row stops with nothing stored.
    // Since the counter is still 0, the next run receives the same answer and tries k2 again. The
    // CT-e part was not reached and stays at 0 too.
    EXPECT_EQ(nsus(linha), std::make_pair(qint64(0), qint64(0)));

    // the next run: acknowledged, then fetched; the items it cannot handle are told and passed
    fObservador.linhas.clear();
    rodar();
    const QString pastaCTe =
        QDir::toNativeSeparators(fPrograma.path() + QStringLiteral("/Xml Manifesto/2024/3/CTe/"));
    // The repeated part matches the first run up to k2. After that the second answer brings the
    // full k2, which is saved, and the CT-e part reports the unsupported item with its NSU and
    // goes on to the next one.
    EXPECT_EQ(fObservador.linhas,
              (QStringList{"Iniciando busca por manifesto inscrição \"11.222.333/0001-81\".",
                           "Verificando NFe " + aspas(k1) + ".", "Manifestando ciência NFe " + aspas(k1) + ".",
                           naoRetornado, ilegivel, "Verificando NFe " + aspas(k2) + ".",
                           "Manifestando ciência NFe " + aspas(k2) + ".", naoRetornado,
                           "Verificando NFe " + aspas(k2) + ".",
                           "Salvando arquivo na pasta " + aspas(pastaNFe()) + ".",
                           "Falha ao processar o documento " + aspas(os) +
                               " do NSU 10, o item foi ignorado.\rTipo de documento não definido",
                           "Verificando CTe " + aspas(cte) + ".",
                           "Salvando arquivo na pasta " + aspas(pastaCTe) + ".",
                           "Busca por manifesto concluída com sucesso."}));
    // Both counters pass the items that could not be handled, 2 in the NF-e walk and 10 in the
    // CT-e walk. Otherwise these would block the row in each later run.
    EXPECT_EQ(nsus(linha), std::make_pair(qint64(4), qint64(11)));
    EXPECT_EQ(QDir(pastaNFe()).entryList(QDir::Files), QStringList{k2 + ".xml"});
    EXPECT_EQ(QDir(pastaCTe).entryList(QDir::Files), QStringList{cte + ".xml"});
    // the acknowledgements sent: k1 and k2 in each run
    const QStringList eventos = fDfe.eventos();
    // Each run sends k1 and then k2, so even positions belong to k1 and odd ones to k2. The
    // request answered with 999 is among them, as it was received in full.
    ASSERT_EQ(eventos.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Arquivos::lerBytes(eventos.at(i)).contains((i % 2 == 0 ? k1 : k2).toLatin1())) << i;
    }
}

// What fails inside the walk's handling of a document ends the company's row in the
// engine's words for a failure of the answer; the raw answer is kept as a log file,
// the NSU of that answer is not stored and the CT-e part of the row is not done.
TEST_F(ManifestoBuscaTeste, FalhaDentroDaCaminhadaChegaAoMemoNasPalavrasDoMotor)
{
    const QString k1 = chave(1), k2 = chave(2);
    // The opening quotation mark is not closed here: each case adds its own ending. Where the
    // inner reason is quoted as well, two marks follow each other at the end.
    const QString falha = QStringLiteral("Falha ao buscar os documentos \r\"Erro ao processar o retorno do Web Service: ");
    struct Caso {
        const char* nome;
        QJsonArray docs;
        int falhasHttpEvento;                       // the event service down for that many requests
        // Provokes the failure during the run, at the memo line the case waits for. The first case
        // leaves it empty, because its failure comes from the script.
        std::function<void(const QString&)> aoAdicionar;
        QString esperado;                           // the memo line of the row's failure
    };
    const QList<Caso> casos{
        {"ciência que falha de vez", {doc(1, "resNFe_v1.01.xsd", resNFe(k1))}, 4, {},
         falha + "Falha ao manifestar NFe " + aspas(k1) + ".\rMotivo \"Erro HTTP 500 do web service.\rURL: " +
             fDfe.enderecoBase() + "/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx\"\""},
        // the user's stop noticed by the walk's handling (the engine's own stop not set)
        {"cancelamento notado no documento",
         {doc(1, "procNFe_v4.00.xsd", procNFe(k1)), doc(2, "procNFe_v4.00.xsd", procNFe(k2))}, 0,
         [this, k1](const QString& linha) {
             if (linha == "Verificando NFe " + aspas(k1) + ".") {
                 fEstado.manifestoAtivado = false;
             }
         },
         falha + "Operação cancelada pelo usuário - Status: Busca de NF-e.\""},
        // a file where the manifest folder should be
        {"arquivo que não pode ser salvo", {doc(1, "procNFe_v4.00.xsd", procNFe(k1))}, 0,
         [this](const QString& linha) {
             if (linha.startsWith(QStringLiteral("Iniciando busca"))) {
                 // An empty file takes the name of the folder, so the folders for year, month and
                 // type cannot be created below it. It is closed and left behind when the callback
                 // returns.
                 QFile bloqueio(fPrograma.filePath(QStringLiteral("Xml Manifesto")));
                 ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
             }
         },
         falha + "Não foi possível gravar o arquivo " + aspas(pastaNFe() + k1 + ".xml") + ".\""},
    };
    criarSchemas();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fDfe.definirRoteiro(
            {{"distribuicao",
              QJsonObject{{"NFe", QJsonObject{{"maxNSU", 2}, {"paginas", QJsonObject{{"0", pagina(138, 2, 2, caso.docs)}}}}}}},
             {"falhasHttpEvento", caso.falhasHttpEvento}});
        // The previous row goes away so that the run has a single row and the closing line reads 1
        // of 1. The new one starts again from NSU 0.
        fBanco.executar(QStringLiteral("delete from configuracao_manifesto"));
        const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
        QDir(fPrograma.filePath(QStringLiteral("Xml Manifesto"))).removeRecursively();
        const auto retornosGuardados = [this] {
            QStringList r;
            QDirIterator it(fPrograma.path(), {EMPRESA + " retWs *.xml"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                r.append(it.next());
            }
            return r;
        };
        // A log of the previous case that is still being written would appear after the removal
        // and be taken for the one of this case.
        ASSERT_TRUE(Arquivos::aguardarEscrita());
        for (const QString& arquivo : retornosGuardados()) {
            QFile::remove(arquivo);
        }
        fObservador.linhas.clear();
        fObservador.aoAdicionar = caso.aoAdicionar;
        // The server's list keeps growing over the cases, so the position reached now separates
        // the requests of this run from the earlier ones.
        const qsizetype antes = fDfe.requisicoes().size();

        rodar();

        const QStringList& memo = fObservador.linhas;
        ASSERT_GE(memo.size(), 2);
        EXPECT_EQ(memo.at(memo.size() - 2), caso.esperado);
        EXPECT_EQ(memo.last(), QStringLiteral("Busca por manifesto concluída com falha em 1 de 1 empresas."));
        EXPECT_EQ(nsus(linha), std::make_pair(qint64(0), qint64(0)));
        // one query of the walk (not repeated on another TLS version), no CT-e
        int caminhada = 0;
        for (const QJsonObject& q : fDfe.requisicoes().mid(antes)) {
            EXPECT_NE(q.value("caminho").toString(), QStringLiteral("/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx"));
            // Queries by key are left out of the count: just a body with distNSU is a step of the
            // walk. One such step proves that an error in the handling is not mistaken for a
            // transport error, which would be tried again.
            caminhada += q.value("corpo").toString().contains(QStringLiteral("<distNSU>")) ? 1 : 0;
        }
        EXPECT_EQ(caminhada, 1);
        ASSERT_TRUE(Arquivos::aguardarEscrita());
        EXPECT_FALSE(retornosGuardados().isEmpty()) << "the answer is not kept";
        fObservador.aoAdicionar = {};
        // Removes the blocking file of the last case. Where the name is a real folder this call
        // does nothing, and the recursive removal at the start of a case takes care of it.
        QFile::remove(fPrograma.filePath(QStringLiteral("Xml Manifesto")));
    }
    // The sum over the three cases. The four scripted failures of the first case were all met, so
    // the acknowledgement is tried four times before it is given up; the other cases send none.
    EXPECT_EQ(caminhosConsultados().count(QStringLiteral("/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx")), 4);
    EXPECT_TRUE(fDfe.eventos().isEmpty());
}

TEST_F(ManifestoBuscaTeste, RespostaQueNaoAvancaONsuTerminaACaminhadaComAviso)
{
    // the service answers from NSU 5 with ultNSU 5 while it knows 9: asked again, it
    // would answer the same for good
    fDfe.definirRoteiro(
        {{"distribuicao",
          QJsonObject{{"NFe", QJsonObject{{"maxNSU", 9}, {"paginas", QJsonObject{{"5", pagina(138, 5, 9)}}}}}}}});
    const qint64 linha = inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"), {}, QDate(2024, 3, 1), 5, 0);
    criarSchemas();

    // The limit is lower than usual because a walk that keeps asking from 5 would not end by
    // itself, and this makes it fail after 20 seconds instead of two minutes.
    rodar(20000);

    // The lack of progress is a notice and not a failure: the row goes on to the CT-e part, the
    // run ends as a success and the NSU remains 5 for the next one.
    EXPECT_EQ(fObservador.linhas,
              (QStringList{"Iniciando busca por manifesto inscrição \"11.222.333/0001-81\".",
                           "O web service não avançou a consulta (ultNSU 5, maxNSU 9); a busca continuará na próxima "
                           "execução.",
                           "Busca por manifesto concluída com sucesso."}));
    EXPECT_EQ(caminhosConsultados(),
              (QStringList{"/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx", "/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx"}));
    EXPECT_EQ(nsus(linha), std::make_pair(qint64(5), qint64(0)));
}

TEST_F(ManifestoBuscaTeste, DataDoResumoComoEscritaPertoDaMeiaNoite)
{
    // this computer in São Paulo; the documents written with the offsets of their own states
    const QByteArray fusoAnterior = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library keeps the zone it has read, so a change of the variable takes effect for local
    // times just after this call. The same holds when the old value is put back.
    tzset();
    // The guard restores the zone also when an assertion below leaves the test early; otherwise
    // the tests after it would run in the wrong zone.
    const auto restaurar = qScopeGuard([&] {
        if (fusoAnterior.isEmpty()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", fusoAnterior);
        }
        tzset();
    });
    // Confirms that the zone is in force: 00:30 at -02:00 is 02:30 UTC, which is 23:30 of the day
    // before at -03:00. Without this, a computer lacking zone data would let the test pass without
    // testing anything.
    ASSERT_EQ(QDateTime::fromString(QStringLiteral("2024-03-01T00:30:00-02:00"), Qt::ISODate).toLocalTime().date(),
              QDate(2024, 2, 29));

    // issued on 29/02 at 23:30 in Amazonas (already 01/03 in São Paulo): before the start
    // date; issued on 01/03 at 00:30 in Fernando de Noronha (still 29/02 in São Paulo): on it
    const QString amazonas = chave(1), noronha = chave(2);
    QString resumoAmazonas = resNFe(amazonas, QStringLiteral("2024-02-29"));
    // The closing tag is part of the text replaced, so just the issue time changes. 23:30 at
    // -04:00 is 03:30 UTC and thus 00:30 of 1 March at -03:00: converting it would wrongly place
    // it on the start date.
    resumoAmazonas.replace(QStringLiteral("T10:00:00-03:00</dhEmi>"), QStringLiteral("T23:30:00-04:00</dhEmi>"));
    QString resumoNoronha = resNFe(noronha, QStringLiteral("2024-03-01"));
    resumoNoronha.replace(QStringLiteral("T10:00:00-03:00</dhEmi>"), QStringLiteral("T00:30:00-02:00</dhEmi>"));
    fDfe.definirRoteiro(
        {{"distribuicao",
          QJsonObject{{"NFe", QJsonObject{{"maxNSU", 2},
                                          {"paginas",
                                           QJsonObject{{"0", pagina(138, 2, 2,
                                                                    {doc(1, "resNFe_v1.01.xsd", resumoAmazonas),
                                                                     doc(2, "resNFe_v1.01.xsd", resumoNoronha)})}}}}}}}});
    inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"), {}, QDate(2024, 3, 1));
    criarSchemas();

    rodar();

    // The date is taken as it is written in the document. Had both been converted to local time,
    // the two results would be exchanged.
    EXPECT_TRUE(fObservador.linhas.contains(
        "NFe " + aspas(amazonas) + ". Não será salvo, foi emitido antes da data de início da configuração."));
    EXPECT_TRUE(fObservador.linhas.contains("Manifestando ciência NFe " + aspas(noronha) + "."));
    EXPECT_EQ(fDfe.eventos().size(), 1);
}

TEST_F(ManifestoBuscaTeste, PinRecusadoPeloTokenNaoETentadoDeNovoAteGravarALinha)
{
    TokenSoftHsm token;
    const QString espiao = QStringLiteral("/usr/lib/x86_64-linux-gnu/pkcs11-spy.so");
    if (!TokenSoftHsm::disponivel() || !QFile::exists(espiao)) {
        EXIGIR_PEER(false, "softhsm2 / pkcs11-tool / pkcs11-spy (opensc-pkcs11)");
    }
    ASSERT_TRUE(token.criar(QStringLiteral("ecnpj"))) << token.erro().toStdString();
    // every call to the token is recorded by OpenSC's spy module in front of SoftHSM2
    const QString registro = fPrograma.filePath(QStringLiteral("pkcs11.log"));
    // The spy module forwards each call to the module named in this variable and writes it to the
    // second one's file. The program itself is pointed at the spy, so it needs no change to be
    // observed.
    qputenv("PKCS11SPY", TokenSoftHsm::modulo().toUtf8());
    qputenv("PKCS11SPY_OUTPUT", registro.toUtf8());
    const auto restaurar = qScopeGuard([] {
        qunsetenv("PKCS11SPY");
        qunsetenv("PKCS11SPY_OUTPUT");
    });
    Instalacao::gravar(Instalacao::PKCS11_MODULO, espiao);
    const auto loginsRecusados = [&registro] {
        // Counts the refused logins in the spy's log. The text is the spy's own format, including
        // its two spaces, so another wording there would make the count 0.
        return static_cast<int>(Arquivos::lerBytes(registro).count("Returned:  160 CKR_PIN_INCORRECT"));
    };
    const QString k = chave(1);
    const qint64 linha = linhaDoTokenComUmResumo(k, QStringLiteral("1111"));
    const QString motivo = QStringLiteral(
        "PIN do token \"TOKEN TESTE\" incorreto. A busca desta empresa foi suspensa para não bloquear o token: "
        "informe o PIN correto e grave a configuração novamente.");
    const QString falha = QStringLiteral("Falha ao buscar os documentos \r") + aspas(motivo);

    // two runs: one refused login in all, the reason on the memo each time and on the row
    for (int execucao = 1; execucao <= 2; ++execucao) {
        SCOPED_TRACE(execucao);
        fObservador.linhas.clear();
        rodar();
        EXPECT_TRUE(fObservador.linhas.contains(falha)) << fObservador.linhas.join(u'|').toStdString();
        EXPECT_EQ(loginsRecusados(), 1);
    }
    // The login comes before any contact with the tax service, so a refused PIN means that no
    // request is sent.
    EXPECT_TRUE(fDfe.requisicoes().isEmpty());
    EXPECT_EQ(fPagina->getLinhas().first().bloqueioCertificado, motivo);
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::BLOQUEIO_CERTIFICADO).toString(), motivo);

    // saved again with the right PIN: tried again, and it works
    auto dialogos = std::make_shared<TDialogosTeste>();
    Dialogos::instalar(dialogos);
    // The installed dialogs are global, so they are taken out at the end of the test even if an
    // assertion stops it.
    const auto semDialogos = qScopeGuard([] { Dialogos::instalar(nullptr); });
    fPagina->btnAlterarConfiguracaoManifestoClick();
    fPagina->setValor(TCampoManifesto::CertificadoSenha, QStringLiteral("4321"));
    // Saving the row is what lifts the block, as the empty reason on the next line shows. The
    // wrong PIN is replaced by the right one in the same step, so the next run may log in again.
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick());
    EXPECT_TRUE(fPagina->getLinhas().first().bloqueioCertificado.isEmpty());
    fObservador.linhas.clear();
    rodar();
    EXPECT_EQ(fObservador.linhas.last(), QStringLiteral("Busca por manifesto concluída com sucesso."));
    EXPECT_EQ(nsus(linha).first, 1);
    EXPECT_EQ(loginsRecusados(), 1);
}

TEST_F(ManifestoBuscaTeste, SoComecaQuandoPermitido)
{
    inserirLinha(PkiDfeTeste::bytes("ecnpj.pfx"));
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    // The order matters for the last case: it deletes the sole row, and any case placed after it
    // would be refused for lack of rows and not for its own reason.
    const Caso casos[] = {{"offline", [this] { fEstado.sistemaOnline = false; }},
                          {"pausado", [this] { fEstado.pausado = true; }},
                          {"em andamento", [this] { fEstado.manifestoAtivado = true; }},
                          {"editando", [this] { fPagina->btnAlterarConfiguracaoManifestoClick(); }},
                          {"sem linhas", [this] {
                               fBanco.executar(QStringLiteral("delete from configuracao_manifesto"));
                               fPagina->abrir();
                           }}};
    for (const Caso& caso : casos) {
        // Each case starts from a state in which a run would be allowed, so a refusal can come
        // just from what preparar changes.
        fEstado.sistemaOnline = true;
        fEstado.pausado = false;
        fEstado.manifestoAtivado = false;
        caso.preparar();
        fBusca->btnCertificadoAnteciparClick();
        // No run was started in this test, so a task here could come just from the click above.
        // The start button has to remain available, since a refused click must not leave the page
        // as if a search were running.
        EXPECT_FALSE(fBusca->getTarefa()) << caso.nome;
        EXPECT_TRUE(fBusca->isIniciarHabilitado()) << caso.nome;
        // Ends the editing begun by the fourth case, which would otherwise also refuse the fifth.
        fPagina->btnCancelaConfiguracaoManifestoClick();
    }
    EXPECT_TRUE(fDfe.requisicoes().isEmpty());
}

TEST_F(ManifestoBuscaTeste, MemoGuardaAsUltimas5000Linhas)
{
    // documents issued before the start date only write their memo line
    TManifesto motor(std::make_shared<TConfiguracaoManifesto>(QStringLiteral("x"), EMPRESA, QStringLiteral("SP"),
                                                              QByteArray("x"), false));
    TLinhaManifesto linha;
    // All documents of the loop are dated 2024, years before this start date, so each call adds
    // exactly one line and no query is made.
    linha.dataInicial = QDate(2030, 1, 1);
    // Ten documents more than the limit push out the lines of numbers 1 to 10, which leaves number
    // 11 as the first and the last number at the end.
    for (int n = 1; n <= TBuscaManifesto::LIMITE_LINHAS_MEMO + 10; ++n) {
        TDocumento documento;
        documento.setChave(chave(n));
        documento.setDataHoraEmissao(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        fBusca->processarDocumentoManifesto(documento, motor, linha);
    }
    const QStringList& memo = fBusca->getMemo();
    ASSERT_EQ(memo.size(), TBuscaManifesto::LIMITE_LINHAS_MEMO);
    EXPECT_TRUE(memo.first().contains(chave(11)));
    EXPECT_TRUE(memo.last().contains(chave(TBuscaManifesto::LIMITE_LINHAS_MEMO + 10)));
    // issued on the start date itself: handled
    TDocumento noDia;
    noDia.setChave(chave(1));
    noDia.setXmlString(procNFe(chave(1)));
    // Set after the XML, which carries an issue date of its own, 2024-03-15. Midnight of the start
    // date is the earliest moment that still counts.
    noDia.setDataHoraEmissao(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    // With the XML marked as downloaded there is nothing left to ask or acknowledge, so the
    // handling goes on to the save, and that is the last line written.
    noDia.setSituacaoManifesto(tsmXmlBaixado);
    fBusca->processarDocumentoManifesto(noDia, motor, linha);
    // The first 26 characters are the fixed part of the message, including its final space; the
    // folder after them depends on the temporary path.
    EXPECT_EQ(fBusca->getMemo().last().left(26), QStringLiteral("Salvando arquivo na pasta "));
}

}  // namespace
