#include <gtest/gtest.h>

#include "EntidadesDao.h"
#include "UAnotacao.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UFbConexao.h"
#include "UServico.h"
#include "USessao.h"
#include "desktop/VisualizacoesGravadoras.h"

// A master with two kinds of detail, written by the registration controller on the server.
class TPedidoCad : public TObject {
    KESTRO_CLASSE(TPedidoCad)
public:
    qint32 fId = 0;
    QString fCliente;
};
class TItemPedidoCad : public TObject {
    KESTRO_CLASSE(TItemPedidoCad)
public:
    qint32 fId = 0;
    qint32 fPedido = 0;
    QString fDescricao;
};
class TParcelaPedidoCad : public TObject {
    KESTRO_CLASSE(TParcelaPedidoCad)
public:
    qint32 fId = 0;
    qint32 fPedido = 0;
    double fValor = 0;
};

KESTRO_DESCREVER(TPedidoCad, "UPedidoCad.TPedidoCad", TObject)
{
    c.anotar(NomeBanco("PEDIDO_CAD"));
    c.campo("fId", &TPedidoCad::fId, ChavePrimaria());
    c.campo("fCliente", &TPedidoCad::fCliente, Tamanho(40), CampoObrigatorio());
}
KESTRO_DESCREVER(TItemPedidoCad, "UItemPedidoCad.TItemPedidoCad", TObject)
{
    c.anotar(NomeBanco("ITEM_PEDIDO_CAD"));
    c.campo("fId", &TItemPedidoCad::fId, ChavePrimaria());
    c.campo("fPedido", &TItemPedidoCad::fPedido, NomeBanco("ID_PEDIDO"));
    c.campo("fDescricao", &TItemPedidoCad::fDescricao, Tamanho(40));
}
KESTRO_DESCREVER(TParcelaPedidoCad, "UParcelaPedidoCad.TParcelaPedidoCad", TObject)
{
    c.anotar(NomeBanco("PARCELA_PEDIDO_CAD"));
    c.campo("fId", &TParcelaPedidoCad::fId, ChavePrimaria());
    c.campo("fPedido", &TParcelaPedidoCad::fPedido, NomeBanco("ID_PEDIDO"));
    c.campo("fValor", &TParcelaPedidoCad::fValor);
}

namespace {
std::vector<QString>& ganchos()
{
    static std::vector<QString> g;
    return g;
}
}  // namespace

// Records every hook with the class and key of the object its controller holds.
template <class E>
class TServicoGravador : public TServico<TObject> {
public:
    void registrar(const char* gancho)
    {
        const auto* objeto = getControlador() ? dynamic_cast<const E*>(getControlador()->getObjeto()) : nullptr;
        ganchos().push_back(QStringLiteral("%1 %2 %3")
                                .arg(QString::fromLatin1(gancho))
                                .arg(getControlador()->getTipoParametrizadoObjeto()->getNome())
                                .arg(objeto ? objeto->fId : -1));
    }
    void onBeforeInsert(TConexao&) override { registrar("antesIncluir"); }
    void onAfterInsert(TConexao&) override { registrar("depoisIncluir"); }
    void onBeforeUpdate(TConexao&) override { registrar("antesAlterar"); }
    void onAfterUpdate(TConexao&) override { registrar("depoisAlterar"); }
    void onBeforeDelete(TConexao&) override { registrar("antesExcluir"); }
    void onAfterDelete(TConexao&) override { registrar("depoisExcluir"); }
    void onValidateRecord(bool) override { registrar("validar"); }
};
class TServicoPedidoCad : public TServicoGravador<TPedidoCad> {
    KESTRO_CLASSE(TServicoPedidoCad)
};
class TServicoItemPedidoCad : public TServicoGravador<TItemPedidoCad> {
    KESTRO_CLASSE(TServicoItemPedidoCad)
};
class TServicoParcelaPedidoCad : public TServicoGravador<TParcelaPedidoCad> {
    KESTRO_CLASSE(TServicoParcelaPedidoCad)
};
KESTRO_DESCREVER(TServicoPedidoCad, "UServicoPedidoCad.TServicoPedidoCad", TObject) {}
KESTRO_DESCREVER(TServicoItemPedidoCad, "UServicoItemPedidoCad.TServicoItemPedidoCad", TObject) {}
KESTRO_DESCREVER(TServicoParcelaPedidoCad, "UServicoParcelaPedidoCad.TServicoParcelaPedidoCad", TObject) {}

namespace {

class CadastroServidor : public ServidorDao {
protected:
    void SetUp() override
    {
        ServidorDao::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        for (const char* ddl : {
                 "create table PEDIDO_CAD (ID integer not null primary key, CLIENTE varchar(40))",
                 "create table ITEM_PEDIDO_CAD (ID integer not null primary key, ID_PEDIDO integer not null, "
                 "DESCRICAO varchar(40), constraint FK_ITEM_PEDIDO_CAD foreign key (ID_PEDIDO) references PEDIDO_CAD (ID))",
                 "create table PARCELA_PEDIDO_CAD (ID integer not null primary key, ID_PEDIDO integer not null, "
                 "VALOR double precision, constraint FK_PARCELA_PEDIDO_CAD foreign key (ID_PEDIDO) references "
                 "PEDIDO_CAD (ID))",
             }) {
            executar(conexao.get(), QString::fromUtf8(ddl));
        }
        conexao->commit();
        ganchos().clear();
        grid = std::make_unique<TControladorGrid<TObject>>(&TPedidoCad::classeEstatica());
        // the instalments come first: details are visited by their index, not the map's order
        itens = grid->adicionarDetalhe(&TItemPedidoCad::classeEstatica(), 2);
        parcelas = grid->adicionarDetalhe(&TParcelaPedidoCad::classeEstatica(), 1);
        cadastro = grid->getControladorCadastro();
        itens->criarObjeto();
        parcelas->criarObjeto();
    }
    void TearDown() override
    {
        grid.reset();
        TSessao::liberarInstancias();
        ServidorDao::TearDown();
    }
    int contar(const char* tabela, const QString& condicao = QStringLiteral("1 = 1"))
    {
        conexao->commit();
        return valor(conexao.get(), QStringLiteral("select count(*) from %1 where %2").arg(tabela, condicao)).toInt();
    }
    TItemPedidoCad* item(qint32 id, qint32 pedido, const QString& descricao)
    {
        auto* i = new TItemPedidoCad();
        i->fId = id;
        i->fPedido = pedido;
        i->fDescricao = descricao;
        itens->getObjeto()->adicionar(i);
        return i;
    }
    void parcela(qint32 id, qint32 pedido, double valor)
    {
        auto* p = new TParcelaPedidoCad();
        p->fId = id;
        p->fPedido = pedido;
        p->fValor = valor;
        parcelas->getObjeto()->adicionar(p);
    }
    // A new master with two items and one instalment, stored.
    void incluirPedido(TPedidoCad& pedido)
    {
        pedido.fId = 10;
        pedido.fCliente = QStringLiteral("Cliente");
        cadastro->setObjeto(&pedido);
        cadastro->setModoInclusao(true);
        item(100, 10, QStringLiteral("a"));
        item(101, 10, QStringLiteral("b"));
        parcela(200, 10, 12.5);
        cadastro->incluir();
    }

    std::unique_ptr<TControladorGrid<TObject>> grid;
    TControladorGrid<TObject>* itens = nullptr;
    TControladorGrid<TObject>* parcelas = nullptr;
    TControladorCadastro<TObject>* cadastro = nullptr;
};

TEST_F(CadastroServidor, IncluiMestreEDetalhesComGanchosNaOrdem)
{
    TPedidoCad pedido;
    incluirPedido(pedido);
    EXPECT_TRUE(cadastro->isSalvo());
    EXPECT_FALSE(cadastro->isModoInclusao());
    EXPECT_EQ(contar("PEDIDO_CAD"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD", "ID_PEDIDO = 10"), 2);
    EXPECT_EQ(contar("PARCELA_PEDIDO_CAD", "ID_PEDIDO = 10"), 1);
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "validar TPedidoCad 10", "antesIncluir TPedidoCad 10", "depoisIncluir TPedidoCad 10",
                             "validar TParcelaPedidoCad 200", "antesIncluir TParcelaPedidoCad 200",
                             "depoisIncluir TParcelaPedidoCad 200", "validar TItemPedidoCad 100",
                             "antesIncluir TItemPedidoCad 100", "depoisIncluir TItemPedidoCad 100",
                             "validar TItemPedidoCad 101", "antesIncluir TItemPedidoCad 101",
                             "depoisIncluir TItemPedidoCad 101"}));
}

TEST_F(CadastroServidor, DetalheQueFereRestricaoNaoDeixaNadaGravado)
{
    TPedidoCad pedido;
    pedido.fId = 20;
    pedido.fCliente = QStringLiteral("Cliente");
    cadastro->setObjeto(&pedido);
    cadastro->setModoInclusao(true);
    item(300, 20, QStringLiteral("ok"));
    TItemPedidoCad* ruim = item(301, 999, QStringLiteral("sem mestre"));
    parcela(400, 20, 1);
    try {
        cadastro->incluir();
        FAIL() << "a detail without its master was stored";
    } catch (const EExcecao& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("FK_ITEM_PEDIDO_CAD"))) << e.mensagem().toStdString();
    }
    EXPECT_FALSE(cadastro->isSalvo());
    EXPECT_TRUE(cadastro->isModoInclusao());
    EXPECT_EQ(contar("PEDIDO_CAD"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 0);
    EXPECT_EQ(contar("PARCELA_PEDIDO_CAD"), 0);
    EXPECT_EQ(ganchos().back(), "antesIncluir TItemPedidoCad 301");

    // mended and saved again: stored once
    ruim->fPedido = 20;
    cadastro->incluir();
    EXPECT_EQ(contar("PEDIDO_CAD"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 2);
    // a second "Salvar" after the success is an update, never a second insert
    cadastro->isModoInclusao() ? cadastro->incluir() : cadastro->alterar();
    EXPECT_EQ(contar("PEDIDO_CAD"), 1);
}

TEST_F(CadastroServidor, AlteraComDetalheNovoEDetalheRemovido)
{
    TPedidoCad pedido;
    incluirPedido(pedido);
    ganchos().clear();
    pedido.fCliente = QStringLiteral("Outro");
    static_cast<TItemPedidoCad*>((*itens->getObjeto())[0])->fDescricao = QStringLiteral("a2");
    item(102, 10, QStringLiteral("novo"));
    itens->removerDetalhe((*itens->getObjeto())[1]);  // item 101
    ASSERT_EQ(itens->getListaExclusaoDetalhe().size(), 1u);
    cadastro->alterar();
    EXPECT_EQ(contar("PEDIDO_CAD", "CLIENTE = 'Outro'"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD", "ID = 100 and DESCRICAO = 'a2'"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD", "ID = 102"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD", "ID = 101"), 0);
    EXPECT_TRUE(itens->getListaExclusaoDetalhe().empty());
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "validar TPedidoCad 10", "antesAlterar TPedidoCad 10", "depoisAlterar TPedidoCad 10",
                             "antesAlterar TParcelaPedidoCad 200", "depoisAlterar TParcelaPedidoCad 200",
                             "antesAlterar TItemPedidoCad 100", "depoisAlterar TItemPedidoCad 100",
                             "validar TItemPedidoCad 102", "antesIncluir TItemPedidoCad 102",
                             "depoisIncluir TItemPedidoCad 102", "antesExcluir TItemPedidoCad 101",
                             "depoisExcluir TItemPedidoCad 101"}));
}

TEST_F(CadastroServidor, FalhaAoAlterarDetalheNaoViraInclusao)
{
    TPedidoCad pedido;
    incluirPedido(pedido);
    pedido.fCliente = QStringLiteral("Mudado");
    static_cast<TItemPedidoCad*>((*itens->getObjeto())[0])->fPedido = 999;  // no such master
    EXPECT_THROW(cadastro->alterar(), EExcecao);
    EXPECT_EQ(contar("PEDIDO_CAD", "CLIENTE = 'Mudado'"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 2);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD", "ID_PEDIDO = 999"), 0);
}

TEST_F(CadastroServidor, ExcluiComDetalhesEFalhaRevertidaChegaAoChamador)
{
    TPedidoCad pedido;
    incluirPedido(pedido);
    // a row the form does not know still refers to the master: the delete fails whole
    executar(conexao.get(), QStringLiteral("insert into ITEM_PEDIDO_CAD values (199, 10, 'alheio')"));
    conexao->commit();
    EXPECT_THROW(cadastro->excluir(), EExcecao);
    EXPECT_EQ(contar("PEDIDO_CAD"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 3);
    EXPECT_EQ(contar("PARCELA_PEDIDO_CAD"), 1);

    executar(conexao.get(), QStringLiteral("delete from ITEM_PEDIDO_CAD where ID = 199"));
    conexao->commit();
    ganchos().clear();
    cadastro->excluir();
    EXPECT_EQ(contar("PEDIDO_CAD"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 0);
    EXPECT_EQ(contar("PARCELA_PEDIDO_CAD"), 0);
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "antesExcluir TParcelaPedidoCad 200", "depoisExcluir TParcelaPedidoCad 200",
                             "antesExcluir TItemPedidoCad 100", "depoisExcluir TItemPedidoCad 100",
                             "antesExcluir TItemPedidoCad 101", "depoisExcluir TItemPedidoCad 101",
                             "antesExcluir TPedidoCad 10", "depoisExcluir TPedidoCad 10"}));
}

TEST_F(CadastroServidor, ListaExcluiMestreComDetalhesNumaUnidade)
{
    TPedidoCad pedido;
    incluirPedido(pedido);
    cadastro->setObjeto(nullptr);
    ganchos().clear();
    grid->excluir(&pedido);
    EXPECT_EQ(contar("PEDIDO_CAD"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 0);
    EXPECT_EQ(contar("PARCELA_PEDIDO_CAD"), 0);
    EXPECT_EQ(ganchos().back(), "depoisExcluir TPedidoCad 10");
    EXPECT_EQ(ganchos().size(), 8u);

    // a row of another table refers to the master: nothing deleted, the failure raised
    for (auto* detalhe : {itens, parcelas}) {
        detalhe->setObjeto(nullptr);
        detalhe->criarObjeto();
    }
    TPedidoCad outro;
    incluirPedido(outro);
    cadastro->setObjeto(nullptr);
    executar(conexao.get(), QStringLiteral("create table ALHEIO_CAD (ID_PEDIDO integer references PEDIDO_CAD (ID))"));
    executar(conexao.get(), QStringLiteral("insert into ALHEIO_CAD values (10)"));
    conexao->commit();
    EXPECT_THROW(grid->excluir(&outro), EExcecao);
    EXPECT_EQ(contar("PEDIDO_CAD"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_CAD"), 2);
    EXPECT_EQ(contar("PARCELA_PEDIDO_CAD"), 1);
}

TEST_F(CadastroServidor, JanelaSalvaComChaveAtualizaOListado)
{
    // the list of a detail class: keys come from the catalogue
    TControladorGrid<TObject> lista(&TItemPedidoCad::classeEstatica());
    lista.setModoDetalhe(true);
    lista.getControladorCadastro()->setModoDetalhe(true);
    std::vector<QString> registro;
    auto* janela = new TVisualizacaoCadastroGravadora(&registro);
    janela->usuario = [](TControladorCadastro<TObject>& c) { c.alterar(); };
    lista.getControladorCadastro()->setVisualizacao(janela);
    lista.criarObjeto();
    auto* listado = new TItemPedidoCad();
    listado->fId = 7;
    lista.getObjeto()->adicionar(listado);

    TItemPedidoCad copia;
    copia.fId = 7;
    copia.fDescricao = QStringLiteral("mudada");
    EXPECT_EQ(lista.visualizarCadastro(&copia), &copia);
    ASSERT_EQ(lista.getObjeto()->count(), 1);
    EXPECT_EQ((*lista.getObjeto())[0], listado);  // the window's object never enters the list
    EXPECT_EQ(listado->fDescricao, QStringLiteral("mudada"));

    TItemPedidoCad outro;
    outro.fId = 8;
    EXPECT_EQ(lista.visualizarCadastro(&outro), &outro);
    ASSERT_EQ(lista.getObjeto()->count(), 2);
    EXPECT_NE((*lista.getObjeto())[1], &outro);  // a copy goes in
    EXPECT_EQ(static_cast<TItemPedidoCad*>((*lista.getObjeto())[1])->fId, 8);
    lista.getControladorCadastro()->setVisualizacao(nullptr);
    delete janela;
}

TEST_F(CadastroServidor, BuscarRecarregaPelaChaveNumObjetoProprio)
{
    TPedidoCad pedido;
    incluirPedido(pedido);
    executar(conexao.get(), QStringLiteral("update PEDIDO_CAD set CLIENTE = 'Gravado' where ID = 10"));
    conexao->commit();
    pedido.fCliente = QStringLiteral("Na tela");

    EXPECT_TRUE(cadastro->buscar());
    auto* recarregado = static_cast<TPedidoCad*>(cadastro->getObjeto());
    ASSERT_NE(recarregado, nullptr);
    EXPECT_NE(recarregado, &pedido);
    EXPECT_TRUE(cadastro->isCriadoObjeto());
    EXPECT_EQ(recarregado->fId, 10);
    EXPECT_EQ(recarregado->fCliente, QStringLiteral("Gravado"));
    // the borrowed object stays its owner's, untouched
    EXPECT_EQ(pedido.fCliente, QStringLiteral("Na tela"));

    // a key with no row: not found, the controller's object holds the key alone
    recarregado->fId = 77;
    EXPECT_FALSE(cadastro->buscar());
    recarregado = static_cast<TPedidoCad*>(cadastro->getObjeto());
    EXPECT_EQ(recarregado->fId, 77);
    EXPECT_TRUE(recarregado->fCliente.isEmpty());
    // no key: nothing to look for
    cadastro->setObjeto(nullptr);
    EXPECT_FALSE(cadastro->buscar());
    EXPECT_EQ(static_cast<TPedidoCad*>(cadastro->getObjeto())->fId, 0);
}

TEST_F(CadastroServidor, ValidacaoFalhaAntesDeAbrirAUnidade)
{
    TPedidoCad pedido;
    pedido.fId = 30;
    cadastro->setObjeto(&pedido);
    cadastro->setModoInclusao(true);
    EXPECT_THROW(cadastro->incluir(), ECampoObrigatorio);
    EXPECT_EQ(contar("PEDIDO_CAD"), 0);
    EXPECT_EQ(ganchos(), (std::vector<QString>{"validar TPedidoCad 30"}));
    // blocked editing and detail mode write nothing
    pedido.fCliente = QStringLiteral("x");
    cadastro->setBloquearEdicao(true);
    cadastro->incluir();
    EXPECT_EQ(contar("PEDIDO_CAD"), 0);
}

}  // namespace
