#include "UConexaoMantida.h"

#include <ibase.h>

#include "UConexao.h"
#include "UConsulta.h"
#include "UFbConexao.h"
#include "ULog.h"

namespace {

QString nomeConfiguracao(TConexao& conexao)
{
    BancoDados::TConfiguracao* configuracao = conexao.getConfiguracao();
    return configuracao ? configuracao->getNome() : QString();
}

// A unit that served a read holds its connection: asking for it attaches nothing.
bool isConectada(TConexao& conexao)
{
    try {
        return conexao.getConexaoBanco()->isConectado();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TConexaoMantida::TConexaoMantida() = default;

TConexaoMantida::~TConexaoMantida() = default;

TConexao& TConexaoMantida::getConexao(BancoDados::TConfiguracao* configuracao)
{
    if (!conexao || (configuracao && conexao->getConfiguracao() != configuracao)) {
        conexao = std::make_unique<TConexao>(configuracao);
        usada = false;
    }
    return *conexao;
}

void TConexaoMantida::descartar()
{
    conexao.reset();
    usada = false;
}

bool TConexaoMantida::isAnexoPerdido(const std::exception& e)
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

void TConexaoMantida::ler(BancoDados::TConfiguracao* configuracao,
                          const std::function<void(TConexao&, bool)>& leitura)
{
    for (bool primeira = true;; primeira = false) {
        TConexao& unidade = getConexao(configuracao);
        const bool mantida = usada;
        try {
            leitura(unidade, !mantida);
            usada = true;
            return;
        } catch (const std::exception& e) {
            // a kept unit's connection may also have been closed by the program (BancoDados::desconectarConexoes)
            const bool perdido = isAnexoPerdido(e) || (mantida && !isConectada(unidade));
            const QString nome = nomeConfiguracao(unidade);
            descartar();
            if (perdido && mantida && primeira) {
                // died while it was kept: read once more through a new attachment
                Sistema::salvarLog(QStringLiteral("Conexão mantida com o banco de dados perdida (configuração \"%1\"); "
                                                  "lendo por uma nova: %2")
                                       .arg(nome, mensagemDe(e)));
                continue;
            }
            if (perdido) {
                // the user gets the sentence, the log the engine's words
                Sistema::salvarLog(QStringLiteral("Falha ao conectar ao banco de dados (configuração \"%1\"): %2")
                                       .arg(nome, mensagemDe(e)));
                throw EExcecao(QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração "
                                              "\"%1\".")
                                   .arg(nome));
            }
            throw;
        }
    }
}
