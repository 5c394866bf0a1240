#include <gtest/gtest.h>

#include <vector>

#include "ULayoutCampos.h"

namespace {

using namespace LayoutCampos;

// One step of a flow: a field of a wanted width (and height), or the search button of the field before.
struct TPasso {
    int largura = 0;  // 0: the search button of the previous field
    int altura = 21;
};

struct TEsperado {
    int indice;
    TRetangulo geometria;
    int tabOrder;
};

struct TCaso {
    const char* nome;
    int larguraCliente;
    bool scrollBox;
    std::vector<TPasso> passos;
    std::vector<TEsperado> esperados;
};

// A reference field is placed at its full width (field + room for the button) and then
// narrowed by the button's room before the button is placed, as the form builder does.
TFluxoCampos executar(const TCaso& caso)
{
    TFluxoCampos fluxo(caso.larguraCliente, caso.scrollBox);
    for (const TPasso& p : caso.passos) {
        if (p.largura == 0) {
            fluxo.estreitar(fluxo.quantidade() - 1, ESPACAMENTO_BOTAO_PESQUISA + TAMANHO_BOTAO_PESQUISA);
            fluxo.adicionarBotaoPesquisa();
        } else {
            fluxo.adicionarCampo(p.largura, p.altura);
        }
    }
    return fluxo;
}

class FluxoCampos : public ::testing::TestWithParam<TCaso> {};

TEST_P(FluxoCampos, PosicoesETamanhos)
{
    const TCaso& caso = GetParam();
    const TFluxoCampos fluxo = executar(caso);
    for (const TEsperado& e : caso.esperados) {
        SCOPED_TRACE(e.indice);
        const TControleLayout& c = fluxo.getControle(e.indice);
        EXPECT_EQ(c.geometria, e.geometria) << c.geometria.left << "," << c.geometria.top << " " << c.geometria.width
                                            << "x" << c.geometria.height;
        EXPECT_EQ(c.tabOrder, e.tabOrder);
    }
}

const TCaso casos[] = {
    {"PrimeiroENaMesmaLinha", 600, false, {{100}, {65}, {40, 25}},
     {{0, {7, 20, 100, 21}, 0}, {1, {114, 20, 65, 21}, 1}, {2, {186, 20, 40, 25}, 2}}},
    // 7+300+7 = 314: 279 pixels still fit on the row (314 + 279 + 7 = 600)
    {"CabeNoFimDaLinha", 600, false, {{300}, {279}},
     {{0, {7, 20, 300, 21}, 0}, {1, {314, 20, 279, 21}, 1}}},
    // one pixel more starts a new row, 20 below, and the previous (wider than 150) reaches 600 - 7 - 14
    {"NovaLinhaEsticaAnteriorLargo", 600, false, {{300}, {280}},
     {{0, {7, 20, 579, 21}, 0}, {1, {7, 61, 280, 21}, 1}}},
    // a previous control of 150 pixels or less keeps its width
    {"NovaLinhaSemEsticarEstreito", 400, false, {{150}, {300}, {50}},
     {{0, {7, 20, 150, 21}, 0}, {1, {7, 61, 300, 21}, 1}, {2, {314, 61, 50, 21}, 2}}},
    {"NovaLinhaAnteriorDe150", 300, false, {{150}, {200}},
     {{0, {7, 20, 150, 21}, 0}, {1, {7, 61, 200, 21}, 1}}},
    {"NovaLinhaAnteriorDe151", 300, false, {{151}, {200}},
     {{0, {7, 20, 279, 21}, 0}, {1, {7, 61, 200, 21}, 1}}},
    // the row's bottom follows the previous control's height
    {"AlturaDoAnterior", 300, false, {{200, 60}, {200}},
     {{0, {7, 20, 279, 60}, 0}, {1, {7, 100, 200, 21}, 1}}},
    // wider than the row: cut to the row less the margins
    // (the first, cut to 286, is then stretched as the last of its row to 300 - 7 - 14)
    {"CortadoNaLargura", 300, false, {{900}, {900}},
     {{0, {7, 20, 279, 21}, 0}, {1, {7, 61, 286, 21}, 1}}},
    {"CortadoSozinho", 300, false, {{900}}, {{0, {7, 20, 286, 21}, 0}}},
    // a scroll box keeps 7 pixels for its scroll bar
    {"ScrollBox", 300, true, {{900}}, {{0, {7, 20, 279, 21}, 0}}},
    // field 89 wide (65 + 3 + 21) narrowed to 65, its button 3 pixels after it, 21 x 21
    {"BotaoPesquisa", 600, false, {{89}, {0}, {40}},
     {{0, {7, 20, 65, 21}, 0}, {1, {75, 20, 21, 21}, 1}, {2, {103, 20, 40, 21}, 2}}},
    // the row ends after the button: the field reaches the row's end and the button moves with it
    {"BotaoPesquisaNoFimDaLinha", 300, false, {{89}, {0}, {200}},
     {{0, {7, 20, 255, 21}, 0}, {1, {265, 20, 21, 21}, 1}, {2, {7, 61, 200, 21}, 2}}},
    // a narrow plain field before a reference: the reference starts a new row
    {"ReferenciaEmNovaLinha", 200, false, {{120}, {89}, {0}},
     {{0, {7, 20, 120, 21}, 0}, {1, {7, 61, 65, 21}, 1}, {2, {75, 61, 21, 21}, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Casos, FluxoCampos, ::testing::ValuesIn(casos),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(LayoutCampos, BotaoPesquisaSemTabStopEOrdemSeguida)
{
    TFluxoCampos fluxo(600, false);
    fluxo.adicionarCampo(89, 21);
    fluxo.estreitar(0, ESPACAMENTO_BOTAO_PESQUISA + TAMANHO_BOTAO_PESQUISA);
    fluxo.adicionarBotaoPesquisa();
    fluxo.adicionarCampo(40, 21);
    EXPECT_TRUE(fluxo.isTabStop(0));
    EXPECT_FALSE(fluxo.isTabStop(1));
    EXPECT_TRUE(fluxo.isTabStop(2));
    EXPECT_TRUE(fluxo.getControle(1).botaoPesquisa);
}

TEST(LayoutCampos, PosicionarSemAnterior)
{
    const TPosicionamento p = posicionar(larguraDisponivel(500, false), nullptr, nullptr,
                                         TTipoControleLayout::tcCampo, 120, 75);
    EXPECT_EQ(p.geometria, (TRetangulo{7, 20, 120, 75}));
    EXPECT_EQ(p.tabOrder, 0);
    EXPECT_FALSE(p.anterior.has_value());
    EXPECT_FALSE(p.servido.has_value());
    EXPECT_EQ(larguraDisponivel(500, true), 493);
}

}  // namespace
