/*
 * Works out where each control of a form goes, using numbers only. posicionar is a pure function:
 * it looks at the previous control and answers the place of the new one, plus corrected places for
 * earlier controls when a row ends. TFluxoCampos applies those answers in order and remembers
 * which field each search button serves, since both are stretched together.
 */
#include "ULayoutCampos.h"

#include <QString>

#include "UExcecoes.h"

namespace LayoutCampos {

int larguraDisponivel(int larguraCliente, bool scrollBox)
{
    return scrollBox ? larguraCliente - MARGEM_SCROLL_BOX : larguraCliente;
}

TPosicionamento posicionar(int larguraDisponivel, const TControleLayout* anterior, const TRetangulo* servido,
                           TTipoControleLayout tipo, int larguraDesejada, int altura)
{
    TPosicionamento r;
    r.geometria.width = larguraDesejada;
    r.geometria.height = altura;
    if (!anterior) {
        r.geometria.left = ESPACAMENTO_HORIZONTAL;
        r.geometria.top = ESPACAMENTO_VERTICAL;
    } else {
        const TRetangulo& p = anterior->geometria;
        // A control starts out on the row of the previous one; only the wrap further down changes
        // this.
        r.geometria.top = p.top;
        r.tabOrder = anterior->tabOrder + 1;
        if (tipo == TTipoControleLayout::tcBotaoPesquisa) {
            r.geometria.left = p.right() + ESPACAMENTO_BOTAO_PESQUISA;
            r.geometria.width = TAMANHO_BOTAO_PESQUISA;
            r.geometria.height = TAMANHO_BOTAO_PESQUISA;
            // The button takes a tab order number but is skipped by the Tab key. This branch has
            // no wrap test, so a button stays beside its field.
            r.tabStop = false;
        } else {
            r.geometria.left = p.right() + ESPACAMENTO_HORIZONTAL;
            // With 400 available and a previous control from 7 to 207, the new one would start at
            // 214 and have 400 - 214 - 7 = 179 left. A wanted width of 200 does not fit and starts
            // a new row; 179 would still fit.
            if (larguraDisponivel - r.geometria.left - ESPACAMENTO_HORIZONTAL < larguraDesejada) {
                TRetangulo novoAnterior = p;
                if (anterior->botaoPesquisa && servido) {
                    // the field and its button stay together at the row's end
                    TRetangulo campo = *servido;
                    // With 400 available and the field at 7, its width becomes 400 - 7 - 3 - 14 -
                    // 21 = 355. It ends at 362, and the button goes from 365 to 386.
                    campo.width = larguraDisponivel - campo.left - ESPACAMENTO_BOTAO_PESQUISA -
                                  2 * ESPACAMENTO_HORIZONTAL - TAMANHO_BOTAO_PESQUISA;
                    novoAnterior.left = campo.right() + ESPACAMENTO_BOTAO_PESQUISA;
                    r.servido = campo;
                    r.anterior = novoAnterior;
                } else if (!anterior->botaoPesquisa && p.width > LARGURA_MINIMA_ESTICAR) {
                    // Ends at the same edge as a field with its button: 400 - 7 - 14 = 379 wide
                    // from 7 ends at 386. A control of 150 or less keeps its width.
                    novoAnterior.width = larguraDisponivel - p.left - 2 * ESPACAMENTO_HORIZONTAL;
                    r.anterior = novoAnterior;
                }
                r.geometria.left = ESPACAMENTO_HORIZONTAL;
                r.geometria.top = novoAnterior.bottom() + ESPACAMENTO_VERTICAL;
            }
        }
    }
    // Applies to rows of one control too: a first field wanting 500 in a width of 400 gets 386.
    const int limite = larguraDisponivel - r.geometria.left - ESPACAMENTO_HORIZONTAL;
    if (r.geometria.width > limite) {
        r.geometria.width = limite;
    }
    return r;
}

int TFluxoCampos::adicionarCampo(int larguraDesejada, int altura)
{
    return adicionar(TTipoControleLayout::tcCampo, larguraDesejada, altura);
}

int TFluxoCampos::adicionarBotaoPesquisa()
{
    if (fControles.empty()) {
        throw EErro(QStringLiteral("Botão de pesquisa sem o campo que ele serve."));
    }
    const int campo = int(fControles.size()) - 1;
    const int botao = adicionar(TTipoControleLayout::tcBotaoPesquisa, TAMANHO_BOTAO_PESQUISA, TAMANHO_BOTAO_PESQUISA);
    // Recorded after adicionar, which enters -1 for every new control. The next call to adicionar
    // reads it if the row ends after this button.
    fServidos[size_t(botao)] = campo;
    return botao;
}

void TFluxoCampos::estreitar(int indice, int pixels)
{
    // Changes the width only and moves nothing, so it must come before the button is added, as the
    // button is placed from the field's right edge. An unknown index throws.
    fControles.at(size_t(indice)).geometria.width -= pixels;
}

int TFluxoCampos::adicionar(TTipoControleLayout tipo, int larguraDesejada, int altura)
{
    // This pointer and `campoServido` point into the vector, so they may be used only before the
    // push_back below, which can move the elements.
    const TControleLayout* anterior = fControles.empty() ? nullptr : &fControles.back();
    const int indiceAnterior = int(fControles.size()) - 1;
    const int servido = anterior ? fServidos[size_t(indiceAnterior)] : -1;
    const TRetangulo* campoServido = servido >= 0 ? &fControles[size_t(servido)].geometria : nullptr;
    const TPosicionamento p = posicionar(fDisponivel, anterior, campoServido, tipo, larguraDesejada, altura);
    if (p.servido && servido >= 0) {
        fControles[size_t(servido)].geometria = *p.servido;
    }
    if (p.anterior) {
        fControles[size_t(indiceAnterior)].geometria = *p.anterior;
    }
    // The three vectors grow together, so that one index fits them all.
    fControles.push_back(TControleLayout{p.geometria, p.tabOrder, tipo == TTipoControleLayout::tcBotaoPesquisa});
    fTabStop.push_back(p.tabStop);
    fServidos.push_back(-1);
    return int(fControles.size()) - 1;
}

}  // namespace LayoutCampos
