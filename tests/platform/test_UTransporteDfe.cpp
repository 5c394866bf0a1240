#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UTransporteDfe.h"
#include "peers/dfe/ServicoDfeTeste.h"

namespace {

class TransporteDfeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        ASSERT_TRUE(fPrograma.isValid());
        PastaPrograma::definir(fPrograma.path());
    }
    void TearDown() override { PastaPrograma::restaurar(); }

    // A certificate for 127.0.0.1 like the stand-in's own, issued by the PKI's other CA.
    bool servidorDeOutraAc(QString& certificado, QString& chave)
    {
        certificado = fPrograma.filePath(QStringLiteral("servidor_outra_ca.pem"));
        chave = fPrograma.filePath(QStringLiteral("servidor_outra_ca.key"));
        const QString pedido = fPrograma.filePath(QStringLiteral("servidor_outra_ca.csr"));
        const QString extensoes = fPrograma.filePath(QStringLiteral("servidor_outra_ca.ext"));
        QFile ext(extensoes);
        if (!ext.open(QIODevice::WriteOnly)) {
            return false;
        }
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
        ext.close();
        QProcess req;
        req.start(QStringLiteral("openssl"), {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", pedido,
                                              "-subj", "/CN=localhost"});
        QProcess x509;
        const bool ok = req.waitForFinished(60000) && req.exitCode() == 0;
        if (ok) {
            x509.start(QStringLiteral("openssl"),
                       {"x509", "-req", "-in", pedido, "-CA", PkiDfeTeste::arquivo("outra_ca_raiz.pem"), "-CAkey",
                        PkiDfeTeste::arquivo("outra_ca_raiz.key"), "-CAcreateserial", "-days", "30", "-extfile",
                        extensoes, "-out", certificado});
        }
        return ok && x509.waitForFinished(60000) && x509.exitCode() == 0;
    }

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
    struct Caso {
        const char* nome;
        bool servidorDeOutraAc;
        QString arquivoCA;
        bool aceito;
    };
    const QList<Caso> casos{
        {"servidor e cadeia da AC de teste", false, PkiDfeTeste::arquivo("ca.pem"), true},
        {"servidor emitido pela outra AC", true, PkiDfeTeste::arquivo("ca.pem"), false},
        {"cadeia configurada é a da outra AC", false, PkiDfeTeste::arquivo("outra_ca_raiz.pem"), false},
        // without the setting only the system's authorities count
        {"sem DfeArquivoCA", false, QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServicoDfeTeste servico;
        const bool ativo = c.servidorDeOutraAc ? servico.iniciar(certificadoOutraAc, chaveOutraAc) : servico.iniciar();
        EXIGIR_PEER(ativo, servico.erro().toStdString());
        Instalacao::gravar(Instalacao::DFE_ENDERECO_BASE, servico.enderecoBase());
        Instalacao::gravar(Instalacao::DFE_ARQUIVO_CA, c.arquivoCA);
        auto comp = componente();
        if (c.aceito) {
            EXPECT_TRUE(comp->distribuicaoDFePorUltNSU(35, PkiDfeTeste::CNPJ, 0)) << comp->getMsgDistribuicao().toStdString();
            EXPECT_EQ(comp->getRetDistDFeInt().cStat, 137);
            EXPECT_EQ(servico.requisicoes().size(), 1);
            continue;
        }
        try {
            comp->distribuicaoDFePorUltNSU(35, PkiDfeTeste::CNPJ, 0);
            ADD_FAILURE() << "a server outside the configured chain was accepted";
        } catch (const EDFeTransporte& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro de comunicação com o web service: ")))
                << e.what();
            EXPECT_TRUE(e.mensagem().contains(servico.enderecoBase() + "/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"))
                << e.what();
        }
        EXPECT_TRUE(servico.requisicoes().isEmpty());
    }
}

}  // namespace
