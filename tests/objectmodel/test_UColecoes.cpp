// Operations on objects, generic lists and maps, enumerators, arrays and records.
#include <memory>

#include <gtest/gtest.h>

#include "CatalogoTeste.h"
#include "EntidadesHelpersTeste.h"
#include "comum/MensagemErroTeste.h"
#include "UColecoes.h"
#include "UDataSet.h"
#include "UDataSetObjetos.h"
#include "UObjetoInterface.h"

namespace {

// Fixture for tests that need the catalogue supplier. The supplier is set once for the whole suite
// and taken away at its end, so later suites do not inherit it.
class Colecoes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Catalogos::definirFornecedor(std::make_shared<TFornecedorTeste>()); }
    static void TearDownTestSuite() { Catalogos::definirFornecedor(nullptr); }

    // The counter is static and outlives each test; without the reset, items freed with an earlier
    // fixture would be counted here.
    void SetUp() override { TItemPedidoTeste::destruidos = 0; }

    // A list the test owns, with items it also owns.
    TList<TItemPedidoTeste*>& lista(std::initializer_list<std::tuple<qint64, const char*, bool>> itens)
    {
        // The list gets plain pointers and fItens keeps the ownership. A second call in the same
        // test would append to the same list, not start a new one.
        for (const auto& [id, descricao, principal] : itens) {
            fItens.push_back(std::make_unique<TItemPedidoTeste>(id, QString::fromUtf8(descricao), principal));
            fLista.adicionar(fItens.back().get());
        }
        return fLista;
    }

    // Members are destroyed in reverse order, so fLista goes first, while the items it points to
    // still exist. Keep this order.
    std::vector<std::unique_ptr<TItemPedidoTeste>> fItens;
    TList<TItemPedidoTeste*> fLista;
};

// Looks a class up by its qualified name, unit and class joined by a dot, so that tables of cases
// can hold plain texts.
const TClasse* classe(const char* nome)
{
    return Rtti::getClasse(QString::fromUtf8(nome));
}

}  // namespace

TEST_F(Colecoes, SharedContextFindsWhatTheRegistryHolds)
{
    const Rtti::TContexto& contexto = Objetos::getContext();
    EXPECT_EQ(&contexto, &Objetos::getContext());
    const TClasse* pedido = &TPedidoTeste::classeEstatica();
    // The registry is searched by qualified name and returns the same class object as
    // classeEstatica(), so comparing addresses is enough.
    EXPECT_EQ(contexto.findType(QStringLiteral("UEntidadesHelpersTeste.TPedidoTeste")), pedido);
    EXPECT_EQ(contexto.findType(QStringLiteral("System.Integer")), tipoDe<qint32>());
    EXPECT_EQ(contexto.findType(QStringLiteral("UEntidadesHelpersTeste.TNada")), nullptr);
    TPedidoUrgenteTeste urgente;
    // The answer is the object's own class, not the TPedidoTeste it descends from; a null object
    // gives a null class.
    EXPECT_EQ(contexto.getType(&urgente), &TPedidoUrgenteTeste::classeEstatica());
    EXPECT_EQ(contexto.getType(nullptr), nullptr);
    const auto classes = contexto.getTypes();
    EXPECT_NE(std::find(classes.begin(), classes.end(), pedido), classes.end());
}

TEST_F(Colecoes, CreateByConstructorArity)
{
    const TClasse* pedido = &TPedidoTeste::classeEstatica();
    // a class-type parameter takes an object
    TEmpresaTeste empresa;
    // The number of arguments selects the constructor: one here, none for emBranco below. The
    // caller owns the object that comes back.
    std::unique_ptr<TPedidoTeste> comCliente(Objetos::criar<TPedidoTeste>(pedido, {&empresa}));
    ASSERT_NE(comCliente, nullptr);
    EXPECT_EQ(comCliente->fCliente, &empresa);

    std::unique_ptr<TObject> emBranco(Objetos::criar(pedido));
    ASSERT_NE(emBranco, nullptr);
    EXPECT_EQ(&emBranco->getClasse(), pedido);

    // the first constructor of that arity decides: its object parameter refuses a
    // number and the later Create(Int64) is not tried
    EXPECT_EQ(erroDe([&] { delete Objetos::criar(pedido, {qint64(8)}); }),
              QStringLiteral("Não foi possivel criar o objeto, o construtor não foi encontrado."));
    // other parameters need exactly their type: an Integer is no Int64
    const TClasse* pessoa = &TPessoaTeste::classeEstatica();
    std::unique_ptr<TPessoaTeste> ana(Objetos::criar<TPessoaTeste>(pessoa, {qint64(1), QStringLiteral("Ana")}));
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(ana->getNome(), QStringLiteral("Ana"));
    // The call throws before there is anything to delete; the delete only keeps the object from
    // leaking should the call ever return one.
    EXPECT_THROW(delete Objetos::criar(pessoa, {qint32(1), QStringLiteral("Ana")}), EErro);
    // no constructor with three parameters: none
    EXPECT_EQ(Objetos::criar(pedido, {qint32(1), qint32(2), qint32(3)}), nullptr);
    EXPECT_EQ(erroDe([] { Objetos::criar(nullptr); }), QStringLiteral("Erro ao criar o objeto"));
}

TEST_F(Colecoes, CommonAncestor)
{
    // A null esperado stands for no common ancestor, which getAncestralComum reports as nullptr
    // and temAncestralComum as false.
    struct Caso {
        const char* a;
        const char* b;
        const char* esperado;
    };
    // The answer may be one of the two classes itself, whichever side it is passed on, as the
    // first two rows show with the arguments swapped. The third row goes further up, from
    // TClienteEspecialTeste to TPessoaTeste.
    const std::vector<Caso> casos = {
        {"UEntidadesTeste.TClienteTeste", "UEntidadesTeste.TClienteEspecialTeste", "UEntidadesTeste.TClienteTeste"},
        {"UEntidadesTeste.TClienteEspecialTeste", "UEntidadesTeste.TClienteTeste", "UEntidadesTeste.TClienteTeste"},
        {"UEntidadesTeste.TClienteEspecialTeste", "UEntidadesTeste.TPessoaTeste", "UEntidadesTeste.TPessoaTeste"},
        {"UEntidadesHelpersTeste.TPedidoUrgenteTeste", "UEntidadesHelpersTeste.TPedidoTeste",
         "UEntidadesHelpersTeste.TPedidoTeste"},
        {"UEntidadesTeste.TEmpresaTeste", "UEntidadesTeste.TPessoaTeste", nullptr},
        {"UEntidadesTeste.TEmpresaTeste", "UEntidadesTeste.TEmpresaTeste", "UEntidadesTeste.TEmpresaTeste"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Objetos::getAncestralComum(classe(c.a), classe(c.b)), c.esperado ? classe(c.esperado) : nullptr);
        EXPECT_EQ(Objetos::temAncestralComum(classe(c.a), classe(c.b)), c.esperado != nullptr);
    }
    EXPECT_EQ(Objetos::getAncestralComum(nullptr, classe("UEntidadesTeste.TEmpresaTeste")), nullptr);
}

TEST_F(Colecoes, ConditionalClassMustShareAnAncestor)
{
    EXPECT_NO_THROW(Objetos::verificarCondicional(&TClienteTeste::classeEstatica()));
    // The message names the class, the attribute and the conditional class on lines split by a
    // bare \r, so the text must match to the character.
    EXPECT_EQ(erroDe([] { Objetos::verificarCondicional(&TContratoTeste::classeEstatica()); }),
              QStringLiteral("Classe Condicional incompatível na anotação de Tipo Condicional:\r\r"
                             "Classe: TContratoTeste\rAtributo: Contratante\rClasse Condicional: TPessoaTeste"));

    auto& itens = lista({{1, "a", false}});
    TPedidoTeste pedido;
    TList<TObject*> mistos;
    mistos.adicionar(itens[0]);
    mistos.adicionar(&pedido);
    // The order in the list does not decide: itens[0] comes first but is not of the class asked
    // for, so the order at position 1 is returned. When nothing fits the result is nullptr.
    EXPECT_EQ(Objetos::getCondicionalMultiplo(&TPedidoTeste::classeEstatica(), &mistos), &pedido);
    EXPECT_EQ(Objetos::getCondicionalMultiplo(&TPedidoBaseTeste::classeEstatica(), &mistos), nullptr);
}

TEST_F(Colecoes, DestroyLeavesReferencedInterfacedObjectsAlone)
{
    TResponsavelTeste::finalizados = 0;
    // TRef holds a reference to this object for the whole test, whereas solto below is a plain
    // pointer that nobody references. That difference decides which of the two is destroyed.
    TRef<IResponsavelTeste> referencia(criarObjeto<TResponsavelTeste>());
    auto* solto = criarObjeto<TResponsavelTeste>();
    auto* itens = new TList<TItemPedidoTeste*>;
    itens->adicionar(new TItemPedidoTeste(1, QStringLiteral("a")));
    itens->adicionar(new TItemPedidoTeste(2, QStringLiteral("b")));
    auto* mapa = new TDictionary<QString, TItemPedidoTeste*>;
    mapa->adicionar(QStringLiteral("x"), new TItemPedidoTeste(3, QStringLiteral("c")));

    // Casts across from the interface to the object behind it. The result would be null if that
    // object were no TObject, hence the assertion before it is used.
    auto* referenciado = dynamic_cast<TObject*>(referencia.get());
    ASSERT_NE(referenciado, nullptr);
    EXPECT_TRUE(Objetos::isReferenciado(referenciado));
    // A null entry is skipped. The true extends the destruction to what the containers hold, two
    // items in the list and one in the map. The test hands solto, itens and mapa over here and
    // must not touch them afterwards.
    Objetos::destruir({nullptr, referenciado, solto, itens, mapa}, true);

    EXPECT_EQ(TResponsavelTeste::finalizados, 1);  // only the unreferenced one
    EXPECT_EQ(TItemPedidoTeste::destruidos, 3);     // the list's and the map's objects
    // Calling a method through the reference shows that the object is still alive.
    EXPECT_EQ(referencia->getNomeResponsavel(), QString());
}

TEST_F(Colecoes, ListValidationAndElementTypes)
{
    TList<QString> textos;
    TEmpresaTeste empresa;
    EXPECT_NO_THROW(Listas::validar(&fLista));
    EXPECT_EQ(erroDe([&] { Listas::validar(&empresa); }), QStringLiteral("O objeto não corresponde a uma lista válida."));
    // fLista is empty in this test, so the element type has to come from the type of the list and
    // not from an item.
    EXPECT_EQ(Listas::getTipo(&fLista), QStringLiteral("UEntidadesHelpersTeste.TItemPedidoTeste"));
    EXPECT_EQ(Listas::getTipo(&textos), QStringLiteral("System.string"));
    EXPECT_EQ(Listas::getTipoObjeto(&fLista), &TItemPedidoTeste::classeEstatica());
    EXPECT_EQ(Listas::getTipoObjeto(&textos), nullptr);
    EXPECT_EQ(Listas::getTipoObjeto(&empresa), nullptr);  // none, never an error
    // The cast selects the overload that takes a class; the calls above go through the one that
    // takes an object.
    EXPECT_EQ(Listas::getTipoObjeto(static_cast<const TClasse*>(nullptr)), nullptr);
    EXPECT_TRUE(Listas::isTipoObjeto(&fLista));
    EXPECT_FALSE(Listas::isTipoObjeto(&textos));
}

TEST_F(Colecoes, IndexByPrimaryKeyByAttributesAndByValue)
{
    // Items 1 and 3 share a description but not a key, so a search by key and one by description
    // give different answers.
    auto& itens = lista({{1, "Arroz", false}, {2, "Feijão", false}, {3, "Arroz", false}});
    TItemPedidoTeste mesmaChave(2, QStringLiteral("outro"));
    TItemPedidoTeste mesmaDescricao(9, QStringLiteral("Arroz"));
    EXPECT_EQ(Listas::getIndex(&itens, &mesmaChave), 1);  // by key, not identity
    // Key 9 is in no item, so the equal description does not help. The next search compares
    // Descricao alone and returns the first of the two matches, position 0.
    EXPECT_EQ(Listas::getIndex(&itens, &mesmaDescricao), -1);
    EXPECT_EQ(Listas::getIndex(&itens, &mesmaDescricao, QStringLiteral("Descricao")), 0);
    EXPECT_TRUE(Listas::contem(&itens, &mesmaChave));
    EXPECT_EQ(Listas::getObjeto(&itens, &mesmaChave), itens[1]);

    TList<TItemPedidoTeste*> vazia;
    EXPECT_EQ(Listas::getIndex(&vazia, &mesmaChave), -1);

    TList<QString> textos;
    textos.adicionar(QStringLiteral("a"));
    textos.adicionar(QStringLiteral("b"));
    EXPECT_EQ(Listas::getIndex(&textos, QStringLiteral("b")), 1);
    // Text in a list is matched with its case, unlike Arrays::getIndex, which finds "abc" in
    // "ABC".
    EXPECT_EQ(Listas::getIndex(&textos, QStringLiteral("B")), -1);
    TList<qint64> numeros;
    numeros.adicionar(5);
    numeros.adicionar(7);
    // A 32-bit 7 is found among 64-bit numbers: the value counts, not the exact integer type.
    EXPECT_EQ(Listas::getIndex(&numeros, qint32(7)), 1);

    // The last part of the message is the comparer's own error for unknown attribute names; the
    // rest adds the method, the list type and the names that were asked for.
    EXPECT_EQ(erroDe([&] { Listas::getIndex(&itens, &mesmaChave, QStringLiteral("Nada")); }),
              QStringLiteral("Falha ao obter o indice\rMétodo: \"Listas.getIndex()\"\r"
                             "Classe Lista: System.Generics.Collections.TList<UEntidadesHelpersTeste.TItemPedidoTeste>\r"
                             "Atributos: \"Nada\"\r"
                             "Msg erro: Falha ao localizar os atributos para comparar os objetos."));
}

TEST_F(Colecoes, UpdateRemoveAndPrincipalItem)
{
    auto& itens = lista({{1, "a", false}, {2, "b", true}, {3, "c", true}});
    TItemPedidoTeste alterado(2, QStringLiteral("B novo"), true);
    // The item is found by key 2 and its position takes the new values. The list must not end up
    // holding &alterado, which belongs to the test's stack.
    Listas::atualizar(&itens, &alterado);
    EXPECT_EQ(itens.count(), 3);
    EXPECT_EQ(itens[1]->fDescricao, QStringLiteral("B novo"));
    EXPECT_NE(itens[1], &alterado);

    TItemPedidoTeste novo(4, QStringLiteral("d"));
    // No item has key 4, so with true a clone is appended and the count goes from 3 to 4. The
    // caller keeps novo.
    Listas::atualizar(&itens, &novo, true);
    ASSERT_EQ(itens.count(), 4);
    // Take ownership before the removal below, which drops the only other pointer to the clone.
    // The removal must leave the object alone, or it would be freed twice.
    fItens.emplace_back(itens[3]);  // the clone is the test's to free
    EXPECT_NE(itens[3], &novo);
    EXPECT_EQ(itens[3]->fDescricao, QStringLiteral("d"));
    // novo is not the object in the list; its key 4 finds the clone.
    Listas::removerItemLista(&itens, &novo);
    EXPECT_EQ(itens.count(), 3);

    const TClasse* item = &TItemPedidoTeste::classeEstatica();
    // Items 2 and 3 are both flagged as principal; the first of them, at position 1, wins.
    EXPECT_EQ(Listas::getIndiceObjetoPrincipal(item, &itens), 1);
    TItemPedidoTeste excecao(2, QString());
    // The exception is matched by its key 2, so the item at position 1 is passed over and the next
    // flagged one, at position 2, is returned.
    EXPECT_EQ(Listas::getIndiceObjetoPrincipal(item, &itens, &excecao), 2);
    itens[1]->fPrincipal = itens[2]->fPrincipal = false;
    EXPECT_EQ(Listas::getIndiceObjetoPrincipal(item, &itens), -1);
    // The two methods differ when nothing is flagged: the index is -1, but the object falls back
    // to the first item. Only an empty list gives a null object.
    EXPECT_EQ(Listas::getObjetoPrincipal(item, &itens), itens[0]);  // none flagged: the first
    TList<TItemPedidoTeste*> vazia;
    EXPECT_EQ(Listas::getObjetoPrincipal(item, &vazia), nullptr);
    EXPECT_EQ(erroDe([&] { Listas::getIndiceObjetoPrincipal(&TEmpresaTeste::classeEstatica(), &itens); }),
              QStringLiteral("A classe não possui o atributo para identificar o item principal."));
}

TEST_F(Colecoes, WalkEmptyAndDestroyLists)
{
    auto& itens = lista({{1, "a", false}, {2, "b", false}});
    QStringList vistos;
    // The callback gets the position, counted from 0, and the item wrapped in a TValorImplicito,
    // which AsType turns back into the pointer.
    Listas::percorrer(&itens, [&](int posicao, const TValorImplicito& item) {
        vistos << QStringLiteral("%1:%2").arg(posicao).arg(item.AsType<TItemPedidoTeste*>()->fDescricao);
    });
    EXPECT_EQ(vistos, (QStringList{"0:a", "1:b"}));

    // With false the list lets go of the pointers and the items live on. They belong to fItens, so
    // true here would free them twice.
    Listas::limpar(&itens, false);
    EXPECT_EQ(itens.count(), 0);
    EXPECT_EQ(TItemPedidoTeste::destruidos, 0);
    Listas::limpar(nullptr, true);  // a missing list does nothing

    auto* propria = new TList<TItemPedidoTeste*>;
    propria->adicionar(new TItemPedidoTeste(1, QStringLiteral("x")));
    // The list goes together with its item, so propria is not used again.
    Listas::destruir(propria, true);
    EXPECT_EQ(TItemPedidoTeste::destruidos, 1);
}

TEST_F(Colecoes, ListFromDatasetRows)
{
    auto& itens = lista({{1, "a", false}, {2, "b", true}});
    std::unique_ptr<TDataSet> dados = TDataSetHelper::toDataSet(&itens);
    ASSERT_EQ(dados->quantidadeRegistros(), 2);
    // Makes the second row current, so that a reading which left the dataset on row 0 would be
    // caught by the registroAtual check below.
    dados->posicionar(1);

    TList<TItemPedidoTeste*> lidos;
    // Reading creates a new object for each row and walks all rows whatever the current one is.
    // The list does not free these objects itself, hence the limpar with true further down.
    Listas::fromDataset(&lidos, *dados);
    ASSERT_EQ(lidos.count(), 2);
    EXPECT_EQ(lidos[0]->fId, 1);
    EXPECT_EQ(lidos[1]->fDescricao, QStringLiteral("b"));
    EXPECT_TRUE(lidos[1]->fPrincipal);
    EXPECT_NE(lidos[0], itens[0]);
    EXPECT_EQ(dados->registroAtual(), 1);  // the row that was current
    Listas::limpar(&lidos, true);

    TList<QString> textos;
    // Texts have no class to create objects from, so the reading is refused, and the current row
    // is kept after the failure too.
    EXPECT_THROW(Listas::fromDataset(&textos, *dados), EErro);
    EXPECT_EQ(dados->registroAtual(), 1);
}

TEST_F(Colecoes, TextListUpkeep)
{
    struct Caso {
        const char* nome;
        std::function<void(QStringList&)> operacao;
        QStringList esperado;
    };
    const QStringList inicial = {"1", "2", "3"};
    // In the first row 3 items plus 1 exceed the maximum of 3, so one leaves the front. The flag
    // of ajustarQuantidadeItens chooses the end that is kept: true the last items, false the
    // first. removerItens takes a start position and a count, so 1 and 2 remove "2" and "3".
    const std::vector<Caso> casos = {
        {"append beyond the maximum drops the oldest", [](QStringList& l) { Listas::adicionarItem(l, "4", 3); },
         {"2", "3", "4"}},
        {"append below the maximum", [](QStringList& l) { Listas::adicionarItem(l, "4", 5); }, {"1", "2", "3", "4"}},
        {"trim keeping the first", [](QStringList& l) { Listas::ajustarQuantidadeItens(l, 2, false); }, {"1", "2"}},
        {"trim keeping the last", [](QStringList& l) { Listas::ajustarQuantidadeItens(l, 2, true); }, {"2", "3"}},
        {"maximum 0 does nothing", [](QStringList& l) { Listas::ajustarQuantidadeItens(l, 0, true); },
         {"1", "2", "3"}},
        {"remove two from the middle", [](QStringList& l) { Listas::removerItens(l, 1, 2); }, {"1"}},
        {"update the last line", [](QStringList& l) { Listas::atualizarUltimoItem(l, "x"); }, {"1", "2", "x"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case works on its own copy, so no operation sees the result of the one before.
        QStringList l = inicial;
        c.operacao(l);
        EXPECT_EQ(l, c.esperado);
    }
}

TEST_F(Colecoes, MapsAndEnumerators)
{
    TEmpresaTeste empresa;
    // Null passes the validation; an object of another kind, such as a list, is refused.
    EXPECT_NO_THROW(Mapas::validar(nullptr));
    EXPECT_EQ(erroDe([&] { Mapas::validar(&fLista); }), QStringLiteral("O objeto não corresponde a um mapa válido."));

    auto* chave = new TItemPedidoTeste(10, QStringLiteral("chave"));
    auto* mapa = new TDictionary<TItemPedidoTeste*, TItemPedidoTeste*>;
    mapa->adicionar(chave, new TItemPedidoTeste(1, QStringLiteral("valor")));
    // Only the values are freed with the map's contents, so whoever created the keys must keep a
    // pointer to them and free them, as done with chave below.
    Mapas::limpar(mapa, true);
    EXPECT_EQ(mapa->count(), 0);
    EXPECT_EQ(TItemPedidoTeste::destruidos, 1);  // the value, never the key
    Mapas::destruir(mapa, true);
    delete chave;

    EXPECT_EQ(erroDe([&] { Collections::validar(&empresa); }),
              QStringLiteral("O objeto não corresponde a um enumerator válido."));
    // Null, a plain text and an empty value pass: only an object that cannot be enumerated is
    // refused.
    EXPECT_NO_THROW(Collections::validar(static_cast<TObject*>(nullptr)));
    EXPECT_NO_THROW(Collections::validar(TValorImplicito(QStringLiteral("texto"))));
    EXPECT_NO_THROW(Collections::validar(TValorImplicito()));

    // The value and the key freed above have already been counted, so the counters start again
    // here.
    TItemPedidoTeste::destruidos = 0;
    TResponsavelTeste::finalizados = 0;
    TRef<IResponsavelTeste> referencia(criarObjeto<TResponsavelTeste>());
    TList<TObject*> objetos;
    objetos.adicionar(dynamic_cast<TObject*>(referencia.get()));
    objetos.adicionar(new TItemPedidoTeste(2, QStringLiteral("solto")));
    // The enumerator only walks the objects: the unreferenced item is freed and the referenced one
    // is left alone. The list may still hold the pointer to the freed item, so it must not be read
    // after this.
    Collections::destruirObjetos(Listas::getEnumerator(&objetos));
    EXPECT_EQ(TItemPedidoTeste::destruidos, 1);
    EXPECT_EQ(TResponsavelTeste::finalizados, 0);
}

TEST(Arrays, JoinLengthsSearchAndInsert)
{
    // With false, empty entries are dropped and the texts joined as they are. With true, empty
    // entries stay as '' and each text is quoted, with inner quotes doubled: it's becomes 'it''s'.
    EXPECT_EQ(Arrays::getString({"", "b", "c"}, ",", false), QStringLiteral("b,c"));
    EXPECT_EQ(Arrays::getString({"", "b", "it's"}, ",", true), QStringLiteral("'','b','it''s'"));
    EXPECT_EQ(Arrays::getString({}, ",", true), QString());

    const std::vector<QVariantList> linhas = {{QVariant(1), QStringLiteral("abc")}, {QVariant(22), Variantes::nulo()}};
    // The second argument is the column. Numbers are measured as text, so 22 has length 2, and a
    // null adds no length.
    EXPECT_EQ(Arrays::getMaxLength(linhas, 1, false), 3);
    EXPECT_EQ(Arrays::getMaxLength(linhas, 0, false), 2);
    const std::vector<QVariantList> nulos = {{Variantes::nulo()}, {Variantes::nulo()}};
    // The flag replaces a result of 0 by 255, for columns holding only nulls and for empty lists.
    // It changes nothing once a length was found, as with "abcd" below.
    EXPECT_EQ(Arrays::getMaxLength(nulos, 0, true), 255);
    EXPECT_EQ(Arrays::getMaxLength(nulos, 0, false), 0);
    EXPECT_EQ(Arrays::getMaxLength(QStringList{"ab", "abcd"}, true), 4);
    EXPECT_EQ(Arrays::getMaxLength(QStringList{}, true), 255);

    const std::vector<QString> textos = {"x", "ABC"};
    // Texts are compared without regard to case but as a whole, so "ab" is not found in "ABC".
    EXPECT_EQ(Arrays::getIndex<QString>("abc", textos), 1);
    EXPECT_FALSE(Arrays::contem<QString>("ab", textos));
    const std::vector<int> numeros = {4, 5};
    EXPECT_EQ(Arrays::getIndex(5, numeros), 1);

    TItemPedidoTeste a(1, "Arroz"), b(2, "Feijão"), procurado(9, "Feijão");
    const std::vector<TItemPedidoTeste*> itens = {&a, &b};
    EXPECT_EQ(Arrays::getIndex<TItemPedidoTeste*>(&procurado, itens), -1);  // by identity
    std::shared_ptr<const TComparadorGenerico<TItemPedidoTeste*>> comparador;
    // comparador goes in null and comes back filled with a comparer for Descricao, which finds the
    // object with another key at position 1.
    EXPECT_EQ(Arrays::getIndex<TItemPedidoTeste*>(&procurado, itens, "Descricao", comparador), 1);
    ASSERT_NE(comparador, nullptr);  // handed back for the next search
    // The comparer from the previous search is passed in again and does the matching.
    EXPECT_EQ(Arrays::getIndex<TItemPedidoTeste*>(&a, itens, "", comparador), 0);

    struct Caso {
        int posicao;
        std::vector<int> esperado;
    };
    // Positions 0 to the size are valid, and the size itself appends. With two elements, 2 and -1
    // both put the 9 at the end.
    for (const Caso& c : std::vector<Caso>{{0, {9, 1, 2}}, {1, {1, 9, 2}}, {2, {1, 2, 9}}, {-1, {1, 2, 9}}}) {
        std::vector<int> v = {1, 2};
        Arrays::incluirElemento(v, 9, c.posicao);
        EXPECT_EQ(v, c.esperado) << c.posicao;
    }
    std::vector<int> v = {1, 2};
    // 3 is the first position past the end of two elements plus one, so it is refused.
    EXPECT_EQ(erroDe([&] { Arrays::incluirElemento(v, 9, 3); }),
              QStringLiteral("O índice do novo elemento está fora do conjunto."));
    std::vector<int> vazio;
    Arrays::incluirElemento(vazio, 7, 0);
    EXPECT_EQ(vazio, std::vector<int>{7});

    // An empty part adds nothing and leaves no gap.
    EXPECT_EQ(Arrays::Concatenar<int>({{1}, {}, {2, 3}}), (std::vector<int>{1, 2, 3}));
    TList<int> lista;
    lista.adicionar(4);
    lista.adicionar(6);
    EXPECT_EQ(Arrays::from(lista), (std::vector<int>{4, 6}));
}

TEST(RecordBuilderTeste, FieldsByNameFromZero)
{
    // Each setValue returns the builder, so the calls chain until build() hands out the record.
    // tamanho is not set here and must read 0.
    const TInfoTeste r = RecordBuilder<TInfoTeste>::Create()
                             .setValue(QStringLiteral("nome"), QStringLiteral("ID"))
                             .setValue(QStringLiteral("chave"), true)
                             .build();
    EXPECT_EQ(r.nome, QStringLiteral("ID"));
    EXPECT_EQ(r.tamanho, 0);
    EXPECT_TRUE(r.chave);
    // The error comes from setValue itself, since build() is not called; a wrong field name is
    // only noticed at run time.
    EXPECT_EQ(erroDe([] { RecordBuilder<TInfoTeste>::Create().setValue(QStringLiteral("nada"), qint32(1)); }),
              QStringLiteral("Field \"nada\" not found in record."));
}
