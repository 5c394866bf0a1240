#pragma once

#include <sys/types.h>

#include <memory>

#include <QString>
#include <QTemporaryDir>

// The loopback HTTP(S) server of the download tests (tests/peers/http/servidor_http.py),
// started on a free port and stopped when this object ends. With TLS it serves the
// server certificate of the project's test PKI (tests/peers/pki/gerar_pki.sh).
// Not to be copied: it owns the server's process.
class TServidorHttpTeste {
public:
    TServidorHttpTeste() = default;
    ~TServidorHttpTeste();
    TServidorHttpTeste(const TServidorHttpTeste&) = delete;
    TServidorHttpTeste& operator=(const TServidorHttpTeste&) = delete;

    // Serves the files of `pasta`; false (with `erro()`) when the server cannot start.
    bool iniciar(const QString& pasta, bool tls);
    QString url(const QString& caminho) const;  // caminho starts with "/"
    QString arquivoCA() const { return fArquivoCA; }
    QString erro() const { return fErro; }

private:
    bool gerarCertificados();

    pid_t fPid = -1;
    int fSaida = -1;  // the server's standard output
    QTemporaryDir fPki;
    QString fArquivoCA;
    QString fCertificado;
    QString fChave;
    QString fErro;
    int fPorta = 0;
    bool fTls = false;
};
