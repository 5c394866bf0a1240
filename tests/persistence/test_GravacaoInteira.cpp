#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <QTemporaryDir>

#include "BancoTeste.h"
#include "ImpressaoQt.h"
#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UAplicacao.h"
#include "UBancoDados.h"
#include "UConexao.h"
#include "UCtr.h"
#include "UDao.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"
#include "UPastaPrograma.h"
#include "UServico.h"
#include "USessao.h"
#include "USql.h"
#include "comum/Ambiente.h"

// A write that reports success is stored whole, through every way the framework writes an
// object (data-access object, unit of work, controller, a service's hooks, a context's unit of
// work): the class's table is brought up to date first, a table that still lacks a column of the
// class refuses the write, an UPDATE finds its row by the class's own keys, and the table update
// completes only what the framework shows it made. On "TELVORAN.FDB" databases of the test
// run's server.

// A note whose table the automatic update makes: a single key the update's trigger fills.
class TNotaGravacao : public TObject {
    KESTRO_CLASSE(TNotaGravacao)
public:
    qint32 fId = 0;
    QString fNome;
};
KESTRO_DESCREVER(TNotaGravacao, "UNotaGravacao.TNotaGravacao", TObject)
{
    c.anotar(NomeBanco("NOTA_GRAVACAO"), GerarDdl());
    c.campo("fId", &TNotaGravacao::fId, ChavePrimaria());
    c.campo("fNome", &TNotaGravacao::fNome, Tamanho(40));
}

// The next version of the same class: it adds OBS.
class TNotaObsGravacao : public TObject {
    KESTRO_CLASSE(TNotaObsGravacao)
public:
    qint32 fId = 0;
    QString fNome;
    QString fObs;
};
KESTRO_DESCREVER(TNotaObsGravacao, "UNotaObsGravacao.TNotaObsGravacao", TObject)
{
    c.anotar(NomeBanco("NOTA_GRAVACAO"), GerarDdl());
    c.campo("fId", &TNotaObsGravacao::fId, ChavePrimaria());
    c.campo("fNome", &TNotaObsGravacao::fNome, Tamanho(40));
    c.campo("fObs", &TNotaObsGravacao::fObs, Tamanho(60));
}

// A class over a table another program owns and numbers from a generator of its own.
class TEstoqueGravacao : public TObject {
    KESTRO_CLASSE(TEstoqueGravacao)
public:
    qint32 fId = 0;
    QString fDescricao;
};
KESTRO_DESCREVER(TEstoqueGravacao, "UEstoqueGravacao.TEstoqueGravacao", TObject)
{
    c.anotar(NomeBanco("ESTOQUE"), GerarDdl());
    c.campo("fId", &TEstoqueGravacao::fId, ChavePrimaria());
    c.campo("fDescricao", &TEstoqueGravacao::fDescricao, Tamanho(40));
}

// Classes that declare the keys of tables that have none.
class TAvulsoGravacao : public TObject {
    KESTRO_CLASSE(TAvulsoGravacao)
public:
    qint32 fId = 0;
    QString fTexto;
};
KESTRO_DESCREVER(TAvulsoGravacao, "UAvulsoGravacao.TAvulsoGravacao", TObject)
{
    c.anotar(NomeBanco("AVULSO"));
    c.campo("fId", &TAvulsoGravacao::fId, ChavePrimaria());
    c.campo("fTexto", &TAvulsoGravacao::fTexto, Tamanho(40));
}

class TParAvulsoGravacao : public TObject {
    KESTRO_CLASSE(TParAvulsoGravacao)
public:
    qint32 fB = 0;
    qint32 fA = 0;
    QString fTexto;
};
KESTRO_DESCREVER(TParAvulsoGravacao, "UParAvulsoGravacao.TParAvulsoGravacao", TObject)
{
    c.anotar(NomeBanco("PAR_AVULSO"));
    c.campo("fB", &TParAvulsoGravacao::fB, ChavePrimaria());
    c.campo("fA", &TParAvulsoGravacao::fA, ChavePrimaria());
    c.campo("fTexto", &TParAvulsoGravacao::fTexto, Tamanho(40));
}

namespace {

// One way the framework writes an object: an insert, an update or an upsert through one entry point.
struct TEntrada {
    const char* nome;
    std::function<void(BancoDados::TConfiguracao*, TObject*)> gravar;
};

TRef<TDaoObjeto> novoDao(const TClasse* classe, BancoDados::TConfiguracao* configuracao)
{
    return TRef<TDaoObjeto>(criarObjeto<TDaoObjeto>(classe, configuracao));
}

TRef<IServico<TObject>> servicoDe(const TObject* objeto)
{
    return TServico<TObject>::newInstancia(&objeto->getClasse(), nullptr);
}

// The context's unit of work writes on the default configuration (the test's database).
TConexao* unidadeDaSessao()
{
    return TSessao::getInstancia(QStringLiteral("gravacao"))->getConexao();
}

const std::vector<TEntrada>& inclusoes()
{
    static const std::vector<TEntrada> entradas{
        {"TDao::incluir", [](auto* c, TObject* o) { novoDao(&o->getClasse(), c)->incluir(o); }},
        {"TConexao::inserir", [](auto* c, TObject* o) { TConexao(c).inserir(o); }},
        {"TCtr::incluir", [](auto* c, TObject* o) { TCtrRegistro::getInstancia(&o->getClasse(), c)->incluir(o); }},
        {"TServico::incluir",
         [](auto* c, TObject* o) {
             TConexao unidade(c);
             TServico<TObject>::incluir(*servicoDe(o), unidade, o);
         }},
        {"TSessao::getConexao()->inserir", [](auto*, TObject* o) { unidadeDaSessao()->inserir(o); }},
        {"TDao::incluirOuAlterar", [](auto* c, TObject* o) { novoDao(&o->getClasse(), c)->incluirOuAlterar(o); }},
        {"TCtr::incluirOuAlterar",
         [](auto* c, TObject* o) { TCtrRegistro::getInstancia(&o->getClasse(), c)->incluirOuAlterar(o); }},
    };
    return entradas;
}

// Updates of an object whose key is filled.
const std::vector<TEntrada>& alteracoes()
{
    static const std::vector<TEntrada> entradas{
        {"TDao::alterar", [](auto* c, TObject* o) { novoDao(&o->getClasse(), c)->alterar(o); }},
        {"TConexao::alterar", [](auto* c, TObject* o) { TConexao(c).alterar(o); }},
        {"TCtr::alterar", [](auto* c, TObject* o) { TCtrRegistro::getInstancia(&o->getClasse(), c)->alterar(o); }},
        {"TServico::alterar",
         [](auto* c, TObject* o) {
             TConexao unidade(c);
             TServico<TObject>::alterar(*servicoDe(o), unidade, o);
         }},
        {"TSessao::getConexao()->alterar", [](auto*, TObject* o) { unidadeDaSessao()->alterar(o); }},
        {"TDao::incluirOuAlterar", [](auto* c, TObject* o) { novoDao(&o->getClasse(), c)->incluirOuAlterar(o); }},
        {"TCtr::incluirOuAlterar",
         [](auto* c, TObject* o) { TCtrRegistro::getInstancia(&o->getClasse(), c)->incluirOuAlterar(o); }},
    };
    return entradas;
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

class GravacaoInteira : public ::testing::Test {
protected:
    void SetUp() override
    {
        EXIGIR_PEER(BancoTeste::servidorDisponivel(), "Firebird server (KESTRO_FB_SERVIDOR)");
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
        BancoDados::finalizar();
        TFornecedorCatalogoSql::instalar();
    }
    void TearDown() override
    {
        liberar();
        Catalogos::definirFornecedor(nullptr);
        BancoDados::finalizar();
        banco.reset();
        for (const QString& caminho : bancos) {
            BancoTeste::removerBancoServidor(caminho);
        }
        Aplicacao::restaurarArgumentos();
        PastaPrograma::restaurar();
    }
    // What the run keeps for a configuration: contexts, controllers, statement builders.
    static void liberar()
    {
        TSessao::liberarInstancias();
        TCtrRegistro::liberarInstancias();
        TAcessoDadosEstatico::liberarInstancias();
    }

    // A new database on the server under that file name, with a configuration of its own (a name
    // no other test uses: analysers are kept per class and configuration) that is also the default
    // one, as contexts write on it; and a connection of the test to it (`banco`).
    BancoDados::TConfiguracao* novoBanco(const QString& arquivo = QStringLiteral("telvoran.fdb"))
    {
        liberar();
        const QString caminho = BancoTeste::criarBancoServidor(arquivo);
        bancos << caminho;
        banco = std::make_unique<TFbConexao>();
        banco->setServidor(BancoTeste::servidor());
        banco->setBanco(caminho);
        banco->setUsuario(QStringLiteral("SYSDBA"));
        banco->setSenha(BancoTeste::senha());
        banco->setAutoCommit(false);
        banco->conectar();
        static int sequencia = 0;
        const QString nome = QStringLiteral("Gravacao%1").arg(++sequencia);
        auto configuracao = BancoDados::newConfiguracao(true, BancoTeste::servidor(), caminho, QStringLiteral("SYSDBA"),
                                                        BancoTeste::senha(), QStringLiteral("InterBase"), {});
        BancoDados::salvarConfiguracao(configuracao.get(), nome);
        BancoDados::setNomeConfiguracao(nome);
        TFornecedorCatalogoSql::instalar();  // reads the default name anew
        return BancoDados::getConfiguracao(nome);
    }
    // Each statement of the test in a transaction of its own, ended at once: the test holds
    // nothing the framework's statements could wait for, and each read sees what is committed.
    void executar(const QString& sql)
    {
        {
            TFbConsulta q(banco.get());
            q.setSql(sql);
            q.executar();
        }
        banco->commit();
    }
    QVariant valor(const QString& sql)
    {
        QVariant lido;
        {
            TFbConsulta q(banco.get());
            q.setSql(sql);
            q.abrir();
            lido = q.isEof() ? QVariant() : q.getValor(0);
        }
        banco->commit();
        return lido;
    }
    // Every row of the table, in key order, as "ID=NOME".
    QString linhas(const QString& colunas = QStringLiteral("ID || '=' || coalesce(NOME, '<nulo>')"),
                   const QString& tabela = QStringLiteral("NOTA_GRAVACAO"))
    {
        return valor(QStringLiteral("select list(L, ' ') from (select %1 as L from %2 order by 1)").arg(colunas, tabela))
            .toString();
    }
    // What the catalogue holds of the database's own objects (tables, columns, triggers,
    // generators, keys and descriptions), to tell that nothing of it changed.
    QString estrutura()
    {
        return valor(QStringLiteral(
                         "select list(X, ' ') from (select trim(r.rdb$relation_name) || ':' || "
                         "coalesce(cast(r.rdb$description as varchar(200)), '') || ':' || (select list(trim(f.rdb$field_name), ',') "
                         "from rdb$relation_fields f where f.rdb$relation_name = r.rdb$relation_name) as X from "
                         "rdb$relations r where coalesce(r.rdb$system_flag, 0) = 0 union all select 'T:' || "
                         "trim(rdb$trigger_name) || ':' || coalesce(trim(rdb$relation_name), '') from rdb$triggers "
                         "where coalesce(rdb$system_flag, 0) = 0 union all select 'G:' || trim(rdb$generator_name) "
                         "from rdb$generators where coalesce(rdb$system_flag, 0) = 0 union all select 'C:' || "
                         "trim(rdb$constraint_name) || ':' || trim(rdb$relation_name) from rdb$relation_constraints "
                         "where rdb$relation_name not starting with 'RDB$' and rdb$relation_name not starting with "
                         "'MON$' order by 1)"))
            .toString();
    }

    QTemporaryDir pasta;
    QStringList bancos;
    std::unique_ptr<TFbConexao> banco;
};

}  // namespace

// The first statement of a class whose table does not exist yet is a write: the table is made and
// the object stored whole, through every entry point; the next write through the same object of
// the entry point (a registered controller keeps its own) is stored whole as well.
TEST_F(GravacaoInteira, PrimeiraGravacaoDeUmaTabelaQueNaoExisteAinda)
{
    for (const TEntrada& entrada : inclusoes()) {
        SCOPED_TRACE(entrada.nome);
        BancoDados::TConfiguracao* configuracao = novoBanco();
        for (const char* nome : {"um", "dois"}) {
            TNotaGravacao nota;
            nota.fNome = QString::fromUtf8(nome);
            EXPECT_EQ(mensagem([&] { entrada.gravar(configuracao, &nota); }), QStringLiteral("(nenhuma falha)"));
        }
        EXPECT_EQ(linhas(), QStringLiteral("1=um 2=dois"));
        EXPECT_EQ(valor("select trim(rdb$trigger_name) from rdb$triggers where rdb$relation_name = 'NOTA_GRAVACAO'")
                      .toString(),
                  QStringLiteral("NOTA_GRAVACAO_BI"));
    }
    // one data-access object: insert, list, insert
    BancoDados::TConfiguracao* configuracao = novoBanco();
    TRef<TDaoObjeto> dao = novoDao(&TNotaGravacao::classeEstatica(), configuracao);
    TNotaGravacao um;
    um.fNome = QStringLiteral("um");
    EXPECT_EQ(mensagem([&] { dao->incluir(&um); }), QStringLiteral("(nenhuma falha)"));
    dao->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0);
    TNotaGravacao dois;
    dois.fNome = QStringLiteral("dois");
    dao->incluir(&dois);
    EXPECT_EQ(linhas(), QStringLiteral("1=um 2=dois"));
}

// Any other first statement of the class (a delete, by object or by condition, a read) makes the
// table first too: a delete finds nothing to delete, a read nothing to read, and none of them meets
// a table that does not exist.
TEST_F(GravacaoInteira, PrimeiraInstrucaoQueNaoGrava)
{
    const TClasse* classe = &TNotaGravacao::classeEstatica();
    const auto umaNota = [] {
        auto nota = std::make_unique<TNotaGravacao>();
        nota->fId = 1;
        return nota;
    };
    const TCondicaoRef primeira = TCondicao::nova()->atributo("ID")->igual(1);
    const QString naoLocalizado = QStringLiteral("Não foi possível localizar o objeto para exclusão.");
    struct TPrimeira {
        const char* nome;
        std::function<void(BancoDados::TConfiguracao*)> executar;
        QString falha;  // what it reports; empty: nothing
    };
    const TPrimeira primeiras[] = {
        {"TDao::excluir", [&](auto* c) { novoDao(classe, c)->excluir(umaNota().get()); }, naoLocalizado},
        {"TConexao::deletar", [&](auto* c) { TConexao(c).deletar(umaNota().get()); }, naoLocalizado},
        {"TCtr::excluir", [&](auto* c) { TCtrRegistro::getInstancia(classe, c)->excluir(umaNota().get()); },
         naoLocalizado},
        {"TServico::excluir",
         [&](auto* c) {
             TConexao unidade(c);
             auto nota = umaNota();
             TServico<TObject>::excluir(*servicoDe(nota.get()), unidade, nota.get());
         },
         naoLocalizado},
        {"TSessao::getConexao()->deletar", [&](auto*) { unidadeDaSessao()->deletar(umaNota().get()); }, naoLocalizado},
        {"TConexao::deletar por condição", [&](auto* c) { TConexao(c).deletar(umaNota().get(), primeira); }, {}},
        {"TCtr::excluir por condição", [&](auto* c) { TCtrRegistro::getInstancia(classe, c)->excluir(primeira); }, {}},
        {"TDao::temRegistro", [&](auto* c) { EXPECT_FALSE(novoDao(classe, c)->temRegistro(primeira)); }, {}},
        {"TDao::getCount", [&](auto* c) { EXPECT_EQ(novoDao(classe, c)->getCount(TCondicaoRef()), 0); }, {}},
        {"TCtr::buscarPorID", [&](auto* c) { EXPECT_FALSE(TCtrRegistro::getInstancia(classe, c)->buscarObjetoPorID(1)); },
         {}},
    };
    for (const TPrimeira& caso : primeiras) {
        SCOPED_TRACE(caso.nome);
        BancoDados::TConfiguracao* configuracao = novoBanco();
        const QString falha = mensagem([&] { caso.executar(configuracao); });
        if (caso.falha.isEmpty()) {
            EXPECT_EQ(falha, QStringLiteral("(nenhuma falha)"));
        } else {
            EXPECT_TRUE(falha.endsWith(caso.falha)) << falha.toStdString();
        }
        EXPECT_EQ(valor("select count(*) from rdb$relations where rdb$relation_name = 'NOTA_GRAVACAO'").toInt(), 1);
    }
}

// A statement that failed is not kept: an insert whose row is refused leaves no cached INSERT (the
// next one through the same data-access object stores its object whole), a search whose
// parameter the server refuses no prepared search, and a next value of a table that is not there
// no cached reading.
TEST_F(GravacaoInteira, InstrucaoQueFalhouNaoFicaGuardada)
{
    BancoDados::TConfiguracao* configuracao = novoBanco();
    TRef<TDaoObjeto> dao = novoDao(&TNotaGravacao::classeEstatica(), configuracao);
    TNotaGravacao primeira;
    primeira.fNome = QStringLiteral("um");
    dao->incluir(&primeira);
    const QString identificador = QStringLiteral("inclusao*UNotaGravacao.TNotaGravacao");
    EXPECT_FALSE(dao->getQuery(identificador)->getSql().isEmpty());

    TNotaGravacao repetida;
    repetida.fId = primeira.fId;
    repetida.fNome = QStringLiteral("repetida");
    EXPECT_NE(mensagem([&] { dao->incluir(&repetida); }), QStringLiteral("(nenhuma falha)"));
    EXPECT_TRUE(dao->getQuery(identificador)->getSql().isEmpty());

    TNotaGravacao segunda;
    segunda.fNome = QStringLiteral("dois");
    dao->incluir(&segunda);
    EXPECT_EQ(linhas(), QStringLiteral("1=um 2=dois"));

    TParametro id(QStringLiteral("ID"), QStringLiteral("não é um número"));
    const TCondicaoRef porId = TCondicao::nova()->atributo("ID")->igual(&id);
    EXPECT_NE(mensagem([&] { dao->buscarObjeto(porId); }), QStringLiteral("(nenhuma falha)"));
    EXPECT_TRUE(dao->getQuery(porId->getCondicao(false))->getSql().isEmpty());

    TSql* sql = TSql::getInstancia(configuracao);
    EXPECT_NE(mensagem([&] { sql->getProximoValorCampo(QStringLiteral("NAO_EXISTE"), QStringLiteral("ID"), nullptr, {}); }),
              QStringLiteral("(nenhuma falha)"));
    EXPECT_TRUE(sql->getQuery(QStringLiteral("proximoValor*NAO_EXISTE*ID*1"))->getSql().isEmpty());
}

// A class version that adds a column: its first statement writes (insert, update or upsert, of a
// new and of an existing object) through every entry point, the column is made first and every
// value is stored.
TEST_F(GravacaoInteira, VersaoDaClasseQueAcrescentaUmaColuna)
{
    struct TCaso {
        const TEntrada* entrada;
        bool nova;  // a new object (insert or upsert) or the existing row 1 (update or upsert)
    };
    std::vector<TCaso> casos;
    for (const TEntrada& e : inclusoes()) {
        casos.push_back({&e, true});
    }
    for (const TEntrada& e : alteracoes()) {
        casos.push_back({&e, false});
    }
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(std::string(caso.entrada->nome) + (caso.nova ? " (novo)" : " (existente)"));
        BancoDados::TConfiguracao* configuracao = novoBanco();
        // the earlier version made the table and stored a row
        TNotaGravacao antiga;
        antiga.fNome = QStringLiteral("antiga");
        novoDao(&TNotaGravacao::classeEstatica(), configuracao)->incluir(&antiga);
        ASSERT_EQ(antiga.fId, 1);

        TNotaObsGravacao nota;
        nota.fId = caso.nova ? 0 : 1;
        nota.fNome = caso.nova ? QStringLiteral("nova") : QStringLiteral("alterada");
        nota.fObs = QStringLiteral("observada");
        EXPECT_EQ(mensagem([&] { caso.entrada->gravar(configuracao, &nota); }), QStringLiteral("(nenhuma falha)"));
        EXPECT_EQ(linhas(QStringLiteral("ID || '=' || NOME || '/' || coalesce(OBS, '<nulo>')")),
                  caso.nova ? QStringLiteral("1=antiga/<nulo> 2=nova/observada")
                            : QStringLiteral("1=alterada/observada"));
    }
}

// A table that still lacks a column of the class refuses every write of the class, with the
// table and the column named, and nothing of the object is stored: its update put off to the next
// start (a key an earlier run owes that the rows refuse, or a table another connection holds past
// the wait) or never run (a database the update does not touch). Reads go on.
TEST_F(GravacaoInteira, TabelaSemUmaColunaDaClasseRecusaAGravacao)
{
    const QString marca = QStringLiteral("comment on table NOTA_GRAVACAO is '%1'").arg(TSql::getMarcaTabela());
    const QString devida = QStringLiteral("create table NOTA_GRAVACAO (ID integer not null, NOME varchar(40))");
    struct TCaso {
        const char* nome;
        const char* arquivo;
        QStringList ddl;
        int quantidade;         // rows of the table
        bool emUso;             // another connection holds a write on the table while the update runs
        bool falhaAtualizacao;  // the class's first statement reports the failed update
    };
    const TCaso casos[] = {
        {"chave devida que as linhas recusam", "telvoran.fdb",
         {devida, marca, QStringLiteral("create generator GEN_NOTA_GRAVACAO_ID"),
          QStringLiteral("insert into NOTA_GRAVACAO values (1, 'um')"),
          QStringLiteral("insert into NOTA_GRAVACAO values (1, 'um de novo')")},
         2, false, true},
        {"tabela em uso por outra conexão", "telvoran.fdb",
         {devida, marca, QStringLiteral("insert into NOTA_GRAVACAO values (1, 'um')")}, 1, true, true},
        {"banco que a atualização não toca", "outro.fdb",
         {QStringLiteral("create table NOTA_GRAVACAO (ID integer not null primary key, NOME varchar(40))"),
          QStringLiteral("insert into NOTA_GRAVACAO values (1, 'um')")},
         1, false, false},
    };
    // new objects (the table may number none), the existing row 1, and the rows of a condition
    const TCondicaoRef primeira = TCondicao::nova()->atributo("ID")->igual(1);
    std::vector<std::pair<TEntrada, int>> escritas;
    for (const TEntrada& e : inclusoes()) {
        escritas.emplace_back(e, 10);
    }
    for (const TEntrada& e : alteracoes()) {
        escritas.emplace_back(e, 1);
    }
    escritas.emplace_back(TEntrada{"TConexao::alterar por condição",
                                   [&primeira](auto* c, TObject* o) { TConexao(c).alterar(o, primeira); }},
                          1);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        BancoDados::TConfiguracao* configuracao = novoBanco(QString::fromUtf8(caso.arquivo));
        for (const QString& ddl : caso.ddl) {
            executar(ddl);
        }
        const QString antes = linhas();
        TSql::getInstancia(configuracao)->setEsperaBloqueioDdl(1);
        TRef<TDaoObjeto> leitor = novoDao(&TNotaObsGravacao::classeEstatica(), configuracao);
        {
            std::unique_ptr<TFbConexao> outra;
            if (caso.emUso) {
                outra = std::make_unique<TFbConexao>();
                BancoDados::configurarConexao(outra.get(), configuracao);
                outra->setAutoCommit(false);
                outra->conectar();
                TFbConsulta q(outra.get());
                q.setSql(QStringLiteral("insert into NOTA_GRAVACAO (ID, NOME) values (7, 'da outra')"));
                q.executar();
            }
            const QString primeiraLeitura =
                mensagem([&] { leitor->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0); });
            EXPECT_EQ(primeiraLeitura.startsWith(QStringLiteral("Falha ao atualizar a estrutura da tabela "
                                                                 "\"NOTA_GRAVACAO\".")),
                      caso.falhaAtualizacao)
                << primeiraLeitura.toStdString();
            if (outra) {
                outra->rollback();
            }
        }
        for (const auto& [escrita, id] : escritas) {
            SCOPED_TRACE(escrita.nome);
            TNotaObsGravacao nota;
            nota.fId = id;
            nota.fNome = QStringLiteral("gravada");
            nota.fObs = QStringLiteral("perdida?");
            const QString falha = mensagem([&, &escrita = escrita] { escrita.gravar(configuracao, &nota); });
            EXPECT_TRUE(falha.contains(QStringLiteral("Gravação recusada: a tabela \"NOTA_GRAVACAO\" não tem a coluna "
                                                      "\"OBS\" do atributo \"Obs\"")))
                << falha.toStdString();
            // a table whose update waits for the next start says so
            EXPECT_EQ(falha.contains(QStringLiteral("A estrutura da tabela será atualizada na próxima vez que o "
                                                    "programa iniciar.")),
                      caso.falhaAtualizacao)
                << falha.toStdString();
            EXPECT_EQ(linhas(), antes);
        }
        // reads go on
        EXPECT_EQ(leitor->listarObjetos(TCondicaoRef(), TComparadorObjetos(), 0).size(), caso.quantidade);
    }
}

// An update finds its row by the class's own key columns: on tables without a key (one key, two
// keys declared in another order than the columns), through every entry point, the named row
// changes and the others stay; by a condition, each listed object is written back.
TEST_F(GravacaoInteira, AlteracaoEmTabelaSemChave)
{
    BancoDados::TConfiguracao* configuracao = novoBanco(QStringLiteral("avulso.fdb"));
    executar(QStringLiteral("create table AVULSO (ID integer, TEXTO varchar(40))"));
    executar(QStringLiteral("insert into AVULSO values (1, 'um')"));
    executar(QStringLiteral("insert into AVULSO values (2, 'dois')"));
    executar(QStringLiteral("create table PAR_AVULSO (A integer, B integer, TEXTO varchar(40))"));
    executar(QStringLiteral("insert into PAR_AVULSO values (1, 2, 'x')"));
    executar(QStringLiteral("insert into PAR_AVULSO values (2, 1, 'y')"));
    const QString avulso = QStringLiteral("ID || '=' || TEXTO");
    const QString par = QStringLiteral("A || '-' || B || '=' || TEXTO");
    int vez = 0;
    for (const TEntrada& entrada : alteracoes()) {
        SCOPED_TRACE(entrada.nome);
        const QString texto = QStringLiteral("alterado %1").arg(++vez);
        TAvulsoGravacao um;
        um.fId = 1;
        um.fTexto = texto;
        EXPECT_EQ(mensagem([&] { entrada.gravar(configuracao, &um); }), QStringLiteral("(nenhuma falha)"));
        EXPECT_EQ(linhas(avulso, QStringLiteral("AVULSO")), QStringLiteral("1=%1 2=dois").arg(texto));
        TParAvulsoGravacao doisUm;
        doisUm.fB = 2;
        doisUm.fA = 1;
        doisUm.fTexto = texto;
        EXPECT_EQ(mensagem([&] { entrada.gravar(configuracao, &doisUm); }), QStringLiteral("(nenhuma falha)"));
        EXPECT_EQ(linhas(par, QStringLiteral("PAR_AVULSO")), QStringLiteral("1-2=%1 2-1=y").arg(texto));
    }
    TAvulsoGravacao exemplo;
    EXPECT_EQ(TConexao(configuracao).alterar(&exemplo, TCondicao::nova()->atributo("ID")->igual(2)), 1);
    TParAvulsoGravacao exemploPar;
    EXPECT_EQ(TConexao(configuracao).alterar(&exemploPar, TCondicao::nova()->atributo("A")->igual(2)), 1);
    EXPECT_EQ(linhas(avulso, QStringLiteral("AVULSO")), QStringLiteral("1=alterado %1 2=dois").arg(vez));
    EXPECT_EQ(linhas(par, QStringLiteral("PAR_AVULSO")), QStringLiteral("1-2=alterado %1 2-1=y").arg(vez));
}

// A table another program made, with a key and a generator named as the automatic tables name
// theirs and no trigger (its owner numbers the rows itself), stays as it is whatever the class's
// first statement: no trigger, no key constraint, the generator where the owner left it. A table
// the update made carries its mark.
TEST_F(GravacaoInteira, TabelaAlheiaComOsNomesDaRegraFicaComoEsta)
{
    struct TPrimeira {
        const char* nome;
        std::function<void(BancoDados::TConfiguracao*)> executar;
    };
    const auto novo = [] {
        auto estoque = std::make_unique<TEstoqueGravacao>();
        estoque->fId = 10;
        estoque->fDescricao = QStringLiteral("da classe");
        return estoque;
    };
    const auto existente = [] {
        auto estoque = std::make_unique<TEstoqueGravacao>();
        estoque->fId = 1;
        estoque->fDescricao = QStringLiteral("alterado");
        return estoque;
    };
    const TClasse* classe = &TEstoqueGravacao::classeEstatica();
    const TPrimeira primeiras[] = {
        {"TDao::listar", [&](auto* c) { novoDao(classe, c)->listarObjetos(TCondicaoRef(), {}, 1); }},
        {"TDao::getCount", [&](auto* c) { novoDao(classe, c)->getCount(TCondicaoRef()); }},
        {"TDao::temRegistro", [&](auto* c) { novoDao(classe, c)->temRegistro(TCondicaoRef()); }},
        {"TDao::buscarPorChavePrimaria", [&](auto* c) { novoDao(classe, c)->buscarObjetoPorChavePrimaria(1); }},
        {"TConexao::listar", [&](auto* c) { TConexao(c).listar(classe, TCondicaoRef()); }},
        {"TCtr::listar", [&](auto* c) { TCtrRegistro::getInstancia(classe, c)->listarObjetos(TCondicaoRef()); }},
        {"TSessao::getLista", [&](auto*) { TSessao::getInstancia(QStringLiteral("gravacao"))->getLista(classe); }},
        {"TDao::incluir", [&](auto* c) { novoDao(classe, c)->incluir(novo().get()); }},
        {"TConexao::inserir", [&](auto* c) { TConexao(c).inserir(novo().get()); }},
        {"TCtr::incluirOuAlterar", [&](auto* c) { TCtrRegistro::getInstancia(classe, c)->incluirOuAlterar(novo().get()); }},
        {"TDao::alterar", [&](auto* c) { novoDao(classe, c)->alterar(existente().get()); }},
        {"TDao::excluir", [&](auto* c) { novoDao(classe, c)->excluir(existente().get()); }},
        {"TCtr::excluir por condição",
         [&](auto* c) { TCtrRegistro::getInstancia(classe, c)->excluir(TCondicao::nova()->atributo("ID")->igual(2)); }},
    };
    for (const TPrimeira& primeira : primeiras) {
        SCOPED_TRACE(primeira.nome);
        BancoDados::TConfiguracao* configuracao = novoBanco();
        executar(QStringLiteral("create table ESTOQUE (ID integer not null primary key, DESCRICAO varchar(40))"));
        executar(QStringLiteral("create generator GEN_ESTOQUE_ID"));
        executar(QStringLiteral("insert into ESTOQUE values (gen_id(GEN_ESTOQUE_ID, 1), 'do dono')"));
        executar(QStringLiteral("insert into ESTOQUE values (gen_id(GEN_ESTOQUE_ID, 1), 'do dono')"));
        const QString antes = estrutura();
        EXPECT_EQ(mensagem([&] { primeira.executar(configuracao); }), QStringLiteral("(nenhuma falha)"));
        EXPECT_EQ(estrutura(), antes);
        // nor later ones: the class gives its rows their keys, as the owner does
        auto outro = novo();
        outro->fId = 20;
        novoDao(classe, configuracao)->incluir(outro.get());
        EXPECT_EQ(estrutura(), antes);
        EXPECT_EQ(valor("select gen_id(GEN_ESTOQUE_ID, 0) from rdb$database").toInt(), 2);
        EXPECT_EQ(valor("select count(*) from ESTOQUE where ID = 20").toInt(), 1);
    }

    novoBanco();
    TNotaGravacao nota;
    novoDao(&TNotaGravacao::classeEstatica(), BancoDados::getConfiguracao())->incluir(&nota);
    EXPECT_EQ(valor("select rdb$description from rdb$relations where rdb$relation_name = 'NOTA_GRAVACAO'").toString(),
              TSql::getMarcaTabela());
}
