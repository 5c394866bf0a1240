/*
 * Fetches a page over one shared HTTP session, following redirects itself instead of leaving them
 * to the transport. Each hop of obter sends a request, turns the answer into a TResultadoPagina
 * and, on a redirect, asks destinoRedirecionamento for the next address, all within one time
 * budget. Targets must keep the scheme, host and port of the first address, because the caller's
 * headers go out again on every hop. Two helpers serve either end: lerCabecalhos turns typed text
 * into request headers, and textoCorpo extracts the body markup of a received page.
 */
#include "UClientePagina.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>

#include "UCodificacao.h"
#include "UExcecoes.h"
#include "UHttp.h"

namespace ClientePagina {

namespace {

// The service's pages come one at a time from the same few peers: one kept
// handle reuses their connections and the loaded authorities. Never destroyed,
// so no request can outlive it at the program's end.
THttpSessao& sessao()
{
    static auto* s = new THttpSessao();
    return *s;
}

bool isRedirecionamento(long status)
{
    // Other 3xx answers, such as 304, are handed to the caller as they came.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int portaDe(const QUrl& url)
{
    // Fills in the default port, so an address with an explicit 443 equals the same https address
    // without one.
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool temCabecalho(const QList<std::pair<QByteArray, QByteArray>>& cabecalhos, const char* nome)
{
    return std::any_of(cabecalhos.cbegin(), cabecalhos.cend(),
                       [nome](const auto& c) { return c.first.compare(nome, Qt::CaseInsensitive) == 0; });
}

TResultadoPagina resultadoDe(const THttpResposta& resposta)
{
    TResultadoPagina resultado;
    resultado.status = resposta.status;
    resultado.corpo = resposta.corpo;
    resultado.tempoEsgotado = resposta.tempoEsgotado();
    resultado.cancelada = resposta.cancelada();
    resultado.sucesso = resposta.sucesso();
    // A transport failure keeps the transport's own text, while an answer with a failing status
    // gets one such as "HTTP 404". The body is copied in either case.
    if (!resposta.transporteOk()) {
        resultado.erro = resposta.erro;
    } else if (!resposta.sucesso()) {
        resultado.erro = QStringLiteral("HTTP %1").arg(resposta.status);
    }
    return resultado;
}

// The characters of an HTTP token (a header's name).
bool isToken(const QByteArray& nome)
{
    static const QByteArray especiais = QByteArrayLiteral("!#$%&'*+-.^_`|~");
    return !nome.isEmpty() && std::all_of(nome.cbegin(), nome.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || especiais.contains(c);
    });
}

}  // namespace

// limiteMs covers the whole chain of redirects, not each request. Failures come back in the
// result's erro, together with the status and body of the last answer.
TResultadoPagina obter(const TPedidoPagina& pedido, int limiteMs, const std::atomic_bool* cancelar)
{
    QElapsedTimer relogio;
    relogio.start();
    QString url = pedido.url;
    QByteArray corpo = pedido.corpo;
    QList<std::pair<QByteArray, QByteArray>> cabecalhos = pedido.cabecalhos;
    if (!corpo.isEmpty() && !temCabecalho(cabecalhos, "content-type")) {
        // what a browser sends with a form
        cabecalhos.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")});
    }
    for (int redirecionamentos = 0;; ++redirecionamentos) {
        // With a limit of 20000 ms, the first request gets 20000 in total and 15000 to connect; if
        // it took 7000, the next gets 13000 for both. The floor of 1 keeps a spent budget from
        // being passed as zero or a negative number.
        const int restante = static_cast<int>(std::max<qint64>(1, limiteMs - relogio.elapsed()));
        THttpRequisicao requisicao;
        requisicao.url = url;
        // The method follows from the body alone, so clearing the body further down is what turns
        // a POST into a GET.
        requisicao.metodo = corpo.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST");
        requisicao.corpo = corpo;
        requisicao.cabecalhos = cabecalhos;
        requisicao.limiteTotalMs = restante;
        requisicao.limiteConexaoMs = std::min(restante, 15000);
        requisicao.arquivoCA = THttp::arquivoCAInstalacao();
        requisicao.cancelar = cancelar;

        const THttpResposta resposta = sessao().executar(requisicao);
        TResultadoPagina resultado = resultadoDe(resposta);
        if (!resposta.transporteOk() || !isRedirecionamento(resposta.status)) {
            return resultado;
        }
        // The counter holds the redirects already followed, so the limit allows that many hops
        // plus the first request.
        if (redirecionamentos >= LIMITE_REDIRECIONAMENTOS) {
            resultado.erro = QStringLiteral("Redirecionamentos demais (HTTP %1)").arg(resposta.status);
            return resultado;
        }
        // Compared with the address first requested, not the previous hop, so a chain cannot drift
        // away step by step.
        const QString destino = destinoRedirecionamento(pedido.url, url, resposta.cabecalhos.value("location"));
        if (destino.isEmpty()) {
            resultado.erro = QStringLiteral("Redirecionamento recusado (HTTP %1)").arg(resposta.status);
            return resultado;
        }
        // 303 asks for a GET, and 301 and 302 after a POST are treated the same way, as browsers
        // do. 307 and 308 repeat the method and body. Content-Type goes with the body it
        // described.
        if (resposta.status == 303 || ((resposta.status == 301 || resposta.status == 302) && !corpo.isEmpty())) {
            corpo.clear();
            cabecalhos.removeIf([](const auto& c) { return c.first.compare("content-type", Qt::CaseInsensitive) == 0; });
        }
        url = destino;
    }
}

TResultadoPagina obter(const QString& url, int limiteMs, const std::atomic_bool* cancelar)
{
    TPedidoPagina pedido;
    pedido.url = url;
    return obter(pedido, limiteMs, cancelar);
}

// Gives the absolute address to follow, or an empty text when the redirect is refused.
QString destinoRedirecionamento(const QString& original, const QString& atual, const QByteArray& location)
{
    const QByteArray alvoTexto = location.trimmed();
    if (alvoTexto.isEmpty()) {
        return {};
    }
    const QUrl relativo = QUrl::fromEncoded(alvoTexto, QUrl::StrictMode);
    if (!relativo.isValid()) {
        return {};
    }
    const QUrl origem(original);
    // Relative targets resolve against the current page: from the path /a/b, "c?p=2" leads to
    // /a/c?p=2.
    const QUrl alvo = QUrl(atual).resolved(relativo);
    const QString esquema = alvo.scheme().toLower();
    if (esquema != QLatin1String("https") && esquema != QLatin1String("http")) {
        return {};
    }
    // The scheme must match exactly, so a move from http to https is refused just like the
    // reverse. A user name or password in the target is refused too.
    if (esquema != origem.scheme().toLower() || alvo.host() != origem.host() || alvo.host().isEmpty() ||
        portaDe(alvo) != portaDe(origem) || !alvo.userInfo().isEmpty()) {
        return {};
    }
    return QString::fromLatin1(alvo.toEncoded());
}

// One bad line rejects the whole text by exception, so no partial list is returned. Blank lines
// are skipped but still counted in the line number reported.
QList<std::pair<QByteArray, QByteArray>> lerCabecalhos(const QString& texto)
{
    QList<std::pair<QByteArray, QByteArray>> cabecalhos;
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& linha = linhas.at(i);
        if (linha.trimmed().isEmpty()) {
            continue;
        }
        const qsizetype doisPontos = linha.indexOf(QLatin1Char(':'));
        // The first colon separates, so a value may hold others. Characters outside Latin-1 become
        // "?", which isToken refuses.
        const QByteArray nome = doisPontos > 0 ? linha.left(doisPontos).toLatin1() : QByteArray();
        const QString valor = linha.mid(doisPontos + 1).trimmed();
        // Splitting at CRLF leaves a lone CR or LF within the line; refusing control characters
        // here keeps such a value from starting another header.
        const bool valorLatin1 = std::all_of(valor.cbegin(), valor.cend(), [](QChar c) {
            return c.unicode() <= 0xFF && (c.unicode() >= 0x20 || c == QLatin1Char('\t')) && c.unicode() != 0x7F;
        });
        if (doisPontos <= 0 || !isToken(nome) || !valorLatin1) {
            throw EErro(QStringLiteral("Cabeçalho de requisição inválido na linha %1.").arg(i + 1));
        }
        for (const char* proprio : {"host", "content-length", "transfer-encoding"}) {
            if (nome.compare(proprio, Qt::CaseInsensitive) == 0) {
                throw EErro(QStringLiteral("O cabeçalho %1 é escrito pela própria requisição.")
                                .arg(QString::fromLatin1(nome)));
            }
        }
        cabecalhos.append({nome, valor.toLatin1()});
    }
    return cabecalhos;
}

QString textoCorpo(const QByteArray& pagina)
{
    // Valid UTF-8 is tried first, since accented Windows-1252 text seldom passes as UTF-8.
    const QString texto = Codificacao::isUtf8Valido(pagina) ? QString::fromUtf8(pagina) : Codificacao::deWindows1252(pagina);
    const qsizetype abertura = texto.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    if (abertura < 0) {
        return texto;
    }
    const qsizetype fimAbertura = texto.indexOf(QLatin1Char('>'), abertura);
    if (fimAbertura < 0) {
        return texto;
    }
    // The last closing tag is used, so the same text inside a script does not cut the page short;
    // without one, the body runs to the end.
    qsizetype fechamento = texto.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (fechamento < fimAbertura) {
        fechamento = texto.size();
    }
    // For "<body>Oi</body>" the opening ends at 5 and the closing starts at 8, so two characters
    // from 6 give "Oi".
    return texto.mid(fimAbertura + 1, fechamento - fimAbertura - 1);
}

}  // namespace ClientePagina
