/*
 * Runs a local S3 server as a child node process for tests and reads back the log of requests kept
 * in its folder. Starting it launches the script and waits for one JSON line on standard output,
 * which carries the port. That port outlives a stop, so a later start asks for it again and
 * connection data already handed out stays valid. The connection getters and the settings writer
 * rely on it, so call them after a successful start. Data, log and stop file share one temporary
 * folder that lives as long as the object.
 */
#include "S3Simulado.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "UInstalacao.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace {

QString programaNode()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

QString scriptServidor()
{
    return Ambiente::arquivoTeste(QStringLiteral("peers/s3/servidor.js"));
}

}  // namespace

TS3Simulado::TS3Simulado() : fPasta(std::make_unique<QTemporaryDir>()) {}

TS3Simulado::~TS3Simulado()
{
    // Runs before the members are destroyed, so the child has been stopped by the time the
    // temporary folder is deleted.
    parar();
}

bool TS3Simulado::isInstalado()
{
    return !programaNode().isEmpty()
           && QFileInfo::exists(Ambiente::arquivoTeste(QStringLiteral("peers/node_modules/s3rver/package.json")));
}

QString TS3Simulado::getPastaDados() const
{
    return fPasta->filePath(QStringLiteral("dados"));
}

bool TS3Simulado::iniciar(QString* erro)
{
    // The reason is built before parar() discards the process, so callers can still take the error
    // text from it.
    auto falhar = [&](const QString& motivo) {
        if (erro != nullptr) {
            *erro = motivo;
        }
        parar();
        return false;
    };
    if (!isInstalado()) {
        return falhar(QStringLiteral("node or tests/peers/node_modules/s3rver missing (run scripts/setup.sh)"));
    }
    // A repeated call is a restart: the old process must release the port before the new one
    // requests it.
    parar();
    // A stop rule left from an earlier run would otherwise be passed on to the new process.
    QFile::remove(arquivoParada());
    fProcesso = std::make_unique<QProcess>();
    fProcesso->setProcessChannelMode(QProcess::SeparateChannels);
    QStringList argumentos{scriptServidor(), QStringLiteral("--pasta"), getPastaDados(),
                           QStringLiteral("--log"), fPasta->filePath(QStringLiteral("requisicoes.jsonl")),
                           QStringLiteral("--conta"), QString::fromLatin1(CONTA),
                           QStringLiteral("--chave"), QString::fromLatin1(CHAVE),
                           QStringLiteral("--porta"), QString::number(fPorta),
                           QStringLiteral("--parar-em"), arquivoParada()};
    if (fSomenteEscrita) {
        argumentos.append(QStringLiteral("--somente-escrita"));
    }
    fProcesso->start(programaNode(), argumentos);
    if (!fProcesso->waitForStarted(Espera::LIMITE_MS)) {
        return falhar(QStringLiteral("node did not start: ") + fProcesso->errorString());
    }
    QByteArray linha;
    // The line may arrive in pieces, so output accumulates until a newline. The limit applies to
    // each wait, not to the whole loop.
    while (!linha.contains('\n')) {
        if (!fProcesso->waitForReadyRead(Espera::LIMITE_MS)) {
            return falhar(QStringLiteral("s3rver did not come up: ") + QString::fromUtf8(fProcesso->readAllStandardError()));
        }
        linha += fProcesso->readAllStandardOutput();
    }
    // Invalid JSON gives an empty object, hence port 0, which the next check rejects.
    const QJsonObject pronto = QJsonDocument::fromJson(linha.left(linha.indexOf('\n'))).object();
    const int porta = pronto.value(QStringLiteral("porta")).toInt();
    // With fPorta at 0, an answer of 41000 is accepted and stored; on the next start, 41002 would
    // be refused.
    if (porta <= 0 || (fPorta != 0 && porta != fPorta)) {
        return falhar(QStringLiteral("s3rver answered no port: ") + QString::fromUtf8(linha));
    }
    fPorta = porta;
    return true;
}

void TS3Simulado::parar()
{
    if (fProcesso) {
        if (fProcesso->state() != QProcess::NotRunning) {
            fProcesso->closeWriteChannel();
            fProcesso->terminate();
            // Waits up to 5 s for a voluntary exit, then up to 5 s more after the kill.
            if (!fProcesso->waitForFinished(5000)) {
                fProcesso->kill();
                fProcesso->waitForFinished(5000);
            }
        }
        fProcesso.reset();
    }
}

QString TS3Simulado::arquivoParada() const
{
    return fPasta->filePath(QStringLiteral("parar-em"));
}

void TS3Simulado::pararNaRequisicao(const QString& metodo, const QString& prefixoCaminho)
{
    QFile arquivo(arquivoParada());
    // Truncating makes a new rule replace the previous one; "PUT" and "/a" are written as "PUT
    // /a".
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        arquivo.write((metodo + QLatin1Char(' ') + prefixoCaminho).toUtf8());
    }
}

bool TS3Simulado::isAtivo() const
{
    return fProcesso && fProcesso->state() == QProcess::Running;
}

TConexaoS3 TS3Simulado::getConexao() const
{
    TConexaoS3 c;
    c.endpoint = QStringLiteral("127.0.0.1:%1").arg(fPorta);
    c.protocolo = QStringLiteral("http");
    c.conta = QString::fromLatin1(CONTA);
    c.chave = QString::fromLatin1(CHAVE);
    return c;
}

void TS3Simulado::gravarInstalacao() const
{
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_ENDPOINT, QStringLiteral("127.0.0.1:%1").arg(fPorta));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_PROTOCOLO, QStringLiteral("http"));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_CONTA, QString::fromLatin1(CONTA));
    Instalacao::gravar(Instalacao::ARMAZENAMENTO_CHAVE, QString::fromLatin1(CHAVE));
}

QList<QJsonObject> TS3Simulado::getRequisicoes() const
{
    QList<QJsonObject> lista;
    QFile arquivo(fPasta->filePath(QStringLiteral("requisicoes.jsonl")));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return lista;
    }
    // A trailing newline yields an empty last piece, which is skipped.
    for (const QByteArray& linha : arquivo.readAll().split('\n')) {
        if (!linha.trimmed().isEmpty()) {
            lista.append(QJsonDocument::fromJson(linha).object());
        }
    }
    return lista;
}

QList<QJsonObject> TS3Simulado::getRequisicoes(const QString& metodo, const QString& prefixoCaminho) const
{
    QList<QJsonObject> lista;
    for (const QJsonObject& r : getRequisicoes()) {
        if (r.value(QStringLiteral("metodo")).toString() == metodo
            && r.value(QStringLiteral("caminho")).toString().startsWith(prefixoCaminho)) {
            lista.append(r);
        }
    }
    return lista;
}
