/*
 * Brings a Firebird server up beside the program and reads or rewrites a few keys of its
 * configuration. The startup task goes through download, unzip and the service calls in that
 * order, each step relying on what the one before left on disk. The archive is kept in
 * "Instalacoes", extracted there and then moved under "Firebird". Availability is read from disk
 * at every question: a version is available when an entry with its name exists, and its service
 * can be installed when the server program is there. The expected digests are shared in memory
 * under a mutex.
 */
#include "UFirebird.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include "UArquivos.h"
#include "UExcecoes.h"
#include "UExecutar.h"
#include "UHttp.h"
#include "UInstalacao.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "UServicos.h"
#include "UTarefas.h"

#ifndef KESTRO_FIREBIRD_MD5
#define KESTRO_FIREBIRD_MD5 ""
#endif

namespace {

constexpr int TENTATIVAS_DOWNLOAD = 3;
// 600,000 ms for one attempt, not for the whole loop: three attempts that run to the limit take
// about half an hour.
constexpr int LIMITE_DOWNLOAD_MS = 10 * 60 * 1000;

std::mutex gTravaChecksums;

// Hands out a reference to the shared map, so a caller must hold gTravaChecksums for as long as it
// uses the result. The map is built on the first call.
QMap<QString, QString>& checksums()
{
    // the digests of the archives published on the download server (build constants)
    static QMap<QString, QString> mapa{{Firebird::VERSAO_PADRAO, QStringLiteral(KESTRO_FIREBIRD_MD5)}};
    return mapa;
}

QString arquivoZip(const QString& versao)
{
    return Firebird::getDiretorioInstalacoes() + versao + QStringLiteral(".zip");
}

void salvarLinhas(const QString& arquivo, const QStringList& linhas)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous configuration as it was. Each line gets its own line feed ("a", "b"
    // become "a\nb\n"), and an empty list gives a file of zero bytes.
    QSaveFile saida(arquivo);
    const QByteArray conteudo = linhas.isEmpty() ? QByteArray() : (linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!saida.open(QIODevice::WriteOnly) || saida.write(conteudo) != conteudo.size() || !saida.commit()) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
    }
}

}  // namespace

std::shared_ptr<TTarefa> Firebird::inicializar()
{
    return Tarefas::iniciar([](TTarefa&) {
        // Errors end here, in the log: a server that cannot be provisioned does not stop the
        // program from starting.
        try {
            provisionar(VERSAO_PADRAO);
        } catch (const std::exception& e) {
            Sistema::salvarLog(QStringLiteral("Falha ao provisionar o servidor Firebird: ") + mensagemDe(e));
        }
    });
}

void Firebird::provisionar(const QString& versao)
{
    // The archive is checked even when the version is already unpacked. Without one that matches
    // its digest, neither unzip nor the service steps below are reached.
    if (!download(versao) || !unzip(versao)) {
        return;
    }
    // In debug mode the files are put in place but the machine's services are left alone.
    if (Sistema::isModoDebug(false)) {
        return;
    }
    if (!hasServicoInstalado()) {
        instalarServico(versao);
    } else if (!Servicos::isAtivo(NOME_SERVICO)) {
        // installed at an earlier start but not running (the machine restarted)
        Sistema::salvarLog(QStringLiteral("Servidor Firebird instalado e parado: iniciando. ") +
                           Servicos::iniciar(NOME_SERVICO));
    }
}

QString Firebird::LINK_DOWNLOAD()
{
    return QStringLiteral("https://") + Instalacao::valor(Instalacao::SERVIDOR_DOWNLOAD).trimmed() +
           QStringLiteral("/ruvididuzudode/Outros/Firebird/");
}

QString Firebird::getChecksum(const QString& versao)
{
    std::lock_guard trava(gTravaChecksums);
    // a digest may be given as md5sum prints it (lower case); files' digests are upper case
    return checksums().value(versao).trimmed().toUpper();
}

void Firebird::setChecksum(const QString& versao, const QString& checksum)
{
    std::lock_guard trava(gTravaChecksums);
    checksums().insert(versao, checksum);
}

bool Firebird::download(const QString& versao)
{
    const QString arquivo = arquivoZip(versao);
    const QString esperado = getChecksum(versao);
    if (esperado.isEmpty()) {
        return false;  // an archive nobody vouches for is never used
    }
    // A missing or unreadable archive has an empty digest, which cannot match because esperado is
    // not empty at this point. A match avoids any network access.
    if (ChecksumArquivo(arquivo) == esperado) {
        return true;
    }
    // The digest decides each attempt. The network share is tried only when the transport fails; a
    // response that arrives but does not match leads straight to the next attempt.
    for (int tentativa = 0; tentativa < TENTATIVAS_DOWNLOAD; ++tentativa) {
        THttpRequisicao requisicao;
        requisicao.url = LINK_DOWNLOAD() + THttp::codificarValor(versao) + QStringLiteral(".zip");
        requisicao.arquivoCA = THttp::arquivoCAInstalacao();
        requisicao.limiteTotalMs = LIMITE_DOWNLOAD_MS;
        const THttpResposta resposta = THttp::executar(requisicao);
        if (resposta.transporteOk()) {
            QDir().mkpath(getDiretorioInstalacoes());
            QSaveFile saida(arquivo);
            if (saida.open(QIODevice::WriteOnly) && saida.write(resposta.corpo) == resposta.corpo.size() &&
                saida.commit() && ChecksumArquivo(arquivo) == esperado) {
                return true;
            }
        } else if (downloadServidorLocal(versao) && ChecksumArquivo(arquivo) == esperado) {
            return true;
        }
    }
    // A copy with the wrong digest may still be on disk after the last attempt. Removing it keeps
    // a direct call to unzip from finding it.
    QFile::remove(arquivo);
    return false;
}

// Only copies the file: comparing the digest is left to download. A share that is not configured,
// a missing file and an exception all answer false, which uses up the attempt.
bool Firebird::downloadServidorLocal(const QString& versao)
{
    try {
        const QString compartilhamento = Instalacao::valor(Instalacao::COMPARTILHAMENTO_REDE).trimmed();
        if (compartilhamento.isEmpty()) {
            return false;
        }
        const QString origem = QDir(compartilhamento).filePath(QStringLiteral("ArquivosInstalacao/Firebird/") + versao +
                                                               QStringLiteral(".zip"));
        if (!QFileInfo(origem).isFile()) {
            return false;
        }
        QDir().mkpath(getDiretorioInstalacoes());
        const QString destino = arquivoZip(versao);
        // QFile::copy does not overwrite, so an older archive has to go first.
        QFile::remove(destino);
        return QFile::copy(origem, destino);
    } catch (...) {
        return false;
    }
}

bool Firebird::unzip(const QString& versao)
{
    try {
        // The presence of the server program marks the version as unpacked. Returning here also
        // preserves its edited firebird.conf, which the steps below would delete with the folder.
        if (isServicoDisponivel(versao)) {
            return true;
        }
        const QString arquivo = arquivoZip(versao);
        if (!QFileInfo(arquivo).isFile()) {
            return false;
        }
        // Extraction happens beside the archive and the result is moved at the end, so an
        // interrupted extraction never leaves a partial folder under "Firebird" that would be
        // listed as an available version.
        const QString extraida = getDiretorioInstalacoes() + versao;
        QDir(extraida).removeRecursively();
        QString erro;
        if (!Arquivos::descompactar(arquivo, extraida, &erro)) {
            Sistema::salvarLog(QStringLiteral("Falha ao descompactar o servidor Firebird: ") + erro);
            QDir(extraida).removeRecursively();
            return false;
        }
        // The rename needs the parent folder to exist and the destination to be absent, hence the
        // creation and the removal before it. cleanPath drops the trailing slash that getDiretorio
        // adds.
        QDir().mkpath(getDiretorio());
        const QString destino = getDiretorio(versao);
        QDir(destino).removeRecursively();
        if (!QDir().rename(extraida, QDir::cleanPath(destino))) {
            return false;
        }
        // the archive keeps no file modes; the digest has vouched for its content
        QFile programa(getDiretorioBinarios(versao) + PROGRAMA_SERVIDOR);
        return programa.exists() &&
               programa.setPermissions(programa.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup);
    } catch (...) {
        return false;
    }
}

QString Firebird::getDiretorioInstalacoes()
{
    return PastaPrograma::arquivo(QStringLiteral("Instalacoes/"));
}

QString Firebird::getDiretorio(const QString& versao)
{
    const QString base = PastaPrograma::arquivo(QStringLiteral("Firebird/"));
    return versao.isEmpty() ? base : base + versao + QLatin1Char('/');
}

QString Firebird::getDiretorioBinarios(const QString& versao)
{
    // The 2.x versions keep their programs in "bin": "2.5.9.27139_64-bit" gives
    // "Firebird/2.5.9.27139_64-bit/bin/", while "3.0.11_64-bit" gives the version's folder itself.
    return versao.startsWith(QLatin1String("2.")) ? getDiretorio(versao) + QStringLiteral("bin/") : getDiretorio(versao);
}

QString Firebird::getArquivoConfiguracao(const QString& versao)
{
    return getDiretorio(versao) + QStringLiteral("firebird.conf");
}

QString Firebird::getNomeConfiguracao(TConfiguracao tipo)
{
    switch (tipo) {
    case cfTipo:
        return QStringLiteral("Tipo");
    case cfPorta:
        return QStringLiteral("RemoteServicePort");
    case cfPortaEvento:
        return QStringLiteral("RemoteAuxPort");
    }
    return {};
}

QString Firebird::getConfiguracaoPadrao(TConfiguracao tipo)
{
    switch (tipo) {
    case cfTipo:
        return QStringLiteral("0");
    case cfPorta:
        return QStringLiteral("26350");
    case cfPortaEvento:
        return QStringLiteral("26360");
    }
    return {};
}

// Reading has a side effect: a missing file is created empty. The version's folder must already
// exist, or that write raises, which is why the callers check isVersaoDisponivel first.
QStringList Firebird::carregarArquivoConfiguracao(const QString& versao)
{
    const QString arquivo = getArquivoConfiguracao(versao);
    QFile entrada(arquivo);
    if (!entrada.exists()) {
        salvarLinhas(arquivo, {});
        return {};
    }
    if (!entrada.open(QIODevice::ReadOnly)) {
        throw EErro(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(arquivo));
    }
    QStringList linhas = QString::fromUtf8(entrada.readAll()).split(QLatin1Char('\n'));
    // Text ending in a line feed splits into one extra empty item. Dropping it keeps repeated load
    // and save cycles from adding a blank line each time.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    // Carriage returns are removed, so a file with Windows line endings is written back with plain
    // line feeds.
    for (QString& linha : linhas) {
        if (linha.endsWith(QLatin1Char('\r'))) {
            linha.chop(1);
        }
    }
    return linhas;
}

// The first line that starts with the key, active or commented out, settles the answer.
// "RemoteServicePort = 3050" gives "3050", whereas "#RemoteServicePort = 3050" gives the default
// "26350", since a commented value is not in force. An active line without "=" gives an empty
// string.
QString Firebird::getConfiguracao(TConfiguracao tipo, const QString& versao)
{
    const QString padrao = getConfiguracaoPadrao(tipo);
    if (!isVersaoDisponivel(versao)) {
        return padrao;
    }
    const QString chave = getNomeConfiguracao(tipo);
    for (const QString& linha : carregarArquivoConfiguracao(versao)) {
        if (linha.startsWith(chave)) {
            const qsizetype igual = linha.indexOf(QLatin1Char('='));
            return igual < 0 ? QString() : linha.mid(igual + 1).trimmed();
        }
        if (linha.startsWith(QLatin1Char('#') + chave)) {
            return padrao;
        }
    }
    return padrao;
}

void Firebird::setConfiguracao(TConfiguracao tipo, const QString& valor, const QString& versao)
{
    if (!isVersaoDisponivel(versao)) {
        throw EErro(QStringLiteral("Versão do Firebird não disponível"));
    }
    const QString chave = getNomeConfiguracao(tipo);
    const QString nova = chave + QStringLiteral(" = ") + valor;
    QStringList linhas = carregarArquivoConfiguracao(versao);
    bool trocada = false;
    // Only the first match is replaced, the same line getConfiguracao would stop at. A commented
    // key is activated in place, keeping its position in the file; a key not found is appended at
    // the end.
    for (QString& linha : linhas) {
        if (linha.startsWith(chave) || linha.startsWith(QLatin1Char('#') + chave)) {
            linha = nova;
            trocada = true;
            break;
        }
    }
    if (!trocada) {
        linhas.append(nova);
    }
    salvarLinhas(getArquivoConfiguracao(versao), linhas);
}

QStringList Firebird::createVersoesDisponiveis(const QList<int>& plataformas)
{
    QStringList versoes;
    const QStringList entradas =
        QDir(getDiretorio()).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entrada : entradas) {
        // With no platforms every entry is accepted. With {64}, "3.0.11_64-bit" passes and
        // "2.5.9.27139_32-bit" does not; several platforms are alternatives.
        bool aceita = plataformas.isEmpty();
        for (int bits : plataformas) {
            aceita = aceita || entrada.endsWith(QStringLiteral("_%1-bit").arg(bits));
        }
        if (aceita) {
            versoes.append(entrada);
        }
    }
    return versoes;
}

bool Firebird::isVersaoDisponivel(const QString& versao)
{
    return !versao.isEmpty() && createVersoesDisponiveis().contains(versao);
}

bool Firebird::isServicoDisponivel(const QString& versao)
{
    return QFileInfo(getDiretorioBinarios(versao) + PROGRAMA_SERVIDOR).isFile();
}

bool Firebird::hasServicoInstalado()
{
    return Servicos::isInstalado(NOME_SERVICO);
}

QString Firebird::instalarServico(const QString& versao)
{
    // Writes the values in force back to the file, so defaults become explicit before the server
    // first reads them and values already set are kept. An unavailable version raises here, in
    // setConfiguracao, before the program check below.
    for (TConfiguracao tipo : {cfTipo, cfPorta, cfPortaEvento}) {
        setConfiguracao(tipo, getConfiguracao(tipo, versao), versao);
    }
    if (!isServicoDisponivel(versao)) {
        throw EErro(QStringLiteral("Instalador do Serviço do Firebird não disponível"));
    }
    const QString pasta = QDir::cleanPath(getDiretorio(versao));
    Servicos::TDefinicao definicao;
    definicao.nome = NOME_SERVICO;
    definicao.programa = QDir::cleanPath(getDiretorioBinarios(versao) + PROGRAMA_SERVIDOR);
    definicao.pastaTrabalho = pasta;
    // the server's configuration, plugins and security database are those of its folder;
    // its lock files too, apart from any other Firebird of the machine
    QDir().mkpath(pasta + QStringLiteral("/lock"));
    definicao.ambiente = {{QStringLiteral("FIREBIRD"), pasta}, {QStringLiteral("FIREBIRD_LOCK"), pasta + QStringLiteral("/lock")}};
    return Servicos::instalar(definicao);
}

QString Firebird::desinstalarServico(const QString& versao)
{
    // The version serves only for this check. The service is removed by its fixed name, and the
    // version's files stay on disk.
    if (!isServicoDisponivel(versao)) {
        throw EErro(QStringLiteral("Instalador do Serviço do Firebird não disponível"));
    }
    return Servicos::desinstalar(NOME_SERVICO);
}
