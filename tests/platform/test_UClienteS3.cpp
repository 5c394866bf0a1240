#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTemporaryDir>

#include "S3Simulado.h"
#include "UClienteS3.h"
#include "UExcecoes.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/Ambiente.h"

namespace {

class ClienteS3Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s3 = new TS3Simulado();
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
    EXPECT_TRUE(assinatura.value(QStringLiteral("escopo")).toString().endsWith(QLatin1String("/us-east-1/s3/aws4_request")));
    const QJsonArray assinados = assinatura.value(QStringLiteral("assinados")).toArray();
    EXPECT_TRUE(assinados.contains(QStringLiteral("host")));
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-content-sha256")));
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-date")));
    EXPECT_EQ(cabecalho(req, "x-amz-content-sha256"), req.value(QStringLiteral("sha256Corpo")).toString());
}

TEST_F(ClienteS3Test, BucketEObjetoPrivadosAssinadosComMetadados)
{
    TClienteS3 cliente(s3->getConexao());
    const QString bucket = QStringLiteral("11222333000181");
    EXPECT_FALSE(cliente.listarBuckets().contains(bucket));
    cliente.criarBucket(bucket);
    EXPECT_TRUE(cliente.listarBuckets().contains(bucket));

    const QByteArray conteudo = QByteArrayLiteral("PK\x03\x04 conteúdo do zip \x00\x01\x02");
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
    EXPECT_FALSE(cliente.isMesmoConteudo(bucket, QStringLiteral("outro.zip"), conteudo));
    EXPECT_FALSE(cliente.lerObjeto(bucket, QStringLiteral("outro.zip")).has_value());
    EXPECT_FALSE(cliente.getInfoObjeto(QStringLiteral("99888777000166"), objeto).has_value());

    const QList<QJsonObject> todas = s3->getRequisicoes();
    ASSERT_GE(todas.size(), 9);
    for (const QJsonObject& req : todas) {
        conferirAssinada(req);
    }

    // path-style: the bucket is the first segment of the path, never a host name
    const QList<QJsonObject> criacao = s3->getRequisicoes(QStringLiteral("PUT"), QStringLiteral("/") + bucket);
    ASSERT_EQ(criacao.size(), 2);
    EXPECT_EQ(criacao[0].value(QStringLiteral("caminho")).toString(), QStringLiteral("/") + bucket);
    EXPECT_EQ(cabecalho(criacao[0], "host"), QStringLiteral("127.0.0.1:%1").arg(s3->getPorta()));
    EXPECT_EQ(cabecalho(criacao[0], "x-amz-acl"), QStringLiteral("private"));
    EXPECT_EQ(criacao[0].value(QStringLiteral("tamanhoCorpo")).toInt(), 0);  // us-east-1: no location

    const QJsonObject envio = criacao[1];
    EXPECT_EQ(envio.value(QStringLiteral("caminho")).toString(),
              QStringLiteral("/") + bucket + QStringLiteral("/NFe%203524%20a%C3%A7%C3%A3o.zip"));
    EXPECT_EQ(cabecalho(envio, "x-amz-acl"), QStringLiteral("private"));
    EXPECT_EQ(cabecalho(envio, "x-amz-meta-content-type"), QStringLiteral("text/xml"));
    EXPECT_EQ(envio.value(QStringLiteral("tamanhoCorpo")).toInt(), conteudo.size());
    EXPECT_EQ(envio.value(QStringLiteral("sha256Corpo")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256).toHex()));
    const QJsonArray assinados =
        envio.value(QStringLiteral("assinatura")).toObject().value(QStringLiteral("assinados")).toArray();
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-acl")));
    EXPECT_TRUE(assinados.contains(QStringLiteral("x-amz-meta-content-type")));
}

TEST_F(ClienteS3Test, FalhasViramMensagemSemASenha)
{
    TConexaoS3 errada = s3->getConexao();
    errada.conta = QStringLiteral("DESCONHECIDA");
    errada.chave = QStringLiteral("chave-muito-secreta");
    TClienteS3 recusado(errada);
    try {
        recusado.listarBuckets();
        FAIL() << "an unknown key pair must be refused";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QLatin1String("Falha ao listar os buckets do armazenamento: HTTP 403")))
            << e.mensagem().toStdString();
        EXPECT_FALSE(e.mensagem().contains(errada.chave));
    }

    TClienteS3 cliente(s3->getConexao());
    try {
        cliente.enviarObjeto(QStringLiteral("00000000000000"), QStringLiteral("a.zip"), QByteArrayLiteral("x"));
        FAIL() << "an upload into a missing bucket must fail";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.mensagem().contains(QLatin1String("NoSuchBucket"))) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(QLatin1String("\"a.zip\"")));
        EXPECT_FALSE(e.mensagem().contains(QString::fromLatin1(TS3Simulado::CHAVE)));
    }

    // s3rver lets a wrong secret pass: the proxy's own check must catch it
    TConexaoS3 segredoErrado = s3->getConexao();
    segredoErrado.chave = QStringLiteral("outro-segredo");
    const qsizetype antes = s3->getRequisicoes().size();
    TClienteS3(segredoErrado).listarBuckets();
    const QList<QJsonObject> depois = s3->getRequisicoes();
    ASSERT_EQ(depois.size(), antes + 1);
    EXPECT_FALSE(depois.last().value(QStringLiteral("assinatura")).toObject().value(QStringLiteral("valida")).toBool());

    TConexaoS3 semChave = s3->getConexao();
    semChave.chave.clear();
    EXPECT_THROW(TClienteS3(semChave).listarBuckets(), EErro);
}

TEST(ClienteS3Instalacao, LeEnderecoProtocoloEChaveDasConfiguracoes)
{
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path());
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_ENDPOINT, QStringLiteral(" armazenamento.local:9000 "));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_CONTA, QStringLiteral("ID"));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_CHAVE, QStringLiteral("SEGREDO"));
    TConexaoS3 c = TConexaoS3::daInstalacao();
    EXPECT_EQ(c.endpoint, QStringLiteral("armazenamento.local:9000"));
    EXPECT_EQ(c.protocolo, QStringLiteral("https"));
    EXPECT_EQ(c.conta, QStringLiteral("ID"));
    EXPECT_EQ(c.chave, QStringLiteral("SEGREDO"));
    EXPECT_TRUE(c.isConfigurada());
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
    cliente.criarBucket(QStringLiteral("12345678901"));
    s3.parar();
    EXPECT_THROW(cliente.enviarObjeto(QStringLiteral("12345678901"), QStringLiteral("n.zip"), QByteArrayLiteral("z")),
                 EErro);
}

}  // namespace
