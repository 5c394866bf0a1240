/*
 * Drives the S3 client against a local storage that records every request, so a test can compare
 * what a call returns with what went over the wire: path, headers, body hash and signature. The
 * fixture's tests share one storage, started once, where buckets and records pile up; tests that
 * store objects therefore use a bucket name of their own and pick their records by path, by
 * position or as the last one. Tests that stop the storage or limit its key pair start a separate
 * one, and the test of the settings needs none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include <curl/curl.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include "S3Simulado.h"
#include "UClienteS3.h"
#include "UExcecoes.h"
#include "UHttp.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

class ClienteS3Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s3 = new TS3Simulado();
        // When the start fails, the pointer goes back to null and the reason stays in erroInicio,
        // which SetUp hands to EXIGIR_PEER before each test.
        if (!s3->iniciar(&erroInicio)) {
            delete s3;
            s3 = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s3;
        s3 = nullptr;
    }
    void SetUp() override { EXIGIR_PEER(s3 != nullptr, erroInicio.toStdString()); }

    static TS3Simulado* s3;
    static QString erroInicio;
};

TS3Simulado* ClienteS3Test::s3 = nullptr;
QString ClienteS3Test::erroInicio;

QString cabecalho(const QJsonObject& req, const char* nome)
{
    // The name must be given in lower case, as recorded. An absent header gives an empty string,
    // so comparing it with an expected value fails as it should.
    return req.value(QStringLiteral("cabecalhos")).toObject().value(QString::fromLatin1(nome)).toString();
}

// What every request of the client must carry, whatever its kind.
void conferirAssinada(const QJsonObject& req)
{
    SCOPED_TRACE(req.value(QStringLiteral("metodo")).toString().toStdString() + " "
                 + req.value(QStringLiteral("caminho")).toString().toStdString());
    const QJsonObject assinatura = req.value(QStringLiteral("assinatura")).toObject();
    EXPECT_TRUE(assinatura.value(QStringLiteral("valida")).toBool())
        << assinatura.value(QStringLiteral("motivo")).toString().toStdString();
    // The scope is date/region/service/aws4_request; only its end is compared because the date
    // changes from day to day.
    EXPECT_TRUE(assinatura.value(QStringLiteral("escopo")).toString().endsWith(QLatin1String("/us-east-1/s3/aws4_request")));
    const QJsonArray assinados = assinatura.value(QStringLiteral("assinados")).toArray();
    EXPECT_TRUE(assinados.contains(QStringLiteral("host")));
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-content-sha256")));
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-date")));
    // The signature covers the body only through this header, so it must match the hash taken from
    // the bytes that arrived.
    EXPECT_EQ(cabecalho(req, "x-amz-content-sha256"), req.value(QStringLiteral("sha256Corpo")).toString());
    // exactly what went on the wire was signed
    const QJsonObject recebidos = req.value(QStringLiteral("cabecalhos")).toObject();
    for (const QJsonValue& nome : assinados) {
        EXPECT_TRUE(recebidos.contains(nome.toString())) << nome.toString().toStdString() << " signed, not sent";
    }
}

TEST_F(ClienteS3Test, BucketEObjetoPrivadosAssinadosComMetadados)
{
    TClienteS3 cliente(s3->getConexao());
    const QString bucket = QStringLiteral("11222333000181");
    // The bucket must be absent first, or the second listing would not prove that criarBucket made
    // it.
    EXPECT_FALSE(cliente.listarBuckets().contains(bucket));
    cliente.criarBucket(bucket);
    EXPECT_TRUE(cliente.listarBuckets().contains(bucket));

    // QByteArrayLiteral takes its length from the literal, so the zero byte in the middle does not
    // cut the content short.
    const QByteArray conteudo = QByteArrayLiteral("PK\x03\x04 conteúdo do zip \x00\x01\x02");
    // The blank and the accented letters force the name through percent-encoding, both in the
    // address and in the signed path.
    const QString objeto = QStringLiteral("NFe 3524 ação.zip");
    cliente.enviarObjeto(bucket, objeto, conteudo, {{QStringLiteral("Content-type"), QStringLiteral("text/xml")}});

    const std::optional<QByteArray> lido = cliente.lerObjeto(bucket, objeto);
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(*lido, conteudo);
    const std::optional<TInfoObjetoS3> info = cliente.getInfoObjeto(bucket, objeto);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->tamanho, conteudo.size());
    EXPECT_TRUE(cliente.isMesmoConteudo(bucket, objeto, conteudo));
    EXPECT_FALSE(cliente.isMesmoConteudo(bucket, objeto, conteudo + "x"));
    // An absent object counts as different content and raises nothing.
    EXPECT_FALSE(cliente.isMesmoConteudo(bucket, QStringLiteral("outro.zip"), conteudo));
    EXPECT_FALSE(cliente.lerObjeto(bucket, QStringLiteral("outro.zip")).has_value());
    // A missing bucket answers like a missing object: no value, no exception.
    EXPECT_FALSE(cliente.getInfoObjeto(QStringLiteral("99888777000166"), objeto).has_value());

    const QList<QJsonObject> todas = s3->getRequisicoes();
    // Eleven client calls come before this point; the number is a floor, not an exact count of
    // requests.
    ASSERT_GE(todas.size(), 9);
    // The list goes back to the start of the shared storage, so this test has to run before those
    // that send a bad signature on purpose, as it does in the order of definition.
    for (const QJsonObject& req : todas) {
        conferirAssinada(req);
    }

    // path-style: the bucket is the first segment of the path, never a host name
    const QList<QJsonObject> criacao = s3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + bucket);
    // The prefix matches both the creation of the bucket and the upload into it, in that order.
    ASSERT_EQ(criacao.size(), 2);
    EXPECT_EQ(criacao[0].value(QStringLiteral("caminho")).toString(), QStringLiteral("/") + bucket);
    EXPECT_EQ(cabecalho(criacao[0], "host"), QStringLiteral("127.0.0.1:%1").arg(s3->getPorta()));
    EXPECT_EQ(cabecalho(criacao[0], "x-amz-acl"), QStringLiteral("private"));
    EXPECT_EQ(criacao[0].value(QStringLiteral("tamanhoCorpo")).toInt(), 0);  // us-east-1: no location

    const QJsonObject envio = criacao[1];
    // The blank goes as %20, not as "+", and each accented letter as its two UTF-8 bytes: "ç" is
    // C3 A7, "ã" is C3 A3.
    EXPECT_EQ(envio.value(QStringLiteral("caminho")).toString(),
              QStringLiteral("/") + bucket + QStringLiteral("/NFe%203524%20a%C3%A7%C3%A3o.zip"));
    EXPECT_EQ(cabecalho(envio, "x-amz-acl"), QStringLiteral("private"));
    // The metadata name given to enviarObjeto arrives in lower case behind the x-amz-meta- prefix,
    // so it is stored as metadata of the object and is not the Content-Type of the request.
    EXPECT_EQ(cabecalho(envio, "x-amz-meta-content-type"), QStringLiteral("text/xml"));
    EXPECT_EQ(envio.value(QStringLiteral("tamanhoCorpo")).toInt(), conteudo.size());
    EXPECT_EQ(envio.value(QStringLiteral("sha256Corpo")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256).toHex()));
    const QJsonArray assinados =
        envio.value(QStringLiteral("assinatura")).toObject().value(QStringLiteral("assinados")).toArray();
    // Signature version 4 wants the x-amz- headers of a request signed; this ties the private ACL
    // and the metadata to the signature.
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-acl")));
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-meta-content-type")));
}

TEST_F(ClienteS3Test, ListagemDoBucketPorPaginasAssinadas)
{
    TClienteS3 cliente(s3->getConexao());
    const QString bucket = QStringLiteral("33444555000172");
    cliente.criarBucket(bucket);
    // An empty bucket gives a set with nothing in it, which is not the same as no value: that
    // means the listing is not known.
    const std::optional<QSet<QString>> nenhum = cliente.listarObjetos(bucket, 1);
    ASSERT_TRUE(nenhum.has_value());
    EXPECT_TRUE(nenhum->isEmpty());
    // The blank, the accents, "+" and "=" would come back changed if the listing or its marker
    // were encoded or decoded wrongly.
    const QSet<QString> nomes{QStringLiteral("a.zip"), QStringLiteral("NFe 3524 ação.zip"), QStringLiteral("b+c=d.zip"),
                              QStringLiteral("e_0123.zip"), QStringLiteral("z.zip")};
    for (const QString& nome : nomes) {
        cliente.enviarObjeto(bucket, nome, nome.toUtf8());
    }
    // The listing of the empty bucket already left a GET under this prefix; counting first lets
    // mid(antes) keep just the pages of the next call.
    const qsizetype antes = s3->getRequisicoes(QStringLiteral("GET"), QStringLiteral("/") + bucket).size();
    // two a page: three pages, each going on after the last name of the one before
    const std::optional<QSet<QString>> listados = cliente.listarObjetos(bucket, 3, 2);
    ASSERT_TRUE(listados.has_value());
    EXPECT_EQ(*listados, nomes);
    const QList<QJsonObject> paginas = s3->getRequisicoes(QStringLiteral("GET"), QStringLiteral("/") + bucket).mid(antes);
    ASSERT_EQ(paginas.size(), 3);
    // The marker is what moves the listing on; without it the second page would repeat the first.
    EXPECT_TRUE(paginas[1].value(QStringLiteral("caminho")).toString().contains(QLatin1String("marker=")));
    for (const QJsonObject& req : paginas) {
        conferirAssinada(req);
    }
    // more pages than allowed: not known
    EXPECT_FALSE(cliente.listarObjetos(bucket, 2, 2).has_value());
    // With the default page size the five names fit in the single page allowed.
    EXPECT_EQ(*cliente.listarObjetos(bucket, 1), nomes);
}

TEST_F(ClienteS3Test, FalhasViramMensagemSemASenha)
{
    TConexaoS3 errada = s3->getConexao();
    errada.conta = QStringLiteral("DESCONHECIDA");
    errada.chave = QStringLiteral("chave-muito-secreta");
    TClienteS3 recusado(errada);
    try {
        recusado.listarBuckets();
        // FAIL records the failure and returns from the test; it throws nothing, so the catch
        // below does not take it.
        FAIL() << "an unknown key pair must be refused";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QLatin1String("Falha ao listar os buckets do armazenamento: HTTP 403")))
            << e.mensagem().toStdString();
        EXPECT_FALSE(e.mensagem().contains(errada.chave));
    }

    TClienteS3 cliente(s3->getConexao());
    try {
        // No test creates this bucket. The message must carry the storage's error code and the
        // object's name in quotes, so that the user can tell which upload failed.
        cliente.enviarObjeto(QStringLiteral("00000000000000"), QStringLiteral("a.zip"), QByteArrayLiteral("x"));
        FAIL() << "an upload into a missing bucket must fail";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().contains(QLatin1String("NoSuchBucket"))) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(QLatin1String("\"a.zip\"")));
        EXPECT_FALSE(e.mensagem().contains(QString::fromLatin1(TS3Simulado::CHAVE)));
    }

    // s3rver lets a wrong secret pass: the front's own check refuses it, as AWS does
    TConexaoS3 segredoErrado = s3->getConexao();
    segredoErrado.chave = QStringLiteral("outro-segredo");
    try {
        TClienteS3(segredoErrado).listarBuckets();
        FAIL() << "a wrong secret must be refused";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().contains(QLatin1String("HTTP 403 SignatureDoesNotMatch")))
            << e.mensagem().toStdString();
        EXPECT_FALSE(e.mensagem().contains(segredoErrado.chave));
    }
    // The refused request is recorded too; it is the last one only as long as no other request is
    // made between the call and this line.
    const QJsonObject recusada = s3->getRequisicoes().last();
    EXPECT_FALSE(recusada.value(QStringLiteral("assinatura")).toObject().value(QStringLiteral("valida")).toBool());

    TConexaoS3 semChave = s3->getConexao();
    semChave.chave.clear();
    EXPECT_THROW(TClienteS3(semChave).listarBuckets(), EErro);
}

// Past 1 MB libcurl announces the body with "Expect: 100-continue": the header goes
// unsigned and the storage accepts it; the body arrives whole and as hashed.
TEST_F(ClienteS3Test, ArquivoGrandeVaiComExpectNaoAssinado)
{
    TClienteS3 cliente(s3->getConexao());
    const QString bucket = QStringLiteral("55666777000188");
    cliente.criarBucket(bucket);
    QByteArray conteudo(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < conteudo.size(); ++i) {
        // The values repeat every 251 bytes, a prime, so the pattern does not line up with blocks
        // of a power of two: a block lost, repeated or swapped changes the content. For i = 1 the
        // value is 7919 % 251 = 138.
        conteudo[i] = static_cast<char>((i * 7919) % 251);
    }
    cliente.enviarObjeto(bucket, QStringLiteral("grande.zip"), conteudo);
    const QJsonObject envio =
        s3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + bucket + QStringLiteral("/grande")).last();
    conferirAssinada(envio);
    EXPECT_EQ(cabecalho(envio, "expect"), QStringLiteral("100-continue"));
    EXPECT_EQ(envio.value(QStringLiteral("tamanhoCorpo")).toInt(), conteudo.size());
    EXPECT_EQ(cliente.lerObjeto(bucket, QStringLiteral("grande.zip")), conteudo);
}

// libcurl before 8.3 signs a header that the request removes ("Expect:") and then
// sends none: AWS and MinIO refuse such a request, and so does the peer. This is
// why the client never removes a header of a signed request.
TEST_F(ClienteS3Test, CabecalhoAssinadoQueNaoVaiNoFioERecusado)
{
    const TConexaoS3 c = s3->getConexao();
    // The request is built directly on THttp because it needs a removed header, which TClienteS3
    // does not produce.
    THttpRequisicao r;
    r.url = QStringLiteral("http://%1/").arg(c.endpoint);
    r.awsSigV4 = QByteArrayLiteral("aws:amz:us-east-1:s3");
    r.awsCredenciais = c.conta.toUtf8() + ':' + c.chave.toUtf8();
    // The request has no body, so the declared hash is that of empty input.
    r.cabecalhos.append({QByteArrayLiteral("x-amz-content-sha256"),
                         QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()});
    // The empty value asks for the removal of the header, the "Expect:" form described above.
    r.cabecalhos.append({QByteArrayLiteral("Expect"), QByteArray()});
    const THttpResposta resposta = THttp::executar(r);
    const QJsonObject registro = s3->getRequisicoes().last();
    // The record tells whether the removed header was signed, and the expected answer follows from
    // that and not from the library's version alone.
    const bool assinouORemovido = registro.value(QStringLiteral("assinatura"))
                                      .toObject()
                                      .value(QStringLiteral("assinados"))
                                      .toArray()
                                      .contains(QStringLiteral("expect"));
    // The version number holds one byte per part, so 0x080300 is 8.3.0, and it is that of the
    // library loaded at run time. Older ones must show the behaviour; from 8.3 on either branch
    // below may apply.
    if (curl_version_info(CURLVERSION_NOW)->version_num < 0x080300) {
        ASSERT_TRUE(assinouORemovido) << "this libcurl no longer signs a removed header";
    }
    if (assinouORemovido) {
        EXPECT_EQ(resposta.status, 403);
        EXPECT_TRUE(resposta.corpo.contains("'expect' is named as a SignedHeader")) << resposta.corpo.constData();
        EXPECT_EQ(registro.value(QStringLiteral("recusada")).toString(), QStringLiteral("AccessDenied"));
    } else {
        EXPECT_EQ(resposta.status, 200);
    }
}

// One client keeps one connection for all its requests.
TEST_F(ClienteS3Test, RequisicoesDeUmClienteUsamUmaConexao)
{
    // The storage is shared, so only records from this position on belong to this test.
    const qsizetype antes = s3->getRequisicoes().size();
    TClienteS3 cliente(s3->getConexao());
    const QString bucket = QStringLiteral("66777888000199");
    cliente.criarBucket(bucket);
    for (int i = 0; i < 5; ++i) {
        cliente.enviarObjeto(bucket, QStringLiteral("n%1.zip").arg(i), QByteArray(100 + i, 'z'));
    }
    cliente.listarBuckets();
    const QList<QJsonObject> todas = s3->getRequisicoes();
    std::set<int> conexoes;
    for (qsizetype i = antes; i < todas.size(); ++i) {
        // The record's conexao is the client's port: a request sent over a new connection would
        // normally add a second number to the set.
        conexoes.insert(todas[i].value(QStringLiteral("conexao")).toInt());
    }
    // One creation, five uploads and one listing make seven, so no call sends a hidden extra
    // request or a retry.
    EXPECT_EQ(todas.size() - antes, 7);
    EXPECT_EQ(conexoes.size(), 1u);
}

// A closing program stops an upload in progress: the request ends at once with
// EAbort and nothing is stored.
TEST_F(ClienteS3Test, CancelamentoInterrompeOEnvio)
{
    TClienteS3 cliente(s3->getConexao());
    const QString bucket = QStringLiteral("77888999000100");
    cliente.criarBucket(bucket);
    std::atomic_int consultas{0};
    // The first two queries let the upload go on and the third stops it. Reaching it shows that
    // the client keeps asking and does not check just once.
    cliente.setCancelamento([&consultas]() { return ++consultas > 2; });
    EXPECT_THROW(cliente.enviarObjeto(bucket, QStringLiteral("cancelado.zip"), QByteArray(4 * 1024 * 1024, 'c')),
                 EAbort);
    EXPECT_GT(consultas.load(), 2);
    // The counter is already past 2, so leaving the callback in place would abort the calls below
    // as well. It also refers to a local that is destroyed before the client.
    cliente.setCancelamento({});
    EXPECT_FALSE(cliente.getInfoObjeto(bucket, QStringLiteral("cancelado.zip")).has_value());
    // a client not cancelled goes on working
    cliente.enviarObjeto(bucket, QStringLiteral("seguinte.zip"), QByteArrayLiteral("z"));
    EXPECT_TRUE(cliente.getInfoObjeto(bucket, QStringLiteral("seguinte.zip")).has_value());
}

// A key pair that may put but not read: a refused read is told apart from an
// absent object, and writing still works.
TEST(ClienteS3SomenteEscrita, LeituraRecusadaNaoPassaPorAusente)
{
    EXIGIR_PEER(TS3Simulado::isInstalado(), "s3rver");
    TS3Simulado s3;
    // This must come before iniciar(), where the setting takes effect. The storage is separate
    // because the shared one has to stay readable for the other tests.
    s3.setSomenteEscrita(true);
    ASSERT_TRUE(s3.iniciar());
    TClienteS3 cliente(s3.getConexao());
    const QString bucket = QStringLiteral("12345678000195");
    cliente.criarBucket(bucket);
    EXPECT_TRUE(cliente.listarBuckets().contains(bucket));
    cliente.enviarObjeto(bucket, QStringLiteral("a.zip"), QByteArrayLiteral("zip"));
    EXPECT_THROW(cliente.getInfoObjeto(bucket, QStringLiteral("a.zip")), ELeituraRecusadaS3);
    // The absent object must raise the same exception as the existing one: with reads refused the
    // client cannot know which it is, and an empty answer would claim that the object is not
    // there.
    EXPECT_THROW(cliente.getInfoObjeto(bucket, QStringLiteral("ausente.zip")), ELeituraRecusadaS3);
    EXPECT_THROW(cliente.lerObjeto(bucket, QStringLiteral("a.zip")), ELeituraRecusadaS3);
    EXPECT_THROW(cliente.listarObjetos(bucket, 1), ELeituraRecusadaS3);
    // The refused reads must not lead to a second upload of the same object.
    EXPECT_EQ(s3.getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + bucket + "/a.zip").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(s3.getPastaDados() + QStringLiteral("/") + bucket));
}

TEST(ClienteS3Instalacao, LeEnderecoProtocoloEChaveDasConfiguracoes)
{
    QTemporaryDir pasta;
    // The program folder is a setting of the whole process, so restaurar() at the end is needed
    // for later tests. The checks here are EXPECT and not ASSERT so that a failed one still
    // reaches it.
    PastaPrograma::definir(pasta.path());
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_ENDPOINT, QStringLiteral(" armazenamento.local:9000 "));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_CONTA, QStringLiteral("ID"));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_CHAVE, QStringLiteral("SEGREDO"));
    TConexaoS3 c = TConexaoS3::daInstalacao();
    EXPECT_EQ(c.endpoint, QStringLiteral("armazenamento.local:9000"));
    // No protocol has been written yet, so https is the default.
    EXPECT_EQ(c.protocolo, QStringLiteral("https"));
    EXPECT_EQ(c.conta, QStringLiteral("ID"));
    EXPECT_EQ(c.chave, QStringLiteral("SEGREDO"));
    EXPECT_TRUE(c.isConfigurada());
    // The protocol is stored in capitals to show that it is read back in lower case.
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_PROTOCOLO, QStringLiteral("HTTP"));
    EXPECT_EQ(TConexaoS3::daInstalacao().protocolo, QStringLiteral("http"));
    PastaPrograma::restaurar();
}

TEST(ClienteS3Parado, ArmazenamentoForaDoArFalhaOEnvio)
{
    EXIGIR_PEER(TS3Simulado::isInstalado(), "s3rver");
    TS3Simulado s3;
    ASSERT_TRUE(s3.iniciar());
    TClienteS3 cliente(s3.getConexao());
    // With the bucket in place and a request already answered, the failure below comes from the
    // stop and not from a missing bucket.
    cliente.criarBucket(QStringLiteral("12345678901"));
    s3.parar();
    EXPECT_THROW(cliente.enviarObjeto(QStringLiteral("12345678901"), QStringLiteral("n.zip"), QByteArrayLiteral("z")),
                 EErro);
}

}  // namespace
