#include "ServidorHttpTeste.h"

#include <QFile>
#include <QStandardPaths>

#include "comum/Ambiente.h"

namespace {

bool executar(const QStringList& argumentos, QString& erro)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        erro = QStringLiteral("openssl falhou: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

}  // namespace

TServidorHttpTeste::~TServidorHttpTeste()
{
    if (fProcesso.state() != QProcess::NotRunning) {
        fProcesso.kill();
        fProcesso.waitForFinished(5000);
    }
}

bool TServidorHttpTeste::gerarCertificados()
{
    const QString d = fPki.path() + QLatin1Char('/');
    fArquivoCA = d + QStringLiteral("ca.pem");
    fCertificado = d + QStringLiteral("servidor.pem");
    fChave = d + QStringLiteral("servidor.key");
    QFile ext(d + QStringLiteral("ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly)) {
        fErro = ext.errorString();
        return false;
    }
    ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    const QStringList chaveEc{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    return executar(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + chaveEc
                        + QStringList{QStringLiteral("-keyout"), d + QStringLiteral("ca.key"), QStringLiteral("-out"),
                                      fArquivoCA, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=Teste Downloads CA"), QStringLiteral("-addext"),
                                      QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    fErro)
        && executar(QStringList{QStringLiteral("req")} + chaveEc
                        + QStringList{QStringLiteral("-keyout"), fChave, QStringLiteral("-out"),
                                      d + QStringLiteral("servidor.csr"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=127.0.0.1")},
                    fErro)
        && executar({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), d + QStringLiteral("servidor.csr"),
                     QStringLiteral("-CA"), fArquivoCA, QStringLiteral("-CAkey"), d + QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), fCertificado, QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-extfile"), ext.fileName()},
                    fErro);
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
    if (!fProcesso.waitForStarted(10000)) {
        fErro = fProcesso.errorString();
        return false;
    }
    while (!fProcesso.canReadLine()) {
        if (!fProcesso.waitForReadyRead(10000)) {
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
