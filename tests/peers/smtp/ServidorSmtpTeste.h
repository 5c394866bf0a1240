/*
 * Ties a child server process to the lifetime of one object. The constructor prepares a temporary
 * folder, has the certificates made in it, starts the process and waits for the line that tells
 * its port. A step that fails leaves the port at zero instead of throwing, so a test asks
 * disponivel() before anything else. Messages come back through files in that folder, which
 * mensagens() and bruta() read again on each call.
 */
#pragma once

// Test fixture: a real SMTP server with implicit TLS and login on loopback
// (servidor_smtp.py beside this file, on Debian's python3-aiosmtpd), with the
// test PKI made for the run (tests/peers/pki/gerar_pki.sh). Every message it
// accepts is read back as the JSON summary the server writes. Header-only so
// that any test folder can use it.

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "comum/Ambiente.h"
#include "comum/Espera.h"

class TServidorSmtpTeste {
public:
    // The same pair goes to the server on its command line, so a client logging in with these
    // constants matches it.
    inline static const QString USUARIO = QStringLiteral("envio@kestro.teste");
    inline static const QString SENHA = QStringLiteral("s3nha-Teste");

    TServidorSmtpTeste()
    {
        // The order matters: the folder must exist before the message folder and the certificates
        // can be put in it.
        if (!fPasta.isValid() || !QDir().mkpath(pastaMensagens()) || !gerarCertificados()) {
            return;
        }
        // The system interpreter comes first because Debian installs python3-aiosmtpd for it, and
        // another python3 on the PATH may not find that module.
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python)) {
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        }
        // Errors go straight to the test's own output, which leaves standard output for the port
        // line read below.
        fProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcesso.start(python, {Ambiente::arquivoTeste(QStringLiteral("peers/smtp/servidor_smtp.py")),
                                 QStringLiteral("--cert"), fPasta.filePath(QStringLiteral("servidor.pem")),
                                 QStringLiteral("--chave"), fPasta.filePath(QStringLiteral("servidor.key")),
                                 QStringLiteral("--pasta"), pastaMensagens(),
                                 QStringLiteral("--usuario"), USUARIO,
                                 QStringLiteral("--senha"), SENHA});
        if (!fProcesso.waitForStarted(Espera::LIMITE_MS)) {
            fMotivo = QStringLiteral("python3 não iniciou");
            return;
        }
        QByteArray saida;
        // A read may bring only part of the line, so the pieces are joined until a newline
        // arrives. The limit applies to each wait, not to the sum. From "PORTA 8025\n", mid(6) and
        // trimmed() leave 8025.
        while (!saida.contains('\n') && fProcesso.waitForReadyRead(Espera::LIMITE_MS)) {
            saida += fProcesso.readAllStandardOutput();
        }
        if (saida.startsWith("PORTA ")) {
            fPorta = saida.mid(6).trimmed().toInt();
        } else {
            fMotivo = QStringLiteral("servidor SMTP de teste não respondeu (python3-aiosmtpd instalado?)");
        }
    }

    ~TServidorSmtpTeste()
    {
        // Closing standard input gives the process a chance to end by itself; it is killed only
        // after three seconds.
        if (fProcesso.state() != QProcess::NotRunning) {
            fProcesso.closeWriteChannel();
            if (!fProcesso.waitForFinished(3000)) {
                fProcesso.kill();
                fProcesso.waitForFinished(3000);
            }
        }
    }

    bool disponivel() const { return fPorta > 0; }
    QString motivo() const { return fMotivo; }
    int porta() const { return fPorta; }
    QString arquivoCA() const { return fPasta.filePath(QStringLiteral("ca.pem")); }
    QString pasta() const { return fPasta.path(); }

    // The summaries of the accepted messages, in order of arrival.
    std::vector<nlohmann::json> mensagens() const
    {
        QDir dir(pastaMensagens());
        QStringList nomes = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
        // Names are compared as numbers because text order would put 10.json before 2.json.
        std::sort(nomes.begin(), nomes.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
        });
        std::vector<nlohmann::json> lista;
        for (const QString& nome : nomes) {
            QFile f(dir.filePath(nome));
            if (f.open(QIODevice::ReadOnly)) {
                lista.push_back(nlohmann::json::parse(f.readAll().toStdString()));
            }
        }
        return lista;
    }

    // The raw text of message n (1-based).
    QByteArray bruta(int n) const
    {
        QFile f(QDir(pastaMensagens()).filePath(QString::number(n) + QStringLiteral(".eml")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString pastaMensagens() const { return fPasta.filePath(QStringLiteral("mensagens")); }

    // The project's test PKI (CA, server certificate for 127.0.0.1 and localhost).
    bool gerarCertificados()
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {Ambiente::arquivoTeste(QStringLiteral("peers/pki/gerar_pki.sh")), fPasta.path()});
        // A false wait covers both a script that did not start and one that ran out of time.
        if (!p.waitForFinished(Espera::LIMITE_MS) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            fMotivo = QStringLiteral("gerar_pki.sh falhou: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }

    // Declared before the process and so destroyed after it: the folder outlives its writer.
    QTemporaryDir fPasta;
    QProcess fProcesso;
    int fPorta = 0;
    QString fMotivo;
};
