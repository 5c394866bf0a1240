/*
 * Drives the registration and grid controllers against a real database and checks what gets
 * stored, in which order the service hooks run and what remains after a failure. An order is the
 * master, with items and instalments as details, and one save or delete covers them as a single
 * unit. Services write each hook to a shared log, which the tests compare with the expected
 * sequence, while row counts are read through the fixture's own connection. The log outlives a
 * test, so it is cleared before each sequence that matters.
 */
#include <gtest/gtest.h>

#include "PedidosServidor.h"
#include "UAnotacao.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UFbConexao.h"
#include "UServico.h"
#include "USessao.h"
#include "desktop/VisualizacoesGravadoras.h"

namespace {
// One log for the services of all classes, which is what makes the order between master and
// details visible. It is static and keeps its entries until someone clears it.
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
        // An entry reads "hook class key", such as "validar TPedidoSrv 10". The key becomes -1
        // when the controller holds no object or one that is not an E.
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
// No test creates these services by hand; their entries in the log show that the controllers find
// them through the registered classes.
class TServicoPedidoSrv : public TServicoGravador<TPedidoSrv> {
    KESTRO_CLASSE(TServicoPedidoSrv)
};
class TServicoItemPedidoSrv : public TServicoGravador<TItemPedidoSrv> {
    KESTRO_CLASSE(TServicoItemPedidoSrv)
};
class TServicoParcelaPedidoSrv : public TServicoGravador<TParcelaPedidoSrv> {
    KESTRO_CLASSE(TServicoParcelaPedidoSrv)
};
KESTRO_DESCREVER(TServicoPedidoSrv, "UServicoPedidoSrv.TServicoPedidoSrv", TObject) {}
KESTRO_DESCREVER(TServicoItemPedidoSrv, "UServicoItemPedidoSrv.TServicoItemPedidoSrv", TObject) {}
KESTRO_DESCREVER(TServicoParcelaPedidoSrv, "UServicoParcelaPedidoSrv.TServicoParcelaPedidoSrv", TObject) {}

// The orders of PEDIDO_SRV again, now with a registration controller of their own that adds the
// items and instalments itself: their list has no details of its own.
class TPedidoProprioSrv : public TObject {
    KESTRO_CLASSE(TPedidoProprioSrv)
public:
    qint32 fId = 0;
    QString fCliente;
};
// Shares the table with TPedidoSrv but has no service of its own here, so deleting such an order
// logs the hooks of its details alone.
KESTRO_DESCREVER(TPedidoProprioSrv, "UPedidoProprioSrv.TPedidoProprioSrv", TObject)
{
    c.anotar(NomeBanco("PEDIDO_SRV"));
    c.campo("fId", &TPedidoProprioSrv::fId, ChavePrimaria());
    c.campo("fCliente", &TPedidoProprioSrv::fCliente, Tamanho(40), CampoObrigatorio());
}
class TControladorCadastroPedidoProprioSrv : public TControladorCadastro<TObject> {
    KESTRO_CLASSE(TControladorCadastroPedidoProprioSrv)
public:
    TControladorCadastroPedidoProprioSrv()
    {
        // The second argument is the index that sets the visiting order: instalments, with 1, are
        // handled before items, with 2, although they are added later.
        adicionarDetalhe(&TItemPedidoSrv::classeEstatica(), 2);
        adicionarDetalhe(&TParcelaPedidoSrv::classeEstatica(), 1);
    }
};
KESTRO_DESCREVER(TControladorCadastroPedidoProprioSrv,
                 "UControladorCadastroPedidoProprioSrv.TControladorCadastroPedidoProprioSrv", TObject) {}

namespace {

// Offers a grid controller for orders with both detail controllers attached. The registration
// controller under test comes from that grid, and the plain pointers below are valid only while
// the grid lives.
class CadastroServidor : public PedidosServidor {
protected:
    void SetUp() override
    {
        PedidosServidor::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ganchos().clear();
        grid = std::make_unique<TControladorGrid<TObject>>(&TPedidoSrv::classeEstatica());
        // the instalments come first: details are visited by their index, not the map's order
        itens = grid->adicionarDetalhe(&TItemPedidoSrv::classeEstatica(), 2);
        parcelas = grid->adicionarDetalhe(&TParcelaPedidoSrv::classeEstatica(), 1);
        cadastro = grid->getControladorCadastro();
        // The detail lists must exist before item and parcela can add to them.
        itens->criarObjeto();
        parcelas->criarObjeto();
    }
    void TearDown() override
    {
        // Released by hand because a member would otherwise live until the fixture is destroyed,
        // after the sessions are released and the base teardown has run.
        grid.reset();
        TSessao::liberarInstancias();
        PedidosServidor::TearDown();
    }
    // Adds an item to the detail list without storing it. The returned pointer lets a test change
    // or remove the item while it is listed, and the order key is not checked, so 999 can stand
    // for an order that does not exist.
    TItemPedidoSrv* item(qint32 id, qint32 pedido, const QString& descricao)
    {
        auto* i = new TItemPedidoSrv();
        i->fId = id;
        i->fPedido = pedido;
        i->fDescricao = descricao;
        itens->getObjeto()->adicionar(i);
        return i;
    }
    void parcela(qint32 id, qint32 pedido, double valor)
    {
        auto* p = new TParcelaPedidoSrv();
        p->fId = id;
        p->fPedido = pedido;
        p->fValor = valor;
        parcelas->getObjeto()->adicionar(p);
    }
    // A new master with two items and one instalment, stored.
    void incluirPedido(TPedidoSrv& pedido)
    {
        pedido.fId = 10;
        pedido.fCliente = QStringLiteral("Cliente");
        // The controller works on the caller's object itself, so later changes to pedido are what
        // alterar writes.
        cadastro->setObjeto(&pedido);
        // Makes the next save an insert; a successful incluir turns the mode off again.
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

// The master goes first because the details' foreign keys need its row. The instalment follows,
// having index 1, and then the items in list order. Four objects with three hooks each give the
// twelve entries, and each object is validated just before its own insert.
TEST_F(CadastroServidor, IncluiMestreEDetalhesComGanchosNaOrdem)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    EXPECT_TRUE(cadastro->isSalvo());
    EXPECT_FALSE(cadastro->isModoInclusao());
    EXPECT_EQ(contar("PEDIDO_SRV"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID_PEDIDO = 10"), 2);
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV", "ID_PEDIDO = 10"), 1);
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "validar TPedidoSrv 10", "antesIncluir TPedidoSrv 10", "depoisIncluir TPedidoSrv 10",
                             "validar TParcelaPedidoSrv 200", "antesIncluir TParcelaPedidoSrv 200",
                             "depoisIncluir TParcelaPedidoSrv 200", "validar TItemPedidoSrv 100",
                             "antesIncluir TItemPedidoSrv 100", "depoisIncluir TItemPedidoSrv 100",
                             "validar TItemPedidoSrv 101", "antesIncluir TItemPedidoSrv 101",
                             "depoisIncluir TItemPedidoSrv 101"}));
}

// Order 20, instalment 400 and item 300 come before item 301 in the visiting order, so they are
// already written when 301 breaks the foreign key with order 999. The three zero counts show that
// the whole unit was rolled back.
TEST_F(CadastroServidor, DetalheQueFereRestricaoNaoDeixaNadaGravado)
{
    TPedidoSrv pedido;
    pedido.fId = 20;
    pedido.fCliente = QStringLiteral("Cliente");
    cadastro->setObjeto(&pedido);
    cadastro->setModoInclusao(true);
    item(300, 20, QStringLiteral("ok"));
    TItemPedidoSrv* ruim = item(301, 999, QStringLiteral("sem mestre"));
    parcela(400, 20, 1);
    try {
        cadastro->incluir();
        FAIL() << "a detail without its master was stored";
    } catch (const EExcecao& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("FK_ITEM_PEDIDO_SRV"))) << e.mensagem().toStdString();
    }
    EXPECT_FALSE(cadastro->isSalvo());
    // Still in insert mode after the failure, so a corrected save inserts again instead of
    // updating an order that was never stored.
    EXPECT_TRUE(cadastro->isModoInclusao());
    EXPECT_EQ(contar("PEDIDO_SRV"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 0);
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV"), 0);
    // The log ends at the hook before the failing insert; the matching "depoisIncluir" did not
    // run.
    EXPECT_EQ(ganchos().back(), "antesIncluir TItemPedidoSrv 301");

    // mended and saved again: stored once
    ruim->fPedido = 20;
    cadastro->incluir();
    EXPECT_EQ(contar("PEDIDO_SRV"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 2);
    // a second "Salvar" after the success is an update, never a second insert
    cadastro->isModoInclusao() ? cadastro->incluir() : cadastro->alterar();
    EXPECT_EQ(contar("PEDIDO_SRV"), 1);
}

// Mixes a changed, a new and a removed item in one update. Stored details get the update hooks
// without "validar", whereas the new item 102 is validated and inserted. The removed item 101 is
// deleted last, after the rest of its list.
TEST_F(CadastroServidor, AlteraComDetalheNovoEDetalheRemovido)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    ganchos().clear();
    pedido.fCliente = QStringLiteral("Outro");
    // The list holds 100 and 101 in the order they were added, so position 0 is item 100.
    static_cast<TItemPedidoSrv*>((*itens->getObjeto())[0])->fDescricao = QStringLiteral("a2");
    item(102, 10, QStringLiteral("novo"));
    itens->removerDetalhe((*itens->getObjeto())[1]);  // item 101
    // The removed item waits in this list, because alterar still needs its key to delete the row.
    ASSERT_EQ(itens->getListaExclusaoDetalhe().size(), 1u);
    cadastro->alterar();
    EXPECT_EQ(contar("PEDIDO_SRV", "CLIENTE = 'Outro'"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID = 100 and DESCRICAO = 'a2'"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID = 102"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID = 101"), 0);
    // Emptied by the successful save, so a later one does not try to delete item 101 again.
    EXPECT_TRUE(itens->getListaExclusaoDetalhe().empty());
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "validar TPedidoSrv 10", "antesAlterar TPedidoSrv 10", "depoisAlterar TPedidoSrv 10",
                             "antesAlterar TParcelaPedidoSrv 200", "depoisAlterar TParcelaPedidoSrv 200",
                             "antesAlterar TItemPedidoSrv 100", "depoisAlterar TItemPedidoSrv 100",
                             "validar TItemPedidoSrv 102", "antesIncluir TItemPedidoSrv 102",
                             "depoisIncluir TItemPedidoSrv 102", "antesExcluir TItemPedidoSrv 101",
                             "depoisExcluir TItemPedidoSrv 101"}));
}

// A detail added and removed again before any save was never stored: it is not
// deleted with the master's update (a delete without key values is refused).
TEST_F(CadastroServidor, DetalheNuncaGravadoRemovidoNaoVaiAoBanco)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    ganchos().clear();
    // Key 0 marks an item that was never stored, so removing it leaves nothing in the exclusion
    // list and the count goes back from 3 to 2.
    itens->removerDetalhe(item(0, 10, QStringLiteral("nunca gravado")));
    EXPECT_TRUE(itens->getListaExclusaoDetalhe().empty());
    EXPECT_EQ(itens->getObjeto()->count(), 2);
    cadastro->alterar();
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 2);
    for (const QString& gancho : ganchos()) {
        EXPECT_FALSE(gancho.contains(QStringLiteral("Excluir"))) << gancho.toStdString();
    }
}

// A failed update must not fall back to an insert. Item 100 is pointed at order 999, the foreign
// key refuses it, and the master's new customer name is rolled back too, leaving the two original
// items.
TEST_F(CadastroServidor, FalhaAoAlterarDetalheNaoViraInclusao)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    pedido.fCliente = QStringLiteral("Mudado");
    static_cast<TItemPedidoSrv*>((*itens->getObjeto())[0])->fPedido = 999;  // no such master
    EXPECT_THROW(cadastro->alterar(), EExcecao);
    EXPECT_EQ(contar("PEDIDO_SRV", "CLIENTE = 'Mudado'"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 2);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID_PEDIDO = 999"), 0);
}

// Details are deleted before the master, the reverse of the insert, because their foreign keys
// would block the removal of the order's row.
TEST_F(CadastroServidor, ExcluiComDetalhesEFalhaRevertidaChegaAoChamador)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    // a row the form does not know still refers to the master: the delete fails whole
    executar(conexao.get(), QStringLiteral("insert into ITEM_PEDIDO_SRV values (199, 10, 'alheio')"));
    conexao->commit();
    // Row 199 was written directly and is not in the item list, so it survives the deletion of the
    // details and blocks that of the master.
    EXPECT_THROW(cadastro->excluir(), EExcecao);
    EXPECT_EQ(contar("PEDIDO_SRV"), 1);
    // Items 100 and 101 are back after the rollback, beside row 199.
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 3);
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV"), 1);

    executar(conexao.get(), QStringLiteral("delete from ITEM_PEDIDO_SRV where ID = 199"));
    conexao->commit();
    ganchos().clear();
    cadastro->excluir();
    EXPECT_EQ(contar("PEDIDO_SRV"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 0);
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV"), 0);
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "antesExcluir TParcelaPedidoSrv 200", "depoisExcluir TParcelaPedidoSrv 200",
                             "antesExcluir TItemPedidoSrv 100", "depoisExcluir TItemPedidoSrv 100",
                             "antesExcluir TItemPedidoSrv 101", "depoisExcluir TItemPedidoSrv 101",
                             "antesExcluir TPedidoSrv 10", "depoisExcluir TPedidoSrv 10"}));
}

// Deletes through the list instead of the registration controller and expects the same unit:
// details and master go together or not at all.
TEST_F(CadastroServidor, ListaExcluiMestreComDetalhesNumaUnidade)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    // Takes the order away from the registration controller, so the list has to work from the
    // object it is given.
    cadastro->setObjeto(nullptr);
    ganchos().clear();
    grid->excluir(&pedido);
    EXPECT_EQ(contar("PEDIDO_SRV"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 0);
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV"), 0);
    EXPECT_EQ(ganchos().back(), "depoisExcluir TPedidoSrv 10");
    // One order, one instalment and two items, with a before and an after hook each; a delete does
    // not run "validar".
    EXPECT_EQ(ganchos().size(), 8u);
    // nothing keeps the deleted master or its deleted details
    EXPECT_EQ(cadastro->getObjeto(), nullptr);
    EXPECT_EQ(itens->getObjeto(), nullptr);
    EXPECT_EQ(parcelas->getObjeto(), nullptr);

    // a row of another table refers to the master: nothing deleted, the failure raised
    for (auto* detalhe : {itens, parcelas}) {
        // The delete left the detail controllers without a list, and incluirPedido needs empty
        // ones to add to.
        detalhe->setObjeto(nullptr);
        detalhe->criarObjeto();
    }
    TPedidoSrv outro;
    incluirPedido(outro);
    cadastro->setObjeto(nullptr);
    executar(conexao.get(), QStringLiteral("create table ALHEIO_SRV (ID_PEDIDO integer references PEDIDO_SRV (ID))"));
    executar(conexao.get(), QStringLiteral("insert into ALHEIO_SRV values (10)"));
    conexao->commit();
    // ALHEIO_SRV still refers to order 10, so the master's delete fails and the details removed
    // before it must come back.
    EXPECT_THROW(grid->excluir(&outro), EExcecao);
    EXPECT_EQ(contar("PEDIDO_SRV"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV"), 2);
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV"), 1);
}

// Orders 10 (items 100 and 101, instalment 200) and 11 (item 102) stored, deleted from a list whose
// registration controller owns the details: what that controller would save is what goes.
class DetalhesDoCadastroServidor : public PedidosServidor {
protected:
    void SetUp() override
    {
        PedidosServidor::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // Plain SQL keeps the controllers unaware of these rows and runs no hooks. Orders come
        // first because the foreign keys of the details refer to them.
        for (const char* sql : {"insert into PEDIDO_SRV (ID, CLIENTE) values (10, 'dez')",
                                "insert into PEDIDO_SRV (ID, CLIENTE) values (11, 'onze')",
                                "insert into ITEM_PEDIDO_SRV values (100, 10, 'a')",
                                "insert into ITEM_PEDIDO_SRV values (101, 10, 'b')",
                                "insert into ITEM_PEDIDO_SRV values (102, 11, 'c')",
                                "insert into PARCELA_PEDIDO_SRV values (200, 10, 5)"}) {
            executar(conexao.get(), QString::fromUtf8(sql));
        }
        conexao->commit();
        ganchos().clear();
    }
    void TearDown() override
    {
        TSessao::liberarInstancias();
        PedidosServidor::TearDown();
    }
};

TEST_F(DetalhesDoCadastroServidor, ListaExcluiOsDetalhesQueOCadastroDaClasseAdiciona)
{
    // The factory is used instead of the constructor, and the cast below confirms that the grid
    // ends up with the registration controller written for this class.
    auto grid = TControladorGrid<TObject>::newInstancia(&TPedidoProprioSrv::classeEstatica());
    TControladorCadastro<TObject>* cadastro = grid->getControladorCadastro();
    ASSERT_NE(dynamic_cast<TControladorCadastroPedidoProprioSrv*>(cadastro), nullptr);
    // The grid itself has no details, so the ones deleted below can only come from the
    // registration controller.
    ASSERT_FALSE(grid->temDetalhes());
    ASSERT_TRUE(cadastro->isCriadoMapaDetalhe());

    TPedidoProprioSrv pedido;
    // Only the key is filled in and no detail is listed, so the rows to delete have to be found in
    // the database by ID_PEDIDO = 10.
    pedido.fId = 10;
    grid->excluir(&pedido);
    EXPECT_EQ(contar("PEDIDO_SRV", "ID = 10"), 0);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID_PEDIDO = 10"), 0);
    // No condition is needed here, since order 10 had the only instalment; order 11 has just item
    // 102.
    EXPECT_EQ(contar("PARCELA_PEDIDO_SRV"), 0);
    // another order's rows stay
    EXPECT_EQ(contar("PEDIDO_SRV", "ID = 11"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID = 102"), 1);
    // each detail between its own hooks, in the order of the details' index
    EXPECT_EQ(ganchos(), (std::vector<QString>{
                             "antesExcluir TParcelaPedidoSrv 200", "depoisExcluir TParcelaPedidoSrv 200",
                             "antesExcluir TItemPedidoSrv 100", "depoisExcluir TItemPedidoSrv 100",
                             "antesExcluir TItemPedidoSrv 101", "depoisExcluir TItemPedidoSrv 101"}));
    // nothing keeps the deleted order or its deleted details
    EXPECT_EQ(cadastro->getObjeto(), nullptr);
    // Checks both places that could still point to a deleted detail: the list of each detail
    // controller and the object of its registration controller.
    for (TControladorGrid<TObject>* detalhe : cadastro->getDetalhes()) {
        EXPECT_EQ(detalhe->getObjeto(), nullptr);
        EXPECT_EQ(detalhe->getControladorCadastro()->getObjeto(), nullptr);
    }

    // a row of another table refers to order 11: nothing of it is deleted, and the user reads
    // the sentence, not the engine's text
    executar(conexao.get(), QStringLiteral("create table ALHEIO_SRV (ID_PEDIDO integer references PEDIDO_SRV (ID))"));
    executar(conexao.get(), QStringLiteral("insert into ALHEIO_SRV values (11)"));
    conexao->commit();
    TPedidoProprioSrv referido;
    referido.fId = 11;
    try {
        grid->excluir(&referido);
        ADD_FAILURE() << "an order another table refers to was deleted";
    } catch (const EExcecao& e) {
        // The whole message is compared, so any added constraint name or database text would fail
        // the test.
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao excluir o objeto do banco de dados."));
    }
    EXPECT_EQ(contar("PEDIDO_SRV", "ID = 11"), 1);
    EXPECT_EQ(contar("ITEM_PEDIDO_SRV", "ID = 102"), 1);
}

// Saving in the registration window has to reach the list through the key: a known key updates the
// listed object and an unknown one adds a new entry.
TEST_F(CadastroServidor, JanelaSalvaComChaveAtualizaOListado)
{
    // the list of a detail class: keys come from the catalogue
    TControladorGrid<TObject> lista(&TItemPedidoSrv::classeEstatica());
    // In detail mode a save stays in memory, which is why items 7 and 8 need no rows in the table.
    lista.setModoDetalhe(true);
    lista.getControladorCadastro()->setModoDetalhe(true);
    std::vector<QString> registro;
    auto* janela = new TVisualizacaoCadastroGravadora(&registro);
    // Plays the user who presses save; it runs inside abrirExclusivo, before visualizarCadastro
    // returns.
    janela->usuario = [](TControladorCadastro<TObject>& c) { c.alterar(); };
    lista.getControladorCadastro()->setVisualizacao(janela);
    lista.criarObjeto();
    auto* listado = new TItemPedidoSrv();
    listado->fId = 7;
    lista.getObjeto()->adicionar(listado);

    TItemPedidoSrv copia;
    copia.fId = 7;
    // The copy shares key 7 with the listed item, so its description is carried over to that item.
    copia.fDescricao = QStringLiteral("mudada");
    // the answer is the listed object that holds the values
    EXPECT_EQ(lista.visualizarCadastro(&copia), listado);
    ASSERT_EQ(lista.getObjeto()->count(), 1);
    EXPECT_EQ((*lista.getObjeto())[0], listado);  // the window's object never enters the list
    EXPECT_EQ(listado->fDescricao, QStringLiteral("mudada"));

    TItemPedidoSrv outro;
    outro.fId = 8;
    TObject* respondido = lista.visualizarCadastro(&outro);
    // No listed item has key 8, so the list grows from one to two.
    ASSERT_EQ(lista.getObjeto()->count(), 2);
    EXPECT_EQ(respondido, (*lista.getObjeto())[1]);
    EXPECT_NE((*lista.getObjeto())[1], &outro);  // a copy goes in
    EXPECT_EQ(static_cast<TItemPedidoSrv*>((*lista.getObjeto())[1])->fId, 8);
    // The controller lets go of the view before it is deleted. The deletion must also happen while
    // registro exists, because the view's destructor writes to it.
    lista.getControladorCadastro()->setVisualizacao(nullptr);
    delete janela;
}

// A save refreshes the cached list of the controller's own session and of no other, for an insert
// as well as for an update.
TEST_F(CadastroServidor, SalvarAtualizaAListaGuardadaDoContextoDoControlador)
{
    const TClasse* classe = &TPedidoSrv::classeEstatica();
    TSessao proprio(QStringLiteral("cadastro de pedidos"));
    TSessao* principal = TSessao::getInstanciaPrincipal();
    // Both lists are read while the table is empty, so they are already cached; what appears later
    // comes from the save and not from a first load.
    ASSERT_TRUE(proprio.getLista(classe).empty());
    ASSERT_TRUE(principal->getLista(classe).empty());
    TControladorCadastro<TObject> controlador(classe);
    controlador.setSessao(&proprio);
    TPedidoSrv pedido;
    pedido.fId = 50;
    pedido.fCliente = QStringLiteral("Ana");
    controlador.setObjeto(&pedido);
    controlador.setModoInclusao(true);
    controlador.incluir();
    ASSERT_EQ(proprio.getLista(classe).size(), 1);
    const auto* guardado = static_cast<const TPedidoSrv*>(proprio.getLista(classe)[0]);
    EXPECT_NE(guardado, &pedido) << "the context keeps a copy";
    EXPECT_EQ(guardado->fCliente, QStringLiteral("Ana"));
    EXPECT_TRUE(principal->getLista(classe).empty()) << "another context is not the controller's";

    pedido.fCliente = QStringLiteral("Bia");
    controlador.alterar();
    // Still one entry: the update changes the cached order 50 instead of adding a second one.
    ASSERT_EQ(proprio.getLista(classe).size(), 1);
    EXPECT_EQ(static_cast<const TPedidoSrv*>(proprio.getLista(classe)[0])->fCliente, QStringLiteral("Bia"));
    EXPECT_TRUE(principal->getLista(classe).empty());
    // pedido is declared after the controller and is destroyed before it, so the controller must
    // let go of it here.
    controlador.setObjeto(nullptr);
}

// The stored name and the one in memory are made to differ, which shows where each value comes
// from: buscar reads the row into a new object of the controller and leaves the caller's order
// alone.
TEST_F(CadastroServidor, BuscarRecarregaPelaChaveNumObjetoProprio)
{
    TPedidoSrv pedido;
    incluirPedido(pedido);
    executar(conexao.get(), QStringLiteral("update PEDIDO_SRV set CLIENTE = 'Gravado' where ID = 10"));
    conexao->commit();
    pedido.fCliente = QStringLiteral("Na tela");

    EXPECT_TRUE(cadastro->buscar());
    auto* recarregado = static_cast<TPedidoSrv*>(cadastro->getObjeto());
    ASSERT_NE(recarregado, nullptr);
    EXPECT_NE(recarregado, &pedido);
    // The controller now holds an object it made itself instead of the borrowed one.
    EXPECT_TRUE(cadastro->isCriadoObjeto());
    EXPECT_EQ(recarregado->fId, 10);
    EXPECT_EQ(recarregado->fCliente, QStringLiteral("Gravado"));
    // the borrowed object stays its owner's, untouched
    EXPECT_EQ(pedido.fCliente, QStringLiteral("Na tela"));

    // a key with no row: not found, the controller's object holds the key alone
    recarregado->fId = 77;
    // The customer loaded for order 10 must not linger under key 77, so the failed search leaves a
    // blank object that carries only the key.
    EXPECT_FALSE(cadastro->buscar());
    recarregado = static_cast<TPedidoSrv*>(cadastro->getObjeto());
    EXPECT_EQ(recarregado->fId, 77);
    EXPECT_TRUE(recarregado->fCliente.isEmpty());
    // no key: nothing to look for
    cadastro->setObjeto(nullptr);
    EXPECT_FALSE(cadastro->buscar());
    // Even without a key the controller ends up with an object to work on, a blank one with key 0.
    EXPECT_EQ(static_cast<TPedidoSrv*>(cadastro->getObjeto())->fId, 0);
}

TEST_F(CadastroServidor, ValidacaoFalhaAntesDeAbrirAUnidade)
{
    TPedidoSrv pedido;
    pedido.fId = 30;
    cadastro->setObjeto(&pedido);
    cadastro->setModoInclusao(true);
    // The required customer name is empty. The log below stops at "validar" with no
    // "antesIncluir", so nothing was sent to the database.
    EXPECT_THROW(cadastro->incluir(), ECampoObrigatorio);
    EXPECT_EQ(contar("PEDIDO_SRV"), 0);
    EXPECT_EQ(ganchos(), (std::vector<QString>{"validar TPedidoSrv 30"}));
    // blocked editing and detail mode write nothing
    pedido.fCliente = QStringLiteral("x");
    cadastro->setBloquearEdicao(true);
    // The order is valid now, so only the block keeps it out of the table, and incluir returns
    // without raising an error.
    cadastro->incluir();
    EXPECT_EQ(contar("PEDIDO_SRV"), 0);
}

}  // namespace
