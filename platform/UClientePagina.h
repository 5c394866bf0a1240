#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>

// The page client's transport: one HTTPS GET whose answer is the page's text.
// What the service API client navigates with. Peer
// verification is on, with the installation's authorities (setting "ArquivoCA").
struct TResultadoPagina {
    bool sucesso = false;   // transfer completed with an HTTP 2xx status
    bool tempoEsgotado = false;
    bool cancelada = false;
    long status = 0;        // HTTP status; 0 when no answer came
    QString erro;           // what failed (transport or status), for logs
    QByteArray corpo;
};

namespace ClientePagina {

// GETs `url` within `limiteMs` (connection included). `cancelar`, when given, ends
// the transfer from another thread. Requests share one kept connection per peer
// and run one at a time.
TResultadoPagina obter(const QString& url, int limiteMs, const std::atomic_bool* cancelar = nullptr);

// The page's text as the browser would show it: the body's inner HTML when the
// page has a body element, else the whole text. UTF-8 when valid, else Windows-1252.
QString textoCorpo(const QByteArray& pagina);

}  // namespace ClientePagina
