#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "UBancoLocal.h"
#include "UHttp.h"
#include "comum/Ambiente.h"

namespace {

// The download side of the stand-in: what the update and database installers of
// the program fetch. Files come from the folder the test fills, over HTTPS only,
// and every GET is counted per path.
class ServidorDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        iniciado = servico.iniciar();
        EXIGIR_PEER(iniciado, "stand-in service: " + servico.erro().toStdString());
    }

    THttpResposta obter(const QString& url)
    {
        THttpRequisicao requisicao;
        requisicao.url = url;
        requisicao.arquivoCA = servico.arquivoCA();
        requisicao.limiteTotalMs = 10000;
        return THttp::executar(requisicao);
    }

    ServicoSimulado servico;
    bool iniciado = false;
};

TEST_F(ServidorDownload, servePorCaminhoEContaOsGets)
{
    QTemporaryDir pasta;
    const QString banco = pasta.filePath(QStringLiteral("KestroConnect.db"));
    ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco));
    QFile arquivo(banco);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray conteudo = arquivo.readAll();
    // The URL and the counter use the path with its leading slash; the store takes it relative to
    // its folder, hence mid(1).
    const QString caminho = QStringLiteral("/ruvididuzudode/Outros/KestroConnect/KestroConnect.db");
    servico.colocarArquivo(caminho.mid(1), conteudo);

    const QString base = QStringLiteral("https://") + servico.hostDownload();
    for (int i = 0; i < 2; ++i) {
        const THttpResposta resposta = obter(base + caminho);
        ASSERT_TRUE(resposta.sucesso()) << resposta.erro.toStdString();
        EXPECT_EQ(resposta.corpo, conteudo);
    }
    EXPECT_EQ(servico.contagemGet(caminho), 2);

    // The file as served opens and has the tables the program reads.
    const QString baixado = pasta.filePath(QStringLiteral("baixado.db"));
    QFile saida(baixado);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(obter(base + caminho).corpo);
    // QFile buffers writes, so the copy is closed before the database opens it by name.
    saida.close();
    TBancoLocal local;
    local.abrir(baixado);
    EXPECT_EQ(local.valor(QStringLiteral("select versao from versao where id = 1")).toInt(), 1);
    EXPECT_EQ(local.valor(QStringLiteral("select count(*) from NOTA")).toInt(), 0);

    EXPECT_EQ(obter(base + QStringLiteral("/nada.xml")).status, 404);
    EXPECT_EQ(obter(base + QStringLiteral("/../estado/roteiro.json")).status, 404);
    // %2E is an encoded dot, tried as well because a client may collapse a plain .. before
    // sending.
    EXPECT_EQ(obter(base + QStringLiteral("/%2E%2E/estado/roteiro.json")).status, 404);
    EXPECT_FALSE(obter(QStringLiteral("http://") + servico.hostDownload() + caminho).sucesso());
    // Two GETs in the loop and one for the saved copy make 3; the failed http attempt adds none.
    EXPECT_EQ(servico.contagemGet(caminho), 3);
}

TEST_F(ServidorDownload, respostasRoteirizadasPorCaminho)
{
    servico.colocarArquivo(QStringLiteral("Instalador.run"), "certo");
    servico.colocarArquivo(QStringLiteral("errado.bin"), "errado");
    ServicoSimulado::Resposta erro;
    erro.status = 500;
    ServicoSimulado::Resposta outro;
    outro.arquivo = QStringLiteral("errado.bin");
    ServicoSimulado::Resposta fechar;
    fechar.modo = ServicoSimulado::Resposta::Modo::FecharConexao;
    // One answer is used up per GET, in this order. The default Resposta serves the path's own
    // file, and so does the fifth GET, which finds the script finished.
    servico.responderArquivo(QStringLiteral("/Instalador.run"), {erro, outro, fechar, ServicoSimulado::Resposta{}});

    const QString url = QStringLiteral("https://") + servico.hostDownload() + QStringLiteral("/Instalador.run");
    EXPECT_EQ(obter(url).status, 500);
    EXPECT_EQ(obter(url).corpo, QByteArray("errado"));
    EXPECT_FALSE(obter(url).transporteOk());
    EXPECT_EQ(obter(url).corpo, QByteArray("certo"));
    EXPECT_EQ(obter(url).corpo, QByteArray("certo"));
    EXPECT_EQ(servico.contagemGet(QStringLiteral("/Instalador.run")), 5);
}

}  // namespace
