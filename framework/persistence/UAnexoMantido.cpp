#include "UAnexoMantido.h"

#include <ibase.h>

#include "UAcessoDados.h"
#include "UConsulta.h"
#include "UFbConexao.h"
#include "ULog.h"

namespace AnexoMantido {

namespace {

// Lets go of the client's side of a lost attachment: the next use attaches anew.
void soltar(TFbConexao& conexao)
{
    try {
        conexao.desconectar();
    } catch (const std::exception&) {
        // the attachment is gone already: only the client's side of it is let go
    }
}

void anexar(TFbConexao& conexao, const QString& nomeConfiguracao)
{
    try {
        conexao.conectar();
    } catch (const std::exception& e) {
        if (isPerdido(e)) {
            falhar(nomeConfiguracao, e);
        }
        throw;
    }
}

// A failure on the connection is its attachment's when the engine says so, when the connection
// was let go under the statement (the program's own disconnect), or when the attachment no longer
// serves: the layers above tell a failed write in words of their own.
bool perdeuAnexo(TFbConexao& conexao, const std::exception& e)
{
    if (isPerdido(e) || !conexao.isConectado()) {
        return true;
    }
    try {
        conexao.verificarAnexo();
        return false;
    } catch (const std::exception& verificacao) {
        return isPerdido(verificacao);
    }
}

}  // namespace

bool isPerdido(const std::exception& e)
{
    const auto* banco = dynamic_cast<const EBancoDados*>(&e);
    if (!banco) {
        return false;
    }
    switch (banco->getCodigo()) {
    case isc_att_shutdown:        // the attachment was killed or the database shut down under it
    case isc_shutdown:            // the database is shut down
    case isc_shutinprog:
    case isc_network_error:       // the server cannot be reached, or went away
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_net_connect_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_bad_db_handle:       // the client library let go of the attachment
    case isc_unavailable:         // no server answers for the database
        return true;
    default:
        return false;
    }
}

void falhar(const QString& nomeConfiguracao, const std::exception& causa)
{
    // the user gets the sentence, the log the engine's words
    Sistema::salvarLog(QStringLiteral("Falha ao conectar ao banco de dados (configuração \"%1\"): %2")
                           .arg(nomeConfiguracao, mensagemDe(causa)));
    throw TAcessoDados::falhaConexao(nomeConfiguracao);
}

void registrarPerda(const QString& nomeConfiguracao, const std::exception& causa)
{
    Sistema::salvarLog(QStringLiteral("Conexão mantida com o banco de dados perdida (configuração \"%1\"); "
                                      "conectando de novo: %2")
                           .arg(nomeConfiguracao, mensagemDe(causa)));
}

void ler(TFbConexao& conexao, const QString& nomeConfiguracao, const std::function<void()>& leitura)
{
    // at most twice: after a loss the connection is let go, so the second read is on a new attachment
    for (;;) {
        const bool mantida = conexao.isConectado();
        const bool pendentes = mantida && conexao.hasAlteracoesPendentes();
        anexar(conexao, nomeConfiguracao);
        try {
            leitura();
            return;
        } catch (const std::exception& e) {
            if (!perdeuAnexo(conexao, e)) {
                throw;
            }
            soltar(conexao);
            if (!mantida || pendentes) {
                falhar(nomeConfiguracao, e);
            }
            registrarPerda(nomeConfiguracao, e);
        }
    }
}

void gravar(TFbConexao& conexao, const QString& nomeConfiguracao, const std::function<void()>& gravacao)
{
    if (conexao.isConectado()) {
        try {
            conexao.verificarAnexo();
        } catch (const std::exception& e) {
            if (!perdeuAnexo(conexao, e)) {
                throw;
            }
            const bool pendentes = conexao.hasAlteracoesPendentes();
            soltar(conexao);
            if (pendentes) {
                falhar(nomeConfiguracao, e);
            }
            // nothing of the write was sent: it runs whole on the new attachment
            registrarPerda(nomeConfiguracao, e);
        }
    }
    anexar(conexao, nomeConfiguracao);
    try {
        gravacao();
    } catch (const std::exception& e) {
        if (!perdeuAnexo(conexao, e)) {
            throw;
        }
        // it may have reached the server: told, never run again
        soltar(conexao);
        falhar(nomeConfiguracao, e);
    }
}

}  // namespace AnexoMantido
