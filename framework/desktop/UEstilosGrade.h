#pragma once

#include <array>

#include <QColor>
#include <QFont>

class QTableView;

// The grid style sheets of the colour schemes and the background colour of the
// framework's windows. One installation chooses its scheme (CoresAplicacao::
// IDCorAplicacao): 0 is the plain white scheme, 1 to 8 the coloured ones. The sheets
// are the program's own; a scheme number above 8 has no sheet and a white background.
// Main thread only.
namespace EstilosGrade {

// The roles a grid style sheet names its styles after.
enum class TPapel {
    Cabecalho,           // header
    Conteudo,            // content
    Selecao,             // selection
    Grupo,               // group
    Indicador,           // indicator
    Inativo,             // inactive
    Fundo,               // background
    PesquisaIncremental, // incremental search
    Categoria,           // category
    Rodape,              // footer
};
inline constexpr int QUANTIDADE_PAPEIS = 10;
inline constexpr int QUANTIDADE_ESQUEMAS = 9;

// The font enlargement of wide screens ("Tamanho_Janelas" = 1).
inline constexpr double Ajuste = 1.2;
// Screens at least this wide enlarge the grid fonts when the switch is on.
inline constexpr int LARGURA_TELA_AMPLIADA = 1024;

struct TEstilo {
    QColor cor;    // background
    QColor texto;  // text colour
    QFont fonte;
};

struct TFolhaEstilos {
    std::array<TEstilo, QUANTIDADE_PAPEIS> estilos;
    const TEstilo& estilo(TPapel papel) const { return estilos[static_cast<int>(papel)]; }
};

// The sheet of a scheme (0 to 8); null for any other number. The fonts of sheets 1
// to 8 are the ones MudaFontGrid set last.
const TFolhaEstilos* getFolha(int esquema);

// White for scheme 0 and for numbers without a sheet; the background style's colour
// of the current scheme otherwise.
QColor CorFundo();
QColor CorFundo(int esquema);

// Gives the view the current scheme's sheet (none for numbers without one), turns
// off its native look and its touch scrolling, then MudaFontGrid(8).
void MudaCorGrid(QTableView* view);

// Every role style of sheets 1 to 8 gets the font size; with "Tamanho_Janelas" = 1
// and a screen at least 1024 pixels wide, each is then enlarged by Ajuste, rounded to
// the nearest integer with halves to even (8 becomes 10). `larguraTela` < 0: the
// primary screen's width.
void MudaFontGrid(int tamanho, int larguraTela = -1);

// The size a font of `tamanho` gets under the switch on a screen that wide.
int tamanhoFonte(int tamanho, int tamanhoJanelas, int larguraTela);

}  // namespace EstilosGrade
