#include "servico/UWebBrowserKestro.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include "UClientePagina.h"
#include "UHelpers.h"
#include "UTarefas.h"

ETimeoutException::ETimeoutException(const QString& mensagem) : EErro(mensagem) {}

// One navigation: what the transfer hands back to whoever waits for it.
struct TWebBrowserKestro::TNavegacao {
    TPedidoPagina pedido;
    std::atomic_bool concluida{false};
    std::atomic_bool cancelar{false};
    TResultadoPagina resultado;   // written before `concluida` is set
};

namespace {

std::atomic<int> gLimiteMs{TWebBrowserKestro::TEMPO_LIMITE_SEGUNDOS * 1000};

// The process-wide gate: one request in flight at a time. It is released by the
// transfer itself when it ends, not by the frame that waits for it, so that a
// request started from a nested event loop can go once the outer transfer is done.
class TPortao {
public:
    bool ocupado() const { return fOcupado.load(); }

    bool tentarEntrar()
    {
        std::lock_guard trava(fTrava);
        if (fOcupado) {
            return false;
        }
        fOcupado = true;
        return true;
    }

    void entrarBloqueando()
    {
        std::unique_lock trava(fTrava);
        fSinal.wait(trava, [this] { return !fOcupado.load(); });
        fOcupado = true;
    }

    void sair()
    {
        {
            std::lock_guard trava(fTrava);
            fOcupado = false;
        }
        fSinal.notify_all();
    }

private:
    std::mutex fTrava;
    std::condition_variable fSinal;
    std::atomic_bool fOcupado{false};
};

TPortao& portao()
{
    static TPortao p;
    return p;
}

bool comLacoEventos()
{
    return QCoreApplication::instance() != nullptr && TObjectHelper::isThreadPrincipal();
}

// The checks of the nested loops now waiting on the main thread. Touched only there:
// a transfer that ends posts `despertar` to the main thread instead of each loop
// polling for it, so the window is not woken hundreds of times per request.
std::vector<std::function<void()>*>& verificacoes()
{
    static std::vector<std::function<void()>*> lista;
    return lista;
}

void despertar()
{
    QCoreApplication* aplicacao = QCoreApplication::instance();
    if (aplicacao == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        aplicacao,
        [] {
            // a check may end its loop, never leave the list, while this runs
            const auto copia = verificacoes();
            for (auto* verificar : copia) {
                (*verificar)();
            }
        },
        Qt::QueuedConnection);
}

// Runs a nested event loop until `pronto` answers true: checked when a transfer
// ends, at `limiteMs` (the caller's time limit, if any) and, as a safety net, now
// and then.
template <typename F>
void aguardarProcessando(F pronto, qint64 limiteMs = -1)
{
    if (pronto()) {
        return;
    }
    QEventLoop laco;
    std::function<void()> verificar = [&]() {
        if (pronto()) {
            laco.quit();
        }
    };
    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer);   // a coarse timer may fire before the limit
    QObject::connect(&limite, &QTimer::timeout, &laco, verificar);
    if (limiteMs >= 0) {
        limite.start(static_cast<int>(qMin<qint64>(limiteMs, std::numeric_limits<int>::max())));
    }
    QTimer rede;
    rede.setInterval(100);
    QObject::connect(&rede, &QTimer::timeout, &laco, verificar);
    rede.start();
    verificacoes().push_back(&verificar);
    laco.exec();
    std::erase(verificacoes(), &verificar);
}

void transferir(const std::shared_ptr<TWebBrowserKestro::TNavegacao>& navegacao, int limiteMs)
{
    try {
        navegacao->resultado = ClientePagina::obter(navegacao->pedido, limiteMs, &navegacao->cancelar);
    } catch (const std::exception& e) {
        navegacao->resultado = TResultadoPagina{};
        navegacao->resultado.erro = QString::fromUtf8(e.what());
    }
    navegacao->concluida = true;
    portao().sair();
    despertar();
}

}  // namespace

QString TWebBrowserKestro::MENSAGEM_TEMPO_LIMITE()
{
    return QStringLiteral("Limite de tempo de carregamento da página atingido.");
}

TWebBrowserKestro::TWebBrowserKestro(QObject* owner) : QObject(owner) {}

TWebBrowserKestro::~TWebBrowserKestro()
{
    if (fAtual) {
        fAtual->cancelar = true;
    }
}

bool TWebBrowserKestro::ocupado()
{
    return portao().ocupado();
}

int TWebBrowserKestro::limiteNavegacaoMs()
{
    return gLimiteMs.load();
}

void TWebBrowserKestro::setLimiteNavegacaoMs(int ms)
{
    gLimiteMs = ms > 0 ? ms : TEMPO_LIMITE_SEGUNDOS * 1000;
}

void TWebBrowserKestro::Navigate(const QString& url)
{
    TPedidoPagina pedido;
    pedido.url = url;
    navegar(pedido);
}

void TWebBrowserKestro::Navigate(const QString& url, int flags)
{
    Navigate(url, flags, QString(), QByteArray(), QString());
}

void TWebBrowserKestro::Navigate(const QString& url, int flags, const QString& targetFrameName)
{
    Navigate(url, flags, QString(), QByteArray(), targetFrameName);
}

void TWebBrowserKestro::Navigate(const QString& url, int flags, const QByteArray& postData,
                                 const QString& targetFrameName)
{
    Navigate(url, flags, QString(), postData, targetFrameName);
}

void TWebBrowserKestro::Navigate(const QString& url, int flags, const QString& headers, const QByteArray& postData,
                                 const QString& targetFrameName)
{
    constexpr int FLAGS_ATENDIDAS = navNoHistory | navNoReadFromCache | navNoWriteToCache;
    if ((flags & ~FLAGS_ATENDIDAS) != 0) {
        throw EErro(QStringLiteral("Opção de navegação não disponível: %1.").arg(flags & ~FLAGS_ATENDIDAS));
    }
    static const QStringList quadrosProprios = {QString(), QStringLiteral("_self"), QStringLiteral("_parent"),
                                                QStringLiteral("_top")};
    if (!quadrosProprios.contains(targetFrameName, Qt::CaseInsensitive)) {
        throw EErro(QStringLiteral("Quadro de destino não disponível: \"%1\".").arg(targetFrameName));
    }
    TPedidoPagina pedido;
    pedido.url = url;
    pedido.corpo = postData;
    pedido.cabecalhos = ClientePagina::lerCabecalhos(headers);
    if ((flags & navNoReadFromCache) != 0) {
        pedido.cabecalhos.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
        pedido.cabecalhos.append({QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")});
    }
    navegar(pedido);
}

void TWebBrowserKestro::Navigate2(const QVariant& url)
{
    Navigate(url.toString());
}

void TWebBrowserKestro::Navigate2(const QVariant& url, const QVariant& flags)
{
    Navigate(url.toString(), flags.toInt());
}

void TWebBrowserKestro::Navigate2(const QVariant& url, const QVariant& flags, const QVariant& targetFrameName)
{
    Navigate(url.toString(), flags.toInt(), targetFrameName.toString());
}

void TWebBrowserKestro::Navigate2(const QVariant& url, const QVariant& flags, const QVariant& postData,
                                  const QVariant& targetFrameName)
{
    Navigate(url.toString(), flags.toInt(), postData.toByteArray(), targetFrameName.toString());
}

void TWebBrowserKestro::Navigate2(const QVariant& url, const QVariant& flags, const QVariant& headers,
                                  const QVariant& postData, const QVariant& targetFrameName)
{
    Navigate(url.toString(), flags.toInt(), headers.toString(), postData.toByteArray(), targetFrameName.toString());
}

void TWebBrowserKestro::navegar(const TPedidoPagina& pedido)
{
    fNavegacaoConcluida = false;
    const int limiteMs = limiteNavegacaoMs();
    auto navegacao = std::make_shared<TNavegacao>();
    navegacao->pedido = pedido;

    if (comLacoEventos()) {
        // The window keeps painting while another request finishes first. Once the
        // event loops were told to end (the program is closing) the wait ends without
        // the gate: this request never goes, so two never overlap.
        bool entrou = false;
        aguardarProcessando([&entrou] {
            entrou = entrou || portao().tentarEntrar();
            return entrou;
        });
        if (!entrou) {
            throw ETimeoutException(MENSAGEM_TEMPO_LIMITE());
        }
        fAtual = navegacao;
        Tarefas::iniciar([navegacao, limiteMs](TTarefa&) { transferir(navegacao, limiteMs); });
    } else {
        portao().entrarBloqueando();
        fAtual = navegacao;
        transferir(navegacao, limiteMs);
    }
    aguardar(navegacao, limiteMs);
    // A request made meanwhile from the nested loop has its own navigation: the
    // page read now is this one's.
    fHtml = ClientePagina::textoCorpo(navegacao->resultado.corpo);
    setNavegacaoConcluida();
    zerarTentativa();
}

void TWebBrowserKestro::aguardarCarregamento(int tempoSegundos)
{
    if (!fAtual || fNavegacaoConcluida) {
        return;
    }
    aguardar(fAtual, qint64{tempoSegundos} * 1000);
}

void TWebBrowserKestro::aguardar(const std::shared_ptr<TNavegacao>& navegacao, qint64 limiteMs)
{
    QElapsedTimer relogio;
    relogio.start();
    auto fimEspera = [&]() { return navegacao->concluida.load() || relogio.elapsed() >= limiteMs; };
    if (comLacoEventos()) {
        aguardarProcessando(fimEspera, limiteMs);
    } else {
        while (!fimEspera()) {
            QThread::msleep(1);
        }
    }
    if (!navegacao->concluida) {
        navegacao->cancelar = true;
        throw ETimeoutException(MENSAGEM_TEMPO_LIMITE());
    }
    // A refused connection or an HTTP error ends the request at once, with the
    // same message the caller knows from the time limit.
    if (!navegacao->resultado.sucesso) {
        throw ETimeoutException(MENSAGEM_TEMPO_LIMITE());
    }
}

QString TWebBrowserKestro::getHtml() const
{
    return fHtml;
}
