/*
 * Checks a comparer that orders objects by attributes named in a text, or values by a function the
 * caller passes. The names are resolved against the registered class when the comparer is built,
 * so bad names fail there and not during a sort. The same object gives a three-way result through
 * Compare and serves directly as the predicate of std::sort. The fixture supplies the catalogue
 * and owns the companies, while the sorted vectors hold plain pointers.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "CatalogoTeste.h"
#include "EntidadesTeste.h"
#include "UComparadorGenerico.h"

namespace {

class Comparador : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Catalogos::definirFornecedor(std::make_shared<TFornecedorTeste>()); }
    static void TearDownTestSuite() { Catalogos::definirFornecedor(nullptr); }

    // The fixture keeps the object until the test ends, so it can be created inside an argument
    // list without leaking.
    TEmpresaTeste* nova(qint64 id, const QString& razao)
    {
        auto* e = new TEmpresaTeste;
        e->setId(id);
        e->setRazaoSocial(razao);
        fDonos.emplace_back(e);
        return e;
    }

    static QStringList razoes(const std::vector<TEmpresaTeste*>& lista)
    {
        QStringList r;
        for (const TEmpresaTeste* e : lista) {
            r << e->getRazaoSocial();
        }
        return r;
    }

    std::vector<std::unique_ptr<TEmpresaTeste>> fDonos;
};

}  // namespace

TEST_F(Comparador, DoisAtributosComDirecoesMistasETextoSemAcentos)
{
    // Without case and accents the names are acao (ids 1 and 3), alfa (4 and 5) and beta (2). With
    // ties by descending id, the expected order of ids is 3, 1, 5, 4, 2.
    std::vector<TEmpresaTeste*> lista{nova(1, QString::fromUtf8("Ação")), nova(2, "beta"), nova(3, "acao"),
                                      nova(4, "Alfa"), nova(5, QString::fromUtf8("ÁLFA"))};
    // by company name ascending, ignoring case and accents; ties by id descending
    const TComparadorGenerico<TEmpresaTeste*> porNome("RazaoSocial", tcsInsensitiveCase | tcsRemoverDiacriticos,
                                                      TTipoOrdenacao::toCrescente);
    const TComparadorGenerico<TEmpresaTeste*> porIdDecrescente("Id", TTipoOrdenacao::toDecrescente);
    const TComparadorGenerico<TEmpresaTeste*> combinado([&](TEmpresaTeste* const& a, TEmpresaTeste* const& b) {
        const int r = porNome.Compare(a, b);
        return r != 0 ? r : porIdDecrescente.Compare(a, b);
    });
    // std::sort does not keep the order of equal elements, so only the second comparer makes the
    // result predictable.
    std::sort(lista.begin(), lista.end(), combinado);
    EXPECT_EQ(razoes(lista), (QStringList{"acao", QString::fromUtf8("Ação"), QString::fromUtf8("ÁLFA"), "Alfa", "beta"}));

    EXPECT_EQ(porNome.Compare(lista[0], lista[1]), 0);
    const TComparadorGenerico<TEmpresaTeste*> semOpcoes("RazaoSocial", TTipoOrdenacao::toCrescente);
    EXPECT_NE(semOpcoes.Compare(lista[0], lista[1]), 0);
}

TEST_F(Comparador, DoisAtributosNaMesmaDirecao)
{
    std::vector<TEmpresaTeste*> lista{nova(2, "b"), nova(1, "b"), nova(3, "a")};
    // The names are separated by semicolons and the direction applies to all of them: ascending
    // gives ids 3, 1, 2, descending 2, 1, 3.
    std::sort(lista.begin(), lista.end(),
              TComparadorGenerico<TEmpresaTeste*>("RazaoSocial;Id", TTipoOrdenacao::toCrescente));
    EXPECT_EQ(lista[0]->getId(), 3);
    EXPECT_EQ(lista[1]->getId(), 1);
    std::sort(lista.begin(), lista.end(),
              TComparadorGenerico<TEmpresaTeste*>("RazaoSocial;Id", TTipoOrdenacao::toDecrescente));
    EXPECT_EQ(lista[0]->getId(), 2);
    EXPECT_EQ(lista[2]->getId(), 3);
}

TEST_F(Comparador, MaiusculasAntesSemOpcoesENuloPrimeiro)
{
    const TComparadorGenerico<TEmpresaTeste*> c("RazaoSocial", TTipoOrdenacao::toCrescente);
    // Without options the character codes decide: Z is 90 and a is 97.
    EXPECT_LT(c.Compare(nova(1, "Zeta"), nova(2, "alfa")), 0);
    // a date of 0 is Null: first ascending, last descending (even before dates older than the zero date)
    TPessoaTeste semData;
    TPessoaTeste antiga;
    // -5 lies five days before the zero date. As plain numbers it would sort before 0, so the
    // checks below hold only if 0 is treated as null.
    TAnalisador::getInstancia<TPessoaTeste>()->getAtributo("dataCadastro")->setValor(&antiga, TDate(-5));
    // The element type is only TObject here, so the class that declares the attribute has to be
    // passed.
    const TComparadorGenerico<TObject*> crescente("dataCadastro", TTipoOrdenacao::toCrescente,
                                                  &TPessoaTeste::classeEstatica());
    const TComparadorGenerico<TPessoaTeste*> decrescente("dataCadastro", TTipoOrdenacao::toDecrescente);
    EXPECT_LT(crescente.Compare(&semData, &antiga), 0);
    EXPECT_GT(decrescente.Compare(&semData, &antiga), 0);
    EXPECT_EQ(decrescente.Compare(&semData, &semData), 0);
}

TEST_F(Comparador, NomesInvalidos)
{
    // A trailing separator, an unknown name, an empty text and a doubled separator.
    for (const char* nomes : {"RazaoSocial;", "Inexistente", "", "Id;;RazaoSocial"}) {
        try {
            TComparadorGenerico<TEmpresaTeste*>(QString::fromUtf8(nomes), TTipoOrdenacao::toCrescente);
            FAIL() << nomes;
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao localizar os atributos para comparar os objetos."));
        }
    }
    // Texts have no attributes, so naming one is refused.
    EXPECT_THROW(TComparadorGenerico<QString>("Id", TTipoOrdenacao::toCrescente), EErro);
}

TEST_F(Comparador, ComparadorCompartilhadoDaChavePrimaria)
{
    auto a = TComparadorGenerico<TEmpresaTeste*>::getInstanciaChavePrimaria(TTipoOrdenacao::toCrescente);
    auto b = TComparadorGenerico<TEmpresaTeste*>::getInstanciaChavePrimaria(TTipoOrdenacao::toCrescente);
    auto c = TComparadorGenerico<TEmpresaTeste*>::getInstanciaChavePrimaria(TTipoOrdenacao::toDecrescente);
    // One shared instance exists for each direction, so the same request returns the same pointer.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    ASSERT_EQ(a->getAtributos().size(), 1u);
    EXPECT_EQ(a->getAtributos()[0]->getNome(), QStringLiteral("Id"));
    // By name the result would be the opposite, so this shows that Id is what is compared.
    EXPECT_LT(a->Compare(nova(1, "b"), nova(2, "a")), 0);
    // a comparer over plain texts with the caller's function
    const TComparadorGenerico<QString> textos(
        [](const QString& x, const QString& y) { return x.toLower().compare(y.toLower()); });
    EXPECT_EQ(textos.Compare("ABC", "abc"), 0);
}
