// The HTTP client's kept connections, against a loopback HTTPS server of the test PKI.
#include <set>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ServidorHttpTeste.h"
#include "UHttp.h"
#include "comum/Ambiente.h"

namespace {

class HttpSessaoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        servida = new QTemporaryDir;
        https = new TServidorHttpTeste;
        iniciado = https->iniciar(servida->path(), true);
    }
    static void TearDownTestSuite()
    {
        delete https;
        delete servida;
    }
    void SetUp() override { EXIGIR_PEER(iniciado, https->erro().toStdString()); }

    static THttpRequisicao conexao(bool comCA, bool somenteCA = false)
    {
        THttpRequisicao r;
        r.url = https->url(QStringLiteral("/conexao"));
        if (comCA) {
            r.arquivoCA = https->arquivoCA();
            r.somenteArquivoCA = somenteCA;
        }
        return r;
    }

    static inline QTemporaryDir* servida = nullptr;
    static inline TServidorHttpTeste* https = nullptr;
    static inline bool iniciado = false;
};

// A session carries its requests to a peer on one verified TLS connection; a
// one-off request opens its own each time.
TEST_F(HttpSessaoTest, SessaoReusaAConexaoTls)
{
    THttpSessao sessao;
    std::set<QByteArray> portasSessao;
    std::set<QByteArray> portasAvulsas;
    for (int i = 0; i < 4; ++i) {
        const THttpResposta r = sessao.executar(conexao(true));
        ASSERT_TRUE(r.sucesso()) << r.erro.toStdString();
        portasSessao.insert(r.corpo);
        const THttpResposta avulsa = THttp::executar(conexao(true));
        ASSERT_TRUE(avulsa.sucesso()) << avulsa.erro.toStdString();
        portasAvulsas.insert(avulsa.corpo);
    }
    EXPECT_EQ(portasSessao.size(), 1u);
    EXPECT_EQ(portasAvulsas.size(), 4u);
}

// What one request trusted never serves a request that does not trust it: a
// connection verified with the test authority is not reused by a request
// without it, which must fail verification.
TEST_F(HttpSessaoTest, ConfiancaDeUmaRequisicaoNaoServeOutra)
{
    THttpSessao sessao;
    const THttpResposta confiada = sessao.executar(conexao(true));
    ASSERT_TRUE(confiada.sucesso()) << confiada.erro.toStdString();
    const THttpResposta semCA = sessao.executar(conexao(false));
    EXPECT_FALSE(semCA.transporteOk());
    EXPECT_EQ(semCA.status, 0);
    const THttpResposta somenteCA = sessao.executar(conexao(true, true));
    EXPECT_TRUE(somenteCA.sucesso()) << somenteCA.erro.toStdString();
    const THttpResposta semCADeNovo = sessao.executar(conexao(false));
    EXPECT_FALSE(semCADeNovo.transporteOk());
}

}  // namespace
