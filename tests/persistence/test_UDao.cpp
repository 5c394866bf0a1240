#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <QThread>

#include "EntidadesDao.h"
#include "UAnotacao.h"
#include "UCondicao.h"
#include "UConexao.h"
#include "UCtr.h"
#include "UDao.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "USql.h"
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

// A supplier, as a client is, is a person: one person row (PESSOA_DAO) under one key serves
// both. Its table does not refer to the person's; the client's does.
class TFornecedorDao : public TPessoaDao {
    KESTRO_CLASSE(TFornecedorDao)
public:
    qint32 fPrazo = 0;
};
KESTRO_DESCREVER(TFornecedorDao, "UFornecedorDao.TFornecedorDao", TPessoaDao)
{
    c.anotar(NomeBanco("FORNECEDOR_DAO"), Apelido("FO"));
    c.campo("fPrazo", &TFornecedorDao::fPrazo);
}

// A class whose table has no key.
class TAnotacaoDao : public TObject {
    KESTRO_CLASSE(TAnotacaoDao)
public:
    QString fTexto;
    qint32 fQuantidade = 0;
};
KESTRO_DESCREVER(TAnotacaoDao, "UAnotacaoDao.TAnotacaoDao", TObject)
{
    c.anotar(NomeBanco("ANOTACAO_DAO"));
    c.campo("fTexto", &TAnotacaoDao::fTexto, Tamanho(40));
    c.campo("fQuantidade", &TAnotacaoDao::fQuantidade);
}

// A table whose name makes its generator's name longer than the catalogue keeps.
class TNomeLongoDao : public TObject {
    KESTRO_CLASSE(TNomeLongoDao)
public:
    qint32 fId = 0;
    QString fNome;
};
KESTRO_DESCREVER(TNomeLongoDao, "UNomeLongoDao.TNomeLongoDao", TObject)
{
    c.anotar(NomeBanco("ITENS_DE_NOME_BEM_COMPRIDO_DAO"));
    c.campo("fId", &TNomeLongoDao::fId, ChavePrimaria());
    c.campo("fNome", &TNomeLongoDao::fNome, Tamanho(40));
}

// A descendant of it with a table of its own in the same databases: its ancestor's row is
// written through the ancestor's keys in each database.
class TChaveDoBancoFilhoDao : public TChaveDoBancoDao {
    KESTRO_CLASSE(TChaveDoBancoFilhoDao)
public:
    QString fNota;
};
KESTRO_DESCREVER(TChaveDoBancoFilhoDao, "UChaveDoBancoFilhoDao.TChaveDoBancoFilhoDao", TChaveDoBancoDao)
{
    c.anotar(NomeBanco("CHAVE_DO_BANCO_FILHO_DAO"));
    c.campo("fNota", &TChaveDoBancoFilhoDao::fNota, Tamanho(40));
}

// PAR_DAO with its keys declared in the other order than the table's key (A, B).
class TParInvertidoDao : public TObject {
    KESTRO_CLASSE(TParInvertidoDao)
public:
    qint32 fB = 0;
    qint32 fA = 0;
    QString fTexto;
};
KESTRO_DESCREVER(TParInvertidoDao, "UParInvertidoDao.TParInvertidoDao", TObject)
{
    c.anotar(NomeBanco("PAR_DAO"));
    c.campo("fB", &TParInvertidoDao::fB, ChavePrimaria());
    c.campo("fA", &TParInvertidoDao::fA, ChavePrimaria());
    c.campo("fTexto", &TParInvertidoDao::fTexto);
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

// ITEM_DAO's trigger takes its keys from the generator of the automatic tables' name, which the
// data-access object finds and moves.
void gatilhoNoGeradorDaRegra(TFbConexao* c)
{
    for (const char* ddl : {"create generator GEN_ITEM_DAO_ID",
                            "create or alter trigger ITEM_DAO_BI for ITEM_DAO active before insert as begin if "
                            "(new.ID is null) then new.ID = gen_id(GEN_ITEM_DAO_ID, 1); end"}) {
        TFbConsulta q(c);
        q.setSql(QString::fromUtf8(ddl));
        q.executar();
    }
}

// The controllers a test registers are freed at its end, before the configuration they use.
struct TLiberarControladores {
    TLiberarControladores() = default;
    TLiberarControladores(const TLiberarControladores&) = delete;
    TLiberarControladores& operator=(const TLiberarControladores&) = delete;
    ~TLiberarControladores() { TCtrRegistro::liberarInstancias(); }
};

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
    TParametro parametroGrupo("GRUPO", 1);
    TRef<ICondicao> grupo = TCondicao::nova<TItemDao>()->atributo("grupo")->igual(&parametroGrupo);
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

// A class that lists its keys in another order than the table's key: every write by the object's
// key takes the row of its own values, through each path that writes one object or those of a
// condition, and the keys given back are each attribute's own.
TEST_F(ServidorDao, ChaveEmOutraOrdemQueADaTabela)
{
    const TLiberarControladores liberar;
    TRef<TDao<TParInvertidoDao>> dao(criarObjeto<TDao<TParInvertidoDao>>(configuracao));
    const auto par = [](qint32 a, qint32 b) {
        auto objeto = std::make_unique<TParInvertidoDao>();
        objeto->fA = a;
        objeto->fB = b;
        return objeto;
    };
    const TRef<ICondicao> textoX = TCondicao::nova<TParInvertidoDao>()->atributo("texto")->igual(QStringLiteral("x"));
    struct TCaso {
        const char* nome;
        std::function<void()> excluirUmDois;  // the row A = 1, B = 2, whose TEXTO is "x"
    };
    const TCaso casos[] = {
        {"pelo objeto de acesso", [&] { dao->excluir(par(1, 2).get()); }},
        {"pela unidade de trabalho", [&] { TConexao(configuracao).deletar(par(1, 2).get()); }},
        {"pela unidade de trabalho, por condição",
         [&] { EXPECT_EQ(TConexao(configuracao).deletar(par(0, 0).get(), textoX), 1); }},
        {"pelo controlador", [&] { TCtrRegistro::getInstancia<TParInvertidoDao>()->excluir(par(1, 2).get()); }},
        {"pelo controlador, por condição", [&] { TCtrRegistro::getInstancia<TParInvertidoDao>()->excluir(textoX); }},
    };
    const QString restantes = QStringLiteral("select list(A || '-' || B || '=' || TEXTO, ' ') from "
                                             "(select A, B, TEXTO from PAR_DAO order by A, B)");
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        executar(conexao.get(), QStringLiteral("delete from PAR_DAO"));
        executar(conexao.get(), QStringLiteral("insert into PAR_DAO (A, B, TEXTO) values (1, 2, 'x')"));
        executar(conexao.get(), QStringLiteral("insert into PAR_DAO (A, B, TEXTO) values (2, 1, 'y')"));
        EXPECT_EQ(mensagem(caso.excluirUmDois), "(nenhuma falha)");
        EXPECT_EQ(valor(conexao.get(), restantes).toString(), QStringLiteral("2-1=y"));
    }

    // a search by key takes the values in the class's key order (B, A)
    executar(conexao.get(), QStringLiteral("insert into PAR_DAO (A, B, TEXTO) values (1, 2, 'x')"));
    auto achado = dao->buscarPorChavePrimaria(QVariantList{2, 1});
    ASSERT_TRUE(achado);
    EXPECT_EQ(achado->fTexto, QStringLiteral("x"));
    // update, upsert and insert: each row by its own values, each key given back to its own attribute
    auto umDois = par(1, 2);
    umDois->fTexto = QStringLiteral("alterado");
    dao->alterar(umDois.get());
    umDois->fTexto = QStringLiteral("de novo");
    dao->incluirOuAlterar(umDois.get());
    auto novo = par(3, 4);
    novo->fTexto = QStringLiteral("novo");
    dao->incluir(novo.get());
    EXPECT_EQ(novo->fA, 3);
    EXPECT_EQ(novo->fB, 4);
    auto outro = par(5, 6);
    outro->fTexto = QStringLiteral("outro");
    dao->incluirOuAlterar(outro.get());
    EXPECT_EQ(outro->fA, 5);
    EXPECT_EQ(outro->fB, 6);
    EXPECT_EQ(valor(conexao.get(), restantes).toString(), QStringLiteral("1-2=de novo 2-1=y 3-4=novo 5-6=outro"));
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

    // deleting takes the object's own row alone: the ancestor's row may be another class's too
    cliente.fNome = QStringLiteral("ana");
    dao->excluir(&cliente);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from CLIENTE_DAO").toInt(), 0);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 1);
}

// A person who is a client and a supplier under one key has one person row: deleting either,
// through every path that deletes an object, takes its own row alone, and the other is still
// found. The client's table refers to the person's, so before, deleting the supplier was refused
// by it; the supplier's does not, so deleting the client took the supplier's person along.
TEST_F(ServidorDao, LinhaDoAncestralCompartilhadaFicaAoExcluir)
{
    executar(conexao.get(), QStringLiteral("create table FORNECEDOR_DAO (ID integer not null primary key, PRAZO integer)"));
    struct TLiberarControladores {
        ~TLiberarControladores() { TCtrRegistro::liberarInstancias(); }
    } liberar;
    const std::pair<const char*, std::function<void(TObject*)>> caminhos[] = {
        {"TDao",
         [&](TObject* o) {
             TRef<TDaoObjeto>(criarObjeto<TDaoObjeto>(&o->getClasse(), configuracao))->excluir(o);
         }},
        {"TCtr", [&](TObject* o) { TCtrRegistro::getInstancia(&o->getClasse(), configuracao)->excluir(o); }},
        {"TConexao", [&](TObject* o) { TConexao(configuracao).deletar(o); }},
    };
    TRef<TDao<TClienteDao>> clientes(criarObjeto<TDao<TClienteDao>>(configuracao));
    TRef<TDao<TFornecedorDao>> fornecedores(criarObjeto<TDao<TFornecedorDao>>(configuracao));
    for (const auto& [caminho, excluir] : caminhos) {
        for (const bool excluiCliente : {true, false}) {
            SCOPED_TRACE(std::string(caminho) + (excluiCliente ? ": cliente" : ": fornecedor"));
            for (const char* tabela : {"FORNECEDOR_DAO", "CLIENTE_DAO", "PESSOA_DAO"}) {
                executar(conexao.get(), QStringLiteral("delete from %1").arg(QString::fromUtf8(tabela)));
            }
            TClienteDao cliente;
            cliente.fNome = QStringLiteral("ana");
            cliente.fLimite = 10;
            clientes->incluir(&cliente);
            TFornecedorDao fornecedor;
            fornecedor.fId = cliente.fId;
            fornecedor.fNome = QStringLiteral("ana");
            fornecedor.fPrazo = 30;
            fornecedores->incluir(&fornecedor);
            ASSERT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 1);

            EXPECT_EQ(mensagem([&] { excluir(excluiCliente ? static_cast<TObject*>(&cliente) : &fornecedor); }),
                      "(nenhuma falha)");
            EXPECT_EQ(valor(conexao.get(), "select count(*) from CLIENTE_DAO").toInt(), excluiCliente ? 0 : 1);
            EXPECT_EQ(valor(conexao.get(), "select count(*) from FORNECEDOR_DAO").toInt(), excluiCliente ? 1 : 0);
            EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 1);
            if (excluiCliente) {
                auto achado = fornecedores->buscarPorChavePrimaria(cliente.fId);
                ASSERT_TRUE(achado);
                EXPECT_EQ(achado->fNome, QStringLiteral("ana"));
                EXPECT_EQ(achado->fPrazo, 30);
            } else {
                auto achado = clientes->buscarPorChavePrimaria(cliente.fId);
                ASSERT_TRUE(achado);
                EXPECT_EQ(achado->fNome, QStringLiteral("ana"));
                EXPECT_EQ(achado->fLimite, 10.0);
            }
        }
    }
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
    bool esperou = false;
    QThread* confirmar = QThread::create([&] {
        // the first commits once the second's insert waits for its key
        esperou = banco->aguardarInstrucaoEmEspera(QStringLiteral("INSERT INTO CONTADOR_DAO"));
        c1->commit();
    });
    confirmar->start();
    e2->incluir(&y);  // waits for the first, meets its key, takes the next
    confirmar->wait();
    delete confirmar;
    EXPECT_TRUE(esperou) << "the second insert never waited for the first one's key";
    EXPECT_EQ(y.fId, 2);
    d2->persistirAlteracoes(false);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from CONTADOR_DAO").toInt(), 2);
}

// One object's rows (its ancestor's and its own) go in one transaction in every persistence
// mode: a write that fails on one of them leaves none of them, and the writes before it stay.
TEST_F(ServidorDao, LinhasDeUmObjetoNumaTransacao)
{
    executar(conexao.get(), QStringLiteral("create table CONTRATO_DAO (ID integer not null primary key, PESSOA integer "
                                           "references CLIENTE_DAO (ID))"));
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

        // the client's row is still referenced: it is not deleted; the user reads the sentence alone,
        // the log the engine's text that names the constraint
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

// A class whose table has no key is inserted and upserted by the columns it names; a failure of
// any write comes behind that write's own text, never bare.
TEST_F(ServidorDao, ClasseSemChave)
{
    executar(conexao.get(), QStringLiteral("create table ANOTACAO_DAO (TEXTO varchar(40), QUANTIDADE integer, constraint "
                                           "CK_ANOTACAO_QUANTIDADE check (QUANTIDADE >= 0))"));
    TRef<TDao<TAnotacaoDao>> dao(criarObjeto<TDao<TAnotacaoDao>>(configuracao));
    TAnotacaoDao primeira;
    primeira.fTexto = QStringLiteral("primeira");
    primeira.fQuantidade = 1;
    TAnotacaoDao segunda;
    segunda.fTexto = QStringLiteral("segunda");
    EXPECT_EQ(mensagem([&] { dao->incluir(&primeira); }), "(nenhuma falha)");
    EXPECT_EQ(mensagem([&] { TConexao(configuracao).inserir(&segunda); }), "(nenhuma falha)");
    primeira.fQuantidade = 5;
    EXPECT_EQ(mensagem([&] { dao->incluirOuAlterar(&primeira, QStringLiteral("texto")); }), "(nenhuma falha)");
    const auto conteudo = [&] {
        return valor(conexao.get(), "select list(TEXTO || ':' || coalesce(QUANTIDADE, 0), ',') from (select TEXTO, QUANTIDADE "
                                    "from ANOTACAO_DAO order by TEXTO)")
            .toString()
            .toStdString();
    };
    EXPECT_EQ(conteudo(), "primeira:5,segunda:0");

    TAnotacaoDao recusada;
    recusada.fTexto = QStringLiteral("recusada");
    recusada.fQuantidade = -1;
    const std::pair<const char*, std::function<void()>> falhas[] = {
        {"Falha ao incluir o registro na tabela ANOTACAO_DAO do banco de dados.\r", [&] { dao->incluir(&recusada); }},
        {"Falha ao incluir/alterar o objeto no banco de dados.\r",
         [&] { dao->incluirOuAlterar(&recusada, QStringLiteral("texto")); }},
        {"Falha ao alterar o objeto no banco de dados.\rMsg: Impossível alterar o objeto sem os valores da chave "
         "primária.",
         [&] { dao->alterar(&primeira); }},
        {"Falha ao excluir o objeto do banco de dados.\rMsg: Impossível excluir o objeto sem os valores da chave "
         "primária.",
         [&] { dao->excluir(&primeira); }},
    };
    for (const auto& [texto, escrever] : falhas) {
        const QString falha = mensagem(escrever);
        EXPECT_TRUE(falha.startsWith(QString::fromUtf8(texto))) << falha.toStdString();
    }
    EXPECT_EQ(conteudo(), "primeira:5,segunda:0");

    // no object at all: the same texts, in front of the reason
    TRef<TDaoItem> itens(criarObjeto<TDaoItem>(configuracao));
    const std::pair<const char*, std::function<void()>> semObjeto[] = {
        {"Falha ao incluir o registro na tabela ITEM_DAO do banco de dados.\r", [&] { itens->incluir(nullptr); }},
        {"Falha ao incluir/alterar o objeto no banco de dados.\r", [&] { itens->incluirOuAlterar(nullptr); }},
        {"Falha ao alterar o objeto no banco de dados.\rMsg: ", [&] { itens->alterar(nullptr); }},
        {"Falha ao excluir o objeto do banco de dados.\rMsg: ", [&] { itens->excluir(nullptr); }},
    };
    for (const auto& [texto, escrever] : semObjeto) {
        EXPECT_EQ(mensagem(escrever), QString::fromUtf8(texto) + QStringLiteral("Objeto não informado."));
    }
}

// In automatic persistence a failed write takes back its own rows alone: what a selectable
// procedure wrote under a cursor still open on the same connection is kept, and the cursor
// reads on to its end.
TEST_F(ServidorDao, EscritaFalhaNaoDesfazOProcedimentoDeUmCursorAberto)
{
    executar(conexao.get(), QStringLiteral("create table LINHA_PROCEDIMENTO_DAO (I integer)"));
    executar(conexao.get(), QStringLiteral("create procedure GERAR_LINHAS_DAO (N integer) returns (I integer) as begin "
                                           "I = 1; while (I <= N) do begin insert into LINHA_PROCEDIMENTO_DAO values "
                                           "(:I); suspend; I = I + 1; end end"));
    executar(conexao.get(), QStringLiteral("alter table ITEM_DAO add constraint CK_ITEM_NOME check (NOME <> 'recusado')"));
    executar(conexao.get(), QStringLiteral("insert into ITEM_DAO (ID, NOME) values (1, 'um')"));
    TItemDao repetido;
    repetido.fId = 1;
    repetido.fNome = QStringLiteral("repetido");
    TItemDao recusado;
    recusado.fId = 1;
    recusado.fNome = QStringLiteral("recusado");
    TItemDao sumido;
    sumido.fId = 900;
    const std::pair<const char*, std::function<void(TDaoObjeto*)>> falhas[] = {
        {"incluir", [&](TDaoObjeto* dao) { dao->incluir(&repetido); }},
        {"incluirOuAlterar", [&](TDaoObjeto* dao) { dao->incluirOuAlterar(&recusado); }},
        {"alterar", [&](TDaoObjeto* dao) { dao->alterar(&sumido); }},
        {"excluir", [&](TDaoObjeto* dao) { dao->excluir(&sumido); }},
    };
    for (const auto& [nome, escrever] : falhas) {
        SCOPED_TRACE(nome);
        executar(conexao.get(), QStringLiteral("delete from LINHA_PROCEDIMENTO_DAO"));
        TRef<TDaoItem> dao(criarObjeto<TDaoItem>(configuracao));
        ASSERT_FALSE(dao->isPersistenciaManual());
        auto cursor = dao->newQuery(true);
        cursor->setSql(QStringLiteral("select I from GERAR_LINHAS_DAO(5000)"));
        cursor->abrir();
        int lidas = 0;
        for (; lidas < 2000 && !cursor->isEof(); ++lidas) {
            cursor->proximo();
        }
        EXPECT_THROW(escrever(dao.get()), EExcecao);
        for (; !cursor->isEof(); ++lidas) {
            cursor->proximo();
        }
        EXPECT_EQ(lidas, 5000);
        EXPECT_EQ(valor(conexao.get(), "select count(*) from LINHA_PROCEDIMENTO_DAO").toInt(), 5000);
        EXPECT_EQ(valor(conexao.get(), "select list(NOME, ',') from ITEM_DAO").toString(), QStringLiteral("um"));
    }
}

// A write that fails before its first statement (the lent connection is gone) leaves the
// connection in automatic persistence: connected again, each write commits by itself.
TEST_F(ServidorDao, FalhaAntesDaEscritaMantemAPersistenciaAutomatica)
{
    auto propria = novaConexao();
    TRef<TDaoItem> dao(criarObjeto<TDaoItem>(propria.get()));
    propria->desconectar();
    TItemDao item;
    item.fNome = QStringLiteral("depois");
    const QString falha = mensagem([&] { dao->incluir(&item); });
    EXPECT_TRUE(falha.startsWith("Falha ao incluir o registro na tabela ITEM_DAO do banco de dados.\r")) << falha.toStdString();
    EXPECT_TRUE(propria->isAutoCommit());
    propria->conectar();
    dao->incluir(&item);
    EXPECT_EQ(valor(conexao.get(), "select list(NOME, ',') from ITEM_DAO").toString(), QStringLiteral("depois"));
}

// A failed upsert gives the object back the key it came with, also when its ancestor's row or the
// table's generator gave it one meanwhile; no row of it stays.
TEST_F(ServidorDao, ChaveDevolvidaAposUpsertFalho)
{
    executar(conexao.get(), QStringLiteral("alter table SEQUENCIA_DAO add constraint CK_SEQUENCIA_NOME check (NOME <> "
                                           "'recusado')"));
    executar(conexao.get(), QStringLiteral("alter table CLIENTE_DAO add constraint CK_CLIENTE_LIMITE check (LIMITE >= 0)"));
    TRef<TDao<TSequenciaDao>> sequencias(criarObjeto<TDao<TSequenciaDao>>(configuracao));
    TRef<TDao<TClienteDao>> clientes(criarObjeto<TDao<TClienteDao>>(configuracao));
    TSequenciaDao sequencia;
    sequencia.fNome = QStringLiteral("recusado");
    TClienteDao cliente;
    cliente.fNome = QStringLiteral("ana");
    cliente.fLimite = -1;
    struct TCaso {
        const char* nome;
        std::function<void()> escrever;
        const qint32& chave;
    };
    const TCaso casos[] = {
        {"pelo gerador", [&] { sequencias->incluirOuAlterar(&sequencia); }, sequencia.fId},
        {"pelo ancestral", [&] { clientes->incluirOuAlterar(&cliente); }, cliente.fId},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString falha = mensagem(caso.escrever);
        EXPECT_TRUE(falha.startsWith("Falha ao incluir/alterar o objeto no banco de dados.\r")) << falha.toStdString();
        EXPECT_EQ(caso.chave, 0);
    }
    for (const char* tabela : {"SEQUENCIA_DAO", "CLIENTE_DAO", "PESSOA_DAO"}) {
        EXPECT_EQ(valor(conexao.get(), QStringLiteral("select count(*) from %1").arg(QString::fromUtf8(tabela))).toInt(), 0)
            << tabela;
    }
    // the key it was given is its own again once the write goes in
    sequencia.fNome = QStringLiteral("aceito");
    sequencias->incluirOuAlterar(&sequencia);
    EXPECT_GT(sequencia.fId, 0);
}

// The objects of a condition (every row without one) in a map by one attribute or by several
// joined with "*"; a later object of an equal key replaces the earlier one.
TEST_F(ServidorDao, MapaDosObjetosDeUmaCondicao)
{
    preencherItens(9);
    TRef<TDaoItem> dao(criarObjeto<TDaoItem>(configuracao));
    dao->setTamanhoPagina(2);  // a map holds every object of the condition, whatever the page size
    const TCondicaoRef ateSeis(TCondicao::livre(QStringLiteral("I.ID <= 6 ORDER BY I.ID")));
    struct TCaso {
        const char* nomes;
        TCondicaoRef condicao;
        const char* esperado;  // key:ID of each entry, in key order
    };
    const TCaso casos[] = {
        {"id", ateSeis, "1:1,2:2,3:3,4:4,5:5,6:6"},
        {"grupo", ateSeis, "0:6,1:4,2:5"},
        {"grupo*nome", TCondicaoRef(TCondicao::livre(QStringLiteral("I.ID <= 3"))), "0*item 3:3,1*item 1:1,2*item 2:2"},
        {"id", TCondicaoRef(), "1:1,2:2,3:3,4:4,5:5,6:6,7:7,8:8,9:9"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nomes);
        const TMapaObjetos<QString, TItemDao> mapa = dao->mapear<QString>(QString::fromUtf8(caso.nomes), caso.condicao);
        QStringList entradas;
        for (const auto& [chave, item] : mapa.mapa) {
            entradas << chave + QLatin1Char(':') + QString::number(item->fId);
        }
        EXPECT_EQ(entradas.join(QLatin1Char(',')).toStdString(), caso.esperado);
    }
    const auto porId = dao->mapear<qint32>(QStringLiteral("id"), ateSeis);
    ASSERT_EQ(porId.mapa.size(), 6u);
    EXPECT_EQ(porId.mapa.at(4)->fNome, QStringLiteral("item 4"));
    // an attribute the class does not have gives no key
    EXPECT_EQ(mensagem([&] { dao->mapear<qint32>(QStringLiteral("id*inexistente"), ateSeis); }),
              "Falha ao converter o valor para a chave do mapa.");
}

// A map by one attribute takes that attribute's own value converted to the key's type (never
// through its text, whose decimal point a number would lose), through the data-access object and
// the controller alike.
TEST_F(ServidorDao, MapaPorUmAtributoNoTipoDaChave)
{
    TRef<TDao<TClienteDao>> dao(criarObjeto<TDao<TClienteDao>>(configuracao));
    std::vector<qint32> ids;
    for (const double limite : {1.5, 2.25, 1000.5}) {
        TClienteDao cliente;
        cliente.fNome = QStringLiteral("limite %1").arg(limite);
        cliente.fLimite = limite;
        dao->incluir(&cliente);
        ids.push_back(cliente.fId);
    }
    const TLiberarControladores liberar;
    TCtr<TClienteDao>* controlador = TCtrRegistro::getInstancia<TClienteDao>(configuracao);
    const auto porLimite = dao->mapear<double>(QStringLiteral("limite"));
    const auto porLimiteControlador = controlador->mapear<double>(QStringLiteral("limite"));
    for (const auto* mapa : {&porLimite.mapa, &porLimiteControlador.mapa}) {
        std::vector<double> chaves;
        for (const auto& [chave, cliente] : *mapa) {
            chaves.push_back(chave);
            EXPECT_EQ(cliente->fLimite, chave);
        }
        EXPECT_EQ(chaves, (std::vector<double>{1.5, 2.25, 1000.5}));
    }
    const auto porId = dao->mapear<int>(QStringLiteral("id"));
    const auto porIdControlador = controlador->mapear<int>(QStringLiteral("id"));
    for (const auto* mapa : {&porId.mapa, &porIdControlador.mapa}) {
        ASSERT_EQ(mapa->size(), 3u);
        EXPECT_EQ(mapa->at(ids[0])->fLimite, 1.5);
        EXPECT_EQ(mapa->at(ids[2])->fLimite, 1000.5);
    }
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
    gatilhoNoGeradorDaRegra(conexao.get());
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

// A generator exactly at the table's largest key: the key drawn meets that row and the next one
// is tried, for a key the table's trigger draws and for one the data-access object draws.
TEST_F(ServidorDao, GeradorNaMaiorChaveDaTabela)
{
    gatilhoNoGeradorDaRegra(conexao.get());
    struct TCaso {
        const char* nome;
        QString tabela;
        QString gerador;
        std::function<int()> incluir;
    };
    TRef<TDao<TItemDao>> itens(criarObjeto<TDao<TItemDao>>(configuracao));
    TRef<TDao<TSequenciaDao>> sequencias(criarObjeto<TDao<TSequenciaDao>>(configuracao));
    const TCaso casos[] = {
        {"pelo gatilho", QStringLiteral("ITEM_DAO"), QStringLiteral("GEN_ITEM_DAO_ID"),
         [&] {
             TItemDao item;
             itens->incluir(&item);
             return item.fId;
         }},
        {"pelo objeto de acesso", QStringLiteral("SEQUENCIA_DAO"), QStringLiteral("GEN_SEQUENCIA_DAO_ID"),
         [&] {
             TSequenciaDao sequencia;
             sequencias->incluir(&sequencia);
             return sequencia.fId;
         }},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (int id = 1; id <= 5; ++id) {
            executar(conexao.get(), QStringLiteral("insert into %1 (ID) values (%2)").arg(caso.tabela).arg(id));
        }
        executar(conexao.get(), QStringLiteral("set generator %1 to 4").arg(caso.gerador));
        EXPECT_EQ(mensagem([&] { EXPECT_EQ(caso.incluir(), 6); }), "(nenhuma falha)");
        EXPECT_EQ(mensagem([&] { EXPECT_EQ(caso.incluir(), 7); }), "(nenhuma falha)");
    }
}

// A trigger that takes its keys from another generator than the one of the rule: once the
// rule's generator stands still the insert is not tried again (each try would draw in vain).
TEST_F(ServidorDao, GeradorQueNaoSeMoveEncerraAsTentativas)
{
    gatilhoNoGeradorDaRegra(conexao.get());
    executar(conexao.get(), QStringLiteral("create generator GEN_OUTRO"));
    executar(conexao.get(), QStringLiteral("create or alter trigger ITEM_DAO_BI for ITEM_DAO active before insert as "
                                           "begin if (new.ID is null) then new.ID = gen_id(GEN_OUTRO, 1) - "
                                           "gen_id(GEN_OUTRO, 0) + 1; end"));
    preencherItens(3);
    TRef<TDao<TItemDao>> dao(criarObjeto<TDao<TItemDao>>(configuracao));
    TItemDao item;
    EXPECT_TRUE(mensagem([&] { dao->incluir(&item); }).startsWith("Falha ao incluir o registro na tabela ITEM_DAO"));
    // the first duplicate moved the rule's generator past the rows, the second found it still
    EXPECT_EQ(valor(conexao.get(), "select gen_id(GEN_OUTRO, 0) from rdb$database").toInt(), 2);
}

// An upsert of a new object over a generator that lags behind the rows: the key drawn for it
// names no row the table holds, which would be overwritten (the data-access object's draw) or
// met (the trigger's).
TEST_F(ServidorDao, IncluirOuAlterarSobreUmGeradorAtrasado)
{
    gatilhoNoGeradorDaRegra(conexao.get());
    TRef<TDao<TItemDao>> itens(criarObjeto<TDao<TItemDao>>(configuracao));
    TRef<TDao<TSequenciaDao>> sequencias(criarObjeto<TDao<TSequenciaDao>>(configuracao));
    struct TCaso {
        const char* nome;
        QString tabela;
        std::function<int()> incluirOuAlterar;
    };
    const TCaso casos[] = {
        {"pelo gatilho", QStringLiteral("ITEM_DAO"),
         [&] {
             TItemDao item;
             item.fNome = QStringLiteral("novo");
             itens->incluirOuAlterar(&item);
             return item.fId;
         }},
        {"pelo objeto de acesso", QStringLiteral("SEQUENCIA_DAO"),
         [&] {
             TSequenciaDao sequencia;
             sequencia.fNome = QStringLiteral("novo");
             sequencias->incluirOuAlterar(&sequencia);
             return sequencia.fId;
         }},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (int id = 1; id <= 5; ++id) {  // written by hand: the generator stays at 0
            executar(conexao.get(),
                     QStringLiteral("insert into %1 (ID, NOME) values (%2, 'antigo')").arg(caso.tabela).arg(id));
        }
        EXPECT_EQ(mensagem([&] { EXPECT_EQ(caso.incluirOuAlterar(), 6); }), "(nenhuma falha)");
        EXPECT_EQ(valor(conexao.get(), QStringLiteral("select count(*) from %1 where NOME = 'antigo'").arg(caso.tabela))
                      .toInt(),
                  5);
        EXPECT_EQ(valor(conexao.get(), QStringLiteral("select NOME from %1 where ID = 6").arg(caso.tabela)).toString(),
                  QStringLiteral("novo"));
    }
}

// Two connections insert at once into a table whose generator lags behind its rows: both meet
// rows, one of them moves the generator past them first, and the other still gets its keys.
TEST_F(ServidorDao, DuasConexoesSobreUmGeradorAtrasado)
{
    gatilhoNoGeradorDaRegra(conexao.get());
    constexpr int CONEXOES = 2;
    constexpr int INCLUSOES = 3;
    std::vector<TRef<TDao<TItemDao>>> daos;
    for (int i = 0; i < CONEXOES; ++i) {
        daos.emplace_back(criarObjeto<TDao<TItemDao>>(configuracao));  // a connection each
        TItemDao aquecimento;  // the statements are built before the threads start
        daos.back()->incluir(&aquecimento);
    }
    for (int rodada = 1; rodada <= 20; ++rodada) {
        SCOPED_TRACE(rodada);
        executar(conexao.get(), QStringLiteral("delete from ITEM_DAO"));
        preencherItens(8);
        executar(conexao.get(), QStringLiteral("set generator GEN_ITEM_DAO_ID to 0"));
        std::atomic<int> prontas{0};
        std::vector<QStringList> falhas(CONEXOES);
        std::vector<std::thread> tarefas;
        for (int i = 0; i < CONEXOES; ++i) {
            tarefas.emplace_back([&, i] {
                ++prontas;
                while (prontas.load() < CONEXOES) {
                    std::this_thread::yield();
                }
                for (int n = 0; n < INCLUSOES; ++n) {
                    TItemDao item;
                    item.fNome = QStringLiteral("conexao %1").arg(i);
                    const QString falha = mensagem([&] { daos[size_t(i)]->incluir(&item); });
                    if (falha != QStringLiteral("(nenhuma falha)")) {
                        falhas[size_t(i)] << falha;
                    }
                }
            });
        }
        for (auto& t : tarefas) {
            t.join();
        }
        for (const QStringList& f : falhas) {
            EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(valor(conexao.get(), "select count(*) from ITEM_DAO").toInt(), 8 + CONEXOES * INCLUSOES);
    }
}

// Connections that meet the same lag at once move the generator once, to the table's largest
// key: none of them adds the lag another one has just made up.
TEST_F(ServidorDao, GeradorAtrasadoMovidoUmaVezPorVariasConexoes)
{
    gatilhoNoGeradorDaRegra(conexao.get());
    constexpr int CONEXOES = 4;
    constexpr int LINHAS = 5000;
    std::vector<TRef<TDao<TItemDao>>> daos;
    for (int i = 0; i < CONEXOES; ++i) {
        daos.emplace_back(criarObjeto<TDao<TItemDao>>(configuracao));  // a connection each
        TItemDao aquecimento;  // the statements are built before the threads start
        daos.back()->incluir(&aquecimento);
    }
    executar(conexao.get(), QStringLiteral("delete from ITEM_DAO"));
    preencherItens(LINHAS);
    executar(conexao.get(), QStringLiteral("set generator GEN_ITEM_DAO_ID to 0"));
    std::atomic<int> prontas{0};
    std::vector<QString> falhas(CONEXOES);
    std::vector<qint32> chaves(CONEXOES);
    std::vector<std::thread> tarefas;
    for (int i = 0; i < CONEXOES; ++i) {
        tarefas.emplace_back([&, i] {
            ++prontas;
            while (prontas.load() < CONEXOES) {
                std::this_thread::yield();
            }
            TItemDao item;
            falhas[size_t(i)] = mensagem([&] { daos[size_t(i)]->incluir(&item); });
            chaves[size_t(i)] = item.fId;
        });
    }
    for (auto& t : tarefas) {
        t.join();
    }
    for (const QString& falha : falhas) {
        EXPECT_EQ(falha.toStdString(), "(nenhuma falha)");
    }
    std::sort(chaves.begin(), chaves.end());
    EXPECT_EQ(chaves, (std::vector<qint32>{LINHAS + 1, LINHAS + 2, LINHAS + 3, LINHAS + 4}));
    EXPECT_EQ(valor(conexao.get(), "select gen_id(GEN_ITEM_DAO_ID, 0) from rdb$database").toInt(), LINHAS + CONEXOES);
}

// An upsert of new objects over a generator that keeps up with the rows looks the drawn key up by
// the key's index: the table's rows are not read through for each object.
TEST_F(ServidorDao, IncluirOuAlterarNovoNaoLeATabelaInteira)
{
    constexpr int LINHAS = 3000;
    preencherItens(LINHAS);
    executar(conexao.get(), QStringLiteral("insert into SEQUENCIA_DAO (ID, NOME) select ID, NOME from ITEM_DAO"));
    executar(conexao.get(), QStringLiteral("set generator GEN_SEQUENCIA_DAO_ID to %1").arg(LINHAS));
    TRef<TDao<TSequenciaDao>> dao(criarObjeto<TDao<TSequenciaDao>>(configuracao));
    const qint64 anexo = valor(dao->getConexao(), "select current_connection from rdb$database").toLongLong();
    // each look from a connection of its own: a transaction sees the monitoring figures of its start
    const auto leiturasSequenciais = [&] {
        return valor(novaConexao().get(), QStringLiteral("select r.MON$RECORD_SEQ_READS from MON$ATTACHMENTS a join "
                                                         "MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID where "
                                                         "a.MON$ATTACHMENT_ID = %1")
                                              .arg(anexo))
            .toLongLong();
    };
    TSequenciaDao aquecimento;  // the catalogue and the statements are read before counting
    dao->incluirOuAlterar(&aquecimento);
    EXPECT_EQ(aquecimento.fId, LINHAS + 1);
    const qint64 antes = leiturasSequenciais();
    for (int n = 2; n <= 6; ++n) {
        TSequenciaDao sequencia;
        sequencia.fNome = QStringLiteral("novo %1").arg(n);
        dao->incluirOuAlterar(&sequencia);
        EXPECT_EQ(sequencia.fId, LINHAS + n);
    }
    EXPECT_LT(leiturasSequenciais() - antes, LINHAS);
    EXPECT_EQ(valor(conexao.get(), "select count(*) from SEQUENCIA_DAO").toInt(), LINHAS + 6);
}

// A database whose long generator names were cut to 31 characters (the earlier rule) gets the
// catch-up as one whose names end in a digest: the generator is found under either name.
TEST_F(ServidorDao, GeradorDeNomeLongoCortadoOuComResumo)
{
    executar(conexao.get(), QStringLiteral("create table ITENS_DE_NOME_BEM_COMPRIDO_DAO (ID integer not null "
                                           "primary key, NOME varchar(40))"));
    const QString regra = QStringLiteral("GEN_ITENS_DE_NOME_BEM_COMPRIDO_DAO_ID");
    struct TCaso {
        const char* nome;
        QString gerador;
    };
    const TCaso casos[] = {{"cortado", regra.left(31)}, {"com resumo", TSql::getNomeObjetoTabela(regra)}};
    ASSERT_NE(casos[0].gerador, casos[1].gerador);
    QString anterior;
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // its own statements: one prepared before the trigger changed would run the trigger it saw
        TRef<TDao<TNomeLongoDao>> dao(criarObjeto<TDao<TNomeLongoDao>>(configuracao));
        executar(conexao.get(), QStringLiteral("delete from ITENS_DE_NOME_BEM_COMPRIDO_DAO"));
        executar(conexao.get(), QStringLiteral("create generator %1").arg(caso.gerador));
        executar(conexao.get(), QStringLiteral("create or alter trigger ITENS_LONGOS_BI for "
                                               "ITENS_DE_NOME_BEM_COMPRIDO_DAO active before insert as begin if "
                                               "(new.ID is null) then new.ID = gen_id(%1, 1); end")
                                    .arg(caso.gerador));
        if (!anterior.isEmpty()) {
            executar(conexao.get(), QStringLiteral("drop generator %1").arg(anterior));
        }
        anterior = caso.gerador;
        for (int id = 1; id <= 3; ++id) {  // written by hand: the generator stays at 0
            executar(conexao.get(),
                     QStringLiteral("insert into ITENS_DE_NOME_BEM_COMPRIDO_DAO (ID) values (%1)").arg(id));
        }
        TNomeLongoDao novo;
        EXPECT_EQ(mensagem([&] { dao->incluir(&novo); }), "(nenhuma falha)");
        EXPECT_EQ(novo.fId, 4);
        EXPECT_EQ(TLogTeste::ler(QStringLiteral("KestroConnect"))
                      .count(QStringLiteral("O gerador %1 estava em 1, atrás da maior chave 3").arg(caso.gerador)),
                  1);
    }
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
        executar(caso.conexao.get(),
                 QStringLiteral("create table CHAVE_DO_BANCO_FILHO_DAO (%1 integer not null primary key, NOTA "
                                "varchar(40))")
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

        // a unit of work on the configuration: its data-access objects and its search by key
        // are those of the database
        TConexao unidade(caso.configuracao.get());
        EXPECT_EQ(mensagem([&] { unidade.inserir(&b); }), "(nenhuma falha)");
        TChaveDoBancoDao exemplo;
        exemplo.fId = 1;
        exemplo.fCodigo = 1;
        std::unique_ptr<TObject> daUnidade;
        EXPECT_EQ(mensagem([&] { daUnidade = unidade.buscar(&exemplo); }), "(nenhuma falha)");
        // not fatal: the controllers made above go before the configurations at the end
        EXPECT_EQ(daUnidade ? static_cast<TChaveDoBancoDao*>(daUnidade.get())->fNome : QString(),
                  caso.achadoPelaChave1);

        // a descendant's write, through a data-access object and through the unit of work: the
        // ancestor's row by the ancestor's keys in the database
        TRef<TDao<TChaveDoBancoFilhoDao>> filhos(criarObjeto<TDao<TChaveDoBancoFilhoDao>>(caso.configuracao.get()));
        TChaveDoBancoFilhoDao f1;
        f1.fId = 5;
        f1.fCodigo = 6;
        f1.fNome = QStringLiteral("f1");
        f1.fNota = QStringLiteral("n1");
        EXPECT_EQ(mensagem([&] { filhos->incluir(&f1); }), "(nenhuma falha)");
        TChaveDoBancoFilhoDao f2;
        f2.fId = 7;
        f2.fCodigo = 8;
        f2.fNome = QStringLiteral("f2");
        f2.fNota = QStringLiteral("n2");
        EXPECT_EQ(mensagem([&] { unidade.inserir(&f2); }), "(nenhuma falha)");
        EXPECT_EQ(valor(caso.conexao.get(), "select list(NOME, ',') from (select NOME from CHAVE_DO_BANCO_DAO where ID "
                                            "> 4 order by ID)")
                      .toString(),
                  QStringLiteral("f1,f2"));
        EXPECT_EQ(valor(caso.conexao.get(), "select list(NOTA, ',') from (select NOTA from CHAVE_DO_BANCO_FILHO_DAO "
                                            "order by NOTA)")
                      .toString(),
                  QStringLiteral("n1,n2"));

        // the descendants listed by the ancestor's object: from this database, not the default one's
        TListaObjetos<TChaveDoBancoDao> listados;
        EXPECT_EQ(mensagem([&] {
                      listados = dao->listar({&TChaveDoBancoFilhoDao::classeEstatica()}, TCondicaoRef(), {}, 0);
                  }),
                  "(nenhuma falha)");
        EXPECT_EQ(listados.size(), 2);
    }
    // the controllers, builders and their connections go before the databases do
    TCtrRegistro::liberarInstancias();
    TAcessoDadosEstatico::liberarInstancias();
}
