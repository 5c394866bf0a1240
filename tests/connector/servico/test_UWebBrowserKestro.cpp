#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "AplicacaoTeste.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "UExcecoes.h"
#include "servico/UConectividade.h"
#include "servico/UFuncoesConnect.h"
#include "UHttp.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "servico/UWebBrowserKestro.h"
#include "comum/Ambiente.h"

namespace {

KESTRO_APLICACAO_TESTE();

using Resposta = ServicoSimulado::Resposta;

class PaginaServico : public SuiteComServico {
protected:
    void SetUp() override
    {
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        PastaPrograma::definir(fPasta.path(), QStringLiteral("KestroConnect"));
        sServico->configurarInstalacao();
        sServico->limparRespostas();
        sServico->limparRegistro();
        TWebBrowserKestro::setLimiteNavegacaoMs(0);   // back to 25 s
    }
    void TearDown() override
    {
        TWebBrowserKestro::setLimiteNavegacaoMs(0);
        PastaPrograma::restaurar();
    }

    static QString erroDe(const std::function<void()>& acao)
    {
        try {
            acao();
        } catch (const std::exception& e) {
            return mensagemDe(e);
        }
        return {};
    }

    QTemporaryDir fPasta;
    TWebBrowserKestro navegador;
};

TEST_F(PaginaServico, respostaEOCorpoDaPagina)
{
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/7/-sqlite/"));
    const QString resposta = getAPIResposta(&navegador, ApiKestro::linkFuncao10());
    EXPECT_EQ(resposta, QStringLiteral("/sqlite/7/-sqlite/"));
    EXPECT_EQ(getApiTag(resposta, QStringLiteral("sqlite")), QStringLiteral("7"));

    Resposta pagina;
    pagina.paginaCompleta = true;
    pagina.corpo = QStringLiteral("<html><head><title>t</title></head><body class=\"x\">/cliente/Escritório Ação/-cliente/</body></html>");
    sServico->responder(QStringLiteral("2"), pagina);
    EXPECT_EQ(getApiTag(getAPIResposta(&navegador, ApiKestro::linkFuncao2(QStringLiteral("A"), QStringLiteral("B"))),
                        QStringLiteral("cliente")),
              QStringLiteral("Escritório Ação"));

    const auto registro = sServico->requisicoes();
    ASSERT_EQ(registro.size(), 2);
    EXPECT_EQ(registro.at(0).esquema, QStringLiteral("https"));
    EXPECT_EQ(registro.at(0).path, QStringLiteral("/kestro-connect/emissorAPI.php"));
}

TEST_F(PaginaServico, enderecoDeCadaOperacaoComoEnviado)
{
    using Itens = QList<std::pair<QString, QString>>;
    auto par = [](const char* k, const QString& v) { return std::pair<QString, QString>(QString::fromUtf8(k), v); };
    ApiKestro::TDadosNota nota;
    nota.id = QStringLiteral("77");
    nota.hash = QStringLiteral("ABCDEF0123");
    nota.modelo = QStringLiteral("55");
    nota.numero = QStringLiteral("1234");
    nota.dataEmissao = QStringLiteral("2024-03-05");
    nota.tamanho = QStringLiteral("2048");
    nota.chave = QStringLiteral("35240300111222000133550010000012341000012345");
    nota.situacao = QStringLiteral("1");
    nota.arquivoHash = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
    nota.arquivoNome = QStringLiteral("/home/u/Zip/nota a&b=1.zip");
    nota.terminal = QStringLiteral("CAIXA 01");
    nota.tipo = QStringLiteral("0");
    nota.tamanhoXml = QStringLiteral("9000");

    struct Caso {
        QString link;
        QString funcao;
        Itens itens;
    };
    const QList<Caso> casos = {
        {ApiKestro::linkFuncao1(QStringLiteral("H1"), QStringLiteral("PC"), QStringLiteral("1.2.3.4")), "1",
         {par("funcao", "1"), par("hash", "H1"), par("terminal", "PC"), par("versao", "1.2.3.4")}},
        {ApiKestro::linkFuncao2(QStringLiteral("C1"), QStringLiteral("E1")), "2",
         {par("funcao", "2"), par("hashCliente", "C1"), par("hashEmissor", "E1")}},
        {ApiKestro::linkFuncao3(QStringLiteral("H3"), QStringLiteral("PC")), "3",
         {par("funcao", "3"), par("hash", "H3"), par("terminal", "PC")}},
        {ApiKestro::linkFuncao4Documento(nota), "4",
         {par("funcao", "4"), par("id", nota.id), par("hash", nota.hash), par("modelo", nota.modelo),
          par("numero", nota.numero), par("dataEmissao", nota.dataEmissao), par("tamanho", nota.tamanho),
          par("chave", nota.chave), par("situacao", nota.situacao), par("arquivoHash", nota.arquivoHash),
          par("arquivoNome", nota.arquivoNome), par("terminal", nota.terminal), par("tipo", nota.tipo),
          par("tamanhoXml", nota.tamanhoXml)}},
        {ApiKestro::linkFuncao4Evento(nota), "4",
         {par("funcao", "4"), par("id", nota.id), par("hash", nota.hash), par("tamanho", nota.tamanho),
          par("chave", nota.chave), par("situacao", nota.situacao), par("arquivoHash", nota.arquivoHash),
          par("arquivoNome", nota.arquivoNome), par("terminal", nota.terminal), par("tipo", nota.tipo),
          par("tamanhoXml", nota.tamanhoXml)}},
        {ApiKestro::linkFuncao7(QStringLiteral("77"), QStringLiteral("PC")), "7",
         {par("funcao", "7"), par("id", "77"), par("terminal", "PC")}},
        {ApiKestro::linkFuncao8(QStringLiteral("H8"), QStringLiteral("PC"), QStringLiteral("2024-01-31")), "8",
         {par("funcao", "8"), par("hash", "H8"), par("terminal", "PC"), par("filtro", "2024-01-31")}},
        {ApiKestro::linkFuncao9(3), "9", {par("funcao", "9"), par("versao", "3")}},
        {ApiKestro::linkFuncao10(), "10", {par("funcao", "10")}},
        {ApiKestro::linkFuncao11(QStringLiteral("77"), 123456789012LL), "11",
         {par("funcao", "11"), par("id", "77"), par("valorAtualizacao", "123456789012")}},
        {ApiKestro::linkFuncao12(QStringLiteral("77")), "12", {par("funcao", "12"), par("id", "77")}},
    };
    for (const Caso& caso : casos) {
        sServico->limparRegistro();
        getAPIResposta(&navegador, caso.link);
        const auto registro = sServico->requisicoes();
        ASSERT_EQ(registro.size(), 1) << caso.link.toStdString();
        EXPECT_EQ(registro.at(0).itens, caso.itens) << caso.link.toStdString();
        EXPECT_EQ(registro.at(0).path, QStringLiteral("/kestro-connect/emissorAPI.php"));
    }
}

TEST_F(PaginaServico, servicoTravadoEsgotaOLimiteInjetadoELiberaOProximo)
{
    Resposta travar;
    travar.modo = Resposta::Modo::Travar;
    sServico->responder(QStringLiteral("3"), travar);
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/2/-sqlite/"));
    TWebBrowserKestro::setLimiteNavegacaoMs(600);
    QElapsedTimer relogio;
    relogio.start();
    const QString erro = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao3(QStringLiteral("H"), QStringLiteral("T"))); });
    EXPECT_EQ(erro, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    EXPECT_GE(relogio.elapsed(), 600);
    EXPECT_LT(relogio.elapsed(), 5000);
    // The next request is not held by the one that hung.
    EXPECT_EQ(getAPIResposta(&navegador, ApiKestro::linkFuncao10()), QStringLiteral("/sqlite/2/-sqlite/"));
}

TEST_F(PaginaServico, servicoTravadoFalhaApos25Segundos)
{
    Resposta travar;
    travar.modo = Resposta::Modo::Travar;
    sServico->responder(QStringLiteral("10"), travar);
    QElapsedTimer relogio;
    relogio.start();
    const QString erro = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao10()); });
    EXPECT_EQ(erro, QStringLiteral("Limite de tempo de carregamento da página atingido."));
    EXPECT_GE(relogio.elapsed(), 25000);
    EXPECT_LT(relogio.elapsed(), 30000);
}

TEST_F(PaginaServico, falhasDeConexaoEStatusDeErroTerminamNaHora)
{
    Resposta erro500;
    erro500.status = 500;
    Resposta fechar;
    fechar.modo = Resposta::Modo::FecharConexao;
    sServico->responder(QStringLiteral("3"), erro500);
    sServico->responder(QStringLiteral("7"), fechar);

    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const quint16 portaFechada = livre.serverPort();
    livre.close();

    const QStringList links = {
        ApiKestro::linkFuncao3(QStringLiteral("H"), QStringLiteral("T")),
        ApiKestro::linkFuncao7(QStringLiteral("1"), QStringLiteral("T")),
        QStringLiteral("https://127.0.0.1:%1/kestro-connect/emissorAPI.php?funcao=10").arg(portaFechada),
    };
    for (const QString& link : links) {
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_EQ(erroDe([&] { getAPIResposta(&navegador, link); }), TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE())
            << link.toStdString();
        EXPECT_LT(relogio.elapsed(), 5000) << link.toStdString();
    }
}

TEST_F(PaginaServico, autoridadeDesconhecidaERecusada)
{
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/2/-sqlite/"));
    Instalacao::gravar(Instalacao::ARQUIVO_CA, QString());
    const QString erro = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao10()); });
    sServico->configurarInstalacao();
    EXPECT_EQ(erro, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
}

TEST_F(PaginaServico, duasTarefasAoMesmoTempoNuncaTemDuasRequisicoesEmVoo)
{
    Resposta um;
    um.corpo = QStringLiteral("/id/1/-id/");
    um.atrasoMs = 300;
    Resposta tres = um;
    tres.corpo = QStringLiteral("/id/3/-id/");
    sServico->responder(QStringLiteral("1"), um);
    sServico->responder(QStringLiteral("3"), tres);

    QString respostaUm;
    QString respostaTres;
    auto t1 = Tarefas::iniciar([&](TTarefa&) {
        respostaUm = getAPIResposta(&navegador, ApiKestro::linkFuncao1(QStringLiteral("H"), QStringLiteral("T"), QStringLiteral("1")));
    });
    auto t3 = Tarefas::iniciar([&](TTarefa&) {
        respostaTres = getAPIResposta(&navegador, ApiKestro::linkFuncao3(QStringLiteral("H"), QStringLiteral("T")));
    });
    bool viuOcupado = false;
    QTimer observador;
    QObject::connect(&observador, &QTimer::timeout, [&] { viuOcupado = viuOcupado || TWebBrowserKestro::ocupado(); });
    observador.start(20);
    ASSERT_TRUE(t1->aguardar(10000));
    ASSERT_TRUE(t3->aguardar(10000));
    t1->lancarErro();
    t3->lancarErro();
    EXPECT_EQ(respostaUm, QStringLiteral("/id/1/-id/"));
    EXPECT_EQ(respostaTres, QStringLiteral("/id/3/-id/"));
    EXPECT_TRUE(viuOcupado);
    EXPECT_EQ(sServico->requisicoes().size(), 2);
    EXPECT_EQ(sServico->maximoSimultaneas(), 1);
}

TEST_F(PaginaServico, pedidoFeitoDuranteAEsperaAguardaELeSuaPropriaPagina)
{
    Resposta lenta;
    lenta.corpo = QStringLiteral("/id/externa/-id/");
    lenta.atrasoMs = 300;
    sServico->responder(QStringLiteral("1"), lenta);
    sServico->responder(QStringLiteral("12"), QStringLiteral("/valorAtual/5/-valorAtual/"));

    // A handler that runs while the main thread waits (the nested loop) and asks
    // for a page of its own.
    QString interna;
    bool ocupadoNoHandler = false;
    QTimer::singleShot(50, [&] {
        ocupadoNoHandler = TWebBrowserKestro::ocupado();
        interna = getAPIResposta(&navegador, ApiKestro::linkFuncao12(QStringLiteral("9")));
    });
    const QString externa =
        getAPIResposta(&navegador, ApiKestro::linkFuncao1(QStringLiteral("H"), QStringLiteral("T"), QStringLiteral("1")));
    EXPECT_TRUE(ocupadoNoHandler);
    EXPECT_EQ(externa, QStringLiteral("/id/externa/-id/"));
    EXPECT_EQ(interna, QStringLiteral("/valorAtual/5/-valorAtual/"));
    EXPECT_EQ(sServico->maximoSimultaneas(), 1);
    EXPECT_FALSE(TWebBrowserKestro::ocupado());
}

// The stand-in remembers announcements as the service does: what a second
// announcement of a digest answers.
TEST_F(PaginaServico, anuncioRepetidoEDuplicadoComoNoServico)
{
    auto anunciar = [&](const QString& id, const QString& digesto, bool evento = false) {
        ApiKestro::TDadosNota nota;
        nota.id = id;
        nota.arquivoHash = digesto;
        nota.arquivoNome = QStringLiteral("nota.zip");
        return getAPIResposta(&navegador, evento ? ApiKestro::linkFuncao4Evento(nota) : ApiKestro::linkFuncao4Documento(nota));
    };
    const QString x = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const QString y = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
    sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
    EXPECT_EQ(anunciar(QStringLiteral("10"), x), QStringLiteral("0"));
    EXPECT_EQ(anunciar(QStringLiteral("10"), x), QStringLiteral("1"));        // the duplicate code
    EXPECT_EQ(anunciar(QStringLiteral("10"), x, true), QStringLiteral("1"));  // an event's variant too
    EXPECT_EQ(anunciar(QStringLiteral("20"), x), QStringLiteral("0"));        // another company's
    // refused, or answered other than "send": remembered only when the service took it
    Resposta recusa;
    recusa.corpo = QStringLiteral("-1");
    Resposta erro;
    erro.status = 500;
    Resposta envie;
    envie.corpo = QStringLiteral("0");
    sServico->responder(QStringLiteral("4"), QList<Resposta>{recusa, erro, envie});
    EXPECT_EQ(anunciar(QStringLiteral("10"), y), QStringLiteral("-1"));
    EXPECT_THROW(anunciar(QStringLiteral("10"), y), EErro);
    EXPECT_EQ(anunciar(QStringLiteral("10"), y), QStringLiteral("0"));
    // a scripted duplicate stays what it was scripted
    Resposta duplicada;
    duplicada.corpo = QStringLiteral("3");
    sServico->responder(QStringLiteral("4"), duplicada);
    EXPECT_EQ(anunciar(QStringLiteral("10"), x), QStringLiteral("3"));
    // forgotten: new again
    sServico->esquecerAnuncios();
    sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
    EXPECT_EQ(anunciar(QStringLiteral("10"), x), QStringLiteral("0"));
}

TEST_F(PaginaServico, testeDeConectividadeEmHttpSimplesNaMesmaPorta)
{
    // the program's own test, against the installation's service host: plain HTTP on
    // the service's port, the base path
    EXPECT_EQ(Conectividade::urlTeste(), QStringLiteral("http://") + sServico->hostServico() + QStringLiteral("/kestro-connect/"));
    EXPECT_TRUE(Conectividade::validarConexaoInternet());
    auto registro = sServico->requisicoes();
    ASSERT_EQ(registro.size(), 1);
    EXPECT_EQ(registro.at(0).esquema, QStringLiteral("http"));
    EXPECT_EQ(registro.at(0).path, QStringLiteral("/kestro-connect/"));

    // any answer means online, an error page too; a connection dropped without an
    // answer means offline
    Resposta erro;
    erro.status = 503;
    Resposta caiu;
    caiu.modo = Resposta::Modo::FecharConexao;
    sServico->responderCaminho(QStringLiteral("/kestro-connect/"), {erro, caiu});
    EXPECT_TRUE(Conectividade::validarConexaoInternet());
    EXPECT_FALSE(Conectividade::validarConexaoInternet());
    EXPECT_EQ(sServico->requisicoes().size(), 3);
}

}  // namespace
