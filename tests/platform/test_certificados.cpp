/*
 * Checks how certificates are read from PFX files and from a PKCS#11 token, what is reported about
 * them, how they sign, and what the user is told when one cannot be used. The fixture gives each
 * of its tests a temporary program folder and dialogs that record each request and answer by
 * themselves, so no test waits for a person. Token tests call criarToken first, because a
 * certificate is looked up by serial through the module path it stores. The provider lookup is a
 * hook shared by the whole process and is reset after each test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>

#include "UCertificados.h"
#include "UFormatosBR.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "comum/DialogosTeste.h"
#include "peers/dfe/ServicoDfeTeste.h"

namespace {

class CertificadosTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        ASSERT_TRUE(fPrograma.isValid());
        PastaPrograma::definir(fPrograma.path());
    }
    void TearDown() override
    {
        // The hook outlives the fixture: left in place, the one that reports ptKSP would make
        // newSSL by serial abort in the tests that follow.
        Certificados::setConsultaProvedor(nullptr);
        PastaPrograma::restaurar();
    }

    static std::unique_ptr<TCertificadoDigital> pfx(const QString& nome, const QString& senha = PkiDfeTeste::SENHA)
    {
        QBuffer dados;
        // QBuffer ignores setData once it is open, so the data goes in first. The buffer is gone
        // when this method returns, so newSSL must take what it needs during the call.
        dados.setData(PkiDfeTeste::bytes(nome));
        dados.open(QIODevice::ReadOnly);
        return Certificados::newSSL(&dados, senha.toLatin1());
    }

    // Creates the token with the e-CNPJ and points the store at it.
    void criarToken()
    {
        if (!TokenSoftHsm::disponivel()) {
            EXIGIR_PEER(false, "softhsm2 / pkcs11-tool");
        }
        ASSERT_TRUE(fToken.criar(QStringLiteral("ecnpj"))) << fToken.erro().toStdString();
        Instalacao::gravar(Instalacao::PKCS11_MODULO, TokenSoftHsm::modulo());
    }

    QTemporaryDir fPrograma;
    // padrao is the answer given to a request, and pedidos() lists the requests made so far.
    TDialogosInstalados fDialogos;
    TokenSoftHsm fToken;
};

TEST_F(CertificadosTeste, LeTitularInscricaoEVencimentoDosArquivosPfx)
{
    struct Caso {
        const char* arquivo;
        QString razao;
        QString inscricao;
        bool valido;
    };
    const Caso casos[] = {
        {"ecnpj.pfx", "EMPRESA TESTE LTDA", PkiDfeTeste::CNPJ, true},
        {"legado.pfx", "EMPRESA TESTE LTDA", PkiDfeTeste::CNPJ, true},  // RC2/3DES encryption
        {"ecpf.pfx", "FULANO DE TAL", PkiDfeTeste::CPF, true},
        {"vence_hoje.pfx", "EMPRESA TESTE LTDA", PkiDfeTeste::CNPJ, true},  // valid until the day is over
        {"vencido.pfx", "EMPRESA TESTE LTDA", PkiDfeTeste::CNPJ, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        auto certificado = pfx(QString::fromLatin1(c.arquivo));
        ASSERT_TRUE(certificado);
        // Loading succeeds for the expired file too: expiry changes only the answer of isValido,
        // and the holder's data can still be read.
        EXPECT_TRUE(Certificados::carregar(certificado.get(), true, true));
        EXPECT_EQ(Certificados::getRazaoSocial(certificado.get()), c.razao);
        EXPECT_EQ(Certificados::getInscricao(certificado.get()), c.inscricao);
        EXPECT_EQ(Certificados::isValido(certificado.get(), false), c.valido);
        // The expected serial comes from the PEM of the same name, so vencido.pfx is compared with
        // vencido.pem. legado.pfx holds the e-CNPJ certificate under another encryption and is
        // compared with ecnpj.pem.
        const QString pem = QString::fromLatin1(c.arquivo).replace(QLatin1String(".pfx"), QLatin1String(".pem"))
                                .replace(QLatin1String("legado"), QLatin1String("ecnpj"));
        EXPECT_EQ(Certificados::getNumeroSerie(certificado.get()), PkiDfeTeste::serie(pem));
    }
}

TEST_F(CertificadosTeste, SenhaErradaDoPfxFalhaNaValidadeENoVencimento)
{
    auto certificado = pfx(QStringLiteral("ecnpj.pfx"), QStringLiteral("errada"));
    // The same wrong password shows in two ways: the yes-or-no questions answer false, while
    // asking for the date throws, as there is no date to return.
    EXPECT_FALSE(Certificados::isValido(certificado.get(), true));
    EXPECT_THROW(Certificados::getDataVencimento(certificado.get()), EDFeSSL);
    EXPECT_FALSE(Certificados::isPresente(certificado.get()));
    QBuffer vazio;
    // The cast picks the overload that takes a stream, since another takes a serial. No stream
    // gives no certificate, without an exception.
    EXPECT_EQ(Certificados::newSSL(static_cast<QIODevice*>(nullptr), "x"), nullptr);
}

TEST_F(CertificadosTeste, AguardarPedeParaConectarAteOUsuarioCancelar)
{
    // A PFX with the wrong password counts as not present, which is all that aguardar looks at, so
    // no token is needed here.
    auto ausente = pfx(QStringLiteral("ecnpj.pfx"), QStringLiteral("errada"));
    // The answer has to be set before the call: cancelling is what ends the wait, after a single
    // request.
    fDialogos->padrao = Dialogos::TResposta::Cancelar;
    EXPECT_FALSE(Certificados::aguardar(ausente.get(), QStringLiteral("EMPRESA TESTE")));
    ASSERT_EQ(fDialogos->pedidos().size(), 1);
    EXPECT_EQ(fDialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Aviso);
    EXPECT_EQ(fDialogos->pedidos()[0].texto,
              QStringLiteral("O certificado de \"EMPRESA TESTE\" não está conectado, verifique a leitora ou token e "
                             "clique em ok para continuar."));
    // a present certificate asks nothing
    auto presente = pfx(QStringLiteral("ecnpj.pfx"));
    EXPECT_TRUE(Certificados::aguardar(presente.get(), {}));
    // Still the request from before, so the second call showed nothing.
    EXPECT_EQ(fDialogos->pedidos().size(), 1);
}

TEST_F(CertificadosTeste, RelatorioDeInformacoesComOsAutotestesDeAssinatura)
{
    auto certificado = pfx(QStringLiteral("ecnpj.pfx"));
    // The expiry is read from the certificate, as the test PKI's dates are not fixed in this test.
    const QDateTime vencimento = Certificados::getDataVencimento(certificado.get());
    // Lines are parted by carriage returns alone, and the comparison is of the whole text, so a
    // change of order or spacing fails as well.
    const QString esperado = QStringLiteral("Certificado emitido para: EMPRESA TESTE LTDA\r\r"
                                            "CPF/CNPJ: 11222333000181\r\r"
                                            "Vencimento: ") +
                             FormatosBR::data(vencimento.date()) +
                             QStringLiteral("\r\rTeste de presença: ok\r"
                                            "\rTeste de validade: ok\r"
                                            "\rTeste de assinatura eSocial: ok"
                                            "\rTeste de assinatura evento de ciência: ok");
    EXPECT_EQ(Certificados::getInformacoes(certificado.get(), true), esperado);

    auto vencido = pfx(QStringLiteral("vencido.pfx"));
    const QString relatorio = Certificados::getInformacoes(vencido.get(), false);
    // The returns on both sides make this match a whole line and show that the report goes on
    // after a failed check.
    EXPECT_TRUE(relatorio.contains(QStringLiteral("\rTeste de validade: reprovado\r"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("\rTeste de presença: ok\r")));
}

TEST_F(CertificadosTeste, TokenPresenteAusenteEBloqueado)
{
    criarToken();
    const QString serie = PkiDfeTeste::serie(QStringLiteral("ecnpj.pem"));

    // No PIN has been given yet: the list must be readable without a login.
    const QList<TCertificadoArmazem> lista = ArmazemCertificados::listar();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].numeroSerie, serie);
    EXPECT_EQ(lista[0].titular, QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(lista[0].inscricao, PkiDfeTeste::CNPJ);
    EXPECT_EQ(lista[0].token, QStringLiteral("TOKEN TESTE"));
    EXPECT_EQ(Certificados::getCertificateProviderTypeBySerialNumber(serie), Certificados::ptCSP);

    // the serial as a user writes it: blanks, colons, lower case
    QString escrito;
    // Puts a colon after each pair except the last, so 0A1B2C becomes 0a:1b:2c.
    for (int i = 0; i < serie.size(); i += 2) {
        escrito += serie.mid(i, 2).toLower() + (i + 2 < serie.size() ? ":" : "");
    }

    // PKCS#11 logins hold for the whole module: each case below ends before the next starts
    {
        // The lookup has to bring the written form back to the stored one, or the certificate
        // would not be found and the checks below would fail.
        auto comPin = Certificados::newSSL(escrito, "4321");
        QString mensagem;
        EXPECT_TRUE(Certificados::isPresente(comPin.get(), mensagem)) << mensagem.toStdString();
        EXPECT_FALSE(Certificados::isCertificadoConectado());
        EXPECT_EQ(Certificados::getInscricao(comPin.get()), PkiDfeTeste::CNPJ);
        EXPECT_TRUE(Certificados::isValido(comPin.get(), true));
    }
    {
        // locked: the token asks for its PIN, which counts as present
        auto semPin = Certificados::newSSL(serie, {});
        EXPECT_TRUE(Certificados::isPresente(semPin.get()));
        // This takes no certificate, so the answer depends on the calls before it. It is true only
        // here, with the token waiting for its PIN, and false after a right PIN, a wrong PIN and a
        // removal.
        EXPECT_TRUE(Certificados::isCertificadoConectado());
        // Present does not mean usable: without the PIN the validation fails.
        EXPECT_FALSE(Certificados::validar(semPin.get()));
    }
    {
        // refused: a wrong PIN
        auto pinErrado = Certificados::newSSL(serie, "0000");
        // The token is still plugged in, but a refused PIN counts as not present.
        EXPECT_FALSE(Certificados::isPresente(pinErrado.get()));
        EXPECT_FALSE(Certificados::isCertificadoConectado());
        EXPECT_THROW(Certificados::carregar(pinErrado.get(), true, true), EDFeSSL);
    }
    // the token is taken out
    fToken.remover();
    // Same serial and PIN as in the first case, so the missing token is the only difference.
    // Creating the object does not fail; the absence shows when it is used.
    auto ausente = Certificados::newSSL(serie, "4321");
    EXPECT_FALSE(Certificados::isPresente(ausente.get()));
    EXPECT_FALSE(Certificados::isCertificadoConectado());
    EXPECT_TRUE(ArmazemCertificados::listar().isEmpty());
    EXPECT_EQ(Certificados::getCertificateProviderTypeBySerialNumber(serie), Certificados::ptUnknown);
}

TEST_F(CertificadosTeste, ProvedorNaoSuportadoERecusadoComMensagem)
{
    // The hook answers for any serial, so neither a token nor a certificate with this one has to
    // exist.
    Certificados::setConsultaProvedor([](const QString&) { return Certificados::ptKSP; });
    // The user is told first and the work is then ended with EAbort, so the dialog is already on
    // record when the exception arrives.
    EXPECT_THROW(Certificados::newSSL(QStringLiteral("0A1B"), {}), EAbort);
    ASSERT_EQ(fDialogos->pedidos().size(), 1);
    EXPECT_EQ(fDialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Erro);
    EXPECT_EQ(fDialogos->pedidos()[0].texto,
              QStringLiteral("O provedor de criptografia não é suportado pelo sistema, tente reiniciar o seu computador "
                             "e caso o erro persista entre em contato com o suporte."));
    // an empty serial skips the check
    EXPECT_NO_THROW(Certificados::validarProvedor({}));
    // The hook still reports an unsupported provider, so a lookup for the empty serial would have
    // added a second request.
    EXPECT_EQ(fDialogos->pedidos().size(), 1);
}

TEST_F(CertificadosTeste, AssinaturaDoEventoVerificaComXmlsec1)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty()) {
        EXIGIR_PEER(false, "xmlsec1");
    }
    criarToken();
    const QByteArray evento =
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID2102101\">"
        "<cOrgao>91</cOrgao><descEvento>Ciencia da Operacao</descEvento></infEvento></evento>";
    auto legado = pfx(QStringLiteral("legado.pfx"));
    auto ecpf = pfx(QStringLiteral("ecpf.pfx"));
    // a token's key never leaves it
    auto token = Certificados::newSSL(PkiDfeTeste::serie(QStringLiteral("ecnpj.pem")), "4321");
    // The three keys take different paths to the same result: a PFX in the older encryption, a
    // person's PFX, and a key that signs inside the token.
    for (TCertificadoDigital* c : {legado.get(), ecpf.get(), token.get()}) {
        const QByteArray assinado = c->assinar(evento, QStringLiteral("evento"), QStringLiteral("infEvento"));
        EXPECT_TRUE(assinado.contains("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\""));
        // The reference is taken from the Id of infEvento, the element named in the call above.
        EXPECT_TRUE(assinado.contains("<Reference URI=\"#ID2102101\">"));
        EXPECT_TRUE(assinado.contains("<X509Certificate>"));
        // the services refuse line feeds, carriage returns and tabs between the tags
        // and in the base64 values (588); those inside SignedInfo could not be taken out
        for (const char editar : {'\n', '\r', '\t'}) {
            EXPECT_FALSE(assinado.contains(editar)) << assinado.toStdString();
        }
        // SignedInfo is what the signature value covers, so it has to be written without breaks
        // before signing.
        EXPECT_TRUE(assinado.contains("</Reference></SignedInfo><SignatureValue>"));
        QFile f(fPrograma.filePath(QStringLiteral("assinado.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(assinado);
        // The file is read by another program, so its content must be on disk before the check. It
        // is overwritten for each certificate.
        f.close();
        QString saida;
        // xmlsec1 recomputes digest and signature on its own, so a mistake made the same way in
        // signing and checking cannot go unnoticed.
        EXPECT_TRUE(ServicoDfeTeste::verificarAssinatura(f.fileName(), saida)) << saida.toStdString();
    }
}

TEST(CertificadosTexto, InversaoDeBytesEHexadecimal)
{
    // Separators are dropped, an odd number of digits gets a leading zero and the pairs are
    // reversed in upper case: A1B2C becomes 0A 1B 2C and then 2C1B0A.
    const std::pair<QString, QString> casos[] = {
        {"A1B2C", "2C1B0A"}, {"a1:b2 c3", "C3B2A1"}, {"01", "01"}, {"0102030405", "0504030201"}};
    for (const auto& [entrada, saida] : casos) {
        EXPECT_EQ(Certificados::invertEndian(entrada), saida) << entrada.toStdString();
    }
    // Nothing is left once blanks and colons are gone, and that is an error here, while bytesToHex
    // below turns empty input into empty text.
    EXPECT_THROW(Certificados::invertEndian(QStringLiteral(" : ")), EErro);
    // The bytes are reversed here too: 0a 1b ff is written from the last to the first.
    EXPECT_EQ(Certificados::bytesToHex(QByteArray::fromHex("0a1bff")), QStringLiteral("FF1B0A"));
    EXPECT_EQ(Certificados::bytesToHex({}), QString());
}

}  // namespace
