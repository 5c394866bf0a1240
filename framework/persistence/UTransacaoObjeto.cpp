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
        return;
    }
    fPontoSalvamento = QStringLiteral("OBJETO_%1").arg(++sequenciaPontoSalvamento);
    try {
        executar(QStringLiteral("SAVEPOINT ") + fPontoSalvamento);
    } catch (...) {
        fPontoSalvamento.clear();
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
    if (fAutomatica) {
        fConexao->commitRetaining();
        fConexao->setAutoCommit(true);
    } else {
        executar(QStringLiteral("RELEASE SAVEPOINT ") + fPontoSalvamento + QStringLiteral(" ONLY"));
    }
    fConcluida = true;
}

void TTransacaoObjeto::desfazer() noexcept
{
    try {
        if (fAutomatica) {
            fConexao->setAutoCommit(true);
            fConexao->rollbackRetaining();
        } else if (!fPontoSalvamento.isEmpty()) {
            executar(QStringLiteral("ROLLBACK TO SAVEPOINT ") + fPontoSalvamento);
            executar(QStringLiteral("RELEASE SAVEPOINT ") + fPontoSalvamento + QStringLiteral(" ONLY"));
        }
    } catch (const std::exception&) {
        // the failure that brought us here is the one the caller sees
    }
}
