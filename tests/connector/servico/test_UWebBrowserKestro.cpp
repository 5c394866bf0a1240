/*
 * Exercises the page client that the program uses to talk to its service, against a simulated
 * service that runs scripted answers and logs the requests it receives. A typical test scripts an
 * answer for an operation number, navigates, then checks both the text read and the log.
 * Navigation blocks its caller while a nested event loop runs, and a gate shared by the whole
 * process lets one request through at a time; the later tests are about that gate. The scripts,
 * the log and the time limit are shared too, so the fixture resets them before a test starts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <functional>

#include "AplicacaoTeste.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "UClientePagina.h"
#include "UExcecoes.h"
#include "comum/Espera.h"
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

// Gives each test a fresh folder and navigator, while the simulated service is shared by the
// suite.
class PaginaServico : public SuiteComServico {
protected:
    void SetUp() override
    {
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        PastaPrograma::definir(fPasta.path(), QStringLiteral("KestroConnect"));
        sServico->configurarInstalacao();
        // Answers scripted by the previous test and its logged requests would otherwise leak into
        // this one; many checks below count requests from an empty log.
        sServico->limparRespostas();
        sServico->limparRegistro();
        TWebBrowserKestro::setLimiteNavegacaoMs(0);   // back to 25 s
    }
    void TearDown() override
    {
        // The limit is static, so a short value set by one test would outlive its navigator and
        // shorten requests elsewhere.
        TWebBrowserKestro::setLimiteNavegacaoMs(0);
        PastaPrograma::restaurar();
    }

    // Runs the action and returns the message of the exception it threw, or an empty string when
    // it succeeded. That lets one table hold both good and failing cases.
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

// An address of the stand-in's API page with its own operation number.
QString enderecoApi(const QString& funcao, quint16 porta)
{
    return QStringLiteral("https://127.0.0.1:%1/kestro-connect/emissorAPI.php?funcao=%2").arg(porta).arg(funcao);
}

TEST_F(PaginaServico, redirecionamentoSeguidoSoNaMesmaOrigem)
{
    const quint16 porta = sServico->portaServico();
    sServico->responder(QStringLiteral("91"), QStringLiteral("/id/7/-id/"));
    const QString destino = enderecoApi(QStringLiteral("91"), porta);
    // replace changes the string it is called on, so it works on a copy and destino stays usable
    // for the cases below.
    const QString semTls = QString(destino).replace(QStringLiteral("https://"), QStringLiteral("http://"));
    const struct {
        QString location;
        int status;
        bool seguido;
    } casos[] = {
        {QStringLiteral("emissorAPI.php?funcao=91"), 302, true},
        {QStringLiteral("/kestro-connect/emissorAPI.php?funcao=91"), 301, true},
        {destino, 303, true},
        {destino, 307, true},
        {destino, 308, true},
        // the same port answers plain HTTP too: followed, it would succeed
        {semTls, 302, false},
        {QString(destino).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")), 302, false},
        {QString(destino).replace(QStringLiteral("https://"), QStringLiteral("https://kestro@")), 302, false},
        {QStringLiteral("file:///etc/passwd"), 302, false},
    };
    for (const auto& caso : casos) {
        // Adds the status and the target to failures inside the loop, which would otherwise all
        // point at the same lines.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(caso.status).arg(caso.location).toStdString());
        sServico->limparRegistro();
        Resposta redirecionamento;
        redirecionamento.status = caso.status;
        redirecionamento.redirecionar = caso.location;
        sServico->responder(QStringLiteral("90"), redirecionamento);
        // Operation 90 redirects and 91 is the target, so the log tells by number whether the
        // second request was made.
        const QString erro = erroDe([&] { navegador.Navigate(enderecoApi(QStringLiteral("90"), porta)); });
        const auto registro = sServico->requisicoes();
        if (caso.seguido) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(navegador.getHtml(), QStringLiteral("/id/7/-id/"));
            ASSERT_EQ(registro.size(), 2);
            EXPECT_EQ(registro.at(1).consulta.value(QStringLiteral("funcao")), QStringLiteral("91"));
            EXPECT_EQ(registro.at(1).esquema, QStringLiteral("https"));
        } else {
            // A refused redirect is reported with the same message as a timeout. The one request
            // in the log is the first, to 90.
            EXPECT_EQ(erro, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
            EXPECT_EQ(registro.size(), 1);
        }
    }

    // a page that keeps redirecting fails after the limit
    sServico->limparRegistro();
    Resposta circular;
    // Points at its own address, so the chain has no end and only the client's limit can stop it.
    circular.redirecionar = QStringLiteral("emissorAPI.php?funcao=92");
    sServico->responder(QStringLiteral("92"), circular);
    EXPECT_EQ(erroDe([&] { navegador.Navigate(enderecoApi(QStringLiteral("92"), porta)); }),
              TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    // The first request plus one for each redirect allowed. The answer to the last of these
    // redirects once more and is not followed.
    EXPECT_EQ(sServico->requisicoes().size(), 1 + ClientePagina::LIMITE_REDIRECIONAMENTOS);
}

// Every form of Navigate and Navigate2 makes its request: a form's data as a
// POST with its headers, and the page read is the answer's.
TEST_F(PaginaServico, formasDeNavigateENavigate2)
{
    const quint16 porta = sServico->portaServico();
    sServico->responder(QStringLiteral("91"), QStringLiteral("/id/7/-id/"));
    const QString u = enderecoApi(QStringLiteral("91"), porta);
    // Header lines are passed as one string, separated by CR LF. The first is an invented name, so
    // that finding it in the log proves it came from here.
    const QString cabecalhos = QStringLiteral("X-Kestro: um\r\nAccept-Language: pt-BR");
    using N = TWebBrowserKestro;
    // One row for each call form, with what the service must have received. The method follows
    // from the data: a form with a body goes out as POST, without one as GET.
    const struct {
        const char* forma;
        std::function<void()> navegar;
        QString metodo;
        QByteArray corpo;
        bool comCabecalhos;
    } casos[] = {
        {"Navigate(url)", [&] { navegador.Navigate(u); }, QStringLiteral("GET"), {}, false},
        {"Navigate(url, flags)", [&] { navegador.Navigate(u, N::navNoHistory | N::navNoWriteToCache); },
         QStringLiteral("GET"), {}, false},
        {"Navigate(url, flags, frame)", [&] { navegador.Navigate(u, 0, QStringLiteral("_top")); }, QStringLiteral("GET"),
         {}, false},
        {"Navigate(url, flags, post, frame)", [&] { navegador.Navigate(u, 0, QByteArray("a=1&b=2"), QString()); },
         QStringLiteral("POST"), "a=1&b=2", false},
        {"Navigate(url, flags, headers, post, frame)",
         [&] { navegador.Navigate(u, 0, cabecalhos, QByteArray("a=1"), QStringLiteral("_self")); },
         QStringLiteral("POST"), "a=1", true},
        {"Navigate2(url)", [&] { navegador.Navigate2(QVariant(u)); }, QStringLiteral("GET"), {}, false},
        {"Navigate2(url, flags)", [&] { navegador.Navigate2(QVariant(u), QVariant()); }, QStringLiteral("GET"), {},
         false},
        {"Navigate2(url, flags, frame)", [&] { navegador.Navigate2(QVariant(u), QVariant(0), QVariant(QString())); },
         QStringLiteral("GET"), {}, false},
        {"Navigate2(url, flags, post, frame)",
         [&] { navegador.Navigate2(QVariant(u), QVariant(0), QVariant(QByteArray("x=9")), QVariant()); },
         QStringLiteral("POST"), "x=9", false},
        {"Navigate2(url, flags, headers, post, frame)",
         [&] {
             // The data argument is present but empty, so this stays a GET even though headers are
             // sent with it.
             navegador.Navigate2(QVariant(u), QVariant(0), QVariant(cabecalhos), QVariant(QByteArray()), QVariant());
         },
         QStringLiteral("GET"), {}, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.forma);
        sServico->limparRegistro();
        const QString erro = erroDe(caso.navegar);
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_EQ(navegador.getHtml(), QStringLiteral("/id/7/-id/"));
        const auto registro = sServico->requisicoes();
        // Exactly one request also shows that no form asks for the page twice.
        ASSERT_EQ(registro.size(), 1);
        EXPECT_EQ(registro.at(0).metodo, caso.metodo);
        EXPECT_EQ(registro.at(0).corpo, caso.corpo);
        // The form content type belongs to the body: it is added when data is sent and absent
        // otherwise. The log holds header names in lower case.
        EXPECT_EQ(registro.at(0).cabecalhos.value(QStringLiteral("content-type")),
                  caso.corpo.isEmpty() ? QString() : QStringLiteral("application/x-www-form-urlencoded"));
        EXPECT_EQ(registro.at(0).cabecalhos.value(QStringLiteral("x-kestro")),
                  caso.comCabecalhos ? QStringLiteral("um") : QString());
    }

    // a fresh page asked of the caches on the way
    sServico->limparRegistro();
    navegador.Navigate(u, N::navNoReadFromCache);
    ASSERT_EQ(sServico->requisicoes().size(), 1);
    EXPECT_EQ(sServico->requisicoes().at(0).cabecalhos.value(QStringLiteral("cache-control")), QStringLiteral("no-cache"));

    // after a form, 303 goes on as a GET without the data; 307 sends the form again
    for (const int status : {303, 307}) {
        SCOPED_TRACE(status);
        sServico->limparRegistro();
        Resposta redirecionamento;
        redirecionamento.status = status;
        redirecionamento.redirecionar = QStringLiteral("emissorAPI.php?funcao=91");
        sServico->responder(QStringLiteral("93"), redirecionamento);
        navegador.Navigate(enderecoApi(QStringLiteral("93"), porta), 0, cabecalhos, QByteArray("a=1"), QString());
        const auto registro = sServico->requisicoes();
        ASSERT_EQ(registro.size(), 2);
        EXPECT_EQ(registro.at(0).metodo, QStringLiteral("POST"));
        EXPECT_EQ(registro.at(1).metodo, status == 303 ? QStringLiteral("GET") : QStringLiteral("POST"));
        EXPECT_EQ(registro.at(1).corpo, status == 303 ? QByteArray() : QByteArray("a=1"));
        // The caller's own headers go along to the redirect target in both cases, even where the
        // form data is dropped.
        EXPECT_EQ(registro.at(1).cabecalhos.value(QStringLiteral("x-kestro")), QStringLiteral("um"));
    }
}

// What this client cannot do is refused before anything is requested.
TEST_F(PaginaServico, navegacaoRecusadaSemRequisicao)
{
    const QString u = enderecoApi(QStringLiteral("91"), sServico->portaServico());
    using N = TWebBrowserKestro;
    // Two kinds of refusal: options this client does not support (new windows, unknown flags,
    // other frames) and header lines it will not send (one without a colon, and Host).
    const struct {
        const char* caso;
        std::function<void()> navegar;
    } casos[] = {
        {"new window", [&] { navegador.Navigate(u, N::navOpenInNewWindow); }},
        {"unknown flag", [&] { navegador.Navigate(u, 0x100); }},
        {"_blank", [&] { navegador.Navigate(u, 0, QStringLiteral("_blank")); }},
        {"named frame", [&] { navegador.Navigate2(QVariant(u), QVariant(0), QVariant(QStringLiteral("quadro"))); }},
        {"header line", [&] { navegador.Navigate(u, 0, QStringLiteral("Sem dois pontos"), QByteArray(), QString()); }},
        {"Host header", [&] { navegador.Navigate(u, 0, QStringLiteral("Host: outro"), QByteArray(), QString()); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        sServico->limparRegistro();
        const QString erro = erroDe(caso.navegar);
        EXPECT_FALSE(erro.isEmpty());
        // The message must differ from the timeout text, so that a wrong call is not mistaken for
        // a slow or failing service.
        EXPECT_NE(erro, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
        // The check comes before the network: a refusal after sending would leave an entry in the
        // log.
        EXPECT_TRUE(sServico->requisicoes().isEmpty());
    }
}

TEST_F(PaginaServico, respostaEOCorpoDaPagina)
{
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/7/-sqlite/"));
    const QString resposta = getAPIResposta(&navegador, ApiKestro::linkFuncao10());
    EXPECT_EQ(resposta, QStringLiteral("/sqlite/7/-sqlite/"));
    EXPECT_EQ(getApiTag(resposta, QStringLiteral("sqlite")), QStringLiteral("7"));

    Resposta pagina;
    // The service sends this body as it stands, a whole HTML document. The marker must still be
    // found in the text read from it, and the accented letters must survive the transfer.
    pagina.paginaCompleta = true;
    pagina.corpo = QStringLiteral("<html><head><title>t</title></head><body class=\"x\">/cliente/Escritório Ação/-cliente/</body></html>");
    sServico->responder(QStringLiteral("2"), pagina);
    EXPECT_EQ(getApiTag(getAPIResposta(&navegador, ApiKestro::linkFuncao2(QStringLiteral("A"), QStringLiteral("B"))),
                        QStringLiteral("cliente")),
              QStringLiteral("Escritório Ação"));

    const auto registro = sServico->requisicoes();
    // One request for each of the two calls, so neither page was fetched again to read its text.
    ASSERT_EQ(registro.size(), 2);
    EXPECT_EQ(registro.at(0).esquema, QStringLiteral("https"));
    EXPECT_EQ(registro.at(0).path, QStringLiteral("/kestro-connect/emissorAPI.php"));
}

TEST_F(PaginaServico, enderecoDeCadaOperacaoComoEnviado)
{
    using Itens = QList<std::pair<QString, QString>>;
    auto par = [](const char* k, const QString& v) { return std::pair<QString, QString>(QString::fromUtf8(k), v); };
    // One record feeds both forms of operation 4. The document link carries 14 items; the event
    // link carries 11, leaving out modelo, numero and dataEmissao although they are filled here.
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
    // The blank, the & and the = would break up the query if sent raw. The service has to see a
    // single arquivoNome with exactly this text.
    nota.arquivoNome = QStringLiteral("/home/u/Zip/nota a&b=1.zip");
    nota.terminal = QStringLiteral("CAIXA 01");
    nota.tipo = QStringLiteral("0");
    nota.tamanhoXml = QStringLiteral("9000");

    struct Caso {
        QString link;
        QString funcao;
        Itens itens;
    };
    // Each case holds a link from its builder and the items the service must decode from it. The
    // order counts too, because the lists are compared item by item. The value 123456789012 for
    // operation 11 does not fit in 32 bits, so a narrower type on the way would show up here.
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
        // The answer is of no interest here, only what arrived at the service.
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
    // The service accepts the request and does not answer, so nothing but the client's own limit
    // can end the wait.
    travar.modo = Resposta::Modo::Travar;
    sServico->responder(QStringLiteral("3"), travar);
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/2/-sqlite/"));
    // A short limit keeps the test quick. It must be set before the navigation starts.
    TWebBrowserKestro::setLimiteNavegacaoMs(600);
    QElapsedTimer relogio;
    relogio.start();
    const QString erro = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao3(QStringLiteral("H"), QStringLiteral("T"))); });
    EXPECT_EQ(erro, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    // The lower bound shows that the wait really lasted the limit; the upper one, far below 25 s,
    // shows that the injected value was used and not the default.
    EXPECT_GE(relogio.elapsed(), 600);
    EXPECT_LT(relogio.elapsed(), 5000);
    // The next request is not held by the one that hung.
    EXPECT_EQ(getAPIResposta(&navegador, ApiKestro::linkFuncao10()), QStringLiteral("/sqlite/2/-sqlite/"));
}

// SetUp leaves the default limit in place, so this test really waits 25 seconds.
TEST_F(PaginaServico, servicoTravadoFalhaApos25Segundos)
{
    Resposta travar;
    travar.modo = Resposta::Modo::Travar;
    sServico->responder(QStringLiteral("10"), travar);
    QElapsedTimer relogio;
    relogio.start();
    const QString erro = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao10()); });
    // Spelled out here, while other tests use the constant, so a change to the wording of the
    // message is noticed.
    EXPECT_EQ(erro, QStringLiteral("Limite de tempo de carregamento da página atingido."));
    EXPECT_GE(relogio.elapsed(), 25000);
    // Leaves 5 s of slack above the limit for a slow machine.
    EXPECT_LT(relogio.elapsed(), 30000);
}

TEST_F(PaginaServico, falhasDeConexaoEStatusDeErroTerminamNaHora)
{
    Resposta erro500;
    erro500.status = 500;
    // The connection is dropped without an answer, which is a different path from the complete
    // answer with status 500 above.
    Resposta fechar;
    fechar.modo = Resposta::Modo::FecharConexao;
    sServico->responder(QStringLiteral("3"), erro500);
    sServico->responder(QStringLiteral("7"), fechar);

    // Listening for a moment lets the system pick a free port; once closed, nothing listens there
    // and a connection is refused.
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
        // All three failures give the caller the timeout message, although no time limit has run
        // out.
        EXPECT_EQ(erroDe([&] { getAPIResposta(&navegador, link); }), TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE())
            << link.toStdString();
        // Far below the 25 s limit, which shows that the failure itself ended the wait.
        EXPECT_LT(relogio.elapsed(), 5000) << link.toStdString();
    }
}

TEST_F(PaginaServico, autoridadeDesconhecidaERecusada)
{
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/2/-sqlite/"));
    // Changes which authority the installation knows, after SetUp has configured the one that goes
    // with the service.
    Instalacao::gravar(Instalacao::ARQUIVO_CA, QString());
    const QString erro = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao10()); });
    // Restored before the checks, so the installation is whole again whatever they find.
    sServico->configurarInstalacao();
    EXPECT_EQ(erro, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    // The TLS handshake fails before any HTTP is sent, so the service has no request to log.
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
}

TEST_F(PaginaServico, duasTarefasAoMesmoTempoNuncaTemDuasRequisicoesEmVoo)
{
    Resposta um;
    um.corpo = QStringLiteral("/id/1/-id/");
    // The delay keeps each request in flight long enough for the other task to run into it; with
    // instant answers an overlap could go unnoticed.
    um.atrasoMs = 300;
    Resposta tres = um;
    tres.corpo = QStringLiteral("/id/3/-id/");
    sServico->responder(QStringLiteral("1"), um);
    sServico->responder(QStringLiteral("3"), tres);

    QString respostaUm;
    QString respostaTres;
    // Both tasks share one navigator and write to locals by reference, so the results may be read
    // only after both have been waited for.
    auto t1 = Tarefas::iniciar([&](TTarefa&) {
        respostaUm = getAPIResposta(&navegador, ApiKestro::linkFuncao1(QStringLiteral("H"), QStringLiteral("T"), QStringLiteral("1")));
    });
    auto t3 = Tarefas::iniciar([&](TTarefa&) {
        respostaTres = getAPIResposta(&navegador, ApiKestro::linkFuncao3(QStringLiteral("H"), QStringLiteral("T")));
    });
    bool viuOcupado = false;
    QTimer observador;
    // Samples the gate every 20 ms and remembers one hit. It depends on the waits below letting
    // this thread process events; the two answers take about 600 ms one after the other, so there
    // are many chances.
    QObject::connect(&observador, &QTimer::timeout, [&] { viuOcupado = viuOcupado || TWebBrowserKestro::ocupado(); });
    observador.start(20);
    ASSERT_TRUE(t1->aguardar(Espera::LIMITE_MS));
    ASSERT_TRUE(t3->aguardar(Espera::LIMITE_MS));
    t1->lancarErro();
    t3->lancarErro();
    // Which task goes first is left open. What matters is that each gets the page it asked for and
    // not the other's, despite the shared navigator.
    EXPECT_EQ(respostaUm, QStringLiteral("/id/1/-id/"));
    EXPECT_EQ(respostaTres, QStringLiteral("/id/3/-id/"));
    EXPECT_TRUE(viuOcupado);
    EXPECT_EQ(sServico->requisicoes().size(), 2);
    // The highest number of requests the service saw at the same moment; 2 here would mean that
    // the gate let them overlap.
    EXPECT_EQ(sServico->maximoSimultaneas(), 1);
}

TEST_F(PaginaServico, pedidoFeitoDuranteAEsperaAguardaELeSuaPropriaPagina)
{
    Resposta lenta;
    lenta.corpo = QStringLiteral("/id/externa/-id/");
    // The handler fires at about 50 ms, well inside these 300 ms, so it finds the outer request
    // still in flight.
    lenta.atrasoMs = 300;
    sServico->responder(QStringLiteral("1"), lenta);
    sServico->responder(QStringLiteral("12"), QStringLiteral("/valorAtual/5/-valorAtual/"));

    // A handler that runs while the main thread waits (the nested loop) and asks
    // for a page of its own.
    QString interna;
    bool ocupadoNoHandler = false;
    QTimer::singleShot(50, [&] {
        // Recorded before the inner call, because that call waits for the gate and the answer
        // would be different afterwards.
        ocupadoNoHandler = TWebBrowserKestro::ocupado();
        interna = getAPIResposta(&navegador, ApiKestro::linkFuncao12(QStringLiteral("9")));
    });
    // Blocks in a nested loop, and the timer above fires from inside that loop. The inner request
    // has to wait without stopping the outer one, or the two would block each other.
    const QString externa =
        getAPIResposta(&navegador, ApiKestro::linkFuncao1(QStringLiteral("H"), QStringLiteral("T"), QStringLiteral("1")));
    EXPECT_TRUE(ocupadoNoHandler);
    EXPECT_EQ(externa, QStringLiteral("/id/externa/-id/"));
    // The inner page is already here when the outer call returns, although it could only be
    // requested after the outer one had been answered.
    EXPECT_EQ(interna, QStringLiteral("/valorAtual/5/-valorAtual/"));
    EXPECT_EQ(sServico->maximoSimultaneas(), 1);
    // Both levels have given the gate back; one left held would block the tests that follow.
    EXPECT_FALSE(TWebBrowserKestro::ocupado());
}

// The close of the program ends every event loop, the one where a request made from
// the nested loop waits for the one in flight too: that request never goes (two never
// overlap) and fails as one that did not finish; the one in flight is cut short.
TEST_F(PaginaServico, pedidoQueAguardaOutroNaoVaiQuandoOsLacosTerminam)
{
    Resposta travar;
    travar.modo = Resposta::Modo::Travar;
    sServico->responder(QStringLiteral("3"), travar);
    sServico->responder(QStringLiteral("10"), QStringLiteral("/sqlite/2/-sqlite/"));
    // A marker that differs from the empty string erroDe gives on success, so "did not run" and
    // "ran without error" can be told apart.
    QString erroInterno = QStringLiteral("nenhum");
    QString erroExterno = QStringLiteral("nenhum");
    // as in the program: the requests run from the main loop, which the close ends too
    QTimer::singleShot(0, [&] {
        // Queued before the outer request below starts and run from its nested loop, so the inner
        // request begins while the outer one hangs.
        QTimer::singleShot(0, [&] {
            // Waits until the service has logged operation 3. Without it the close could come
            // before the outer request was really on its way.
            ASSERT_TRUE(Espera::aguardarAte([] { return !sServico->requisicoesFuncao(QStringLiteral("3")).isEmpty(); }));
            // the close, once the inner request waits for the one in flight
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            // Blocks while waiting for the gate; the exit queued just above is handled in this
            // wait and ends it.
            erroInterno = erroDe([&] { getAPIResposta(&navegador, ApiKestro::linkFuncao10()); });
        });
        erroExterno = erroDe(
            [&] { getAPIResposta(&navegador, ApiKestro::linkFuncao3(QStringLiteral("H"), QStringLiteral("T"))); });
    });
    // Returns once exit has ended the loops and both calls have unwound, the inner one first, so
    // the two messages are set by now.
    QCoreApplication::exec();
    EXPECT_EQ(erroInterno, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    EXPECT_EQ(erroExterno, TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE());
    // The request that was cut short may give up the gate a little after exec returns, so this
    // polls and does not check just once.
    ASSERT_TRUE(Espera::aguardarAte([] { return !TWebBrowserKestro::ocupado(); }));
    EXPECT_TRUE(sServico->requisicoesFuncao(QStringLiteral("10")).isEmpty());
    EXPECT_EQ(sServico->maximoSimultaneas(), 1);
    // the gate is whole again: the next request goes and reads its own page
    EXPECT_EQ(getAPIResposta(&navegador, ApiKestro::linkFuncao10()), QStringLiteral("/sqlite/2/-sqlite/"));
}

// The stand-in remembers announcements as the service does: what a second
// announcement of a digest answers.
TEST_F(PaginaServico, anuncioRepetidoEDuplicadoComoNoServico)
{
    // Announces one digest for one id, as a document or as an event. The calls below vary only
    // these two values and the variant.
    auto anunciar = [&](const QString& id, const QString& digesto, bool evento = false) {
        ApiKestro::TDadosNota nota;
        nota.id = id;
        nota.arquivoHash = digesto;
        nota.arquivoNome = QStringLiteral("nota.zip");
        return getAPIResposta(&navegador, evento ? ApiKestro::linkFuncao4Evento(nota) : ApiKestro::linkFuncao4Documento(nota));
    };
    const QString x = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const QString y = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
    // The script says "0" for every announcement, so a "1" further down comes from the service's
    // memory and not from the script.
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
    // The three answers are used in order, one for each announcement below.
    sServico->responder(QStringLiteral("4"), QList<Resposta>{recusa, erro, envie});
    EXPECT_EQ(anunciar(QStringLiteral("10"), y), QStringLiteral("-1"));
    // Status 500 surfaces as an exception and not as a text to compare.
    EXPECT_THROW(anunciar(QStringLiteral("10"), y), EErro);
    // The third try with the same id and digest still gets "0". Had the "-1" or the failed one
    // been remembered, it would be "1".
    EXPECT_EQ(anunciar(QStringLiteral("10"), y), QStringLiteral("0"));
    // a scripted duplicate stays what it was scripted
    Resposta duplicada;
    duplicada.corpo = QStringLiteral("3");
    sServico->responder(QStringLiteral("4"), duplicada);
    // This id and digest were accepted earlier, so an unscripted repeat would give "1"; the
    // scripted "3" comes through unchanged.
    EXPECT_EQ(anunciar(QStringLiteral("10"), x), QStringLiteral("3"));
    // forgotten: new again
    sServico->esquecerAnuncios();
    sServico->responder(QStringLiteral("4"), QStringLiteral("0"));
    // The same pair gave "1" before the memory was cleared, so "0" shows that it is really gone.
    EXPECT_EQ(anunciar(QStringLiteral("10"), x), QStringLiteral("0"));
}

TEST_F(PaginaServico, testeDeConectividadeEmHttpSimplesNaMesmaPorta)
{
    // the program's own test, against the installation's service host: plain HTTP on
    // the service's port, the base path
    EXPECT_EQ(Conectividade::urlTeste(), QStringLiteral("http://") + sServico->hostServico() + QStringLiteral("/kestro-connect/"));
    EXPECT_TRUE(Conectividade::validarConexaoInternet());
    auto registro = sServico->requisicoes();
    // A single request: the check settles on the first answer and does not go on to the API page.
    ASSERT_EQ(registro.size(), 1);
    EXPECT_EQ(registro.at(0).esquema, QStringLiteral("http"));
    EXPECT_EQ(registro.at(0).path, QStringLiteral("/kestro-connect/"));

    // any answer means online, an error page too; a connection dropped without an
    // answer means offline
    Resposta erro;
    erro.status = 503;
    Resposta caiu;
    caiu.modo = Resposta::Modo::FecharConexao;
    // Scripted by path because this request carries no operation number. The 503 answers the first
    // check below and the dropped connection the second.
    sServico->responderCaminho(QStringLiteral("/kestro-connect/"), {erro, caiu});
    EXPECT_TRUE(Conectividade::validarConexaoInternet());
    EXPECT_FALSE(Conectividade::validarConexaoInternet());
    // One from the first check and two from these. The log was not cleared in between, and the
    // dropped connection is counted as a request without being tried again.
    EXPECT_EQ(sServico->requisicoes().size(), 3);
}

}  // namespace
