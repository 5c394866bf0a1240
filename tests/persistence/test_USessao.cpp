#include <gtest/gtest.h>

#include <QFile>

#include "AnexosServidor.h"
#include "EntidadesDao.h"
#include "UArquivoIni.h"
#include "UConexao.h"
#include "UPastaPrograma.h"
#include "USessao.h"

// Contexts: their registry, cached lists against the test run's server, values and settings.

using TChaves = std::vector<std::pair<QString, QVariant>>;

class SessaoServidor : public ServidorDao {
protected:
    void TearDown() override
    {
        TSessao::liberarInstancias();
        ServidorDao::TearDown();
    }
};

TEST_F(SessaoServidor, RegistroPorIdentificacao)
{
    EXPECT_THROW(
        {
            try {
                TSessao::getInstancia(QStringLiteral("   "));
            } catch (const EExcecao& e) {
                EXPECT_EQ(e.mensagem(), QStringLiteral("Parâmetro vazio em Sessão"));
                throw;
            }
        },
        EExcecao);
    TSessao* comEspacos = TSessao::getInstancia(QStringLiteral(" vendas "));
    EXPECT_EQ(comEspacos->getIdentificacao(), QStringLiteral(" vendas "));
    EXPECT_EQ(TSessao::getInstancia(QStringLiteral(" vendas ")), comEspacos);
    EXPECT_NE(TSessao::getInstancia(QStringLiteral("vendas")), comEspacos);
    EXPECT_EQ(TSessao::getInstanciaPrincipal(), TSessao::getInstanciaPrincipal());
    EXPECT_TRUE(TSessao::getInstanciaPrincipal()->getIdentificacao().isEmpty());
}

TEST_F(SessaoServidor, ListaGuardadaEMantidaEmDia)
{
    preencherItens(5);
    TSessao sessao;
    const auto& lista = sessao.getLista(&TItemDao::classeEstatica());
    EXPECT_EQ(lista.size(), 5);
    executar(conexao.get(), QStringLiteral("delete from ITEM_DAO where ID = 1"));
    EXPECT_EQ(&sessao.getLista(&TItemDao::classeEstatica()), &lista);  // no second query
    EXPECT_EQ(sessao.getQuantidadeListagens(), 1);
    EXPECT_EQ(lista.size(), 5);

    // a new object: a copy is cached, not the object itself; deleting removes the copy
    TItemDao novo;
    novo.fId = 9;
    novo.fNome = QStringLiteral("novo");
    sessao.atualizar(&novo, false);
    TObject* copia = sessao.getObjeto(&TItemDao::classeEstatica(), 9);
    ASSERT_NE(copia, nullptr);
    EXPECT_NE(copia, &novo);
    novo.fNome = QStringLiteral("renomeado");
    sessao.atualizar(&novo, false);
    EXPECT_EQ(static_cast<TItemDao*>(copia)->fNome, QStringLiteral("renomeado"));
    sessao.atualizar(&novo, true);
    EXPECT_EQ(sessao.getObjeto(&TItemDao::classeEstatica(), 9), nullptr);
    EXPECT_EQ(lista.size(), 5);

    // by key names, attribute or column
    EXPECT_NE(sessao.getObjeto(&TItemDao::classeEstatica(), TChaves{{QStringLiteral("ID"), 3}}), nullptr);
    EXPECT_THROW(sessao.getObjeto(&TItemDao::classeEstatica(), TChaves{{QStringLiteral("nada"), 3}}), EExcecao);
    EXPECT_THROW(sessao.getObjeto(&TParDao::classeEstatica(), 1), EExcecao);

    // a class without a cached list is left alone
    TParDao par;
    sessao.atualizar(&par, false);
    EXPECT_FALSE(sessao.temLista(&TParDao::classeEstatica()));
}

// The context keeps its reading unit of work between the user's actions: a table cached after
// its attachment died (killed, or every attachment ended as a server restart ends them) is read
// through a new one, at once and for every later table.
TEST_F(SessaoServidor, TabelaGuardadaDepoisDeOAnexoSePerder)
{
    preencherItens(5);
    executar(conexao.get(), QStringLiteral("insert into PAR_DAO (A, B, TEXTO) values (1, 2, 'par')"));
    executar(conexao.get(), QStringLiteral("insert into PESSOA_DAO (ID, NOME) values (1, 'pessoa')"));
    const struct {
        const char* nome;
        bool todos;
        const TClasse* classe;
    } casos[] = {
        {"anexo da sessão derrubado", false, &TParDao::classeEstatica()},
        {"todos os anexos derrubados", true, &TPessoaDao::classeEstatica()},
    };
    TSessao sessao;
    ASSERT_EQ(sessao.getLista(&TItemDao::classeEstatica()).size(), 5);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TConexao* antes = sessao.getConexao();
        const qint64 anexo = AnexosServidor::idAnexo(antes->getConexaoBanco());
        if (caso.todos) {
            AnexosServidor::derrubarOutros(conexao.get());
        } else {
            AnexosServidor::derrubar(conexao.get(), anexo);
        }
        EXPECT_EQ(sessao.getLista(caso.classe).size(), 1);
        EXPECT_NE(sessao.getConexao(), antes);
    }
    EXPECT_EQ(sessao.getQuantidadeListagens(), 3);
}

TEST(Sessao, PropriedadesECores)
{
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    {
        TSessao sessao;
        EXPECT_THROW(
            {
                try {
                    sessao.getIdEmpresaSelecionada();
                } catch (const EExcecao& e) {
                    EXPECT_EQ(e.mensagem(), QStringLiteral("Propriedade não definida \"Empresa Selecionada\"."));
                    throw;
                }
            },
            EExcecao);
        sessao.setIdEmpresaSelecionada(12);
        EXPECT_EQ(sessao.getIdEmpresaSelecionada(), 12);
        sessao.setPropriedadeObjeto(QStringLiteral("item"), new TItemDao());
        EXPECT_NE(sessao.getPropriedadeObjeto(QStringLiteral("item")), nullptr);

        // no "Validacao" section: the defaults
        EXPECT_EQ(sessao.getCorCampoImportante(), 14680062);
        EXPECT_EQ(sessao.getCorCampoObrigatorio(), 15264255);
        sessao.setCorCampoObrigatorio(255);
        EXPECT_EQ(sessao.getCorCampoObrigatorio(), 255);
        EXPECT_TRUE(QFile::exists(sessao.getArquivoIni()->caminho()));
        EXPECT_TRUE(sessao.getArquivoIni()->caminho().startsWith(pasta.path() + QStringLiteral("/Sessao/")));
    }
    PastaPrograma::restaurar();
}

// The views keep their per-form values in the context's file under a section named after
// the program's path and the form: the name holds "/" and must come back as it is, and a
// colour written afterwards must keep those lines.
TEST(Sessao, ArquivoIniComSecaoComBarrasGravadoComoEscrito)
{
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    const QString secao = QStringLiteral("/opt/kestro/KestroConnect/frmClientes");
    QString arquivo;
    {
        TSessao sessao;
        sessao.setCorCampoObrigatorio(255);
        TArquivoIni* ini = sessao.getArquivoIni();
        arquivo = ini->caminho();
        ini->escreverTexto(secao, QStringLiteral("Largura"), QStringLiteral("640"));
        ini->salvar();
        sessao.setCorCampoImportante(65280);
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Validacao]\r\n"
                                      "Campo Obrigatorio=255\r\n"
                                      "Campo Importante=65280\r\n"
                                      "[/opt/kestro/KestroConnect/frmClientes]\r\n"
                                      "Largura=640\r\n"));
    f.close();

    // a new context reads what the file holds
    TSessao outra;
    EXPECT_EQ(outra.getCorCampoImportante(), 65280);
    EXPECT_EQ(outra.getCorCampoObrigatorio(), 255);
    EXPECT_EQ(outra.getArquivoIni()->lerTexto(secao, QStringLiteral("Largura")), QStringLiteral("640"));
    PastaPrograma::restaurar();
}
