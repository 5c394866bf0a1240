#pragma once

// Test fixtures of the certificates and the DF-e services (header only, shared by
// the platform and connector tests):
//  - PkiDfeTeste: the test PKI of tests/peers/pki (CA, server, e-CNPJ, e-CPF,
//    expired, expiring today, legacy PFX, another CA), made once per process;
//  - TokenSoftHsm: a private SoftHSM2 configuration and token folder holding one
//    certificate and its key;
//  - ServicoDfeTeste: the stand-in national services (servico_dfe.py) on a free
//    loopback port, its script and what it received;
//  - RoteiroDfe: the pieces of its script (a distributed item, an answer page).

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace PkiDfeTeste {

inline const QString SENHA = QStringLiteral("1234");
inline const QString CNPJ = QStringLiteral("11222333000181");
inline const QString CPF = QStringLiteral("12345678909");

struct TEstadoPki {
    QString pasta;
    bool pronta = false;
    QString erro;
};

// Made once a day for the whole build (every test case runs in a process of its
// own): under the build folder, guarded by a lock between processes.
inline TEstadoPki& estado()
{
    static TEstadoPki e;
    static bool feito = false;
    if (!feito) {
        feito = true;
        const QString base = qEnvironmentVariableIsEmpty("KESTRO_BINARY_DIR") ? QDir::tempPath()
                                                                              : qEnvironmentVariable("KESTRO_BINARY_DIR");
        e.pasta = QDir(base).filePath(QStringLiteral("pki-dfe-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        QLockFile trava(e.pasta + QStringLiteral(".lock"));
        trava.lock();
        if (QFile::exists(QDir(e.pasta).filePath(QStringLiteral("pronta")))) {
            e.pronta = true;
            return e;
        }
        QDir(e.pasta).removeRecursively();
        QProcess p;
        p.start(QStringLiteral("bash"),
                {Ambiente::arquivoTeste(QStringLiteral("peers/pki/gerar_pki_clientes.sh")), e.pasta, SENHA});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            e.erro = QStringLiteral("gerar_pki_clientes.sh falhou: ") + QString::fromLocal8Bit(p.readAllStandardError());
        } else {
            QFile marca(QDir(e.pasta).filePath(QStringLiteral("pronta")));
            marca.open(QIODevice::WriteOnly);
            e.pronta = true;
        }
    }
    return e;
}

inline bool pronta() { return estado().pronta; }
inline QString erro() { return estado().erro; }
inline QString arquivo(const QString& nome) { return QDir(estado().pasta).filePath(nome); }
inline QByteArray bytes(const QString& nome)
{
    QFile f(arquivo(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Serial of a certificate of the PKI, upper-case hexadecimal.
inline QString serie(const QString& nomePem)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), arquivo(nomePem),
                                         QStringLiteral("-noout"), QStringLiteral("-serial")});
    p.waitForFinished(Espera::LIMITE_MS);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().section(u'=', 1).toUpper();
}

}  // namespace PkiDfeTeste

// A SoftHSM2 token of its own, in a temporary folder (SOFTHSM2_CONF points at it
// while the object lives).
class TokenSoftHsm {
public:
    static QString modulo()
    {
        for (const char* c : {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so",
                              "/usr/lib64/pkcs11/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/pkcs11/libsofthsm2.so"}) {
            if (QFile::exists(QString::fromLatin1(c))) {
                return QString::fromLatin1(c);
            }
        }
        return {};
    }
    static bool disponivel()
    {
        return !modulo().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("softhsm2-util")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pkcs11-tool")).isEmpty();
    }

    ~TokenSoftHsm() { qunsetenv("SOFTHSM2_CONF"); }

    // A token `rotulo` with PIN `pin` holding the certificate `nome` (.pem/.key of the PKI).
    bool criar(const QString& nome, const QString& rotulo = QStringLiteral("TOKEN TESTE"),
               const QString& pin = QStringLiteral("4321"))
    {
        const QString tokens = fPasta.filePath(QStringLiteral("tokens"));
        QDir().mkpath(tokens);
        QFile conf(fPasta.filePath(QStringLiteral("softhsm2.conf")));
        if (!conf.open(QIODevice::WriteOnly)) {
            return false;
        }
        conf.write(QStringLiteral("directories.tokendir = %1\nobjectstore.backend = file\nlog.level = ERROR\n")
                       .arg(tokens)
                       .toUtf8());
        conf.close();
        qputenv("SOFTHSM2_CONF", conf.fileName().toUtf8());
        const QString der = fPasta.filePath(QStringLiteral("cert.der"));
        return executar(QStringLiteral("softhsm2-util"),
                        {"--init-token", "--free", "--label", rotulo, "--so-pin", "87654321", "--pin", pin}) &&
               executar(QStringLiteral("softhsm2-util"),
                        {"--import", PkiDfeTeste::arquivo(nome + ".key"), "--token", rotulo, "--label", nome, "--id",
                         "01", "--pin", pin}) &&
               executar(QStringLiteral("openssl"),
                        {"x509", "-in", PkiDfeTeste::arquivo(nome + ".pem"), "-outform", "DER", "-out", der}) &&
               executar(QStringLiteral("pkcs11-tool"), {"--module", modulo(), "--token-label", rotulo, "--login",
                                                        "--pin", pin, "--write-object", der, "--type", "cert", "--id",
                                                        "01", "--label", nome});
    }

    // The token is taken out: its folder is emptied.
    void remover()
    {
        QDir(fPasta.filePath(QStringLiteral("tokens"))).removeRecursively();
        QDir().mkpath(fPasta.filePath(QStringLiteral("tokens")));
    }

    QString erro() const { return fErro; }

private:
    bool executar(const QString& programa, const QStringList& argumentos)
    {
        QProcess p;
        p.start(programa, argumentos);
        if (!p.waitForFinished(Espera::LIMITE_MS) || p.exitCode() != 0) {
            fErro = programa + ": " + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
            return false;
        }
        return true;
    }

    QTemporaryDir fPasta;
    QString fErro;
};

namespace RoteiroDfe {

// One distributed item: its NSU, its schema name ("resNFe_v1.01.xsd") and its XML.
inline QJsonObject doc(qint64 nsu, const QString& schema, const QString& xml)
{
    return QJsonObject{{"NSU", nsu}, {"schema", schema}, {"xml", xml}};
}

// One answer of the distribution (or of a query by key).
inline QJsonObject pagina(int cStat, qint64 ult, qint64 max, const QJsonArray& docs = {}, const QString& motivo = {})
{
    QJsonObject p{{"cStat", cStat}, {"ultNSU", ult}, {"maxNSU", max}, {"docs", docs}};
    if (!motivo.isEmpty()) {
        p.insert("xMotivo", motivo);
    }
    return p;
}

}  // namespace RoteiroDfe

class ServicoDfeTeste {
public:
    ~ServicoDfeTeste() { parar(); }

    // The services' own certificate and key (PEM files): by default the one the test
    // CA issued for 127.0.0.1.
    bool iniciar(const QString& certificadoServidor = {}, const QString& chaveServidor = {})
    {
        if (!PkiDfeTeste::pronta()) {
            fErro = PkiDfeTeste::erro();
            return false;
        }
        definirRoteiro(QJsonObject{});
        fProcesso.setProgram(QStringLiteral("python3"));
        fProcesso.setArguments(
            {Ambiente::arquivoTeste(QStringLiteral("peers/dfe/servico_dfe.py")), "--cert",
             certificadoServidor.isEmpty() ? PkiDfeTeste::arquivo("dfe_servidor.pem") : certificadoServidor, "--chave",
             chaveServidor.isEmpty() ? PkiDfeTeste::arquivo("dfe_servidor.key") : chaveServidor, "--ca",
             PkiDfeTeste::arquivo("ca.pem"), "--roteiro", arquivoRoteiro(), "--pasta", fPasta.path()});
        fProcesso.start();
        if (!fProcesso.waitForStarted(Espera::LIMITE_MS) || !fProcesso.waitForReadyRead(Espera::LIMITE_MS)) {
            fErro = QStringLiteral("servico_dfe.py não iniciou: ") + QString::fromLocal8Bit(fProcesso.readAllStandardError());
            return false;
        }
        fPorta = QString::fromLatin1(fProcesso.readLine()).trimmed().toUShort();
        return fPorta != 0;
    }

    void parar()
    {
        if (fProcesso.state() != QProcess::NotRunning) {
            fProcesso.kill();
            fProcesso.waitForFinished(5000);
        }
    }

    QString erro() const { return fErro; }
    QString enderecoBase() const { return QStringLiteral("https://127.0.0.1:%1").arg(fPorta); }

    void definirRoteiro(const QJsonObject& roteiro)
    {
        QFile f(arquivoRoteiro());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(roteiro).toJson(QJsonDocument::Compact));
    }

    // Every request received, in order.
    QList<QJsonObject> requisicoes() const
    {
        QList<QJsonObject> lista;
        QFile f(QDir(fPasta.path()).filePath(QStringLiteral("requisicoes.jsonl")));
        if (f.open(QIODevice::ReadOnly)) {
            while (!f.atEnd()) {
                const QByteArray linha = f.readLine().trimmed();
                if (!linha.isEmpty()) {
                    lista.append(QJsonDocument::fromJson(linha).object());
                }
            }
        }
        return lista;
    }

    // Every request the stand-in refused as the national services would (edit
    // characters, SOAP layer, schema, versao, tpAmb, cOrgao, Id, signature, a CNPJ base
    // or CPF that is not the client certificate's), in order,
    // as "<path>: <cStat> <xMotivo> (<detail>)".
    QStringList rejeicoes() const
    {
        QStringList lista;
        QFile f(QDir(fPasta.path()).filePath(QStringLiteral("rejeicoes.jsonl")));
        if (f.open(QIODevice::ReadOnly)) {
            while (!f.atEnd()) {
                const QByteArray linha = f.readLine().trimmed();
                if (!linha.isEmpty()) {
                    const QJsonObject r = QJsonDocument::fromJson(linha).object();
                    lista.append(QStringLiteral("%1: %2 %3 (%4)")
                                     .arg(r.value("caminho").toString())
                                     .arg(r.value("cStat").toInt())
                                     .arg(r.value("xMotivo").toString(), r.value("detalhe").toString()));
                }
            }
        }
        return lista;
    }

    // Forgets the refusals so far (a test that sent a refused request on purpose, once
    // it has checked the refusal).
    void esquecerRejeicoes() { QFile::remove(QDir(fPasta.path()).filePath(QStringLiteral("rejeicoes.jsonl"))); }

    // The envEvento files kept, in order.
    QStringList eventos() const
    {
        QStringList lista;
        const QDir d(fPasta.path());
        for (const QString& n : d.entryList({QStringLiteral("evento_*.xml")}, QDir::Files, QDir::Name)) {
            lista.append(d.filePath(n));
        }
        return lista;
    }

    // Verifies a kept event with the xmlsec1 command against the test CA; the
    // command's output in `saida`.
    static bool verificarAssinatura(const QString& arquivo, QString& saida)
    {
        QProcess p;
        p.start(QStringLiteral("xmlsec1"),
                {"--verify", "--id-attr:Id", "http://www.portalfiscal.inf.br/nfe:infEvento", "--trusted-pem",
                 PkiDfeTeste::arquivo("ca.pem"), "--enabled-key-data", "x509", arquivo});
        p.waitForFinished(Espera::LIMITE_MS);
        saida = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    QString arquivoRoteiro() const { return QDir(fPasta.path()).filePath(QStringLiteral("roteiro.json")); }

    QTemporaryDir fPasta;
    QProcess fProcesso;
    quint16 fPorta = 0;
    QString fErro;
};
