#include <gtest/gtest.h>

#include <QThread>

#include "EntidadesDao.h"
#include "UAnotacao.h"
#include "UCondicao.h"
#include "UCtr.h"
#include "UDao.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "comum/LogTeste.h"

// The data-access object against the test run's Firebird server.

// A class that declares no key: each database's catalogue says which column is its key.
class TChaveDoBancoDao : public TObject {
    KESTRO_CLASSE(TChaveDoBancoDao)
public:
    qint32 fId = 0;
    qint32 fCodigo = 0;
    QString fNome;
};
KESTRO_DESCREVER(TChaveDoBancoDao, "UChaveDoBancoDao.TChaveDoBancoDao", TObject)
{
    c.anotar(NomeBanco("CHAVE_DO_BANCO_DAO"));
    c.campo("fId", &TChaveDoBancoDao::fId);
    c.campo("fCodigo", &TChaveDoBancoDao::fCodigo);
    c.campo("fNome", &TChaveDoBancoDao::fNome, Tamanho(40));
}

namespace {

using TDaoItem = TDao<TItemDao>;

TDadosListagem figuras(qint32 paginas, qint64 total, qint32 pagina, qint32 atual)
{
    TDadosListagem d;
    d.quantidadePaginas = paginas;
    d.quantidadeTotalRegistros = total;
    d.ultimaPaginaListada = pagina;
    d.quantidadeRegistrosPaginaAtual = atual;
    return d;
}

QString mensagem(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return mensagemDe(e);
    }
    return QStringLiteral("(nenhuma falha)");
}

}  // namespace

TEST_F(ServidorDao, PaginasDeUmaListagem)
{
    preencherItens(1500);
    TRef<TDaoItem> dao(criarObjeto<TDaoItem>(configuracao));

    auto pagina1 = dao->listar(TCondicaoRef(), 1);
    EXPECT_EQ(pagina1.size(), 1000);
    EXPECT_EQ(dao->getDadosListagem(), figuras(2, 1500, 1, 1000));
    EXPECT_EQ(pagina1[0]->fNome.left(5), QStringLiteral("item "));

    auto pagina2 = dao->listar(TCondicaoRef(), 2);
    EXPECT_EQ(pagina2.size(), 500);
    EXPECT_EQ(dao->getDadosListagem(), figuras(2, 1500, 2, 500));

    // page 0: every row, one page and no total
    auto todas = dao->listar(TCondicaoRef(), 0);
    EXPECT_EQ(todas.size(), 1500);
    EXPECT_EQ(dao->getDadosListagem().quantidadePaginas, 1);
    EXPECT_EQ(dao->getDadosListagem().quantidadeTotalRegistros, 0);

    // a condition with a value of its own is bound for the count and for the rows
    TRef<ICondicao> grupo = TCondicao::nova<TItemDao>()->atributo("grupo")->igual(new TParametro("GRUPO", 1));
    auto doGrupo = dao->listar(grupo, 1);
    EXPECT_EQ(doGrupo.size(), 500);
    EXPECT_EQ(dao->getDadosListagem(), figuras(1, 500, 1, 500));
    EXPECT_EQ(dao->getCount(grupo), 500);
    EXPECT_TRUE(dao->temRegistro(grupo));

    // 800 rows: one page, no paging
    executar(conexao.get(), QStringLiteral("delete from ITEM_DAO where ID > 800"));
    auto oitocentas = dao->listar(TCondicaoRef(), 1);
    EXPECT_EQ(oitocentas.size(), 800);
    EXPECT_EQ(dao->getDadosListagem(), figuras(1, 800, 1, 800));
}

// Values given by position are bound on the count as on the rows: the page figures and the
// paging follow the rows the condition selects.
TEST_F(ServidorDao, ValoresPosicionaisNaContagemDasPaginas)
{
    preencherItens(30);
    TRef<TDaoItem> dao(criarObjeto<TDaoItem>(configuracao));
    dao->setTamanhoPagina(4);
    TRef<ICondicao> grupo = TCondicao::nova<TItemDao>()->atributo("grupo")->igual(QStringLiteral(":GRUPO"), false);

    EXPECT_EQ(dao->listar(grupo, {}, 1, {1}).size(), 4);
    EXPECT_EQ(dao->getDadosListagem(), figuras(3, 10, 1, 4));
    EXPECT_EQ(dao->listar(grupo, {}, 3, {1}).size(), 2);
    EXPECT_EQ(dao->getDadosListagem(), figuras(3, 10, 3, 2));
    qint64 total = 0;
    EXPECT_EQ(dao->getQuantidadePaginas(grupo, total, {2}), 3);
    EXPECT_EQ(total, 10);
}

TEST_F(ServidorDao, IncluirAlterarExcluirEBuscar)
{
    TRef<TDaoItem> dao(criarObjeto<TDaoItem>(configuracao));
    TItemDao item;
    item.fNome = QStringLiteral("primeiro");
    item.fNota = QStringLiteral("nota ç");
    dao->incluir(&item);
    EXPECT_GT(item.fId, 0);  // the trigger's key came back
    auto lido = dao->buscarPorChavePrimaria(item.fId);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->fNome, QStringLiteral("primeiro"));
    EXPECT_EQ(lido->fNota, QStringLiteral("nota ç"));

    item.fNome = QStringLiteral("alterado");
    dao->alterar(&item);
    EXPECT_EQ(valor(conexao.get(), QStringLiteral("select NOME from ITEM_DAO where ID = %1").arg(item.fId)).toString(),
              QStringLiteral("alterado"));

    TItemDao copia = item;
    copia.fNome = QStringLiteral("copia");
    dao->incluirOuAlterar(&copia);
    EXPECT_EQ(copia.fId, item.fId);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 1);

    // a second row of the same name: search raises, or answers the first
    TItemDao outro;
    outro.fNome = QStringLiteral("copia");
    dao->incluir(&outro);
    TRef<ICondicao> nome = TCondicao::nova<TItemDao>()->atributo("nome")->igual(QStringLiteral("copia"));
    EXPECT_TRUE(mensagem([&] { dao->buscar(nome, true); })
                    .startsWith("Foi encontrado mais de uma ocorrencia para a condição informada.\r\nNome da classe: "
                                "UItemDao.TItemDao\r\nCondição: "));
    auto primeiro = dao->buscar(nome, false);
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(primeiro->fNome, QStringLiteral("copia"));

    dao->excluir(&outro);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 1);

    // the row is gone: update and delete say so behind their own texts
    executar(conexao.get(), QStringLiteral("delete from ITEM_DAO"));
    EXPECT_EQ(mensagem([&] { dao->alterar(&item); }),
              "Falha ao alterar o objeto no banco de dados.\rMsg: Não foi possível localizar o objeto para alteração.");
    EXPECT_EQ(mensagem([&] { dao->excluir(&item); }),
              "Falha ao excluir o objeto do banco de dados.\rMsg: Não foi possível localizar o objeto para exclusão.");
    EXPECT_FALSE(dao->buscarPorChavePrimaria(item.fId));

    // without its key an object never reaches an UPDATE or DELETE of the whole table
    executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME) values (7, 'fica')"));
    TItemDao semChave;
    EXPECT_TRUE(mensagem([&] { dao->alterar(&semChave); }).contains("sem os valores da chave primária"));
    EXPECT_TRUE(mensagem([&] { dao->excluir(&semChave); }).contains("sem os valores da chave primária"));
    EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 1);
}

TEST_F(ServidorDao, ChaveComposta)
{
    TRef<TDao<TParDao>> dao(criarObjeto<TDao<TParDao>>(configuracao));
    TParDao par;
    par.fA = 1;
    par.fB = 2;
    par.fTexto = QStringLiteral("um-dois");
    dao->incluir(&par);
    auto lido = dao->buscarPorChavePrimaria(QVariantList{1, 2});
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->fTexto, QStringLiteral("um-dois"));
    EXPECT_EQ(mensagem([&] { dao->buscarPorChavePrimaria(1); }),
              "Impossível recuperar o objeto, o(s) valores informados para a(s) chaves primárias não corresponde à "
              "quantidade de chaves para a tabela \"PAR_DAO\".");
    auto mapa = dao->mapear<QString>(QStringLiteral("a*b"), dao->listar(TCondicaoRef(), 0));
    EXPECT_EQ(mapa.count(QStringLiteral("1*2")), 1u);
}

TEST_F(ServidorDao, ClasseDadaEmExecucao)
{
    preencherItens(3);
    TRef<TDao<TObject>> dao(criarObjeto<TDao<TObject>>(&TItemDao::classeEstatica(), conexao.get()));
    auto lista = dao->listar(TCondicaoRef(), 0);
    ASSERT_EQ(lista.size(), 3);
    EXPECT_NE(dynamic_cast<TItemDao*>(lista[0]), nullptr);
    EXPECT_EQ(mensagem([&] { TRef<TDaoItem>(criarObjeto<TDaoItem>(&TItemDao::classeEstatica(), conexao.get())); }),
              "Impossível parametrizar a classe para o tipo genérico informado.");
    EXPECT_EQ(mensagem([&] { dao->listar({&TParDao::classeEstatica()}, TCondicaoRef(), {}, 0); }),
              "Classe não Permitida.");
}

TEST_F(ServidorDao, LinhasDoAncestral)
{
    TRef<TDao<TClienteDao>> dao(criarObjeto<TDao<TClienteDao>>(configuracao));
    TClienteDao cliente;
    cliente.fNome = QStringLiteral("ana");
    cliente.fLimite = 10;
    dao->incluir(&cliente);
    ASSERT_GT(cliente.fId, 0);  // the ancestor's generated key went to the descendant's row
    EXPECT_EQ(valor(conexao.get(), QStringLiteral("select NOME from PESSOA_DAO where ID = %1").arg(cliente.fId)).toString(),
              QStringLiteral("ana"));

    // an ancestor row that is there is updated; one that is gone is inserted again
    cliente.fNome = QStringLiteral("ana maria");
    dao->alterar(&cliente);
    EXPECT_EQ(valor(conexao.get(), QStringLiteral("select NOME from PESSOA_DAO where ID = %1").arg(cliente.fId)).toString(),
              QStringLiteral("ana maria"));

    // any other failure of the ancestor's update is raised, never turned into an insert
    executar(conexao.get(), QStringLiteral("alter table PESSOA_DAO add constraint CK_PESSOA_NOME check (NOME <> 'x')"));
    cliente.fNome = QStringLiteral("x");
    const QString falha = mensagem([&] { dao->alterar(&cliente); });
    EXPECT_TRUE(falha.contains("Falha ao resolver as dependências.")) << falha.toStdString();
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 1);

    // deleting takes the ancestor's row with it
    cliente.fNome = QStringLiteral("ana");
    dao->excluir(&cliente);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from CLIENTE_DAO").toInt(), 0);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 0);
}

TEST_F(ServidorDao, ChavesGeradasNaoColidemEntreConexoes)
{
    // with a generator: two open transactions get two keys
    auto c1 = novaConexao();
    auto c2 = novaConexao();
    TRef<TDao<TSequenciaDao>> d1(criarObjeto<TDao<TSequenciaDao>>(c1.get()));
    TRef<TDao<TSequenciaDao>> d2(criarObjeto<TDao<TSequenciaDao>>(c2.get()));
    d1->setPersistenciaManual();
    d2->setPersistenciaManual();
    TSequenciaDao a, b;
    d1->incluir(&a);
    d2->incluir(&b);
    EXPECT_NE(a.fId, b.fId);
    d1->persistirAlteracoes(false);
    d2->persistirAlteracoes(false);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from SEQUENCIA_DAO").toInt(), 2);

    // without one: the key from the largest one meets the other connection's and is tried again
    TRef<TDao<TContadorDao>> e1(criarObjeto<TDao<TContadorDao>>(c1.get()));
    TRef<TDao<TContadorDao>> e2(criarObjeto<TDao<TContadorDao>>(c2.get()));
    TContadorDao x, y;
    e1->incluir(&x);  // uncommitted key 1
    EXPECT_EQ(x.fId, 1);
    QThread* confirmar = QThread::create([&] {
        QThread::msleep(300);
        c1->commit();
    });
    confirmar->start();
    e2->incluir(&y);  // waits for the first, meets its key, takes the next
    confirmar->wait();
    delete confirmar;
    EXPECT_EQ(y.fId, 2);
    d2->persistirAlteracoes(false);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from CONTADOR_DAO").toInt(), 2);
}

// One object's rows (its ancestor's and its own) go in one transaction in every persistence
// mode: a write that fails on one of them leaves none of them, and the writes before it stay.
TEST_F(ServidorDao, LinhasDeUmObjetoNumaTransacao)
{
    executar(conexao.get(), QStringLiteral("create table CONTRATO_DAO (ID integer not null primary key, PESSOA integer "
                                           "references PESSOA_DAO (ID))"));
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "automática");
        executar(conexao.get(), QStringLiteral("delete from CONTRATO_DAO"));
        executar(conexao.get(), QStringLiteral("delete from CLIENTE_DAO"));
        executar(conexao.get(), QStringLiteral("delete from PESSOA_DAO"));
        TRef<TDao<TClienteDao>> dao(criarObjeto<TDao<TClienteDao>>(configuracao));
        if (manual) {
            dao->setPersistenciaManual();
        }
        TClienteDao cliente;
        cliente.fNome = QStringLiteral("ana");
        dao->incluir(&cliente);
        dao->persistirAlteracoes(false);
        executar(conexao.get(),
                 QStringLiteral("insert into CONTRATO_DAO (ID, PESSOA) values (1, %1)").arg(cliente.fId));

        // a write kept pending in manual persistence survives the failures below
        TClienteDao pendente;
        pendente.fNome = QStringLiteral("pendente");
        dao->incluir(&pendente);

        // the ancestor's row is still referenced: the descendant's row is not deleted either; the user
        // reads the sentence alone, the log the engine's text that names the constraint
        EXPECT_EQ(mensagem([&] { dao->excluir(&cliente); }), "Falha ao excluir o objeto do banco de dados.");
        const QString log = TLogTeste::ler(QStringLiteral("KestroConnect"));
        EXPECT_TRUE(log.contains(QStringLiteral("Falha ao excluir o objeto do banco de dados: ")) &&
                    log.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive) &&
                    log.contains(QStringLiteral("CONTRATO_DAO")))
            << log.toStdString();

        // the rows of an object are gone: the update fails and its ancestor row is not left behind
        TClienteDao sumido;
        sumido.fId = 900;
        sumido.fNome = QStringLiteral("sumido");
        EXPECT_EQ(mensagem([&] { dao->alterar(&sumido); }),
                  "Falha ao alterar o objeto no banco de dados.\rMsg: Não foi possível localizar o objeto para "
                  "alteração.");
        EXPECT_EQ(sumido.fId, 900);

        dao->persistirAlteracoes(false);
        EXPECT_EQ(valor(conexao.get(), "select count(*) from CLIENTE_DAO").toInt(), 2);
        EXPECT_EQ(valor(conexao.get(), "select list(NOME, ',') from (select NOME from PESSOA_DAO order by ID)")
                      .toString()
                      .toStdString(),
                  "ana,pendente");
    }
}

// An ancestor row whose update touches no row is inserted instead, with the object's key.
TEST_F(ServidorDao, AncestralSemLinhaIncluidoComAChaveDoObjeto)
{
    TRef<TDao<TClienteDao>> dao(criarObjeto<TDao<TClienteDao>>(configuracao));
    TClienteDao cliente;
    cliente.fId = 42;
    cliente.fNome = QStringLiteral("bia");
    cliente.fLimite = 5;
    dao->incluir(&cliente);
    EXPECT_EQ(cliente.fId, 42);
    EXPECT_EQ(valor(conexao.get(), "select NOME from PESSOA_DAO where ID = 42").toString(), QStringLiteral("bia"));
    EXPECT_EQ(valor(conexao.get(), "select LIMITE from CLIENTE_DAO where ID = 42").toDouble(), 5.0);
}

// A generator behind the table's largest key is moved past it once (and logged); a failed
// insert never leaves its key on the object.
TEST_F(ServidorDao, GeradorAtrasadoRecuperadoEChaveDeInclusaoFalhaDevolvida)
{
    executar(conexao.get(), QStringLiteral("alter table SEQUENCIA_DAO add constraint CK_SEQUENCIA_NOME check (NOME <> "
                                           "'recusado')"));
    for (int id = 1; id <= 5; ++id) {  // written by hand: the generator stays at 0
        executar(conexao.get(), QStringLiteral("insert into SEQUENCIA_DAO (ID, NOME) values (%1, 'antigo')").arg(id));
    }
    TRef<TDao<TSequenciaDao>> dao(criarObjeto<TDao<TSequenciaDao>>(configuracao));
    TSequenciaDao primeiro;
    primeiro.fNome = QStringLiteral("primeiro");
    dao->incluir(&primeiro);
    EXPECT_EQ(primeiro.fId, 6);
    const QString log = TLogTeste::ler(QStringLiteral("KestroConnect"));
    EXPECT_EQ(log.count(QStringLiteral("O gerador GEN_SEQUENCIA_DAO_ID estava em 1, atrás da maior chave 5 da coluna ID "
                                       "da tabela SEQUENCIA_DAO: avançado para 5.")),
              1)
        << log.toStdString();
    TSequenciaDao segundo;
    segundo.fNome = QStringLiteral("segundo");
    dao->incluir(&segundo);
    EXPECT_EQ(segundo.fId, 7);

    // refused by the table's check: the object keeps no key, and goes in once it is accepted
    TSequenciaDao recusado;
    recusado.fNome = QStringLiteral("recusado");
    EXPECT_TRUE(mensagem([&] { dao->incluir(&recusado); }).startsWith("Falha ao incluir o registro na tabela"));
    EXPECT_EQ(recusado.fId, 0);
    recusado.fNome = QStringLiteral("aceito");
    dao->incluir(&recusado);
    EXPECT_GT(recusado.fId, 7);
    EXPECT_EQ(valor(conexao.get(), QStringLiteral("select NOME from SEQUENCIA_DAO where ID = %1").arg(recusado.fId))
                  .toString(),
              QStringLiteral("aceito"));
    EXPECT_EQ(valor(conexao.get(), "select count(*) from SEQUENCIA_DAO").toInt(), 8);

    // a key the table's trigger takes from the generator of the automatic tables' name
    executar(conexao.get(), QStringLiteral("create generator GEN_ITEM_DAO_ID"));
    executar(conexao.get(), QStringLiteral("create or alter trigger ITEM_DAO_BI for ITEM_DAO active before insert as "
                                           "begin if (new.ID is null) then new.ID = gen_id(GEN_ITEM_DAO_ID, 1); end"));
    preencherItens(3);
    TRef<TDao<TItemDao>> itens(criarObjeto<TDao<TItemDao>>(configuracao));
    TItemDao item;
    item.fNome = QStringLiteral("novo");
    itens->incluir(&item);
    EXPECT_EQ(item.fId, 4);
    EXPECT_EQ(TLogTeste::ler(QStringLiteral("KestroConnect"))
                  .count(QStringLiteral("O gerador GEN_ITEM_DAO_ID estava em 1, atrás da maior chave 3 da coluna ID da "
                                        "tabela ITEM_DAO: avançado para 3.")),
              1);
}

// Two configurations without name, each on a database of its own whose table of the class is
// keyed by another column, the default configuration's database without that table: through
// each, a data-access object writes, finds and deletes by the key of its own database.
TEST_F(ServidorDao, ConfiguracoesSemNomeEmSeusBancos)
{
    struct TCaso {
        QString colunaChave;
        QString achadoPelaChave1;  // rows: "a" (ID 1, CODIGO 2) and "b" (ID 2, CODIGO 1)
        std::unique_ptr<TBancoTemporario> banco;
        std::unique_ptr<BancoDados::TConfiguracao> configuracao;
        std::unique_ptr<TFbConexao> conexao;
    };
    TCaso casos[] = {{QStringLiteral("ID"), QStringLiteral("a"), {}, {}, {}},
                     {QStringLiteral("CODIGO"), QStringLiteral("b"), {}, {}, {}}};
    for (TCaso& caso : casos) {
        caso.banco = std::make_unique<TBancoTemporario>(TBancoTemporario::TLocal::Servidor);
        caso.conexao = caso.banco->novaConexao();
        caso.conexao->conectar();
        executar(caso.conexao.get(),
                 QStringLiteral("create table CHAVE_DO_BANCO_DAO (ID integer not null, CODIGO integer not null, NOME "
                                "varchar(40), constraint PK_CHAVE_DO_BANCO_DAO primary key (%1))")
                     .arg(caso.colunaChave));
        caso.configuracao = BancoDados::newConfiguracao(true, caso.banco->getServidor(), caso.banco->getCaminho(),
                                                        QStringLiteral("SYSDBA"), caso.banco->getSenha(),
                                                        QStringLiteral("InterBase"), {});
        ASSERT_TRUE(caso.configuracao->isPadrao());
    }
    for (TCaso& caso : casos) {
        SCOPED_TRACE(caso.colunaChave.toStdString());
        TRef<TDao<TChaveDoBancoDao>> dao(criarObjeto<TDao<TChaveDoBancoDao>>(caso.configuracao.get()));
        TChaveDoBancoDao a;
        a.fId = 1;
        a.fCodigo = 2;
        a.fNome = QStringLiteral("a");
        TChaveDoBancoDao b;
        b.fId = 2;
        b.fCodigo = 1;
        b.fNome = QStringLiteral("b");
        EXPECT_EQ(mensagem([&] {
                      dao->incluir(&a);
                      dao->incluir(&b);
                  }),
                  "(nenhuma falha)");
        EXPECT_EQ(valor(caso.conexao.get(), "select count(*) from CHAVE_DO_BANCO_DAO").toInt(), 2);

        std::unique_ptr<TChaveDoBancoDao> achado;
        EXPECT_EQ(mensagem([&] { achado = dao->buscarPorChavePrimaria(1); }), "(nenhuma falha)");
        ASSERT_TRUE(achado);
        EXPECT_EQ(achado->fNome, caso.achadoPelaChave1);

        EXPECT_EQ(mensagem([&] { dao->excluir(&a); }), "(nenhuma falha)");
        EXPECT_EQ(valor(caso.conexao.get(), "select NOME from CHAVE_DO_BANCO_DAO").toString(), QStringLiteral("b"));

        // a controller of the configuration, whose data-access object works on the controller's connection
        TCtr<TChaveDoBancoDao>* controlador = TCtrRegistro::getInstancia<TChaveDoBancoDao>(caso.configuracao.get());
        EXPECT_EQ(mensagem([&] { controlador->incluir(&a); }), "(nenhuma falha)");
        EXPECT_EQ(mensagem([&] { achado = controlador->buscarPorID(1); }), "(nenhuma falha)");
        ASSERT_TRUE(achado);
        EXPECT_EQ(achado->fNome, caso.achadoPelaChave1);
        EXPECT_EQ(mensagem([&] { controlador->excluir(&b); }), "(nenhuma falha)");
        EXPECT_EQ(valor(caso.conexao.get(), "select NOME from CHAVE_DO_BANCO_DAO").toString(), QStringLiteral("a"));
    }
    // the controllers, builders and their connections go before the databases do
    TCtrRegistro::liberarInstancias();
    TAcessoDadosEstatico::liberarInstancias();
}
