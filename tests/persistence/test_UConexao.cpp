#include <gtest/gtest.h>

#include "EntidadesDao.h"
#include "UConexao.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "comum/LogTeste.h"

// The unit of work against the test run's server, watched from the test's own connection.

namespace {

std::unique_ptr<TItemDao> novoItem(qint32 id, const QString& nome)
{
    auto item = std::make_unique<TItemDao>();
    item->fId = id;
    item->fNome = nome;
    return item;
}

}  // namespace

class ConexaoServidor : public ServidorDao {
protected:
    int itens() { return valor(conexao.get(), QStringLiteral("select count(*) from ITEM_DAO")).toInt(); }
};

TEST_F(ConexaoServidor, AutomaticaEPeriodica)
{
    TConexao unidade(configuracao);
    EXPECT_TRUE(unidade.isPersistenciaAutomatica());
    unidade.inserir(novoItem(1, "um").get());
    EXPECT_EQ(itens(), 1);  // committed at once

    unidade.setPersistenciaPeriodica(3);
    EXPECT_EQ(unidade.getMaximoManipulacoes(), 3);
    unidade.inserir(novoItem(2, "dois").get());
    unidade.inserir(novoItem(3, "tres").get());
    EXPECT_EQ(itens(), 1);
    unidade.inserir(novoItem(4, "quatro").get());
    EXPECT_EQ(itens(), 4);  // the third write committed the three

    // a failing fourth: the three before it were committed, nothing is rolled back
    unidade.inserir(novoItem(5, "cinco").get());
    unidade.inserir(novoItem(6, "seis").get());
    unidade.inserir(novoItem(7, "sete").get());
    EXPECT_EQ(itens(), 7);
    EXPECT_THROW(unidade.inserir(novoItem(7, "repetido").get()), EExcecao);
    EXPECT_EQ(itens(), 7);

    EXPECT_THROW(
        {
            try {
                unidade.setPersistenciaPeriodica(1);
            } catch (const EParametroForaIntervalo& e) {
                EXPECT_EQ(e.mensagem(), QStringLiteral("Parâmetro fora do Intervalo em Conexão."));
                throw;
            }
        },
        EParametroForaIntervalo);

    // switching to manual commits what is pending
    unidade.inserir(novoItem(8, "oito").get());
    EXPECT_EQ(itens(), 7);
    unidade.setPersistenciaManual();
    EXPECT_EQ(itens(), 8);
}

TEST_F(ConexaoServidor, ManualPersistirEReverter)
{
    TConexao unidade(configuracao);
    unidade.setPersistenciaManual();
    unidade.inserir(novoItem(1, "um").get());
    unidade.inserir(novoItem(2, "dois").get());
    EXPECT_EQ(itens(), 0);
    unidade.persistir();
    EXPECT_EQ(itens(), 2);

    unidade.inserir(novoItem(3, "tres").get());
    auto dois = novoItem(2, "alterado");
    unidade.alterar(dois.get());
    unidade.reverter();
    EXPECT_EQ(itens(), 2);
    EXPECT_EQ(valor(conexao.get(), "select NOME from ITEM_DAO where ID = 2").toString(), QStringLiteral("dois"));
}

TEST_F(ConexaoServidor, LeiturasEEscritasPorCondicao)
{
    preencherItens(15);
    TConexao unidade(configuracao);
    TItemDao exemplo;
    EXPECT_THROW(unidade.listar(static_cast<const TObject*>(nullptr)), EObjetoNulo);

    // search by the example's key, none when nothing matches, the first of two
    exemplo.fId = 4;
    auto quatro = unidade.buscar(&exemplo);
    ASSERT_TRUE(quatro);
    EXPECT_EQ(static_cast<TItemDao*>(quatro.get())->fNome, QStringLiteral("item 4"));
    exemplo.fId = 99;
    EXPECT_FALSE(unidade.buscar(&exemplo));
    TParametro parametroGrupo("GRUPO", 1);
    TRef<ICondicao> grupo = TCondicao::nova<TItemDao>()->atributo("grupo")->igual(&parametroGrupo);
    EXPECT_TRUE(unidade.buscar<TItemDao>(grupo));

    // five objects of the condition updated and counted as five writes
    EXPECT_EQ(unidade.listar(&exemplo, grupo).size(), 5);
    EXPECT_EQ(unidade.getDadosListagem().quantidadePaginas, 1);
    unidade.setPersistenciaPeriodica(10);
    EXPECT_EQ(unidade.alterar(&exemplo, grupo), 5);
    EXPECT_EQ(unidade.getQuantidadeManipulacoes(), 5);
    EXPECT_EQ(unidade.deletar(&exemplo, grupo), 5);
    EXPECT_EQ(unidade.getQuantidadeManipulacoes(), 0);  // the tenth write committed
    EXPECT_EQ(itens(), 10);
    EXPECT_EQ(unidade.deletar(&exemplo, TCondicao::nova<TItemDao>()->atributo("id")->igual(500)), 0);
}

// Updating or deleting the objects of a condition without text is refused before any row is read
// or written; without a condition the write is the object's own.
TEST_F(ConexaoServidor, EscritaPorCondicaoSemTextoRecusada)
{
    preencherItens(3);
    TConexao unidade(configuracao);
    const std::pair<const char*, TCondicaoRef> condicoes[] = {
        {"vazia", TCondicaoRef(TCondicao::nova<TItemDao>())},
        {"em branco", TCondicaoRef(criar<TCondicao>(QStringLiteral("  ")))},
    };
    const std::pair<const char*, std::function<int(TObject*, const TCondicaoRef&)>> escritas[] = {
        {"UPDATE", [&](TObject* o, const TCondicaoRef& c) { return unidade.alterar(o, c); }},
        {"DELETE", [&](TObject* o, const TCondicaoRef& c) { return unidade.deletar(o, c); }},
    };
    auto exemplo = novoItem(1, "alterado");
    for (const auto& [instrucao, escrever] : escritas) {
        for (const auto& [nome, condicao] : condicoes) {
            QString mensagem;
            try {
                escrever(exemplo.get(), condicao);
            } catch (const std::exception& e) {
                mensagem = mensagemDe(e);
            }
            EXPECT_EQ(mensagem.toStdString(), std::string("A instrução ") + instrucao
                                                  + " sem condição foi recusada: ela alcançaria todos os registros da "
                                                    "tabela \"ITEM_DAO\".")
                << nome;
        }
    }
    EXPECT_EQ(valor(conexao.get(), "select list(NOME, ',') from (select NOME from ITEM_DAO order by ID)").toString(),
              QStringLiteral("item 1,item 2,item 3"));
    EXPECT_EQ(unidade.alterar(exemplo.get()), 1);
    EXPECT_EQ(unidade.deletar(exemplo.get()), 1);
    EXPECT_EQ(itens(), 2);
}

// In automatic persistence a read, a failed one too, ends the transaction it ran in: no reading
// transaction stays open on the server. In manual persistence the transaction goes on.
TEST_F(ConexaoServidor, LeituraAutomaticaNaoDeixaTransacaoAberta)
{
    preencherItens(2);
    struct TCaso {
        const char* nome;
        bool manual;
        bool falha;
    };
    const TCaso casos[] = {
        {"automática", false, false},
        {"automática com falha", false, true},
        {"manual", true, false},
        {"manual com falha", true, true},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TConexao unidade(configuracao);
        if (caso.manual) {
            unidade.setPersistenciaManual();
        }
        const QVariant transacao = [&] {
            TFbConsulta q(unidade.getConexaoBanco());
            q.setSql(QStringLiteral("select CURRENT_TRANSACTION from RDB$DATABASE"));
            q.abrir();
            return q.getValor(0);
        }();
        TItemDao exemplo;
        if (caso.falha) {
            EXPECT_THROW(unidade.listar(&exemplo, TCondicaoRef(criar<TCondicao>(QStringLiteral("NAO_EXISTE = 1")))),
                         std::exception);
        } else {
            EXPECT_EQ(unidade.listar(&exemplo).size(), 2);
        }
        // a connection of its own: the server's monitoring tables as they are now
        auto observador = novaConexao();
        EXPECT_EQ(valor(observador.get(), QStringLiteral("select count(*) from MON$TRANSACTIONS where "
                                                         "MON$TRANSACTION_ID = %1")
                                              .arg(transacao.toLongLong()))
                      .toInt(),
                  caso.manual ? 1 : 0);
    }
}

// A failed write rolls back only in automatic persistence: in periodic and manual persistence
// the writes before it stay pending and are committed with the next ones.
TEST_F(ConexaoServidor, FalhaForaDaAutomaticaNaoDesfazOPendente)
{
    TConexao unidade(configuracao);
    unidade.inserir(novoItem(100, "existente").get());

    unidade.setPersistenciaPeriodica(3);
    unidade.inserir(novoItem(1, "um").get());
    EXPECT_THROW(unidade.inserir(novoItem(100, "repetido").get()), EExcecao);
    EXPECT_EQ(itens(), 1);
    unidade.inserir(novoItem(2, "dois").get());
    unidade.inserir(novoItem(3, "tres").get());  // the third write commits "um" too
    EXPECT_EQ(itens(), 4);

    unidade.setPersistenciaManual();
    unidade.inserir(novoItem(4, "quatro").get());
    EXPECT_THROW(unidade.inserir(novoItem(100, "repetido").get()), EExcecao);
    unidade.persistir();
    EXPECT_EQ(itens(), 5);
}

// Writes a periodic or manual unit did not commit are undone when it is freed, with a line
// in the program's log saying how many and where.
TEST_F(ConexaoServidor, EscritasDesfeitasAoLiberarFicamNoLog)
{
    {
        TConexao unidade(configuracao);
        unidade.setPersistenciaManual();
        unidade.inserir(novoItem(1, "um").get());
        unidade.inserir(novoItem(2, "dois").get());
    }
    {
        TConexao unidade(configuracao);
        unidade.setPersistenciaPeriodica(5);
        unidade.inserir(novoItem(3, "tres").get());
    }
    {
        // nothing left to undo: no line
        TConexao manual(configuracao);
        manual.setPersistenciaManual();
        manual.inserir(novoItem(4, "quatro").get());
        manual.persistir();
        TConexao automatica(configuracao);
        automatica.inserir(novoItem(5, "cinco").get());
    }
    EXPECT_EQ(itens(), 2);
    const QStringList linhas =
        TLogTeste::ler(QStringLiteral("KestroConnect")).split(QStringLiteral("\r\n")).filter(QStringLiteral("Unidade de trabalho"));
    ASSERT_EQ(linhas.size(), 2) << linhas.join(QLatin1Char('\n')).toStdString();
    const QString onde = QStringLiteral(" não gravada(s), desfeita(s): configuração \"%1\", banco \"%2\".")
                             .arg(configuracao->getNome(), banco->novaConexao()->getEnderecoBanco());
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("Unidade de trabalho liberada com 2 escrita(s)") + onde))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].contains(QStringLiteral("Unidade de trabalho liberada com 1 escrita(s)") + onde))
        << linhas[1].toStdString();
}
