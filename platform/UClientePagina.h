#pragma once

#include <atomic>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

// The page client's transport: one HTTPS request whose answer is the page's text.
// What the service API client navigates with. Peer
// verification is on, with the installation's authorities (setting "ArquivoCA").
struct TResultadoPagina {
    bool sucesso = false;   // transfer completed with an HTTP 2xx status
    bool tempoEsgotado = false;
    bool cancelada = false;
    long status = 0;        // HTTP status; 0 when no answer came
    QString erro;           // what failed (transport, status or redirect), for logs
    QByteArray corpo;
};

// One navigation: the address and, for a form sent with it, its body (the
// request is then a POST) and further request headers.
struct TPedidoPagina {
    QString url;
    QByteArray corpo;
    QList<std::pair<QByteArray, QByteArray>> cabecalhos;
};

namespace ClientePagina {

// Redirects a page may take before the request fails.
inline constexpr int LIMITE_REDIRECIONAMENTOS = 5;

// Requests the page within `limiteMs` (connection and redirects included).
// `cancelar`, when given, ends the transfer from another thread. Requests share
// one kept connection per peer and run one at a time. A redirect (301, 302,
// 303, 307, 308) is followed, at most LIMITE_REDIRECIONAMENTOS times, only to
// the origin of the address asked for (destinoRedirecionamento); 303, and 301 or
// 302 after a form, continue as a GET without the body. A redirect refused or
// one too many ends the request as failed.
TResultadoPagina obter(const TPedidoPagina& pedido, int limiteMs, const std::atomic_bool* cancelar = nullptr);
TResultadoPagina obter(const QString& url, int limiteMs, const std::atomic_bool* cancelar = nullptr);

// Where a redirect answered to `atual` with `location` leads: the location
// resolved against `atual`, when it keeps the scheme (http or https), the host
// and the port of `original` and carries no user information; empty otherwise.
// A redirect thus never leaves the service's host nor drops TLS.
QString destinoRedirecionamento(const QString& original, const QString& atual, const QByteArray& location);

// Request headers written as the browser control takes them: "Name: value"
// lines separated by CR LF (blank lines ignored). Raises EErro for a line that
// is not such a header (a name that is not an HTTP token, a value that is not
// Latin-1 text) and for Host, Content-Length and Transfer-Encoding, which the
// client writes itself.
QList<std::pair<QByteArray, QByteArray>> lerCabecalhos(const QString& texto);

// The page's text as the browser would show it: the body's inner HTML when the
// page has a body element, else the whole text. UTF-8 when valid, else Windows-1252.
QString textoCorpo(const QByteArray& pagina);

}  // namespace ClientePagina
