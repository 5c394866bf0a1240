#include "UInternet.h"

#include <mutex>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "UArquivos.h"
#include "UCodificacao.h"
#include "UExcecoes.h"
#include "UHttp.h"

namespace Internet {

namespace {

std::mutex travaLimites;
TLimites limitesAtuais;

// The downloads of the process share one connection while they come one after
// the other (the send cycle reads the version list each time): the system's CA
// store is read once instead of for each of them. A download asked for while
// another runs goes on a handle of its own rather than wait for it.
THttpResposta executarNaSessao(const THttpRequisicao& requisicao)
{
    // kept to the end of the process: libcurl is never left with a handle freed after it
    static auto* sessao = new THttpSessao();
    static std::mutex emUso;
    std::unique_lock trava(emUso, std::try_to_lock);
    if (!trava.owns_lock()) {
        return THttp::executar(requisicao);
    }
    return sessao->executar(requisicao);
}

// A plain GET; only a complete 2xx answer counts (an error page is never taken for the file).
bool buscar(const QString& url, QByteArray& conteudo)
{
    conteudo.clear();
    const TLimites limites = getLimites();
    THttpRequisicao requisicao;
    requisicao.url = url;
    requisicao.limiteConexaoMs = limites.conexaoMs;
    requisicao.limiteTotalMs = limites.totalMs;
    requisicao.velocidadeMinima = 1;
    requisicao.tempoVelocidadeMinimaS = limites.velocidadeBaixaSegundos;
    requisicao.arquivoCA = THttp::arquivoCAInstalacao();
    try {
        THttpResposta resposta = executarNaSessao(requisicao);
        if (!resposta.sucesso()) {
            return false;
        }
        conteudo = std::move(resposta.corpo);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Written under a temporary name in the same folder and renamed when complete.
bool gravar(const QString& nomeArquivo, const QByteArray& conteudo)
{
    QSaveFile arquivo(nomeArquivo);
    return arquivo.open(QIODevice::WriteOnly) && arquivo.write(conteudo) == conteudo.size() && arquivo.commit();
}

}  // namespace

void setLimites(const TLimites& limites)
{
    std::lock_guard lock(travaLimites);
    limitesAtuais = limites;
}

TLimites getLimites()
{
    std::lock_guard lock(travaLimites);
    return limitesAtuais;
}

bool baixarArquivo(const QString& url, QByteArray& conteudo)
{
    return buscar(url, conteudo);
}

bool baixarArquivo(const QString& url, const QString& nomeArquivo)
{
    return baixarArquivo(url, nomeArquivo, false, false);
}

bool baixarArquivo(const QString& url, const QString& nomeArquivo, bool descompactar, bool manterZip)
{
    QByteArray conteudo;
    if (!buscar(url, conteudo)) {
        return false;
    }
    const QString pasta = QFileInfo(nomeArquivo).absolutePath();
    if (!QDir().mkpath(pasta)) {
        return false;
    }
    if (descompactar) {
        QBuffer fluxo(&conteudo);
        if (!Arquivos::descompactar(fluxo, pasta)) {
            return false;
        }
    }
    if (manterZip || !descompactar) {
        return gravar(nomeArquivo, conteudo);
    }
    return true;
}

bool baixarArquivoZip(const QString& url, const QString& arquivoOuPasta, bool manterZip)
{
    QString nome = arquivoOuPasta;
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(nome).suffix().isEmpty()) {
        if (!nome.endsWith(QLatin1Char('/'))) {
            nome += QLatin1Char('/');
        }
        nome += QStringLiteral("arquivo.zip");
    }
    return baixarArquivo(url, nome, true, manterZip);
}

QString get(const QString& url)
{
    QByteArray conteudo;
    if (!buscar(url, conteudo)) {
        throw EErro(QStringLiteral("Falha ao obter o html."));
    }
    const QString texto = Codificacao::isUtf8Valido(conteudo) ? QString::fromUtf8(conteudo)
                                                               : Codificacao::deWindows1252(conteudo);
    // one line per line of the page, each ended by a line break
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    QString resultado;
    for (const QString& linha : linhas) {
        resultado += linha + QStringLiteral("\r\n");
    }
    return resultado;
}

QStringList getXmlsFromZip(const QString& url)
{
    QByteArray conteudo;
    if (!buscar(url, conteudo)) {
        return {};
    }
    try {
        QBuffer fluxo(&conteudo);
        return Arquivos::getXmlsFromZip(fluxo);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace Internet
