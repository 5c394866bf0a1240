#include "ServidorHttpTeste.h"

#include <QStandardPaths>

#include "comum/Ambiente.h"
#include "comum/Espera.h"

TServidorHttpTeste::~TServidorHttpTeste()
{
    if (fProcesso.state() != QProcess::NotRunning) {
        fProcesso.kill();
        fProcesso.waitForFinished(5000);
    }
}

bool TServidorHttpTeste::gerarCertificados()
{
    // the project's test PKI: CA and a server certificate for 127.0.0.1
    QProcess p;
    p.start(QStringLiteral("bash"), {Ambiente::arquivoTeste(QStringLiteral("peers/pki/gerar_pki.sh")), fPki.path()});
    if (!p.waitForFinished(Espera::LIMITE_MS) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fErro = QStringLiteral("gerar_pki.sh falhou: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    fArquivoCA = fPki.filePath(QStringLiteral("ca.pem"));
    fCertificado = fPki.filePath(QStringLiteral("servidor.pem"));
    fChave = fPki.filePath(QStringLiteral("servidor.key"));
    return true;
}

bool TServidorHttpTeste::iniciar(const QString& pasta, bool tls)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        fErro = QStringLiteral("python3 não encontrado");
        return false;
    }
    fTls = tls;
    QStringList argumentos{Ambiente::arquivoTeste(QStringLiteral("peers/http/servidor_http.py")),
                           QStringLiteral("--pasta"), pasta};
    if (tls) {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            fErro = QStringLiteral("openssl não encontrado");
            return false;
        }
        if (!gerarCertificados()) {
            return false;
        }
        argumentos << QStringLiteral("--certificado") << fCertificado << QStringLiteral("--chave") << fChave;
    }
    fProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcesso.start(python, argumentos);
    if (!fProcesso.waitForStarted(Espera::LIMITE_MS)) {
        fErro = fProcesso.errorString();
        return false;
    }
    while (!fProcesso.canReadLine()) {
        if (!fProcesso.waitForReadyRead(Espera::LIMITE_MS)) {
            fErro = QStringLiteral("o servidor não informou a porta");
            return false;
        }
    }
    const QByteArray linha = fProcesso.readLine().trimmed();
    if (!linha.startsWith("PORTA ")) {
        fErro = QString::fromLocal8Bit(linha);
        return false;
    }
    fPorta = linha.mid(6).toInt();
    return fPorta > 0;
}

QString TServidorHttpTeste::url(const QString& caminho) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(fTls ? QStringLiteral("https") : QStringLiteral("http")).arg(fPorta).arg(caminho);
}
