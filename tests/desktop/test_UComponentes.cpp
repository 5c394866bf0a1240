/*
 * Checks how Componentes turns an attribute's description into a control: the control class, its
 * length and width, whether a bound control fits an object, and how lookups and combo boxes are
 * filled. Expected sizes sit in one table that drives a parameterised test. The other tests bind
 * controls by hand through a fixture, then load a list, and only then update the control from an
 * object, because the object is found among the loaded items. main registers the catalogue
 * supplier before the tests start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QMetaObject>
#include <QWidget>

#include "AplicacaoOffscreen.h"
#include "EntidadesFormulario.h"
#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UComponentes.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UHelpersFormulario.h"
#include "UHelpersRegistro.h"
#include "mcBtn.h"
#include "mcDbComboBox.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"

namespace {

// Throws on an unknown name instead of returning null, so a misspelt attribute fails its test with
// the name in the message and callers can use the result unchecked.
const TAtributo* atributo(const TClasse& classe, const char* nome)
{
    const TAtributo* a = TAnalisador::getInstancia(&classe)->getAtributo(QString::fromUtf8(nome));
    if (!a) {
        throw EErro(QStringLiteral("no attribute ") + QString::fromUtf8(nome));
    }
    return a;
}

// One row of expected results. The two lengths differ where a dataset field takes no size: "Valor"
// is 15 for the control and 0 for the field.
struct TMedida {
    const char* atributo;
    const char* classe;  // control class
    int comprimento;     // getLength(false, false)
    int comprimentoCds;  // getLength(true, false)
    // In pixels, 6.5 for each character with the fraction dropped: 101 characters are 656.5, so
    // 656, and 15 are 97.5, so 97.
    int largura;         // getWidth
};

// Every kind of attribute, with the Part's examples of widths: 3 characters and a short title
// are 40 pixels (19.5 and 39 are below the minimum), 10 characters 65, a reference whose display
// attributes add up to 10 characters 89 (65 + 3 + 21); a longer title widens each of them.
const TMedida medidas[] = {
    {"Texto100", "TmcEdit", 100, 100, 650},
    {"Texto101", "TmcMemo", 101, 101, 656},
    {"Valor", "TmcCurrencyEdit", 15, 0, 97},
    {"Quantidade", "TmcCurrencyEdit", 4, 0, 40},  // size from the catalogue; none for a dataset
    {"Momento", "TmcDateEdit", 20, 0, 130},
    {"Marcado", "TmcCheckBox", 0, 0, 45},  // the title "Marcado" gives 7 characters
    {"Ligado", "TmcCheckBox", 0, 0, 40},
    {"Situacao", "TmcLookupComboBox", 8, 8, 52},  // "Suspensa" is the longest title
    {"Cidade", "TmcLookupComboBox", 10, 10, 89},
    {"Sigla", "TmcEdit", 3, 3, 40},
    {"Apelido", "TmcEdit", 10, 10, 65},
    {"SiglaEstado", "TmcEdit", 3, 3, 97},        // "Sigla do estado": 15 characters
    {"ApelidoCliente", "TmcEdit", 10, 10, 117},  // "Apelido do cliente": 18 characters
    {"CidadeEntrega", "TmcLookupComboBox", 10, 10, 134},  // 17 characters: 110 + 24
    {"Nivel", "TmcLookupComboBox", 500, 500, 3250},  // an enumeration without titles
};

class MedidasComponentes : public ::testing::TestWithParam<TMedida> {};

TEST_P(MedidasComponentes, ClasseComprimentoELargura)
{
    const TMedida& m = GetParam();
    const TAtributo* a = atributo(TMedidasForm::classeEstatica(), m.atributo);
    // STREQ compares the text of the two names; EXPECT_EQ would compare the addresses of the
    // character arrays.
    EXPECT_STREQ(Componentes::getClasse(a).className(), m.classe);
    EXPECT_EQ(Componentes::getLength(a, false, false), m.comprimento);
    EXPECT_EQ(Componentes::getLength(a, true, false), m.comprimentoCds);
    EXPECT_EQ(Componentes::getWidth(a), m.largura);
}

// The attribute's name becomes the last part of the test's name. GoogleTest needs these names
// unique and made of letters, digits and underscores, so an attribute can have one row only.
INSTANTIATE_TEST_SUITE_P(Atributos, MedidasComponentes, ::testing::ValuesIn(medidas),
                         [](const auto& info) { return std::string(info.param.atributo); });

TEST(Componentes, ComprimentoVisualAoMenosOTitulo)
{
    // The third argument lets the title raise the length: the size is 3, but the title has 15
    // characters, so 15 is expected for both the control and the field.
    const TAtributo* sigla = atributo(TMedidasForm::classeEstatica(), "SiglaEstado");
    EXPECT_EQ(Componentes::getLength(sigla, false, true), 15);
    EXPECT_EQ(Componentes::getLength(sigla, true, true), 15);
    // an integer's size counts for a control, not for a dataset field, whatever the title
    const TAtributo* quantidade = atributo(TClienteForm::classeEstatica(), "Quantidade");
    EXPECT_EQ(Componentes::getLength(quantidade, false, false), 4);
    EXPECT_EQ(Componentes::getLength(quantidade, true, false), 0);
    EXPECT_EQ(Componentes::getLength(quantidade, true, true), 10);
}

TEST(Componentes, TipoSemControle)
{
    const TAtributo* livre = atributo(TVarianteForm::classeEstatica(), "Livre");
    try {
        Componentes::getClasse(livre);
        // Without this line the test would pass when nothing is thrown. An exception of another
        // type is not caught here and fails the test too.
        FAIL() << "a Variant has no control";
    } catch (const EClasseNula& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não foi possível determinar a classe do componente, o tipo "
                                               "\"System.Variant\" não foi previsto."));
    }
}

// A class of two keys (series and number) and a class that refers to it.
class TLoteForm : public TObject {
    KESTRO_CLASSE(TLoteForm)
public:
    qint32 fSerie = 0;
    qint32 fNumero = 0;
    QString fDescricao;
};
KESTRO_DESCREVER(TLoteForm, "ULoteForm.TLoteForm", TObject)
{
    c.anotar(NomeBanco("LOTE_FORM"), Titulo("Lote"));
    // Both keys are equally part of the identity. The lookup later names them "Serie;Numero", in
    // this order and without the leading f of the fields.
    c.campo("fSerie", &TLoteForm::fSerie, ChavePrimaria(), Titulo("Série"));
    c.campo("fNumero", &TLoteForm::fNumero, ChavePrimaria(), Titulo("Número"));
    // The display attribute, which gives the text the lookup shows for a lot; the two keys are not
    // shown.
    c.campo("fDescricao", &TLoteForm::fDescricao, Tamanho(10), AtributoExibicao(0, true), Titulo("Descrição"));
}

class TEntregaForm : public TObject {
    KESTRO_CLASSE(TEntregaForm)
public:
    qint32 fId = 0;
    // Borrowed: in the test the lots belong to a vector of unique_ptr, and the delivery only
    // points at one of them.
    TLoteForm* fLote = nullptr;
};
KESTRO_DESCREVER(TEntregaForm, "UEntregaForm.TEntregaForm", TObject)
{
    c.anotar(NomeBanco("ENTREGA_FORM"));
    c.campo("fId", &TEntregaForm::fId, ChavePrimaria(), Titulo("Código"));
    c.campo("fLote", &TEntregaForm::fLote, ChaveEstrangeira(), Titulo("Lote"));
}

// Controls bound by hand, as the form builder binds them.
class ComponentesLigados : public ::testing::Test {
protected:
    // Creates a control and stores its binding on it, which is all that Componentes reads to know
    // the class and attribute. The conditional pair goes together: with a class given, its
    // attribute must be named too. The control is a child of the form, which deletes it, so tests
    // must not.
    template <class W>
    W* novo(const TClasse& classe, const char* atributo, const TClasse* condicional = nullptr,
            const char* atributoCondicional = nullptr)
    {
        auto* w = new W(&formulario);
        TDados dados;
        dados.classe = &classe;
        // The leading :: is needed because the parameter of the same name hides the function.
        dados.atributo = ::atributo(classe, atributo);
        if (condicional) {
            dados.classeCondicional = condicional;
            dados.AtributoCondicional = ::atributo(*condicional, atributoCondicional);
        }
        *TComponentHelper::getDados(w) = dados;
        return w;
    }
    void SetUp() override
    {
        // The second city has an empty name on purpose: it shows what a combo box does with a
        // blank display attribute.
        for (auto [id, nome, uf] : {std::tuple{7, "Campinas", "SP"}, {8, "", "RJ"}}) {
            auto c = std::make_unique<TCidadeForm>();
            c->fId = id;
            c->fNome = QString::fromUtf8(nome);
            c->fUf = QString::fromUtf8(uf);
            // The raw pointer is taken before the move below, which leaves c empty. Both vectors
            // keep the same order, so lista[1] is city 8.
            lista.push_back(c.get());
            cidades.push_back(std::move(c));
        }
    }
    QWidget formulario;
    // Owns the cities; lista only borrows them, as the TObject pointers the loading methods take.
    std::vector<std::unique_ptr<TCidadeForm>> cidades;
    std::vector<TObject*> lista;
};

// A reference to a class of two keys shows the object by its whole key: lots 1-1 and 1-2 share
// their first key, and each is shown as itself in a lookup and in a combo box.
TEST_F(ComponentesLigados, ReferenciaDeDuasChaves)
{
    std::vector<std::unique_ptr<TLoteForm>> lotes;
    std::vector<TObject*> itens;
    for (auto [numero, descricao] : {std::pair{1, "primeiro"}, {2, "segundo"}}) {
        auto lote = std::make_unique<TLoteForm>();
        lote->fSerie = 1;
        lote->fNumero = numero;
        lote->fDescricao = QString::fromUtf8(descricao);
        itens.push_back(lote.get());
        lotes.push_back(std::move(lote));
    }
    TEntregaForm entrega;
    // The second lot is chosen because a search by the first key alone would stop at the first one
    // and give "primeiro" and index 0.
    entrega.fLote = lotes[1].get();

    auto* lookup = novo<TmcLookupComboBox>(TEntregaForm::classeEstatica(), "Lote");
    Componentes::carregarListaLookup(lookup, &itens);
    EXPECT_EQ(lookup->keyFieldNames(), QStringLiteral("Serie;Numero"));
    Componentes::atualizar(&entrega, lookup);
    EXPECT_EQ(lookup->valorCampo(QStringLiteral("Descricao")), QVariant(QStringLiteral("segundo")));
    EXPECT_EQ(lookup->currentText(), QStringLiteral("segundo"));

    auto* combo = novo<TmcDbComboBox>(TEntregaForm::classeEstatica(), "Lote");
    Componentes::carregarListaCombo(combo, &itens);
    Componentes::atualizar(&entrega, combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(Componentes::getIndex(combo, lotes[0].get()), 0);
}

TEST_F(ComponentesLigados, TesteDeLigacao)
{
    TClienteForm cliente;
    TContatoForm contato;
    auto* nome = novo<TmcEdit>(TClienteForm::classeEstatica(), "Nome");
    // With no object to compare, only the binding itself is judged; with an object, its class must
    // fit as well.
    EXPECT_TRUE(Componentes::isValido(nome, nullptr));
    EXPECT_TRUE(Componentes::isValido(nome, &cliente));
    EXPECT_FALSE(Componentes::isValido(nome, &contato));  // another class
    EXPECT_FALSE(Componentes::isValido(new TmcEdit(&formulario), nullptr));  // never bound
    // a button is no edit control, whatever its binding
    EXPECT_FALSE(Componentes::isValido(novo<TmcBtn>(TClienteForm::classeEstatica(), "Cidade"), nullptr));
    // conditional classes: one of the attribute's class, or of a list's item class
    EXPECT_TRUE(Componentes::isValido(
        novo<TmcEdit>(TClienteForm::classeEstatica(), "Pessoa", &TPessoaFisicaForm::classeEstatica(), "Cpf"), &cliente));
    EXPECT_TRUE(Componentes::isValido(
        novo<TmcEdit>(TClienteForm::classeEstatica(), "Meios", &TEmailForm::classeEstatica(), "Endereco"), &cliente));
    // TEmailForm was accepted above for the list "Meios", but "Pessoa" refers to another class, so
    // the same conditional binding is refused here.
    EXPECT_FALSE(Componentes::isValido(
        novo<TmcEdit>(TClienteForm::classeEstatica(), "Pessoa", &TEmailForm::classeEstatica(), "Endereco"), &cliente));
    EXPECT_EQ(Componentes::getClasse(nome), &TClienteForm::classeEstatica());
    EXPECT_EQ(Componentes::getAtributo(nome)->getNome(), QStringLiteral("Nome"));
    EXPECT_EQ(Componentes::getClasseCondicional(nome), nullptr);
    EXPECT_EQ(Componentes::getTitulo(nome), QStringLiteral("Nome"));
    EXPECT_EQ(Componentes::getClasse(&formulario), nullptr);
}

TEST_F(ComponentesLigados, ListaDeUmaEnumeracao)
{
    auto* lookup = novo<TmcLookupComboBox>(TClienteForm::classeEstatica(), "Situacao");
    // No objects are passed: the rows come from the enumeration itself, one for each value, with
    // its code and title.
    Componentes::carregarListaLookup(lookup);
    // An ASSERT, since the next line dereferences the dataset and would crash on null.
    ASSERT_NE(lookup->dataSet(), nullptr);
    const TDataSet& d = *lookup->dataSet();
    EXPECT_EQ(d.nomesCampos(), (QStringList{"codigo", "descricao"}));
    EXPECT_EQ(d.campos()[0].tipo, TTipoCampo::Inteiro);
    EXPECT_EQ(d.campos()[1].tamanho, 8);
    ASSERT_EQ(d.quantidadeRegistros(), 3);
    EXPECT_EQ(d.valor(2, 0).toInt(), 2);
    EXPECT_EQ(d.valor(2, 1).toString(), QStringLiteral("Suspensa"));
    EXPECT_EQ(lookup->keyFieldNames(), QStringLiteral("codigo"));
    EXPECT_EQ(lookup->listFieldNames(), QStringLiteral("codigo;descricao"));
    // Field 1 is "descricao", so the text shown is the title while the value stays the code:
    // setting 1 below shows "Inativa".
    EXPECT_EQ(lookup->listFieldIndex(), 1);
    EXPECT_EQ(lookup->titulos(), (QStringList{"Cód.", "Descrição"}));
    lookup->setEditValue(1);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("Inativa"));
}

TEST_F(ComponentesLigados, ListaDeUmaReferencia)
{
    auto* lookup = novo<TmcLookupComboBox>(TClienteForm::classeEstatica(), "Cidade");
    Componentes::carregarListaLookup(lookup, &lista);
    ASSERT_NE(lookup->dataSet(), nullptr);
    const TDataSet& d = *lookup->dataSet();
    // The key comes first, then the display attributes.
    EXPECT_EQ(d.nomesCampos(), (QStringList{"Id", "Nome", "Uf"}));
    EXPECT_EQ(d.campos()[0].tamanho, 0);  // an integer key needs no size
    EXPECT_EQ(d.campos()[1].tamanho, 8);
    ASSERT_EQ(d.quantidadeRegistros(), 2);
    EXPECT_EQ(d.valor(0, 1).toString(), QStringLiteral("Campinas"));
    EXPECT_EQ(lookup->keyFieldNames(), QStringLiteral("Id"));
    EXPECT_EQ(lookup->listFieldNames(), QStringLiteral("Nome;Uf"));
    // The key is left out of the listed fields here, so index 0 is already "Nome"; an enumeration
    // lists its code first and needs index 1.
    EXPECT_EQ(lookup->listFieldIndex(), 0);
    EXPECT_EQ(lookup->titulos(), (QStringList{"Nome", "UF"}));
    lookup->setEditValue(8);
    EXPECT_EQ(lookup->valorCampo(QStringLiteral("Uf")), QVariant(QStringLiteral("RJ")));

    // the main context cannot list the class here: the lookup stays as it was, nothing is raised
    auto* semLista = novo<TmcLookupComboBox>(TClienteForm::classeEstatica(), "Cidade");
    EXPECT_NO_THROW(Componentes::carregarListaLookup(semLista));
    EXPECT_EQ(semLista->dataSet(), nullptr);
    // an unbound lookup is left alone
    auto* solto = new TmcLookupComboBox(&formulario);
    Componentes::carregarListaLookup(solto, &lista);
    EXPECT_EQ(solto->dataSet(), nullptr);
}

TEST_F(ComponentesLigados, ItensDeCombo)
{
    auto* combo = novo<TmcDbComboBox>(TClienteForm::classeEstatica(), "Cidade");
    Componentes::carregarListaCombo(combo, &lista);
    ASSERT_EQ(combo->count(), 2);
    // The display attributes are joined by a space: "Campinas" and "SP" give "Campinas SP".
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Campinas SP"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("RJ"));  // the empty name's space is trimmed away
    EXPECT_EQ(Componentes::getObjetoItem(combo, 1), lista[1]);
    EXPECT_EQ(Componentes::getIndex(combo, lista[1]), 1);
    EXPECT_EQ(Componentes::getIndex(combo, nullptr), -1);
    TCidadeForm outra;
    outra.fId = 99;
    EXPECT_EQ(Componentes::getIndex(combo, &outra), -1);
    // A different object with key 7 is still found at index 0, so items are matched by key and not
    // by address; key 99 above has no match and gives -1.
    TCidadeForm mesmaChave;
    mesmaChave.fId = 7;
    EXPECT_EQ(Componentes::getIndex(combo, &mesmaChave), 0);

    auto* situacao = novo<TmcDbComboBox>(TClienteForm::classeEstatica(), "Situacao");
    Componentes::carregarListaCombo(situacao);
    ASSERT_EQ(situacao->count(), 3);
    EXPECT_EQ(situacao->itemText(1), QStringLiteral("Inativa"));
    // For an enumeration the item's data is the code, where a reference's item leads back to its
    // object.
    EXPECT_EQ(situacao->itemData(1).toInt(), 1);

    auto* solto = new TmcDbComboBox(&formulario);
    // The item put in by hand must survive: loading neither clears nor fills a combo box that was
    // never bound.
    solto->addItem(QStringLiteral("x"));
    Componentes::carregarListaCombo(solto, &lista);
    EXPECT_EQ(solto->count(), 1);
}

}  // namespace

// The supplier has to be set first because the tests read enumeration titles and sizes. The
// runner's result becomes the exit code, which tells the caller whether a test failed.
int main(int argc, char** argv)
{
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo());
    return executarTestesOffscreen(argc, argv);
}
