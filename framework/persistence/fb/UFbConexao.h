#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include <QString>

class TFbConsulta;
struct TFbAnexoNativo;  // the client library's attachment and transaction (UFbCliente.h)

// A connection to a Firebird database through the client library's object interface:
// character set WIN1252, dialect 3. Without a server the database is opened by the
// in-process engine. Statements run in the connection's transaction: in auto-commit
// mode each statement is committed (retaining) as soon as it has run, and a read
// cursor again when its last row is read or it is closed; otherwise
// the transaction stays open until it is committed or rolled back.
// Freeing the connection rolls back an open transaction before detaching.
class TFbConexao {
public:
    TFbConexao();
    ~TFbConexao();
    TFbConexao(const TFbConexao&) = delete;
    TFbConexao& operator=(const TFbConexao&) = delete;

    // Connection settings; a change takes effect at the next connect.
    void setProvedor(const QString& provedor) { fProvedor = provedor; }  // "InterBase"
    const QString& getProvedor() const { return fProvedor; }
    // "host" or "host/porta"; empty: the in-process engine.
    void setServidor(const QString& servidor) { fServidor = servidor; }
    const QString& getServidor() const { return fServidor; }
    // Port for a server given without one (0: the server text decides).
    void setPorta(int porta) { fPorta = porta; }
    int getPorta() const { return fPorta; }
    void setBanco(const QString& banco) { fBanco = banco; }
    const QString& getBanco() const { return fBanco; }
    void setUsuario(const QString& usuario) { fUsuario = usuario; }
    const QString& getUsuario() const { return fUsuario; }
    void setSenha(const QString& senha) { fSenha = senha; }
    // Client library named by the configuration (kept for information: the client library
    // linked into the program is the one used).
    void setBibliotecaCliente(const QString& caminho) { fBibliotecaCliente = caminho; }
    const QString& getBibliotecaCliente() const { return fBibliotecaCliente; }

    // What the engine is given to open: "host/porta:banco", "host:banco" or "banco".
    QString getEnderecoBanco() const;
    // Provider, server, port, database and user (never the password), for comparing
    // two connections' settings.
    QString getStringConexao() const;

    // Called after every successful connect.
    using TEventoConexao = std::function<void(TFbConexao&)>;
    void setAposConectar(TEventoConexao evento) { fAposConectar = std::move(evento); }
    const TEventoConexao& getAposConectar() const { return fAposConectar; }

    void conectar();
    // Rolls back an open transaction, then detaches.
    void desconectar();
    bool isConectado() const;

    // Creates the database (WIN1252, dialect 3) and leaves the connection connected to it.
    void criarBanco();
    // Drops the connected database.
    void removerBanco();

    // Transactions.
    void setAutoCommit(bool autoCommit) { fAutoCommit = autoCommit; }
    bool isAutoCommit() const { return fAutoCommit; }
    // The connection's transactions only read (set before they start).
    void setSomenteLeitura(bool somenteLeitura) { fSomenteLeitura = somenteLeitura; }
    bool isSomenteLeitura() const { return fSomenteLeitura; }
    // How long a statement waits for a row or table another transaction holds (set before the
    // transaction starts): ESPERA_SEM_LIMITE (the default) until it is free, 0 not at all, else
    // that many seconds; then it fails with a lock conflict (isConflitoBloqueio).
    static constexpr int ESPERA_SEM_LIMITE = -1;
    void setEsperaBloqueio(int segundos) { fEsperaBloqueio = segundos; }
    int getEsperaBloqueio() const { return fEsperaBloqueio; }
    // Whether the failure is the engine's refusal to wait any longer for what another
    // transaction holds (a lock conflict or time-out, an object in use, a deadlock).
    static bool isConflitoBloqueio(const std::exception& e);
    void iniciarTransacao();
    bool isTransacaoAberta() const;
    // Whether a statement that may have written ran since the transaction began or was
    // last committed or rolled back.
    bool hasAlteracoesPendentes() const { return fAlteracoesPendentes; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    // For the queries of this connection.
    TFbAnexoNativo* getNativo() const { return fNativo.get(); }
    void garantirTransacao();                  // starts one when none is open
    void aposInstrucao(bool escreveu);         // auto-commit and the pending-writes note
    void registrarConsulta(TFbConsulta* consulta);
    void desregistrarConsulta(TFbConsulta* consulta);
    std::recursive_mutex& trava() const { return fTrava; }

private:
    void anexar(bool criar);
    void fecharCursores();
    void liberarConsultas();
    void terminarTransacao(bool confirmar, bool reter);

    QString fProvedor = QStringLiteral("InterBase");
    QString fServidor;
    int fPorta = 0;
    QString fBanco;
    QString fUsuario;
    QString fSenha;
    QString fBibliotecaCliente;
    TEventoConexao fAposConectar;
    bool fAutoCommit = true;
    bool fSomenteLeitura = false;
    int fEsperaBloqueio = ESPERA_SEM_LIMITE;
    bool fAlteracoesPendentes = false;

    std::unique_ptr<TFbAnexoNativo> fNativo;
    std::set<TFbConsulta*> fConsultas;
    mutable std::recursive_mutex fTrava;
};
