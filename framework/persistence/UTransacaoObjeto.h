#pragma once

#include <mutex>

#include <QString>

class TFbConexao;

// The rows of one object (its ancestors' rows and its own) written in one transaction,
// whatever the persistence mode, under a savepoint, so that a failure takes back this
// object's rows alone. In manual persistence (a unit of work's or a controller's own
// transaction) the writes before it stay pending. In automatic persistence the connection
// stops committing each statement until the object's writes end and then commits them
// together; after a failure it commits what else was pending (a selectable procedure's
// rows under a cursor still open), as automatic persistence commits every statement.
// Not confirmed when it goes: everything it covered is undone. Holds the connection's
// lock meanwhile, so that no other thread's statement joins the object's transaction.
class TTransacaoObjeto {
public:
    explicit TTransacaoObjeto(TFbConexao* conexao);
    ~TTransacaoObjeto();
    TTransacaoObjeto(const TTransacaoObjeto&) = delete;
    TTransacaoObjeto& operator=(const TTransacaoObjeto&) = delete;

    // The object's writes are done: committed (automatic) or kept in the transaction (manual).
    void confirmar();

private:
    void executar(const QString& instrucao);
    void desfazer() noexcept;

    TFbConexao* fConexao;
    std::unique_lock<std::recursive_mutex> fTrava;
    bool fAutomatica = false;
    QString fPontoSalvamento;
    bool fConcluida = false;
};
