// Objects as dataset rows and back (duplicate columns, TabelaOrigem aliases,
// object members by their key), the filtered walk that deletes as it goes,
// and datasets made from another.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "CatalogoTeste.h"
#include "UAnalisadorObjeto.h"
#include "UDataSetObjetos.h"

// The joined side of the pair: TProdutoDs reaches it both as an object member and, for its name
// alone, through a column of the join. Only fId is checked after reading, because a product row
// carries just the category's key.
class TCategoriaDs : public TObject {
    KESTRO_CLASSE(TCategoriaDs)
public:
    qint64 fId = 0;
    QString fNome;
};

// Each member stands for one way a field can be mapped: plain values, two members on one column, a
// column from a joined table, an object stored as its key, a variant, and a list kept out of the
// row. Adding a member here changes the column list and the count of 8 that the tests expect.
class TProdutoDs : public TObject {
    KESTRO_CLASSE(TProdutoDs)
public:
    // fromDataSet leaves a new category in this member when the row has a key, and the product
    // frees it here. Code that puts a category in by hand must therefore hand over a heap object
    // that nothing else deletes. fOutras is not freed, and stays null throughout these tests.
    ~TProdutoDs() override { delete fCategoria; }
    qint64 fId = 0;
    QString fCodigo;
    QString fCodigoAntigo;  // the same column: the plan numbers it
    QString fNomeCategoria;
    TCategoriaDs* fCategoria = nullptr;
    Currency fPreco;
    TDate fCadastro;
    QVariant fObservacao;
    bool fAtivo = false;
    TList<TCategoriaDs*>* fOutras = nullptr;
};

KESTRO_DESCREVER(TCategoriaDs, "UTesteDataSet.TCategoriaDs", TObject)
{
    c.anotar(NomeBanco("CATEGORIA_DS"));
    c.campo("fId", &TCategoriaDs::fId, ChavePrimaria(), NomeBanco("ID"));
    c.campo("fNome", &TCategoriaDs::fNome, NomeBanco("NOME"));
}

KESTRO_DESCREVER(TProdutoDs, "UTesteDataSet.TProdutoDs", TObject)
{
    // The second argument of Join is the alias that TabelaOrigem on fNomeCategoria refers to, so
    // the two texts have to stay equal.
    c.anotar(NomeBanco("PRODUTO_DS"),
             Join("CATEGORIA_DS", "CAT", TTipoLigacao::tlLeft, "CAT.ID = PRODUTO_DS.ID_CATEGORIA"));
    c.campo("fId", &TProdutoDs::fId, ChavePrimaria(), NomeBanco("ID"));
    c.campo("fCodigo", &TProdutoDs::fCodigo, NomeBanco("CODIGO"));
    // Both members name CODIGO on purpose. In the dataset the first keeps the plain name and this
    // one becomes CODIGO1, so swapping these two calls would swap the columns the values travel
    // in.
    c.campo("fCodigoAntigo", &TProdutoDs::fCodigoAntigo, NomeBanco("CODIGO"));
    // NOME belongs to the joined table, not to PRODUTO_DS. In a row built by toDataSet the field
    // is called NOME, while a row from the generated query carries it under an alias, and
    // fromDataSet has to accept both.
    c.campo("fNomeCategoria", &TProdutoDs::fNomeCategoria, NomeBanco("NOME"), TabelaOrigem("CAT"));
    // The member is an object but the column holds only its key. The field plan leaves it out, so
    // a dataset made from a product has no ID_CATEGORIA until a test adds one.
    c.campo("fCategoria", &TProdutoDs::fCategoria, NomeBanco("ID_CATEGORIA"));
    c.campo("fPreco", &TProdutoDs::fPreco, NomeBanco("PRECO"));
    c.campo("fCadastro", &TProdutoDs::fCadastro, NomeBanco("CADASTRO"));
    c.campo("fObservacao", &TProdutoDs::fObservacao, NomeBanco("OBSERVACAO"));
    c.campo("fAtivo", &TProdutoDs::fAtivo, NomeBanco("ATIVO"));
    // Ten members are described, and this one and fCategoria get no column, which gives the 8
    // fields expected below.
    c.campo("fOutras", &TProdutoDs::fOutras, Transiente());
}

namespace {

class DataSetObjetosTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The table and column names must match the
    // NomeBanco texts in the descriptions above.
    static void SetUpTestSuite()
    {
        fornecedor = std::make_shared<TFornecedorTeste>();
        auto catalogo = fornecedor->catalogo(QStringLiteral("PRINCIPAL"));
        catalogo->adicionarColuna("CATEGORIA_DS", "ID", 0, 0, true);
        catalogo->adicionarColuna("CATEGORIA_DS", "NOME", 40);
        for (const char* coluna : {"CODIGO", "PRECO", "CADASTRO", "OBSERVACAO", "ATIVO"}) {
            catalogo->adicionarColuna("PRODUTO_DS", coluna, 20);
        }
        catalogo->adicionarColuna("PRODUTO_DS", "ID", 0, 0, true);
        catalogo->adicionarColuna("PRODUTO_DS", "ID_CATEGORIA", 0, 0, false, true);
        catalogo->adicionarLigacao("PRODUTO_DS", "CATEGORIA_DS", "ID_CATEGORIA", "ID");
        // The provider is global state, so it is installed only after its catalogue is filled, and
        // it is taken out again in TearDownTestSuite to keep it from reaching other suites in the
        // same program.
        Catalogos::definirFornecedor(fornecedor);
    }
    static void TearDownTestSuite() { Catalogos::definirFornecedor(nullptr); }
    static inline std::shared_ptr<TFornecedorTeste> fornecedor;

    // Builds a product whose values all derive from id, so a mixed-up row or column shows at once.
    // For id 7: code P7, old code ANTIGO-7, scaled price 864150, 7 December 2026, active because 7
    // is odd. fCategoria stays null.
    static std::unique_ptr<TProdutoDs> novoProduto(qint64 id)
    {
        auto p = std::make_unique<TProdutoDs>();
        p->fId = id;
        p->fCodigo = QStringLiteral("P%1").arg(id);
        p->fCodigoAntigo = QStringLiteral("ANTIGO-%1").arg(id);
        p->fNomeCategoria = QStringLiteral("Bebidas");
        p->fPreco.escalado = 123450 * id;
        // The id is also the day of the month, so only 1 to 31 give a valid date.
        p->fCadastro = TDate(QDate(2026, 12, int(id)));
        p->fObservacao = QVariant(QStringLiteral("obs %1").arg(id));
        p->fAtivo = id % 2 == 1;
        return p;
    }

    // Gives one stored row per number, in the order given, with NOME made from it: 3 becomes "n3".
    // N is field 0 and NOME field 1, which the tests rely on when they read by index. An empty
    // list gives a dataset with fields but no rows.
    static std::unique_ptr<TDataSet> dataSetNumeros(std::initializer_list<int> numeros)
    {
        auto d = std::make_unique<TDataSet>();
        d->adicionarCampo(QStringLiteral("N"), TTipoCampo::Inteiro);
        d->adicionarCampo(QStringLiteral("NOME"));
        d->criar();
        for (int n : numeros) {
            d->adicionar();
            d->setValor(QStringLiteral("N"), n);
            d->setValor(QStringLiteral("NOME"), QStringLiteral("n%1").arg(n));
            d->gravar();
        }
        return d;
    }
};

TEST_F(DataSetObjetosTest, PlanoNumeraColunasRepetidasEDeixaObjetosDeFora)
{
    // The plan comes from the class description alone; no product is created.
    const TMapaCampos mapa = TDataSetHelper::newMapaCampos(&TProdutoDs::classeEstatica());
    QStringList nomes;
    for (const TInformacoesCampo& i : mapa.entradas()) {
        nomes << i.nomeCampo;
    }
    // The order is that of the campo calls. The repeated column gets its number in place, right
    // after the first CODIGO, instead of replacing it.
    EXPECT_EQ(nomes, QStringList({"ID", "CODIGO", "CODIGO1", "NOME", "PRECO", "CADASTRO", "OBSERVACAO", "ATIVO"}));
    // The lookup ignores case. The expected size is 255 although the catalogue was given 20 for
    // CODIGO, so the catalogue's figure is not what ends up in the plan.
    EXPECT_EQ(mapa.buscar(QStringLiteral("codigo"))->tamanhoCampo, 255);
    EXPECT_EQ(mapa.buscar(QStringLiteral("PRECO"))->tipoCampo, TTipoCampo::Decimal);
    EXPECT_EQ(mapa.buscar(QStringLiteral("PRECO"))->tamanhoCampo, 0);
    // The flag records that the member is a QVariant, which the field type chosen for the dataset
    // would not tell by itself.
    EXPECT_TRUE(mapa.buscar(QStringLiteral("OBSERVACAO"))->tipoCampoOriginalVariant);
}

TEST_F(DataSetObjetosTest, IdaEVoltaPelaLinhaComColunaRepetidaTabelaOrigemEMembroObjeto)
{
    const auto original = novoProduto(7);
    const auto dataSet = TDataSetHelper::toDataSet(original.get());
    ASSERT_EQ(dataSet->quantidadeRegistros(), 1);
    EXPECT_EQ(dataSet->valor(QStringLiteral("CODIGO")).toString(), QStringLiteral("P7"));
    EXPECT_EQ(dataSet->valor(QStringLiteral("CODIGO1")).toString(), QStringLiteral("ANTIGO-7"));
    EXPECT_EQ(dataSet->valor(QStringLiteral("OBSERVACAO")).toString(), QStringLiteral("obs 7"));

    // the object member travels as its key, in a field added to a copy of the dataset
    TDataSet copia;
    // The pair adds a field by name and type to those taken from the source, and the last argument
    // asks for the rows as well; with false the copy would have no record to edit below.
    TClientDataSetHelper::criar(copia, *dataSet, {{QStringLiteral("ID_CATEGORIA"), QStringLiteral("System.Int64")}},
                                true);
    ASSERT_EQ(copia.quantidadeRegistros(), 1);
    copia.editar();
    copia.setValor(QStringLiteral("ID_CATEGORIA"), qlonglong(31));
    copia.gravar();

    TProdutoDs lido;
    // The target starts with default values, so each equality below proves that the value came
    // through the row. Both CODIGO members must get their own text back, not the same one twice.
    TDataSetHelper::fromDataSet(&lido, copia);
    EXPECT_EQ(lido.fId, original->fId);
    EXPECT_EQ(lido.fCodigo, original->fCodigo);
    EXPECT_EQ(lido.fCodigoAntigo, original->fCodigoAntigo);
    EXPECT_EQ(lido.fNomeCategoria, original->fNomeCategoria);
    EXPECT_EQ(lido.fPreco, original->fPreco);
    EXPECT_EQ(lido.fCadastro, original->fCadastro);
    EXPECT_EQ(lido.fObservacao.toString(), original->fObservacao.toString());
    EXPECT_EQ(lido.fAtivo, original->fAtivo);
    // The member was null before the read, so the category was created by fromDataSet and given
    // the key 31.
    ASSERT_NE(lido.fCategoria, nullptr);
    EXPECT_EQ(lido.fCategoria->fId, 31);

    // a Null key leaves the member as it was
    TCategoriaDs* antes = lido.fCategoria;
    copia.editar();
    copia.setValor(QStringLiteral("ID_CATEGORIA"), Variantes::nulo());
    copia.gravar();
    TDataSetHelper::fromDataSet(&lido, copia);
    // Comparing pointers, not keys, shows that the same object is still in place: it was neither
    // cleared nor exchanged for a new one.
    EXPECT_EQ(lido.fCategoria, antes);
}

TEST_F(DataSetObjetosTest, TabelaOrigemLidaPeloApelidoDaConsultaGerada)
{
    // The attribute is looked up without the leading f of the member's name.
    const TAtributo* categoria = TAnalisador::getInstancia<TProdutoDs>()->getAtributo(QStringLiteral("NomeCategoria"));
    ASSERT_NE(categoria, nullptr);
    // The query text has the form "expression as alias", and section 1 is what follows " as ". The
    // alias number agrees with the member's place among the campo calls counted from zero: fId 0,
    // fCodigo 1, fCodigoAntigo 2, fNomeCategoria 3.
    const QString apelido = categoria->getNomeConsulta().section(QStringLiteral(" as "), 1);
    EXPECT_EQ(apelido, QStringLiteral("atributo_3"));

    // This imitates a result of the generated query: there is no NOME field, so the category name
    // can only be found through the alias.
    TDataSet consulta;
    consulta.adicionarCampo(QStringLiteral("ID"), TTipoCampo::Inteiro);
    consulta.adicionarCampo(apelido);
    consulta.criar();
    consulta.adicionar();
    consulta.setValor(QStringLiteral("ID"), 4);
    consulta.setValor(apelido, QStringLiteral("Laticínios"));
    consulta.gravar();
    TProdutoDs lido;
    // The dataset has no CODIGO field. The preset text shows that a member without a column in the
    // row is left alone and not reset.
    lido.fCodigo = QStringLiteral("intocado");
    TDataSetHelper::fromDataSet(&lido, consulta);
    EXPECT_EQ(lido.fId, 4);
    EXPECT_EQ(lido.fNomeCategoria, QStringLiteral("Laticínios"));
    EXPECT_EQ(lido.fCodigo, QStringLiteral("intocado"));
}

TEST_F(DataSetObjetosTest, ListaDaUmaLinhaPorItemENuloNada)
{
    TList<TProdutoDs*> lista;
    // The list is filled with raw pointers, so the products are kept alive here until the end of
    // the test.
    std::vector<std::unique_ptr<TProdutoDs>> donos;
    for (int i = 1; i <= 3; ++i) {
        donos.push_back(novoProduto(i));
        lista.adicionar(donos.back().get());
    }
    auto dataSet = TDataSetHelper::toDataSet(&lista);
    ASSERT_EQ(dataSet->quantidadeRegistros(), 3);
    // Positions count from zero, so 2 is the third row, made from id 3.
    dataSet->posicionar(2);
    EXPECT_EQ(dataSet->valor(QStringLiteral("CODIGO")).toString(), QStringLiteral("P3"));
    // A null object adds no row and raises no error; the count stays at 3.
    TDataSetHelper::fromObject(*dataSet, nullptr);
    EXPECT_EQ(dataSet->quantidadeRegistros(), 3);
    // Given the class of a list, the dataset is planned from the item class, hence the same 8
    // fields as for a single product.
    EXPECT_EQ(TDataSetHelper::newDataSet(&TList<TProdutoDs*>::classeEstatica())->campos().size(), 8);
}

TEST_F(DataSetObjetosTest, PercursoQueExcluiCadaLinhaVisitaTodasUmaVez)
{
    auto d = dataSetNumeros({1, 2, 3, 4, 5});
    QList<int> visitados;
    // Deleting pulls the later rows up: once 1 is gone, 2 sits at index 0. A walk that simply
    // moved on to index 1 would read 3 next and miss every second row.
    TDataSetHelper::loop(*d, [&] {
        visitados << d->valor(QStringLiteral("N")).toInt();
        d->excluir();
    });
    EXPECT_EQ(visitados, QList<int>({1, 2, 3, 4, 5}));
    EXPECT_TRUE(d->isVazio());
}

// The walk follows the rows themselves: each original row that is still there is visited
// once, in order, whatever a step deletes or appends; appended rows are never visited,
// even when they pass the filter.
TEST_F(DataSetObjetosTest, PercursoVisitaCadaLinhaOriginalUmaVezQualquerQueSejaOPasso)
{
    // NOME is left unset. Storing the new row makes it the current one, so a step that still needs
    // the visited row must remember its index first.
    const auto acrescentar = [](TDataSet& d, int n) {
        d.adicionar();
        d.setValor(QStringLiteral("N"), n);
        d.gravar();
    };
    struct TCaso {
        const char* passo;
        QString filtro;
        std::function<void(TDataSet&, int)> procedimento;  // given the visited row's N
        QList<int> visitados;
        QList<int> restantes;
    };
    // For each case the two lists are the N values visited and the N values left, in stored order.
    // Appending 1000 at each of four rows leaves four of them at the end, none visited; with "N >=
    // 2" row 1 is skipped and only three are appended.
    const std::vector<TCaso> casos{
        {"acrescenta uma", {}, [&](TDataSet& d, int) { acrescentar(d, 1000); }, {1, 2, 3, 4},
         {1, 2, 3, 4, 1000, 1000, 1000, 1000}},
        {"acrescenta duas", {}, [&](TDataSet& d, int n) { acrescentar(d, n * 10); acrescentar(d, n * 10 + 1); },
         {1, 2, 3, 4}, {1, 2, 3, 4, 10, 11, 20, 21, 30, 31, 40, 41}},
        // the appended rows would pass the filter too
        {"acrescenta, filtrado", QStringLiteral("N >= 2"), [&](TDataSet& d, int) { acrescentar(d, 1000); }, {2, 3, 4},
         {1, 2, 3, 4, 1000, 1000, 1000}},
        {"exclui a linha e acrescenta na mesma chamada", {},
         [&](TDataSet& d, int n) { d.excluir(); acrescentar(d, n * 10); }, {1, 2, 3, 4}, {10, 20, 30, 40}},
        {"acrescenta e exclui a linha na mesma chamada", QStringLiteral("N < 100"),
         [&](TDataSet& d, int n) {
             // Rows are appended at the end, so the index taken here still points to the visited
             // row afterwards. At n = 1, 10 is added after 4, the step goes back to index 0 and
             // deletes 1, leaving 2, 3, 4, 10.
             const int linha = d.registroAtual();
             acrescentar(d, n * 10);
             d.posicionar(linha);
             d.excluir();
         },
         {1, 2, 3, 4}, {10, 20, 30, 40}},
        {"exclui as pares, acrescenta nas ímpares", {},
         [&](TDataSet& d, int n) {
             // Rows 2 and 4 go while 1 and 3 add 10 and 30, so deletions and additions alternate
             // within one walk.
             if (n % 2 == 0) {
                 d.excluir();
             } else {
                 acrescentar(d, n * 10);
             }
         },
         {1, 2, 3, 4}, {1, 3, 10, 30}},
        {"exclui a seguinte", {},
         [&](TDataSet& d, int) {
             // At 1 the step deletes 2, and at 3 it deletes 4. The deleted rows must not be
             // visited, though they were there when the walk began.
             if (d.posicionar(d.registroAtual() + 1)) {
                 d.excluir();
             }
         },
         {1, 3}, {1, 3}},
        {"exclui a anterior", {},
         [&](TDataSet& d, int) {
             // At row 1 the index would be -1, the move is refused and nothing is deleted. After
             // that 2 deletes 1, 3 deletes 2 and 4 deletes 3. Each deletion shifts the visited row
             // itself down by one, and the walk still has to go on to the right neighbour.
             if (d.posicionar(d.registroAtual() - 1)) {
                 d.excluir();
             }
         },
         {1, 2, 3, 4}, {4}},
        {"exclui a anterior e acrescenta", {},
         [&](TDataSet& d, int n) {
             if (d.posicionar(d.registroAtual() - 1)) {
                 d.excluir();
             }
             // Appended at every row, also at the first where nothing was deleted, so four new
             // rows stand behind the surviving 4.
             acrescentar(d, n * 10);
         },
         {1, 2, 3, 4}, {4, 10, 20, 30, 40}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.passo);
        auto d = dataSetNumeros({1, 2, 3, 4});
        QList<int> visitados;
        TDataSetHelper::loop(*d, [&] {
            // Read before the step runs, since the step may delete the row or move away from it.
            const int n = d->valor(QStringLiteral("N")).toInt();
            visitados << n;
            // A walk that took in appended rows would never end when each step appends. The limit,
            // far above the 4 visits expected, turns that into a failed test instead of a hang.
            if (visitados.size() > 100) {
                throw EErro(QStringLiteral("percurso sem fim"));
            }
            c.procedimento(*d, n);
        }, c.filtro);
        EXPECT_EQ(visitados, c.visitados);
        QList<int> restantes;
        // Reading by row and field index does not depend on where the walk left the current
        // record.
        for (int i = 0; i < d->quantidadeRegistros(); ++i) {
            restantes << d->valor(i, 0).toInt();
        }
        EXPECT_EQ(restantes, c.restantes);
    }
}

TEST_F(DataSetObjetosTest, PercursoFiltradoExcluiSoOsQuePassamEVoltaAoRegistro)
{
    struct TCaso {
        QString filtro;
        QList<int> visitados;
    };
    // In the second filter N > 3 admits 4 and 5, NOT takes out "n5", and OR adds 1, which gives 1
    // and 4. The third uses lower-case operators and field names. No NOME is null, so the fourth
    // visits nothing, and an empty filter accepts every row.
    const std::vector<TCaso> casos{
        {QStringLiteral("N >= 3"), {3, 4, 5}},
        {QStringLiteral("N = 1 OR (N > 3 AND NOT NOME = 'n5')"), {1, 4}},
        {QStringLiteral("NOME <> 'n2' and n < 4"), {1, 3}},
        {QStringLiteral("NOME IS NULL"), {}},
        {QString(), {1, 2, 3, 4, 5}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.filtro.toStdString());
        auto d = dataSetNumeros({1, 2, 3, 4, 5});
        d->posicionar(4);  // the last row: it goes when the filter takes it
        QList<int> visitados;
        TDataSetHelper::loop(*d, [&] {
            visitados << d->valor(QStringLiteral("N")).toInt();
            d->excluir();
        }, c.filtro);
        EXPECT_EQ(visitados, c.visitados);
        // What fails the filter must survive: "N >= 3" deletes three rows and leaves two.
        EXPECT_EQ(d->quantidadeRegistros(), 5 - c.visitados.size());
    }
    // the earlier row comes back when it is still there
    auto d = dataSetNumeros({1, 2, 3});
    d->posicionar(1);
    // The walk has to move to index 2 to visit N = 3, and afterwards returns to index 1.
    TDataSetHelper::loop(*d, [] {}, QStringLiteral("N = 3"));
    EXPECT_EQ(d->registroAtual(), 1);
    // also when rows before it went: the same row, at its new place
    d->posicionar(2);
    // The current row is N = 3 at index 2; with N = 1 gone it lies at index 1. Going back by index
    // alone would miss it, so the check is on the value.
    TDataSetHelper::loop(*d, [&] { d->excluir(); }, QStringLiteral("N = 1"));
    EXPECT_EQ(d->valor(QStringLiteral("N")).toInt(), 3);
}

TEST_F(DataSetObjetosTest, FalhaDoProcedimentoCancelaAEdicaoComAMensagem)
{
    auto d = dataSetNumeros({1, 2});
    try {
        TDataSetHelper::loop(*d, [&] {
            d->editar();
            d->setValor(QStringLiteral("NOME"), QStringLiteral("alterado"));
            throw EErro(QStringLiteral("sem espaço"));
        });
        FAIL();
    } catch (const EErro& e) {
        // The error reaches the caller with a fixed heading, a carriage return and the step's own
        // message, so the whole text is part of what callers may depend on.
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao executar o procedimento.\rMsg Erro: sem espaço"));
    }
    EXPECT_FALSE(TDataSetHelper::isIncluindoOuAlterando(*d));
    // Read from the stored row: the text set before the failure was discarded with the edit.
    EXPECT_EQ(d->valor(0, 1).toString(), QStringLiteral("n1"));
    // The step does nothing, so the error can only come from the unfinished filter.
    EXPECT_THROW(TDataSetHelper::loop(*d, [] {}, QStringLiteral("N = ")), EErro);
}

// An edit or insert the caller left pending is posted before the walk, so its values are
// kept and walked; a failing procedure cancels only the edit it started itself.
TEST_F(DataSetObjetosTest, PercursoComEdicaoPendenteDoChamadorGuardaOsValores)
{
    const auto editarPrimeira = [](TDataSet& d) {
        d.posicionar(0);
        d.editar();
        d.setValor(QStringLiteral("N"), 99);
    };
    // The insert starts from index 1, yet once posted the row stands last and is the current one,
    // which is where the walk returns.
    const auto incluirQuatro = [](TDataSet& d) {
        d.posicionar(1);
        d.adicionar();
        d.setValor(QStringLiteral("N"), 4);
    };
    struct TCaso {
        const char* caso;
        std::function<void(TDataSet&)> pendente;
        QString filtro;
        int falhaEm;  // the N of the row whose procedure edits it to -1 and fails; 0: none
        QList<int> visitados;
        QList<int> linhas;
        int atual;  // N of the current row at the end
    };
    // Posting first matters most in the second case: the stored N was 1 and would fail "N > 50",
    // but 99 passes and is visited. In the failing cases the -1 is dropped while the caller's 99
    // or 4 stays, since it was stored before the first step.
    const std::vector<TCaso> casos{
        {"edição", editarPrimeira, {}, 0, {99, 2, 3}, {99, 2, 3}, 99},
        {"edição que passa a entrar no filtro", editarPrimeira, QStringLiteral("N > 50"), 0, {99}, {99, 2, 3}, 99},
        {"edição, procedimento falha", editarPrimeira, {}, 2, {99, 2}, {99, 2, 3}, 99},
        {"inclusão", incluirQuatro, {}, 0, {1, 2, 3, 4}, {1, 2, 3, 4}, 4},
        {"inclusão, procedimento falha na primeira", incluirQuatro, {}, 1, {1}, {1, 2, 3, 4}, 4},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.caso);
        auto d = dataSetNumeros({1, 2, 3});
        c.pendente(*d);
        QList<int> visitados;
        const auto passo = [&] {
            const int n = d->valor(QStringLiteral("N")).toInt();
            visitados << n;
            // Zero can mean "no failure" because no row in these cases has N = 0.
            if (n == c.falhaEm) {
                d->editar();
                d->setValor(QStringLiteral("N"), -1);
                throw EErro(QStringLiteral("falhou"));
            }
        };
        if (c.falhaEm == 0) {
            TDataSetHelper::loop(*d, passo, c.filtro);
        } else {
            EXPECT_THROW(TDataSetHelper::loop(*d, passo, c.filtro), EErro);
        }
        EXPECT_EQ(visitados, c.visitados);
        EXPECT_FALSE(TDataSetHelper::isIncluindoOuAlterando(*d));
        QList<int> linhas;
        for (int i = 0; i < d->quantidadeRegistros(); ++i) {
            linhas << d->valor(i, 0).toInt();
        }
        EXPECT_EQ(linhas, c.linhas);
        // The current row at the end is the one the caller was editing or inserting, also when the
        // walk ended in an error.
        EXPECT_EQ(d->valor(QStringLiteral("N")).toInt(), c.atual);
    }

    // a pending edit that cannot be posted stays pending with its values, and nothing is walked
    auto d = dataSetNumeros({1, 2, 3});
    editarPrimeira(*d);
    // The first callback throws, which makes posting the edit fail; the second does nothing.
    d->setObservador([] { throw EErro(QStringLiteral("gravação recusada")); }, [] {});
    bool chamado = false;
    EXPECT_THROW(TDataSetHelper::loop(*d, [&] { chamado = true; }), EErro);
    EXPECT_FALSE(chamado);
    // The edit is not cancelled here, because it belongs to the caller, who can still correct the
    // values or give them up.
    EXPECT_EQ(d->estado(), TDataSet::TEstado::Edicao);
    EXPECT_EQ(d->valor(QStringLiteral("N")).toInt(), 99);
}

// A filter that does not read, or names a field the dataset lacks, is refused with its
// own error before anything is touched: the caller's pending edit (or insert, on a
// dataset without rows) stays pending with its values and nothing is stored or visited.
TEST_F(DataSetObjetosTest, FiltroInvalidoRecusadoAntesDeTocarNaEdicaoPendente)
{
    // Most of these break the grammar. The ones with X read well but name a field the dataset
    // lacks, and "N > 1 OR X IS NULL" has it in the second half, so names must be checked over the
    // whole expression and not as rows are evaluated.
    const QStringList filtros{QStringLiteral("N >"),        QStringLiteral("N = = 1"),   QStringLiteral("(N > 1"),
                              QStringLiteral("N > 1 lixo"), QStringLiteral("N IS 1"),    QStringLiteral("N > 1 AND"),
                              QStringLiteral("X = 1"),      QStringLiteral("N == 1"),    QStringLiteral("N > 1.2.3"),
                              QStringLiteral("NOT"),        QStringLiteral("N > 1 OR X IS NULL"),
                              QStringLiteral("NOME = 'a")};
    // Without rows a filter is never evaluated, so the second pass shows that the refusal comes
    // from checking the filter itself.
    for (const bool vazio : {false, true}) {
        for (const QString& filtro : filtros) {
            SCOPED_TRACE((filtro + (vazio ? QStringLiteral(" (sem linhas)") : QString())).toStdString());
            auto d = vazio ? dataSetNumeros({}) : dataSetNumeros({1, 2, 3});
            if (vazio) {
                d->adicionar();
            } else {
                d->posicionar(0);
                d->editar();
            }
            d->setValor(QStringLiteral("N"), 99);
            bool chamado = false;
            try {
                TDataSetHelper::loop(*d, [&] { chamado = true; }, filtro);
                ADD_FAILURE() << "walked";
            } catch (const EErro& e) {
                const QString esperada = QStringLiteral("Filtro inválido: ") + filtro;
                // Some refusals carry only the heading and the filter, others add a detail after a
                // carriage return; both forms are accepted.
                EXPECT_TRUE(e.mensagem() == esperada || e.mensagem().startsWith(esperada + QLatin1Char('\r')))
                    << e.mensagem().toStdString();
            }
            EXPECT_FALSE(chamado);
            // An insert pending on the empty dataset and an edit pending on the filled one must
            // each keep their own state.
            EXPECT_EQ(d->estado(), vazio ? TDataSet::TEstado::Insercao : TDataSet::TEstado::Edicao);
            EXPECT_EQ(d->valor(QStringLiteral("N")).toInt(), 99);
            // nothing stored: the rows are the ones from before the edit
            EXPECT_EQ(d->quantidadeRegistros(), vazio ? 0 : 3);
            if (!vazio) {
                EXPECT_EQ(d->valor(0, 0).toInt(), 1);
            }
            // Cancelling still works normally after the refusal: the filled dataset shows N = 1
            // again, and the empty one has no row left to read.
            d->cancelar();
            if (!vazio) {
                EXPECT_EQ(d->valor(QStringLiteral("N")).toInt(), 1);
            }
        }
    }
    // the unknown field is named
    auto d = dataSetNumeros({1});
    try {
        TDataSetHelper::loop(*d, [] {}, QStringLiteral("N > 0 AND VALOR = 2"));
        FAIL();
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Filtro inválido: N > 0 AND VALOR = 2\rCampo não encontrado: VALOR"));
    }
    // a field named in another case is the same field; a good filter on no rows walks nothing
    QList<int> visitados;
    TDataSetHelper::loop(*d, [&] { visitados << d->valor(QStringLiteral("N")).toInt(); },
                         QStringLiteral("n >= 1 and Nome IS NOT NULL"));
    // The single row passes both conditions, which shows that "n" and "Nome" found N and NOME.
    EXPECT_EQ(visitados, QList<int>{1});
    auto semLinhas = dataSetNumeros({});
    // The step would add a 0 to the same list, so the unchanged list below proves that it never
    // ran.
    TDataSetHelper::loop(*semLinhas, [&] { visitados << 0; }, QStringLiteral("N > 1"));
    EXPECT_EQ(visitados, QList<int>{1});
}

// A step that throws what is not an exception object: it goes on unchanged, and the edit
// the step left pending is cancelled as for any other failure.
TEST_F(DataSetObjetosTest, FalhaQueNaoEExcecaoTambemCancelaAEdicaoDoPasso)
{
    auto d = dataSetNumeros({1, 2, 3});
    // The walk starts from the last row so that its return can be told apart from the failing row
    // at index 1.
    d->posicionar(2);
    try {
        TDataSetHelper::loop(*d, [&] {
            if (d->valor(QStringLiteral("N")).toInt() == 2) {
                d->editar();
                d->setValor(QStringLiteral("N"), -1);
                // An int matches no handler for EErro, so cancelling the edit cannot depend on the
                // exception type. It also gets no heading added: the caller receives the same 42.
                throw 42;
            }
        });
        FAIL();
    } catch (int valor) {
        EXPECT_EQ(valor, 42);
    }
    EXPECT_EQ(d->estado(), TDataSet::TEstado::Navegacao);
    EXPECT_EQ(d->valor(1, 0).toInt(), 2);
    // The earlier position comes back on this path too, not only after a normal end.
    EXPECT_EQ(d->registroAtual(), 2);
}

TEST_F(DataSetObjetosTest, CopiaSemOSelecionadoELimpaAntes)
{
    auto base = dataSetNumeros({1, 2, 3});
    base->posicionar(1);
    TDataSet cds;
    // With false only the fields are copied, so the target starts empty.
    TClientDataSetHelper::criar(cds, *base, false);
    EXPECT_EQ(cds.nomesCampos(), QStringList({"N", "NOME"}));
    EXPECT_TRUE(cds.isVazio());
    // The first flag leaves out the current row of the source, here N = 2 at index 1; the second
    // empties the target beforehand. The source must be back on its row afterwards, as checked
    // below.
    TClientDataSetHelper::preencher(cds, *base, true, true);
    ASSERT_EQ(cds.quantidadeRegistros(), 2);
    EXPECT_EQ(cds.valor(0, 0).toInt(), 1);
    EXPECT_EQ(cds.valor(1, 0).toInt(), 3);
    EXPECT_EQ(base->registroAtual(), 1);
    // Nothing is left out or cleared, so the three source rows join the two already there, making
    // 5.
    TClientDataSetHelper::preencher(cds, *base, false, false);
    EXPECT_EQ(cds.quantidadeRegistros(), 5);
    // Clearing drops those 5 and the full copy leaves 3, with the target on its first row.
    TClientDataSetHelper::preencher(cds, *base, false, true);
    EXPECT_EQ(cds.quantidadeRegistros(), 3);
    EXPECT_EQ(cds.registroAtual(), 0);
}

}  // namespace
