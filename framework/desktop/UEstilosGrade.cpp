/*
 * Turns a scheme number into colours and fonts for table views. The sheets of all schemes are
 * built together on first use from a table of five tones each, and stay in one shared static
 * array. Styling a view first resizes the fonts in that array, then looks up the configured scheme
 * and copies its sheet into the view as style sheet text and fonts. Views therefore keep what they
 * were given until they are styled again.
 */
#include "UEstilosGrade.h"

#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScroller>
#include <QTableView>

#include "UCoresAplicacao.h"

namespace EstilosGrade {

namespace {

// The tones of one scheme: header, content, selection, group and background; the
// other roles are made from them.
struct TTons {
    // Also colours the indicator and footer roles, so a change here shows in three places.
    QRgb cabecalho;
    QRgb conteudo;
    QRgb selecao;
    // Shared by the group, category and inactive roles; the inactive one differs by its grey text
    // and normal weight.
    QRgb grupo;
    QRgb fundo;
};

// The row position is the scheme number. A row missing at the end would still compile and leave
// that scheme with all tones zero, that is black.
constexpr std::array<TTons, QUANTIDADE_ESQUEMAS> TONS{{
    {0xF0F0F0, 0xFFFFFF, 0x3875D7, 0xE8E8E8, 0xFFFFFF},  // 0 plain
    {0xC5D9F1, 0xFFFFFF, 0x4F81BD, 0xDCE6F2, 0xDCE6F2},  // 1 blue
    {0xD7E4BC, 0xFFFFFF, 0x77933C, 0xEBF1DE, 0xEBF1DE},  // 2 green
    {0xD9D9D9, 0xFFFFFF, 0x595959, 0xEDEDED, 0xEDEDED},  // 3 grey
    {0xFCD5B4, 0xFFFFFF, 0xE26B0A, 0xFDE9D9, 0xFDE9D9},  // 4 orange
    {0xE6B9B8, 0xFFFFFF, 0x953735, 0xF2DCDB, 0xF2DCDB},  // 5 wine
    {0xCCC0DA, 0xFFFFFF, 0x604A7B, 0xE4DFEC, 0xE4DFEC},  // 6 purple
    {0xB7DEE8, 0xFFFFFF, 0x31859C, 0xDAEEF3, 0xDAEEF3},  // 7 teal
    {0xDDD9C4, 0xFFFFFF, 0x7F6A3F, 0xEEECE1, 0xEEECE1},  // 8 brown
}};

constexpr int TAMANHO_FONTE_PADRAO = 8;

TFolhaEstilos montarFolha(const TTons& t)
{
    TFolhaEstilos folha;
    QFont fonte = QApplication::font();
    fonte.setPointSize(TAMANHO_FONTE_PADRAO);
    const QColor preto(Qt::black);
    // The role's enum value is the index into the sheet's styles, so the two must keep the same
    // order and size.
    auto definir = [&](TPapel papel, QRgb cor, QColor texto, bool negrito = false) {
        // The tones carry no alpha byte; QColor built from a QRgb ignores alpha, so 0xC5D9F1
        // becomes an opaque colour.
        TEstilo& e = folha.estilos[static_cast<int>(papel)];
        e.cor = QColor(cor);
        e.texto = texto;
        e.fonte = fonte;
        e.fonte.setBold(negrito);
    };
    definir(TPapel::Cabecalho, t.cabecalho, preto, true);
    definir(TPapel::Conteudo, t.conteudo, preto);
    definir(TPapel::Selecao, t.selecao, QColor(Qt::white));
    definir(TPapel::Grupo, t.grupo, preto, true);
    definir(TPapel::Indicador, t.cabecalho, preto);
    definir(TPapel::Inativo, t.grupo, QColor(0x595959));
    definir(TPapel::Fundo, t.fundo, preto);
    definir(TPapel::PesquisaIncremental, 0xFFFF99, preto);
    definir(TPapel::Categoria, t.grupo, preto, true);
    definir(TPapel::Rodape, t.cabecalho, preto);
    return folha;
}

std::array<TFolhaEstilos, QUANTIDADE_ESQUEMAS>& folhas()
{
    // Built once, at the first call, with the application font of that moment; a later change of
    // that font does not reach the sheets.
    static std::array<TFolhaEstilos, QUANTIDADE_ESQUEMAS> f = [] {
        std::array<TFolhaEstilos, QUANTIDADE_ESQUEMAS> r;
        for (int i = 0; i < QUANTIDADE_ESQUEMAS; ++i) {
            r[static_cast<std::size_t>(i)] = montarFolha(TONS[static_cast<std::size_t>(i)]);
        }
        return r;
    }();
    return f;
}

QString corCss(const QColor& cor)
{
    return cor.name(QColor::HexRgb);
}

void aplicarFolha(QTableView* view, const TFolhaEstilos& folha)
{
    const TEstilo& conteudo = folha.estilo(TPapel::Conteudo);
    const TEstilo& cabecalho = folha.estilo(TPapel::Cabecalho);
    const TEstilo& selecao = folha.estilo(TPapel::Selecao);
    const TEstilo& indicador = folha.estilo(TPapel::Indicador);
    const TEstilo& fundo = folha.estilo(TPapel::Fundo);
    // a style sheet replaces the platform's own drawing of the grid: the native look is off
    view->setStyleSheet(QStringLiteral("QTableView { background-color: %1; color: %2; alternate-background-color: %1;"
                                       " selection-background-color: %3; selection-color: %4; }"
                                       " QTableView QWidget#qt_scrollarea_viewport { background-color: %5; }"
                                       " QHeaderView::section { background-color: %6; color: %7; }"
                                       " QTableCornerButton::section { background-color: %8; }")
                            .arg(corCss(conteudo.cor), corCss(conteudo.texto), corCss(selecao.cor),
                                 corCss(selecao.texto), corCss(fundo.cor), corCss(cabecalho.cor),
                                 corCss(cabecalho.texto), corCss(indicador.cor)));
    view->setFont(conteudo.fonte);
    view->horizontalHeader()->setFont(cabecalho.fonte);
    view->verticalHeader()->setFont(indicador.fonte);
}

}  // namespace

// The pointer leads into the shared array: the caller must not free it, and its font sizes can
// change with a later MudaFontGrid.
const TFolhaEstilos* getFolha(int esquema)
{
    if (esquema < 0 || esquema >= QUANTIDADE_ESQUEMAS) {
        return nullptr;
    }
    return &folhas()[static_cast<std::size_t>(esquema)];
}

QColor CorFundo(int esquema)
{
    if (esquema == 0) {
        return QColor(Qt::white);
    }
    const TFolhaEstilos* folha = getFolha(esquema);
    // A number outside the table, such as 9, falls back to white.
    return folha ? folha->estilo(TPapel::Fundo).cor : QColor(Qt::white);
}

QColor CorFundo()
{
    return CorFundo(CoresAplicacao::IDCorAplicacao());
}

int tamanhoFonte(int tamanho, int tamanhoJanelas, int larguraTela)
{
    if (tamanhoJanelas != 1 || larguraTela < LARGURA_TELA_AMPLIADA) {
        return tamanho;
    }
    // halves to even, as the original's rounding: 8 * 1.2 = 9.6 gives 10, 10 * 1.2 = 12
    return static_cast<int>(std::nearbyint(tamanho * Ajuste));
}

void MudaFontGrid(int tamanho, int larguraTela)
{
    // A negative width asks for the primary screen's; without a screen the width counts as 0.
    if (larguraTela < 0) {
        const QScreen* tela = QGuiApplication::primaryScreen();
        larguraTela = tela ? tela->geometry().width() : 0;
    }
    const int tamanhoFinal = tamanhoFonte(tamanho, CoresAplicacao::getTamanhoJanelas(), larguraTela);
    // Scheme 0 is skipped and keeps its 8 point fonts. The size is computed from the argument, not
    // from the current font, so repeated calls do not enlarge it further.
    for (int esquema = 1; esquema < QUANTIDADE_ESQUEMAS; ++esquema) {
        for (TEstilo& e : folhas()[static_cast<std::size_t>(esquema)].estilos) {
            e.fonte.setPointSize(tamanhoFinal);
        }
    }
}

void MudaCorGrid(QTableView* view)
{
    if (!view) {
        return;
    }
    QScroller::ungrabGesture(view->viewport());
    // Must come before aplicarFolha, which copies the fonts into the view.
    MudaFontGrid(TAMANHO_FONTE_PADRAO);
    // A configured number beyond the last scheme has no sheet: the view then keeps its present
    // colours and fonts.
    if (const TFolhaEstilos* folha = getFolha(CoresAplicacao::IDCorAplicacao())) {
        aplicarFolha(view, *folha);
    }
}

}  // namespace EstilosGrade
