#include "UConexaoMantida.h"

#include "UAnexoMantido.h"
#include "UConexao.h"
#include "UFbConexao.h"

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
            const bool perdido = AnexoMantido::isPerdido(e) || (mantida && !isConectada(unidade));
            const QString nome = nomeConfiguracao(unidade);
            descartar();
            if (perdido && mantida && primeira) {
                // died while it was kept: read once more through a new attachment
                AnexoMantido::registrarPerda(nome, e);
                continue;
            }
            if (perdido) {
                AnexoMantido::falhar(nome, e);
            }
            throw;
        }
    }
}
