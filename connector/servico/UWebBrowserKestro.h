#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include "UClientePagina.h"

#include "UExcecoes.h"

// A request that did not finish in time (or that failed: refused connection,
// HTTP error status).
class ETimeoutException : public EErro {
public:
    explicit ETimeoutException(const QString& mensagem);
};

// The page client through which every exchange with the service API runs: one
// HTTPS GET at a time, process-wide. It lives on the main window. While the main
// thread waits for a page it keeps processing events (a nested event loop; the
// transfer runs on the task pool), so the window keeps painting; handlers that
// would start another request look at ocupado() and skip that tick. A request
// asked for while another is in flight (a task's hand-over run by the nested
// loop, for example) starts only after that one has finished.
class TWebBrowserKestro : public QObject {
    Q_OBJECT
public:
    static constexpr int TEMPO_LIMITE_SEGUNDOS = 25;
    static QString MENSAGEM_TEMPO_LIMITE();   // "Limite de tempo de carregamento da página atingido."

    // The navigation flags of the browser control. This client keeps neither a
    // history nor a cache, so navNoHistory and navNoWriteToCache hold already;
    // navNoReadFromCache asks the caches on the way for a fresh page. A page has
    // no other window to open in: navOpenInNewWindow (and any other flag) is refused.
    enum TNavegacaoFlag { navOpenInNewWindow = 0x1, navNoHistory = 0x2, navNoReadFromCache = 0x4, navNoWriteToCache = 0x8 };

    explicit TWebBrowserKestro(QObject* owner = nullptr);
    ~TWebBrowserKestro() override;

    // Loads `url` and returns after completion, or raises ETimeoutException when
    // the page did not come within the limit (25 s) or the request failed.
    void Navigate(const QString& url);
    // The other forms of the browser control. `targetFrameName` names where the
    // page loads: this client has one document, so only an empty name, "_self",
    // "_parent" or "_top" is taken. `postData`, when not empty, is sent as a form
    // (a POST); `headers` are "Name: value" lines separated by CR LF. A flag, frame
    // or header refused raises EErro before anything is requested.
    void Navigate(const QString& url, int flags);
    void Navigate(const QString& url, int flags, const QString& targetFrameName);
    void Navigate(const QString& url, int flags, const QByteArray& postData, const QString& targetFrameName);
    void Navigate(const QString& url, int flags, const QString& headers, const QByteArray& postData,
                  const QString& targetFrameName);
    // The same with each argument as a variant: the address as its text, the
    // flags as a whole number (none when null), the post data as its bytes.
    void Navigate2(const QVariant& url);
    void Navigate2(const QVariant& url, const QVariant& flags);
    void Navigate2(const QVariant& url, const QVariant& flags, const QVariant& targetFrameName);
    void Navigate2(const QVariant& url, const QVariant& flags, const QVariant& postData,
                   const QVariant& targetFrameName);
    void Navigate2(const QVariant& url, const QVariant& flags, const QVariant& headers, const QVariant& postData,
                   const QVariant& targetFrameName);

    // Waits for the navigation in progress to complete; raises ETimeoutException
    // when `tempoSegundos` whole seconds elapse first.
    void aguardarCarregamento(int tempoSegundos);

    // The inner HTML of the loaded page's body (the last completed navigation of
    // this control).
    QString getHtml() const;

    bool isNavegacaoConcluida() const { return fNavegacaoConcluida; }
    void setNavegacaoConcluida() { fNavegacaoConcluida = true; }
    void zerarTentativa() { fTentativa = 0; }
    int getTentativa() const { return fTentativa; }

    // True while a request is in flight anywhere in the process.
    static bool ocupado();

    // The limit Navigate uses, in milliseconds (25,000). Tests shorten it.
    static int limiteNavegacaoMs();
    static void setLimiteNavegacaoMs(int ms);

    struct TNavegacao;

private:
    void navegar(const TPedidoPagina& pedido);
    void aguardar(const std::shared_ptr<TNavegacao>& navegacao, qint64 limiteMs);

    std::shared_ptr<TNavegacao> fAtual;
    QString fHtml;
    bool fNavegacaoConcluida = false;
    int fTentativa = 0;
};
