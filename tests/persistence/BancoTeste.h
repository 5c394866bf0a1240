#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QTemporaryDir>

class TFbConexao;

// The Firebird peers of the persistence tests: the in-process engine, with databases in
// a temporary folder, and the loopback server that the test command starts
// (KESTRO_FB_SERVIDOR "host/porta", KESTRO_FB_SENHA, KESTRO_FB_PASTA for its files).
namespace BancoTeste {

bool servidorDisponivel();
QString servidor();
QString senha();
// A new database file name in the server's folder.
QString novoCaminhoServidor(const QString& prefixo);
// A new database on the server under exactly that file name (the automatic tables look at it),
// in a folder of its own; answers its path.
QString criarBancoServidor(const QString& arquivo);
// Drops a database criarBancoServidor made, and its folder (one a failed test left attached stays).
void removerBancoServidor(const QString& caminho);

}  // namespace BancoTeste

// A database made for one test and dropped at its end: in the in-process engine, or
// on the loopback server.
class TBancoTemporario {
public:
    enum class TLocal { Embutido, Servidor };
    explicit TBancoTemporario(TLocal local = TLocal::Embutido);
    ~TBancoTemporario();

    // A new connection to the database (not connected yet), owned by the caller.
    std::unique_ptr<TFbConexao> novaConexao() const;
    // Waits until the engine shows a statement of another connection whose text contains
    // `trecho` running in two snapshots one after the other: it waits for a row or key that
    // another transaction holds. False when it never did, or `desistir` held first.
    bool aguardarInstrucaoEmEspera(const QString& trecho, const std::function<bool()>& desistir = {}) const;
    const QString& getCaminho() const { return fCaminho; }
    const QString& getServidor() const { return fServidor; }
    const QString& getSenha() const { return fSenha; }

private:
    QTemporaryDir fPasta;
    QString fCaminho;
    QString fServidor;
    QString fSenha;
};
