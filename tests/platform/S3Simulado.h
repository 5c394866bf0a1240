#pragma once

#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "UClienteS3.h"

class QProcess;
class QTemporaryDir;

// The object storage of the tests: s3rver behind a recording proxy
// (tests/peers/s3/servidor.js), started on free loopback ports with its own key
// pair and stopped by the destructor. Each request that reached it can be read
// back with its headers and the result of the proxy's signature check.
class TS3Simulado {
public:
    static constexpr const char* CONTA = "KESTROTESTE";
    static constexpr const char* CHAVE = "segredo-s3-de-teste";

    TS3Simulado();
    ~TS3Simulado();
    TS3Simulado(const TS3Simulado&) = delete;
    TS3Simulado& operator=(const TS3Simulado&) = delete;

    // node and the s3rver module are installed (tests/peers/node_modules).
    static bool isInstalado();

    // Starts the peer; false (with the reason in `erro`) when it did not come up.
    // Started again after parar(), it comes back on the same port with its data.
    bool iniciar(QString* erro = nullptr);
    // Stops the peer (its data stays in pastaDados until the destructor).
    void parar();
    // Arms a stop in the middle of the client's work: the first request with this
    // method whose path starts with `prefixoCaminho` (is the path before a final
    // "$") is recorded, its connection dropped, and the peer ends. Disarmed by iniciar().
    void pararNaRequisicao(const QString& metodo, const QString& prefixoCaminho);
    bool isAtivo() const;
    // The key pair may list and create buckets and put objects, but any read of an
    // object or of a bucket's listing is refused with 403. Takes effect at iniciar().
    void setSomenteEscrita(bool somenteEscrita) { fSomenteEscrita = somenteEscrita; }

    int getPorta() const { return fPorta; }
    QString getPastaDados() const;
    // A connection description that reaches the peer over http.
    TConexaoS3 getConexao() const;
    // Writes the same connection into the installation settings of the current
    // program folder (PastaPrograma), as the program reads it.
    void gravarInstalacao() const;

    // Every request recorded so far, oldest first: metodo, caminho, cabecalhos
    // (names in lower case), sha256Corpo, tamanhoCorpo, conexao (the client's
    // port: requests on one connection share it), assinatura {valida, status,
    // codigo, escopo, assinados, motivo}, and recusada (the error code) when the
    // peer refused the request itself.
    QList<QJsonObject> getRequisicoes() const;
    // Only those with this method whose path starts with `prefixoCaminho`.
    QList<QJsonObject> getRequisicoes(const QString& metodo, const QString& prefixoCaminho = {}) const;

private:
    QString arquivoParada() const;

    std::unique_ptr<QTemporaryDir> fPasta;
    std::unique_ptr<QProcess> fProcesso;
    int fPorta = 0;
    bool fSomenteEscrita = false;
};
