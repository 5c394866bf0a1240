#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "AnexosServidor.h"
#include "EntidadesDao.h"
#include "UConexao.h"
#include "UConexaoMantida.h"
#include "UConsulta.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "comum/LogTeste.h"

// A unit of work kept between reads against the test run's server: its attachment killed
// from another attachment, every attachment ended as a server restart ends them, the server
// out of reach for the new attachment, and failures that are not the attachment's.

namespace {

class ConexaoMantidaServidor : public ServidorDao {
protected:
    void SetUp() override
    {
        ServidorDao::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        preencherItens(30);
        servidor = configuracao->getServidor();
    }
    void TearDown() override
    {
        mantida.descartar();
        if (configuracao) {
            configuracao->setServidor(servidor);
        }
        ServidorDao::TearDown();
    }

    // A read of every item, noting whether the unit of work it was given was new.
    void lerItens()
    {
        mantida.ler(configuracao, [this](TConexao& c, bool nova) {
            novas.push_back(nova);
            linhas = int(c.listar(&TItemDao::classeEstatica(), TCondicaoRef(), 0).size());
        });
    }
    // The server of the configuration stops answering: nobody listens on port 1.
    void servidorForaDoAlcance() { configuracao->setServidor(QStringLiteral("127.0.0.1/1")); }

    TConexaoMantida mantida;
    QString servidor;
    std::vector<bool> novas;
    int linhas = 0;
};

const QString kMensagemConexao =
    QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração \"%1\".");

TEST_F(ConexaoMantidaServidor, AnexoPerdidoEnquantoGuardadoLidoDeNovoUmaVez)
{
    enum class TPerda { Nenhuma, AnexoDerrubado, TodosDerrubados, DesconectadasPeloPrograma };
    struct Caso {
        const char* nome;
        TPerda perda;
        bool foraDoAlcance;       // the new attachment cannot be made either
        std::vector<bool> novas;  // the reads run, each told whether its unit was new
        bool falha;
    };
    const std::vector<Caso> casos = {
        {"nada perdido: a mesma unidade", TPerda::Nenhuma, false, {false}, false},
        {"anexo derrubado: lido de novo por outro", TPerda::AnexoDerrubado, false, {false, true}, false},
        {"todos os anexos derrubados (servidor reiniciado)", TPerda::TodosDerrubados, false, {false, true}, false},
        {"conexões desconectadas pelo programa", TPerda::DesconectadasPeloPrograma, false, {false, true}, false},
        {"anexo derrubado e o servidor fora do alcance", TPerda::AnexoDerrubado, true, {false, true}, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        lerItens();
        ASSERT_EQ(linhas, 30);
        TConexao* guardada = &mantida.getConexao(configuracao);
        const qint64 anexo = AnexosServidor::idAnexo(guardada->getConexaoBanco());
        if (caso.perda == TPerda::AnexoDerrubado) {
            AnexosServidor::derrubar(conexao.get(), anexo);
        } else if (caso.perda == TPerda::TodosDerrubados) {
            EXPECT_GE(AnexosServidor::derrubarOutros(conexao.get()), 1);
        } else if (caso.perda == TPerda::DesconectadasPeloPrograma) {
            BancoDados::desconectarConexoes();
        }
        if (caso.foraDoAlcance) {
            servidorForaDoAlcance();
        }
        novas.clear();
        linhas = 0;
        if (caso.falha) {
            try {
                lerItens();
                ADD_FAILURE() << "the read should fail";
            } catch (const EExcecao& e) {
                EXPECT_EQ(e.mensagem(), kMensagemConexao.arg(configuracao->getNome()));
            }
            EXPECT_FALSE(mantida.temConexao()) << "the next read attaches anew";
            // the user reads the sentence; the log keeps what the engine said of both attachments
            const QString log = TLogTeste::ler(QStringLiteral("KestroConnect"));
            EXPECT_TRUE(log.contains(QStringLiteral("connection shutdown"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("Unable to complete network request"))) << log.toStdString();
            configuracao->setServidor(servidor);
        } else {
            lerItens();
            EXPECT_EQ(linhas, 30);
            EXPECT_EQ(&mantida.getConexao(configuracao) != guardada, caso.perda != TPerda::Nenhuma);
        }
        EXPECT_EQ(novas, caso.novas);
    }
}

// A unit of work that never served a read is not read twice: its failure is the attachment's
// own, told with the sentence; the next read makes another.
TEST_F(ConexaoMantidaServidor, UnidadeNovaForaDoAlcanceNaoLidaDeNovo)
{
    servidorForaDoAlcance();
    try {
        lerItens();
        ADD_FAILURE() << "the read should fail";
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), kMensagemConexao.arg(configuracao->getNome()));
    }
    EXPECT_EQ(novas, std::vector<bool>{true});
    EXPECT_FALSE(mantida.temConexao());
    configuracao->setServidor(servidor);
    novas.clear();
    lerItens();
    EXPECT_EQ(novas, std::vector<bool>{true});
    EXPECT_EQ(linhas, 30);
}

// A failure that is not a lost attachment (a statement the engine refuses, a row that cannot
// be read) reaches the caller as it came, at the first read; the unit is let go all the same.
TEST_F(ConexaoMantidaServidor, FalhaQueNaoEDoAnexoChegaComoVeio)
{
    const std::vector<std::pair<const char*, std::function<void(TConexao&)>>> casos = {
        {"instrução recusada",
         [](TConexao& c) {
             TFbConsulta q(c.getConexaoBanco());
             q.setSql(QStringLiteral("select * from TABELA_QUE_NAO_HA"));
             q.abrir();
         }},
        {"linha que não se lê", [](TConexao&) { throw EExcecao(QStringLiteral("Falha ao criar o objeto...")); }},
    };
    for (const auto& [nome, falhar] : casos) {
        SCOPED_TRACE(nome);
        lerItens();
        int chamadas = 0;
        try {
            mantida.ler(configuracao, [&, falhar = falhar](TConexao& c, bool) {
                ++chamadas;
                falhar(c);
            });
            ADD_FAILURE() << "the read should fail";
        } catch (const EBancoDados& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TABELA_QUE_NAO_HA"))) << e.what();
        } catch (const EExcecao& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao criar o objeto..."));
        }
        EXPECT_EQ(chamadas, 1);
        EXPECT_FALSE(mantida.temConexao());
    }
}

TEST(ConexaoMantida, FalhasDeAnexoPerdidoPeloCodigoDoBanco)
{
    const struct {
        long codigo;
        bool perdido;
    } casos[] = {
        {335544856, true},   // connection shutdown
        {335544721, true},   // unable to complete network request
        {335544727, true},   // error writing data to the connection
        {335544726, true},   // error reading data from the connection
        {335544528, true},   // database shutdown
        {335544569, false},  // dynamic SQL error
        {335544665, false},  // violation of a unique key
        {0, false},          // the layer's own (no engine code)
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TConexaoMantida::isAnexoPerdido(EBancoDados(QStringLiteral("x"), caso.codigo)), caso.perdido)
            << caso.codigo;
    }
    EXPECT_FALSE(TConexaoMantida::isAnexoPerdido(EExcecao(QStringLiteral("connection shutdown"))));
}

}  // namespace

