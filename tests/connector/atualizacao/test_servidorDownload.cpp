#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "banco/UBancoLocal.h"
#include "UHttp.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace {

// The download side of the stand-in: what the update and database installers of
// the program fetch. Files come from the folder the test fills, over HTTPS only,
// and every GET is counted per path. Also the pages of the service port besides
// the API page, scripted by path the same way.
class ServidorDownload : public SuiteComServico {
protected:
    void SetUp() override
    {
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        sServico->limparRespostas();
        sServico->limparRegistro();
    }

    // Trusts the service's own CA file so that its https addresses verify, and caps the total time
    // so a stalled answer ends as a failed response. Failures come back inside the response, which
    // lets tests assert on them.
    static THttpResposta obter(const QString& url)
    {
        THttpRequisicao requisicao;
        requisicao.url = url;
        requisicao.arquivoCA = sServico->arquivoCA();
        requisicao.limiteTotalMs = Espera::LIMITE_MS;
        return THttp::executar(requisicao);
    }
};

TEST_F(ServidorDownload, servePorCaminhoEContaOsGets)
{
    QTemporaryDir pasta;
    const QString banco = pasta.filePath(QStringLiteral("KestroConnect.db"));
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco));
    QFile arquivo(banco);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray conteudo = arquivo.readAll();
    const QString caminho = QStringLiteral("/ruvididuzudode/Outros/KestroConnect/KestroConnect.db");
    // The request path starts with a slash, while the file is placed relative to the served
    // folder, hence mid(1).
    sServico->colocarArquivo(caminho.mid(1), conteudo);

    const QString base = QStringLiteral("https://") + sServico->hostDownload();
    for (int i = 0; i < 2; ++i) {
        const THttpResposta resposta = obter(base + caminho);
        ASSERT_TRUE(resposta.sucesso()) << resposta.erro.toStdString();
        EXPECT_EQ(resposta.corpo, conteudo);
    }
    EXPECT_EQ(sServico->contagemGet(caminho), 2);

    // The file as served opens and has the tables the program reads.
    const QString baixado = pasta.filePath(QStringLiteral("baixado.db"));
    QFile saida(baixado);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(obter(base + caminho).corpo);
    // Closing flushes the buffered bytes to disk; SQLite opens the file by name and could
    // otherwise see a truncated database.
    saida.close();
    TBancoLocal local;
    local.abrir(baixado);
    EXPECT_EQ(local.valor(QStringLiteral("select versao from versao where id = 1")).toInt(), 1);
    EXPECT_EQ(local.valor(QStringLiteral("select count(*) from NOTA")).toInt(), 0);

    EXPECT_EQ(obter(base + QStringLiteral("/nada.xml")).status, 404);
    // A path that climbs out of the served folder must be answered as not found, whether the dots
    // are written plainly or percent-encoded.
    EXPECT_EQ(obter(base + QStringLiteral("/../estado/roteiro.json")).status, 404);
    EXPECT_EQ(obter(base + QStringLiteral("/%2E%2E/estado/roteiro.json")).status, 404);
    EXPECT_FALSE(obter(QStringLiteral("http://") + sServico->hostDownload() + caminho).sucesso());
    // Two GETs came from the loop and one from the saved copy; the plain http attempt adds
    // nothing.
    EXPECT_EQ(sServico->contagemGet(caminho), 3);
}

TEST_F(ServidorDownload, respostasRoteirizadasPorCaminho)
{
    sServico->colocarArquivo(QStringLiteral("Instalador.run"), "certo");
    sServico->colocarArquivo(QStringLiteral("errado.bin"), "errado");
    ServicoSimulado::Resposta erro;
    erro.status = 500;
    ServicoSimulado::Resposta outro;
    outro.arquivo = QStringLiteral("errado.bin");
    ServicoSimulado::Resposta fechar;
    fechar.modo = ServicoSimulado::Resposta::Modo::FecharConexao;
    // Scripted answers are used up in order, one per GET. The default Resposta at the end stands
    // for normal serving of the placed file, so the fourth and fifth fetches both return "certo".
    sServico->responderArquivo(QStringLiteral("/Instalador.run"), {erro, outro, fechar, ServicoSimulado::Resposta{}});

    const QString url = QStringLiteral("https://") + sServico->hostDownload() + QStringLiteral("/Instalador.run");
    EXPECT_EQ(obter(url).status, 500);
    EXPECT_EQ(obter(url).corpo, QByteArray("errado"));
    EXPECT_FALSE(obter(url).transporteOk());
    EXPECT_EQ(obter(url).corpo, QByteArray("certo"));
    EXPECT_EQ(obter(url).corpo, QByteArray("certo"));
    // The GET whose connection was closed without an answer is counted too.
    EXPECT_EQ(sServico->contagemGet(QStringLiteral("/Instalador.run")), 5);
}

TEST_F(ServidorDownload, outrasPaginasDoServicoRoteirizadasPorCaminho)
{
    const QString base = QStringLiteral("http://") + sServico->hostServico();
    const QString raiz = QStringLiteral("/kestro-connect/");
    // unscripted: the base path is a page, anything else is not found
    EXPECT_EQ(obter(base + raiz).status, 200);
    EXPECT_EQ(obter(base + QStringLiteral("/outra/")).status, 404);

    ServicoSimulado::Resposta erro;
    erro.status = 500;
    ServicoSimulado::Resposta pagina;
    pagina.corpo = QStringLiteral("ok");
    sServico->responderCaminho(raiz, {erro, pagina});
    // API answers are scripted by function number, not by path, so this one must not take a place
    // in the queue of the base path.
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/3/-sqlite/"));
    EXPECT_EQ(obter(base + raiz).status, 500);
    const THttpResposta segunda = obter(base + raiz);
    EXPECT_EQ(segunda.status, 200);
    EXPECT_TRUE(segunda.corpo.contains("<body>ok</body>"));
    // the API page keeps its own script
    EXPECT_TRUE(obter(base + raiz + QStringLiteral("emissorAPI.php?funcao=10")).corpo.contains("/sqlite/3/-sqlite/"));
    // Every request is logged whatever its outcome: the two unscripted ones, including the 404,
    // then the 500, the page and the API call.
    EXPECT_EQ(sServico->requisicoes().size(), 5);
}

}  // namespace
