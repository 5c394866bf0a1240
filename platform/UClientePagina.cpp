#include "UClientePagina.h"

#include <algorithm>

#include "UCodificacao.h"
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

}  // namespace

TResultadoPagina obter(const QString& url, int limiteMs, const std::atomic_bool* cancelar)
{
    THttpRequisicao requisicao;
    requisicao.url = url;
    requisicao.limiteTotalMs = std::max(1, limiteMs);
    requisicao.limiteConexaoMs = std::max(1, std::min(limiteMs, 15000));
    requisicao.arquivoCA = THttp::arquivoCAInstalacao();
    requisicao.cancelar = cancelar;

    const THttpResposta resposta = sessao().executar(requisicao);

    TResultadoPagina resultado;
    resultado.status = resposta.status;
    resultado.corpo = resposta.corpo;
    resultado.tempoEsgotado = resposta.tempoEsgotado();
    resultado.cancelada = resposta.cancelada();
    resultado.sucesso = resposta.sucesso();
    if (!resposta.transporteOk()) {
        resultado.erro = resposta.erro;
    } else if (!resposta.sucesso()) {
        resultado.erro = QStringLiteral("HTTP %1").arg(resposta.status);
    }
    return resultado;
}

QString textoCorpo(const QByteArray& pagina)
{
    const QString texto = Codificacao::isUtf8Valido(pagina) ? QString::fromUtf8(pagina) : Codificacao::deWindows1252(pagina);
    const qsizetype abertura = texto.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    if (abertura < 0) {
        return texto;
    }
    const qsizetype fimAbertura = texto.indexOf(QLatin1Char('>'), abertura);
    if (fimAbertura < 0) {
        return texto;
    }
    qsizetype fechamento = texto.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (fechamento < fimAbertura) {
        fechamento = texto.size();
    }
    return texto.mid(fimAbertura + 1, fechamento - fimAbertura - 1);
}

}  // namespace ClientePagina
