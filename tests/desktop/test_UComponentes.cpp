#include <gtest/gtest.h>

#include <QMetaObject>

#include "AplicacaoOffscreen.h"
#include "EntidadesFormulario.h"
#include "UAnalisadorObjeto.h"
#include "UComponentes.h"
#include "UExcecoes.h"

namespace {

const TAtributo* atributo(const TClasse& classe, const char* nome)
{
    const TAtributo* a = TAnalisador::getInstancia(&classe)->getAtributo(QString::fromUtf8(nome));
    if (!a) {
        throw EErro(QStringLiteral("no attribute ") + QString::fromUtf8(nome));
    }
    return a;
}

struct TMedida {
    const char* atributo;
    const char* classe;  // control class
    int comprimento;     // getLength(false, false)
    int comprimentoCds;  // getLength(true, false)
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
    EXPECT_STREQ(Componentes::getClasse(a).className(), m.classe);
    EXPECT_EQ(Componentes::getLength(a, false, false), m.comprimento);
    EXPECT_EQ(Componentes::getLength(a, true, false), m.comprimentoCds);
    EXPECT_EQ(Componentes::getWidth(a), m.largura);
}

INSTANTIATE_TEST_SUITE_P(Atributos, MedidasComponentes, ::testing::ValuesIn(medidas),
                         [](const auto& info) { return std::string(info.param.atributo); });

TEST(Componentes, ComprimentoVisualAoMenosOTitulo)
{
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
        FAIL() << "a Variant has no control";
    } catch (const EClasseNula& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não foi possível determinar a classe do componente, o tipo "
                                               "\"System.Variant\" não foi previsto."));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo());
    return executarTestesOffscreen(argc, argv);
}
