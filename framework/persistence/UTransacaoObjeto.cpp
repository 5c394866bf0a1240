#include "UTransacaoObjeto.h"

#include <atomic>

#include "UFbConexao.h"
#include "UFbConsulta.h"

namespace {

// Savepoints of nested objects (an ancestor's part inside its descendant) need names of their own.
std::atomic<quint64> sequenciaPontoSalvamento{0};

}  // namespace

TTransacaoObjeto::TTransacaoObjeto(TFbConexao* conexao) : fConexao(conexao), fTrava(conexao->trava())
{
    if (fConexao->isAutoCommit()) {
        fAutomatica = true;
        fConexao->setAutoCommit(false);
    }
    fPontoSalvamento = QStringLiteral("OBJETO_%1").arg(++sequenciaPontoSalvamento);
    try {
        executar(QStringLiteral("SAVEPOINT ") + fPontoSalvamento);
    } catch (...) {
        fPontoSalvamento.clear();
        if (fAutomatica) {
            fConexao->setAutoCommit(true);
        }
        throw;
    }
}

TTransacaoObjeto::~TTransacaoObjeto()
{
    if (!fConcluida) {
        desfazer();
    }
}

void TTransacaoObjeto::executar(const QString& instrucao)
{
    TFbConsulta consulta(fConexao);
    consulta.setSql(instrucao);
    consulta.executar();
}

void TTransacaoObjeto::confirmar()
{
    executar(QStringLiteral("RELEASE SAVEPOINT ") + fPontoSalvamento + QStringLiteral(" ONLY"));
    if (fAutomatica) {
        fConexao->commitRetaining();
        fConexao->setAutoCommit(true);
    }
    fConcluida = true;
}

void TTransacaoObjeto::desfazer() noexcept
{
    bool desfeito = false;
    try {
        executar(QStringLiteral("ROLLBACK TO SAVEPOINT ") + fPontoSalvamento);
        desfeito = true;
        executar(QStringLiteral("RELEASE SAVEPOINT ") + fPontoSalvamento + QStringLiteral(" ONLY"));
    } catch (const std::exception&) {
        // the failure that brought us here is the one the caller sees
    }
    if (!fAutomatica) {
        return;
    }
    // what else the transaction holds (the rows a procedure wrote under a cursor still open) was
    // written in automatic persistence and is committed as every statement there is; only when
    // the object's own rows could not be taken back does everything pending go with them
    fConexao->setAutoCommit(true);
    try {
        if (desfeito) {
            fConexao->commitRetaining();
        } else {
            fConexao->rollbackRetaining();
        }
    } catch (const std::exception&) {
        // as above
    }
}
