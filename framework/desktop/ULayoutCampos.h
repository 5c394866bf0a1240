#pragma once

#include <optional>
#include <vector>

// The flow layout of the generated registration forms, kept apart from any widget so that
// its rules can be checked as numbers: controls go left to right on rows, a row ends when
// the next control does not fit, and the last control of an ended row is stretched to the
// row's end. The form builder reads the widgets' geometry, asks here where the next one
// goes, and writes the answer back.

// Pixels per character of a field's length.
inline constexpr double MULTIPLICADOR_TAMANHO_CAMPO = 6.5;
// Gap between rows; also the top of the first row.
inline constexpr int ESPACAMENTO_VERTICAL = 20;
// Gap between controls on a row; also the left and right margins.
inline constexpr int ESPACAMENTO_HORIZONTAL = 7;
// Gap between a reference field and its search button.
inline constexpr int ESPACAMENTO_BOTAO_PESQUISA = 3;
// Width added to a combo or lookup control for its drop-down button.
inline constexpr int TAMANHO_BOTAO_DROPDOWN = 17;
// The search button beside a reference field is a square of this side.
inline constexpr int TAMANHO_BOTAO_PESQUISA = 21;
// A group box of a conditional attribute starts this high.
inline constexpr int ALTURA_GRUPO_CONDICIONAL = 75;
// Room a scroll box keeps for its vertical scroll bar.
inline constexpr int MARGEM_SCROLL_BOX = 7;
// The previous control of an ended row is stretched only when wider than this.
inline constexpr int LARGURA_MINIMA_ESTICAR = 150;

namespace LayoutCampos {

struct TRetangulo {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const TRetangulo&, const TRetangulo&) = default;
};

// A control already placed in the container, as the layout needs it.
struct TControleLayout {
    TRetangulo geometria;
    int tabOrder = 0;
    // A search button: it follows its field and moves with it.
    bool botaoPesquisa = false;
};

// What the layout decided for the new control and, when a row ended, for the controls before it.
struct TPosicionamento {
    TRetangulo geometria;
    int tabOrder = 0;
    bool tabStop = true;
    // New geometry of the container's previous control (stretched, or moved when it is a search button).
    std::optional<TRetangulo> anterior;
    // New geometry of the field that the previous search button serves (stretched to the row's end).
    std::optional<TRetangulo> servido;
};

// What the new control is.
enum class TTipoControleLayout { tcCampo, tcBotaoPesquisa };

// The width a container offers its controls: its client width, less room for the scroll bar in a scroll box.
int larguraDisponivel(int larguraCliente, bool scrollBox);

// Places one control after `anterior` (none: the container's first control). `larguraDesejada`
// is the control's wanted width, `altura` its height (a search button's own size is fixed).
// `servido` is the field the previous control serves when that one is a search button.
TPosicionamento posicionar(int larguraDisponivel, const TControleLayout* anterior, const TRetangulo* servido,
                           TTipoControleLayout tipo, int larguraDesejada, int altura);

// One container's flow kept as plain numbers: what posicionar decides, applied in order. The
// form builder keeps the same state in the widgets themselves.
class TFluxoCampos {
public:
    TFluxoCampos(int larguraCliente, bool scrollBox) : fDisponivel(larguraDisponivel(larguraCliente, scrollBox)) {}

    // Adds a control and answers its index.
    int adicionarCampo(int larguraDesejada, int altura);
    // Adds the search button of the field just added.
    int adicionarBotaoPesquisa();
    // A field that gets a search button is narrowed first by the room the button takes.
    void estreitar(int indice, int pixels);

    const TControleLayout& getControle(int indice) const { return fControles.at(size_t(indice)); }
    bool isTabStop(int indice) const { return fTabStop.at(size_t(indice)); }
    int quantidade() const { return int(fControles.size()); }

private:
    int adicionar(TTipoControleLayout tipo, int larguraDesejada, int altura);

    int fDisponivel;
    std::vector<TControleLayout> fControles;
    std::vector<bool> fTabStop;
    std::vector<int> fServidos;  // per control: the field a search button serves, else -1
};

}  // namespace LayoutCampos
