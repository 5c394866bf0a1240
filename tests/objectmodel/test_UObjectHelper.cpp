// Operations by name on registered objects: overloaded methods, fields,
// property paths, attributes, copy, clone, reset, the search text, and the
// enumeration, date and variant helpers.
#include <memory>

#include <gtest/gtest.h>

#include <QObject>

#include "CatalogoTeste.h"
#include "EntidadesHelpersTeste.h"
#include "comum/MensagemErroTeste.h"
#include "UAnalisadorObjeto.h"
#include "UDicionario.h"
#include "UObjectHelper.h"

namespace {

using H = TObjectHelperRtti;

// Every test gets its own empresa and pedido, so one test can write to them without disturbing the
// next. The supplier handed to Catalogos, by contrast, is shared by the whole suite.
class ObjectHelper : public ::testing::Test {
protected:
    // The supplier is installed once before the first test and taken out after the last, so tests
    // of other suites in the same program don't find it in place.
    static void SetUpTestSuite() { Catalogos::definirFornecedor(std::make_shared<TFornecedorTeste>()); }
    static void TearDownTestSuite() { Catalogos::definirFornecedor(nullptr); }

    // The expected values in the tests below rest on these: number 7, client id 3, the accented
    // texts and the two colours. The fields are assigned directly, not through setters, so
    // chamadasSetDescricao has not been counted up when a test begins.
    void SetUp() override
    {
        empresa.setId(3);
        empresa.setRazaoSocial(QStringLiteral("Açúcar União"));
        pedido.fId = 10;
        pedido.fNumero = 7;
        pedido.fDescricao = QStringLiteral("Pedido de café");
        pedido.fCliente = &empresa;
        pedido.fPrazo = TDateTime(46000.5);
        pedido.fSituacao = TSituacaoTeste::stInativa;
        pedido.fCores = {TCorTeste::ctAzulClaro, TCorTeste::ctVerdeEscuro};
    }

    // pedido keeps a bare pointer to empresa. Members are destroyed in reverse order, so declaring
    // empresa first keeps it alive for as long as pedido exists.
    TEmpresaTeste empresa;
    TPedidoUrgenteTeste pedido;
};

}  // namespace

TEST_F(ObjectHelper, MethodsByNamePickTheOverloadByTypeAndConvertArguments)
{
    struct Caso {
        const char* nome;
        QString metodo;
        H::TParametros parametros;
        QString esperado;
    };
    // Both overloads of calcular put their own prefix on the result, so the text shows which one
    // ran: an integer 5 gives "inteiro:5" and the text x gives "texto:x".
    const std::vector<Caso> casos = {
        {"integer overload", "calcular", {qint32(5)}, "inteiro:5"},
        {"text overload", "calcular", {QStringLiteral("x")}, "texto:x"},
        {"name in another case", "CALCULAR", {QStringLiteral("y")}, "texto:y"},
        {"two arguments", "somar", {qint32(2), qint32(40)}, "42"},
        {"Currency converted to the Double parameter", "dobrar", {Currency::deDouble(1.25)}, "2,5"},
        {"inherited getter", "getNumero", {}, "7"},
        {"descendant's own getter", "getDescricao", {}, "Pedido de café"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Results of different types are compared as text. A Currency of 1.25 reaches dobrar as a
        // Double, is doubled to 2.5 and is written with a decimal comma as "2,5".
        EXPECT_EQ(H::executarMetodo(&pedido, c.metodo, c.parametros).toString(), c.esperado);
    }
    // With arguments given, the lookup picks by their types and runs nothing. Without them it goes
    // by name alone, and an unknown name gives a null pointer instead of an error.
    ASSERT_NE(H::getMetodo(&pedido.getClasse(), QStringLiteral("calcular"), H::TParametros{QStringLiteral("a")}),
              nullptr);
    // getMethods returns the overloads under one name together: here the one for an integer and
    // the one for text.
    EXPECT_EQ(H::getMethods(&pedido.getClasse(), QStringLiteral("calcular")).size(), 2u);
    EXPECT_EQ(H::getMetodo(&pedido.getClasse(), QStringLiteral("nada")), nullptr);
}

TEST_F(ObjectHelper, MethodNotFoundUnlessSilenced)
{
    // a wrong number of arguments finds no method; a type no overload takes neither
    EXPECT_EQ(erroDe([&] { H::executarMetodo(&pedido, QStringLiteral("somar"), {qint32(1)}); }),
              QStringLiteral("Método \"somar\" não encontrado."));
    // The count is right here, since calcular takes one argument, but a date is converted neither
    // to the integer nor to the text overload. The message is the same as for a name that does not
    // exist.
    EXPECT_EQ(erroDe([&] { H::executarMetodo(&pedido, QStringLiteral("calcular"), {TDate(3)}); }),
              QStringLiteral("Método \"calcular\" não encontrado."));
    EXPECT_EQ(erroDe([&] { H::executarMetodo(&pedido, QStringLiteral("inexistente")); }),
              QStringLiteral("Método \"inexistente\" não encontrado."));
    // The last argument silences the error, and the caller gets an empty value in its place. It
    // can directly follow the name when the method takes no arguments.
    EXPECT_TRUE(H::executarMetodo(&pedido, QStringLiteral("inexistente"), true).isVazio());
    EXPECT_TRUE(H::executarMetodo(&pedido, QStringLiteral("somar"), {qint32(1)}, true).isVazio());
    // a method that runs is not silenced away
    H::executarMetodo(&pedido, QStringLiteral("setNumero"), {qint32(9)}, true);
    // setNumero returns nothing to compare, so the field is the evidence: it was 7 from SetUp and
    // must now be 9.
    EXPECT_EQ(pedido.fNumero, 9);
}

TEST_F(ObjectHelper, ClassMethodsByNameWithoutAnObject)
{
    // found on the class or, inherited, on a descendant
    const TClasse* classe = &TPedidoUrgenteTeste::classeEstatica();
    // Only the class descriptor is passed and no instance exists for the call. Names ignore case
    // here too, as MULTIPLICAR shows: 6 times 7 gives "42".
    EXPECT_EQ(H::executarMetodoEstatico(classe, QStringLiteral("getTabela")).toString(), QStringLiteral("PEDIDO"));
    EXPECT_EQ(H::executarMetodoEstatico(classe, QStringLiteral("MULTIPLICAR"), {qint32(6), qint32(7)}).toString(),
              QStringLiteral("42"));
    // an instance calls them too
    EXPECT_EQ(H::executarMetodo(&pedido, QStringLiteral("getTabela")).toString(), QStringLiteral("PEDIDO"));
    // Stops the test if the lookup fails, because the next line dereferences the same result.
    ASSERT_NE(H::getMetodo(classe, QStringLiteral("getTabela")), nullptr);
    EXPECT_TRUE(H::getMetodo(classe, QStringLiteral("getTabela"))->isMetodoClasse());
    EXPECT_FALSE(H::getMetodo(classe, QStringLiteral("somar"))->isMetodoClasse());

    // missing, with the wrong number of arguments, or a method of instances: not found unless silenced
    for (const auto& [nome, parametros] : std::vector<std::pair<QString, H::TParametros>>{
             {QStringLiteral("inexistente"), {}},
             {QStringLiteral("multiplicar"), {qint32(6)}},
             {QStringLiteral("somar"), {qint32(1), qint32(2)}},
         }) {
        SCOPED_TRACE(nome.toStdString());
        // somar is given two valid arguments in the last row, so it fails only because it needs an
        // instance. The message repeats the name as the caller wrote it.
        EXPECT_EQ(erroDe([&] { H::executarMetodoEstatico(classe, nome, parametros); }),
                  QStringLiteral("Método \"%1\" não encontrado.").arg(nome));
        EXPECT_TRUE(H::executarMetodoEstatico(classe, nome, parametros, true).isVazio());
    }
    EXPECT_TRUE(H::executarMetodoEstatico(classe, QStringLiteral("inexistente"), true).isVazio());
    // A null class is reported as a method not found, with the same text as an unknown name, so
    // callers handle one kind of error for both.
    EXPECT_EQ(erroDe([&] { H::executarMetodoEstatico(nullptr, QStringLiteral("getTabela")); }),
              QStringLiteral("Método \"getTabela\" não encontrado."));
}

TEST_F(ObjectHelper, PropertyPathsReadAndWrite)
{
    struct Caso {
        QString caminho;
        QString esperado;  // empty: the empty value
    };
    // A path is walked one step at a time: "Cliente.Id" first reads Cliente, which gives empresa,
    // and then reads Id on it, which gives "3". Names match in any case, an enumeration reads as
    // its value's name, and an unknown step or an empty path gives an empty value without an
    // error.
    const std::vector<Caso> casos = {
        {"Descricao", "Pedido de café"},
        {"numero", "7"},
        {"Cliente.RazaoSocial", "Açúcar União"},
        {"Cliente.Id", "3"},
        {"Situacao", "stInativa"},
        {"Numero.Descricao", "Pedido de café"},  // a step that is no object stays on the same instance
        {"Cliente.Inexistente", ""},
        {"Inexistente", ""},
        {"", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        const TValor v = H::getValorPropriedade(&pedido, c.caminho);
        // A missing property gives an empty TValor, which is mapped to an empty QString here so
        // that those rows can sit in the same table as the others.
        EXPECT_EQ(v.isVazio() ? QString() : v.toString(), c.esperado);
    }
    // The typed form returns the value already converted to the type asked for, including
    // enumerations and sets, so no text is involved.
    EXPECT_EQ(H::getValorPropriedade<qint64>(&pedido, QStringLiteral("Cliente.Id")), 3);
    EXPECT_EQ(H::getValorPropriedade<TSituacaoTeste>(&pedido, QStringLiteral("situacao")), TSituacaoTeste::stInativa);
    EXPECT_EQ(H::getValorPropriedade<TConjunto<TCorTeste>>(&pedido, QStringLiteral("Cores")), pedido.fCores);

    // The write follows the pointer to the client and changes the fixture's own empresa, not a
    // copy of it.
    H::setValorPropriedade(&pedido, QStringLiteral("Cliente.RazaoSocial"), QStringLiteral("Nova"));
    EXPECT_EQ(empresa.getRazaoSocial(), QStringLiteral("Nova"));
    H::setValorPropriedade(&pedido, QStringLiteral("Descricao"), QStringLiteral("Outro"));
    EXPECT_EQ(pedido.fDescricao, QStringLiteral("Outro"));
    // Exactly one call: SetUp wrote the field directly, so the count comes from the write by name
    // alone.
    EXPECT_EQ(pedido.chamadasSetDescricao, 1);  // through the setter
    H::setValorPropriedade(&pedido, QStringLiteral("Prazo"), TDateTime(1.5));
    EXPECT_EQ(pedido.fPrazo, TDateTime(1.5));  // no setter: the field

    // Writing is stricter than reading: an unknown step raises an error where a read gives an
    // empty value. The message names the whole path, not only the step that failed, and separates
    // its two sentences with a carriage return alone.
    EXPECT_EQ(erroDe([&] { H::setValorPropriedade(&pedido, QStringLiteral("Nada.X"), qint32(1)); }),
              QStringLiteral("Falha ao setar o valor para a propriedade \"Nada.X\".\rPropriedade não localizada no objeto."));
}

TEST_F(ObjectHelper, PathThroughNilObjectIsEmpty)
{
    // The property is still declared on the class, but there is no object behind it for a path to
    // step into.
    pedido.fCliente = nullptr;
    EXPECT_TRUE(H::getValorPropriedade(&pedido, QStringLiteral("Cliente.RazaoSocial")).isVazio());
    // temPropriedade asks for more than a declaration: a property whose object is null counts as
    // absent, and so does a path that passes through it. getPropriedade, further down, still finds
    // the same property.
    EXPECT_FALSE(H::temPropriedade(&pedido, QStringLiteral("Cliente")));
    EXPECT_FALSE(H::temPropriedade(&pedido, QStringLiteral("Cliente.RazaoSocial")));
    EXPECT_TRUE(H::temPropriedade(&pedido, QStringLiteral("Descricao")));
    EXPECT_TRUE(H::getPropriedade(&pedido, QStringLiteral("Cliente")).has_value());
    // There is no object to receive the value, so the write fails loudly; the read of the same
    // path above only gave an empty value.
    EXPECT_THROW(H::setValorPropriedade(&pedido, QStringLiteral("Cliente.RazaoSocial"), QStringLiteral("x")), EErro);
}

TEST_F(ObjectHelper, FieldsAndAttributesByName)
{
    // Fields are addressed by their own names with the f prefix, in any case, while properties and
    // attributes go by the name without it.
    EXPECT_EQ(H::getValorField(&pedido, QStringLiteral("fNumero")).como<qint32>(), 7);
    EXPECT_EQ(H::getValorField(&pedido, QStringLiteral("FNUMERO")).como<qint32>(), 7);
    H::setValorField(&pedido, QStringLiteral("fObservacao"), QStringLiteral("obs"));
    EXPECT_EQ(pedido.fObservacao, QStringLiteral("obs"));
    // An unknown field is an error for reading as well as writing, unlike an unknown property,
    // which reads as empty.
    EXPECT_THROW(H::getValorField(&pedido, QStringLiteral("fNada")), EErro);
    EXPECT_THROW(H::setValorField(&pedido, QStringLiteral("fNada"), qint32(1)), EErro);

    // The search ignores case, but the attribute found reports its name as declared, "Descricao"
    // and not "DESCRICAO".
    const TAtributo* a = H::getAtributo(&pedido, QStringLiteral("DESCRICAO"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getNome(), QStringLiteral("Descricao"));
    H::setValorAtributo(&pedido, QStringLiteral("numero"), qint32(12));
    EXPECT_EQ(pedido.fNumero, 12);
    // A missing attribute has its own exception type, so a caller can tell it apart by type
    // instead of by the message.
    EXPECT_THROW(H::setValorAtributo(&pedido, QStringLiteral("nada"), qint32(1)), EAtributoNaoEncontrado);
}

TEST_F(ObjectHelper, CloneIsIndependentAndRunsNoConstructor)
{
    TPedidoUrgenteTeste origem;
    origem.fId = 4;
    origem.fDescricao = QStringLiteral("a");
    origem.fCliente = &empresa;
    origem.fPrazo = TDateTime(2.25);
    origem.fExtra = QStringLiteral("extra");
    // This is the value that must not travel. It is set by hand so that the clone's empty fOrigem
    // proves the field was left out, not merely that the source had nothing in it.
    origem.fOrigem = QStringLiteral("Create");
    origem.fCores = {TCorTeste::ctVerdeEscuro};

    // The caller owns the clone, so it goes straight into a unique_ptr and is freed even if an
    // assertion ends the test early.
    std::unique_ptr<TObject> copia(H::clone(&origem));
    // The clone comes back as a plain TObject. The cast succeeds only if it was built as the
    // source's actual class and not as an ancestor.
    auto* clone = dynamic_cast<TPedidoUrgenteTeste*>(copia.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &origem);
    EXPECT_EQ(clone->fId, 4);
    EXPECT_EQ(clone->fDescricao, QStringLiteral("a"));
    EXPECT_EQ(clone->fPrazo, TDateTime(2.25));
    EXPECT_EQ(clone->fExtra, QVariant(QStringLiteral("extra")));
    EXPECT_EQ(clone->fCliente, &empresa);  // object members by reference
    EXPECT_TRUE(clone->fOrigem.isEmpty());  // what only a constructor sets stays unset
    EXPECT_EQ(clone->fCores, TConjunto<TCorTeste>{TCorTeste::ctVerdeEscuro});

    // Changes a text, a number and a set on the clone, then checks that the source kept its
    // values. The set matters most, since it is altered in place and would show any storage shared
    // between the two.
    clone->fDescricao = QStringLiteral("b");
    clone->fId = 5;
    clone->fCores.incluir(TCorTeste::ctAzulClaro);
    EXPECT_EQ(origem.fDescricao, QStringLiteral("a"));
    EXPECT_EQ(origem.fId, 4);
    EXPECT_EQ(origem.fCores, TConjunto<TCorTeste>{TCorTeste::ctVerdeEscuro});
}

TEST_F(ObjectHelper, CopyAttributesByNameAndExactType)
{
    // from an ancestor: its part only; the descendant's own member stays
    TPedidoTeste base;
    base.fNumero = 21;
    base.fDescricao = QStringLiteral("base");
    base.fCliente = &empresa;
    // The destination comes first in the call and the source second. The source has no fPrazo, so
    // the 9 written here must survive the copy.
    TPedidoUrgenteTeste destino;
    destino.fPrazo = TDateTime(9);
    H::copiarAtributos(&destino, &base);
    EXPECT_EQ(destino.fNumero, 21);
    EXPECT_EQ(destino.fDescricao, QStringLiteral("base"));
    EXPECT_EQ(destino.fCliente, &empresa);
    EXPECT_EQ(destino.fPrazo, TDateTime(9));

    TPedidoUrgenteTeste semObjetos;
    // The last argument leaves object members out: the number 21 is copied, while fCliente stays
    // null as in a new object, although the source points to empresa.
    H::copiarAtributos(&semObjetos, &base, true);
    EXPECT_EQ(semObjetos.fNumero, 21);
    EXPECT_EQ(semObjetos.fCliente, nullptr);

    // the same name with another type is left alone (Double against Currency)
    TClienteTeste cliente;
    // The value 12.5 is stored as a Double under the same field name that the destination holds as
    // Currency. The copy does not convert between them, so the destination stays at zero.
    H::setValorField(&cliente, QStringLiteral("fLimite"), 12.5);
    H::setValorField(&cliente, QStringLiteral("fNome"), QStringLiteral("Ana"));
    TClienteEspecialTeste especial;
    H::copiarAtributos(&especial, &cliente);
    // read through the source's own getter, which shows the name in upper case
    EXPECT_EQ(H::getValorField(&especial, QStringLiteral("fNome")).getTexto(), QStringLiteral("ANA"));
    EXPECT_EQ(H::getValorField(&especial, QStringLiteral("fLimite")).como<Currency>(), Currency());
}

TEST_F(ObjectHelper, ResetDeclaredMembersPerTypeThroughTheFields)
{
    // Each member starts with a value other than its reset value, so an untouched member cannot
    // pass for one that was reset.
    TPedidoBaseTeste base;
    base.fId = 1;
    base.fNumero = 2;
    base.fObservacao = QStringLiteral("x");
    base.fData = TDate(45000);
    base.fValor = Currency::deDouble(3.5);
    base.fAtivo = true;
    base.fExtra = 8;
    base.fSituacao = TSituacaoTeste::stSuspensa;
    base.fCores = {TCorTeste::ctAzulClaro};
    H::inicializarVariaveis(&base);
    EXPECT_EQ(base.fId, 0);
    EXPECT_EQ(base.fNumero, 0);
    EXPECT_TRUE(base.fObservacao.isEmpty());
    EXPECT_EQ(base.fData, TDate(0));
    EXPECT_EQ(base.fValor, Currency());
    EXPECT_FALSE(base.fAtivo);
    // The variant is left as null, not as zero, although it held the number 8.
    EXPECT_TRUE(Variantes::isNulo(base.fExtra));
    // other types keep their value
    EXPECT_EQ(base.fSituacao, TSituacaoTeste::stSuspensa);
    EXPECT_EQ(base.fCores, TConjunto<TCorTeste>{TCorTeste::ctAzulClaro});

    // only the class's own declared members; the setter is never called
    TList<TItemPedidoTeste*> itens;
    // fNumero is inherited from the ancestor, so a reset through this class must leave its 5 in
    // place, while fDescricao, fCliente and fItens are declared here and are cleared.
    TPedidoTeste pedidoSimples;
    pedidoSimples.fNumero = 5;
    pedidoSimples.fDescricao = QStringLiteral("d");
    pedidoSimples.fCliente = &empresa;
    pedidoSimples.fItens = &itens;
    H::inicializarVariaveis(&pedidoSimples);
    EXPECT_TRUE(pedidoSimples.fDescricao.isEmpty());
    // The pointers are set to null and what they point to is not freed. empresa belongs to the
    // fixture and itens is a local variable, so freeing either would be an error.
    EXPECT_EQ(pedidoSimples.fCliente, nullptr);
    EXPECT_EQ(pedidoSimples.fItens, nullptr);
    EXPECT_EQ(pedidoSimples.fNumero, 5);
    // The text was cleared in the field itself. Going through the setter would run its side
    // effects, and the count would no longer be zero.
    EXPECT_EQ(pedidoSimples.chamadasSetDescricao, 0);
}

TEST_F(ObjectHelper, SearchTextIsLowerCaseWithoutAccentsAndMatches)
{
    // The text is built from the members in order, joined by commas: id, name, active flag, brand
    // and supplier. The flag adds no text but keeps its place, which is why two commas stand
    // between name and brand.
    TProdutoTeste produto;
    produto.fId = 5;
    produto.fNome = QStringLiteral("Café ESPECIAL");
    produto.fAtivo = true;
    produto.fMarca = QStringLiteral("São João");
    produto.fFornecedor = &empresa;
    // the Boolean between two texts leaves two commas; the company shows its display value
    EXPECT_EQ(H::getTextoPesquisa(&produto), QStringLiteral("5,cafe especial,,sao joao,acucar uniao"));

    struct Caso {
        QString termo;
        bool encontra;
    };
    // The term is treated like the text before the comparison: trimmed, lower case and without
    // accents, so "  CAFE " becomes "cafe" and is found. The match is for any part of the whole
    // text, commas included, so "especial,," is found too, and an empty term matches everything.
    const std::vector<Caso> casos = {
        {"café", true}, {"  CAFE ", true}, {"união", true}, {"SÃO JOÃO", true},
        {"especial,,", true}, {"cha", false}, {"", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.termo.toStdString());
        EXPECT_EQ(H::isCorrespondentePesquisa(&produto, c.termo), c.encontra);
    }

    // A null supplier and an empty brand keep their places as the flag does, so five members still
    // give four commas.
    produto.fFornecedor = nullptr;
    produto.fMarca.clear();
    EXPECT_EQ(H::getTextoPesquisa(&produto), QStringLiteral("5,cafe especial,,,"));
}

TEST_F(ObjectHelper, ListsMapsAndComponents)
{
    TList<TItemPedidoTeste*> lista;
    TDictionary<QString, TItemPedidoTeste*> mapa;
    EXPECT_TRUE(H::isLista(&lista));
    EXPECT_FALSE(H::isLista(&mapa));
    EXPECT_TRUE(H::isMapa(&mapa));
    EXPECT_FALSE(H::isMapa(&pedido));
    // The name of a generic class includes its type arguments, each with its unit, and the one for
    // QString is written as System.string.
    EXPECT_EQ(mapa.getClasse().getNomeQualificado(),
              QStringLiteral("System.Generics.Collections.TDictionary<System.string,"
                             "UEntidadesHelpersTeste.TItemPedidoTeste>"));
    // Looking the class up by that name must give the very same descriptor, so addresses are
    // compared and not only names.
    EXPECT_EQ(Rtti::getClasse(mapa.getClasse().getNomeQualificado()), &mapa.getClasse());

    QObject componente;
    componente.setObjectName(QStringLiteral("edtNome"));
    EXPECT_EQ(H::getComponentName(&componente), QStringLiteral("edtNome"));
    // An object that is not a component gives an empty name, and it becomes an error only when the
    // last argument asks for one.
    EXPECT_EQ(H::getComponentName(&pedido), QString());
    EXPECT_EQ(erroDe([&] { H::getComponentName(&pedido, true); }), QStringLiteral("O Objeto não é um componente válido."));
    EXPECT_TRUE(H::isAssigned(&pedido));
    EXPECT_FALSE(H::isAssigned(nullptr));
}

TEST(RttiEnumerationHelperTeste, NamesValuesAndTitles)
{
    EXPECT_EQ(RttiEnumerationHelper::getNome(TSituacaoTeste::stInativa), QStringLiteral("stInativa"));
    EXPECT_EQ(RttiEnumerationHelper::getValor<TSituacaoTeste>(QStringLiteral("stSuspensa")), TSituacaoTeste::stSuspensa);
    // This form works on the type's descriptor and returns a plain number, so an unknown name can
    // be reported as -1.
    EXPECT_EQ(RttiEnumerationHelper::getValor(DescritorEnumeracao<TSituacaoTeste>::tipo(), QStringLiteral("nada")), -1);
    EXPECT_EQ(RttiEnumerationHelper::getTitulo(TSituacaoTeste::stAtiva), QStringLiteral("Ativa"));
    EXPECT_EQ(RttiEnumerationHelper::getTitulo<TSituacaoTeste>(QStringLiteral("stInativa")), QStringLiteral("Inativa"));
    // without a title: the name's title without its prefix
    EXPECT_EQ(RttiEnumerationHelper::getTitulo(TCorTeste::ctVerdeEscuro), QStringLiteral("Verde Escuro"));
}

TEST(DateTimeHelperTeste, FirstDayAndFormats)
{
    // The parts are chosen so that a mix-up shows: month 12 differs from minute 30, day 17 cannot
    // be a month, and hour 15 reads 3 on a 12-hour clock.
    const TDateTime valor(DataHora::codificar(QDate(2026, 12, 17), QTime(15, 30, 5, 120)));
    // The first day of the month comes back at midnight: the time of 15:30:05.120 is dropped along
    // with the day.
    EXPECT_EQ(DateTimeHelper::firstDay(valor), TDateTime(DataHora::codificar(QDate(2026, 12, 1))));
    struct Caso {
        QString formato;
        QString esperado;
    };
    // An empty format gives the date alone. The hard letter is "m": in "hh:mm" it follows the hour
    // and gives 30, but in "hh:nn mm/yyyy" the minutes have already been written, so it gives
    // month 12. Quoted text in between does not break the link, as "hh'h'mm" gives "15h30", and
    // the number of letters does not either, as "hh mmmm" gives "15 30".
    const std::vector<Caso> casos = {
        {"", "17/12/2026"},
        {"dd/mm/yyyy", "17/12/2026"},
        {"yyyy-mm-dd hh:nn:ss", "2026-12-17 15:30:05"},
        {"hh:mm", "15:30"},
        {"d/m/yy", "17/12/26"},
        {"hh:nn:ss.zzz", "15:30:05.120"},
        // names in Portuguese whatever the machine's locale
        {"dddd, d \"de\" mmmm \"de\" yyyy", "quinta-feira, 17 de dezembro de 2026"},
        {"ddd d 'de' mmm", "qui. 17 de dez."},
        {"aaaa, aaa", "quinta-feira, qui."},
        // an hour before the date: "m" is the minutes only right after the hour
        {"hh:nn dd/mm/yyyy", "15:30 17/12/2026"},
        {"hh:mm dd/mm/yyyy", "15:30 17/12/2026"},
        {"HH:MM DD/MM", "15:30 17/12"},
        {"h:m", "15:30"},
        {"hh mmmm", "15 30"},
        {"hh:nn mm/yyyy", "15:30 12/2026"},
        {"hh'h' dd 'de' mmmm", "15h 17 de dezembro"},
        {"hh'h'mm", "15h30"},
        {"ss mm", "05 12"},
        // quoted text as it stands; letters without a meaning too
        {"\"dd\" dd 'hh:nn' x", "dd 17 hh:nn x"},
        {"'dia' d", "dia 17"},
        {"d 'sem fim", "17 sem fim"},
        // the composite letters in the Brazilian settings
        {"c", "17/12/2026 15:30:05"},
        {"ddddd", "17/12/2026"},
        {"dddddd", "quinta-feira, 17 de dezembro de 2026"},
        {"t", "15:30"},
        {"tt", "15:30:05"},
        {"ddddd t", "17/12/2026 15:30"},
        {"t mm", "15:30 12"},  // the hour inside the composite letter does not reach the month
        // the 12-hour markers, written in the case they are given
        {"hh:nn am/pm", "03:30 pm"},
        {"h:nn AM/PM", "3:30 PM"},
        {"h:nn a/p", "3:30 p"},
        {"hh:nn ampm", "03:30 PM"},
        {"hh 'x' am/pm", "03 x pm"},
        {"hh:nn 'am/pm'", "15:30 am/pm"},
        {"hh dd am/pm", "03 17 pm"},
        {"hh:nn, h am/pm", "15:30, 3 pm"},  // the marker belongs to the nearest hour before it
        {"hh:nn aaaa", "15:30 quinta-feira"},  // an "a" that begins no marker leaves the 24-hour clock
        {"hh:nn a", "15:30 a"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.formato.toStdString());
        EXPECT_EQ(DateTimeHelper::toString(valor, c.formato), c.esperado);
    }
}

TEST(DateTimeHelperTeste, DozeHorasEMeiaNoiteNasLetrasCompostas)
{
    struct Caso {
        QTime hora;
        QString formato;
        QString esperado;
    };
    // On the 12-hour clock both midnight and noon are written as 12 and only the marker tells them
    // apart: 00:05 gives "12:05 am" and 12:00 gives "12 pm". A single letter writes the number
    // without leading zeros, so 3 milliseconds are "3" with z and "003" with zzz.
    const std::vector<Caso> casos = {
        {QTime(0, 5), "h:nn am/pm", "12:05 am"},
        {QTime(0, 5), "hh:nn a/p", "12:05 a"},
        {QTime(0, 5), "hh:nn ampm", "12:05 AM"},
        {QTime(12, 0), "h am/pm", "12 pm"},
        {QTime(11, 59, 59, 999), "h:nn:ss.z a/p", "11:59:59.999 a"},
        {QTime(9, 1, 2, 3), "h:n:s.z", "9:1:2.3"},
        {QTime(9, 1, 2, 3), "hh:nn:ss.zzz", "09:01:02.003"},
        {QTime(0, 5), "c", "17/12/2026 00:05:00"},
        {QTime(0, 0), "c", "17/12/2026"},  // midnight: the date alone
    };
    for (const Caso& c : casos) {
        // Some formats appear in more than one row, so the trace needs the time as well to tell
        // which row failed.
        SCOPED_TRACE((c.hora.toString() + QLatin1Char(' ') + c.formato).toStdString());
        const TDateTime valor(DataHora::codificar(QDate(2026, 12, 17), c.hora));
        EXPECT_EQ(DateTimeHelper::toString(valor, c.formato), c.esperado);
    }
}

TEST(VariantHelperTeste, NullOrEmpty)
{
    // An unset variant, a null one and an empty text all count as having no value.
    EXPECT_TRUE(VariantHelper::isNullOrEmpty(QVariant()));
    EXPECT_TRUE(VariantHelper::isNullOrEmpty(Variantes::nulo()));
    EXPECT_TRUE(VariantHelper::isNullOrEmpty(QString()));
    // The text is not trimmed first, so a single space counts as content.
    EXPECT_FALSE(VariantHelper::isNullOrEmpty(QStringLiteral(" ")));
    // Zero and false are real values. Treating them as empty would lose a number or a flag that
    // was deliberately set.
    EXPECT_FALSE(VariantHelper::isNullOrEmpty(0));
    EXPECT_FALSE(VariantHelper::isNullOrEmpty(false));
}
