#include "servico/UConectividade.h"

#include <atomic>

#include "UHttp.h"
#include "UInstalacao.h"

namespace {
// Read by whichever thread runs the test (the send-cycle task among them): one value, read and written whole.
std::atomic<Conectividade::TLimites> limitesAtuais{Conectividade::TLimites{}};
}

namespace Conectividade {

void setLimites(const TLimites& limites)
{
    limitesAtuais.store(limites);
}

TLimites getLimites()
{
    return limitesAtuais.load();
}

QString urlTeste()
{
    const QString host = Instalacao::valor(Instalacao::SERVIDOR_SERVICO).trimmed();
    if (host.isEmpty()) {
        return {};
    }
    return QStringLiteral("http://") + host + QStringLiteral("/kestro-connect/");
}

bool validarConexaoInternet()
{
    const QString url = urlTeste();
    return !url.isEmpty() && validarConexaoInternet(url);
}

bool validarConexaoInternet(const QString& url)
{
    const TLimites limites = getLimites();
    THttpRequisicao r;
    r.url = url;
    r.cabecalhos = {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                    {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    r.limiteConexaoMs = limites.conexaoMs;
    r.limiteTotalMs = limites.totalMs;
    const THttpResposta resposta = THttp::executar(r);
    // an answer with any status, even one whose body did not arrive whole, is a reachable service
    return resposta.transporteOk() || resposta.status > 0;
}

}  // namespace Conectividade
