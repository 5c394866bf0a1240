/*
 * Checks the grid style sheets: which scheme the INI files select, the colours and font sizes that
 * follow, and what a QTableView receives from them. It also checks the icon lists and the bitmaps
 * handed out from them. The sheets' font sizes are shared state that MudaFontGrid recalculates, so
 * the fixture resets them around each of its tests and gives each one its own program folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include "UArquivoIni.h"
#include "UArquivosIni.h"
#include "UCoresAplicacao.h"
#include "UEstilosGrade.h"
#include "UImageList.h"
#include "AplicacaoOffscreen.h"
#include "UPastaPrograma.h"

using namespace EstilosGrade;

namespace {

// The INI section that gravar writes to; the settings are found only if this matches the title the
// application reads them under.
const QString TITULO = QStringLiteral("Kestro Connect");

// A program folder of its own with the program's INI and "Layout.ini" written by the test.
class EstilosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
        // A width of 800 is below the 1024 needed for enlargement, so each test starts from size 8
        // whatever ran before it.
        MudaFontGrid(8, 800);
    }
    void TearDown() override
    {
        MudaFontGrid(8, 800);
        PastaPrograma::restaurar();
    }

    void gravar(const QString& arquivo, const QString& chave, qint64 valor)
    {
        TArquivoIni ini(arquivo);
        ini.escreverInteiro(TITULO, chave, valor);
        ini.salvar();
    }
    QString iniPrograma() const { return ArquivosIni::getCaminhoIniAplicacao(); }
    QString layout() const { return PastaPrograma::arquivo(QStringLiteral("Layout.ini")); }

    QTemporaryDir pasta;
};

TEST_F(EstilosTest, CorDeFundoDeCadaEsquema)
{
    EXPECT_EQ(CorFundo(0), QColor(Qt::white));
    // Schemes 1 to 8 have a coloured sheet. Outside 0 to 8 there is no sheet, so getFolha gives
    // null and CorFundo falls back to the white of scheme 0.
    for (int esquema = 1; esquema <= 8; ++esquema) {
        SCOPED_TRACE(esquema);
        ASSERT_NE(getFolha(esquema), nullptr);
        EXPECT_EQ(CorFundo(esquema), getFolha(esquema)->estilo(TPapel::Fundo).cor);
        EXPECT_NE(CorFundo(esquema), QColor(Qt::white));
    }
    EXPECT_EQ(getFolha(9), nullptr);
    EXPECT_EQ(getFolha(-1), nullptr);
    EXPECT_EQ(CorFundo(9), QColor(Qt::white));
}

// Which file and key decide the scheme, seen through the colour and the grid it gives.
TEST_F(EstilosTest, EsquemaEscolhidoPelosArquivos)
{
    struct Caso {
        const char* nome;
        int programa;  // -1: not written
        int layout;
        int esperado;
    };
    // An explicit 0 in the program's INI is a choice and hides the 6 of "Layout.ini", while a
    // missing key lets the search go on.
    const Caso casos[] = {
        {"nada gravado: esquema simples", -1, -1, 0},
        {"INI do programa", 3, -1, 3},
        {"INI do programa vence o Layout.ini", 3, 5, 3},
        {"so o Layout.ini", -1, 5, 5},
        {"zero no programa vence o Layout.ini", 0, 6, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one folder, so both files are removed first; a key left by the previous
        // case would decide this one.
        QFile::remove(iniPrograma());
        QFile::remove(layout());
        if (c.programa >= 0) {
            gravar(iniPrograma(), QStringLiteral("IDCorAplicacao"), c.programa);
        }
        if (c.layout >= 0) {
            gravar(layout(), QStringLiteral("IDCorAplicacao"), c.layout);
        }
        EXPECT_EQ(CoresAplicacao::IDCorAplicacao(), c.esperado);
        // Without an argument CorFundo uses the scheme found in the files, so it must agree with
        // asking for that number directly.
        EXPECT_EQ(CorFundo(), CorFundo(c.esperado));
        // A new grid for each case, so a colour found in its style sheet can only come from this
        // MudaCorGrid call.
        QTableView grade;
        MudaCorGrid(&grade);
        const QString corConteudo = getFolha(c.esperado)->estilo(TPapel::Cabecalho).cor.name();
        EXPECT_TRUE(grade.styleSheet().contains(corConteudo)) << grade.styleSheet().toStdString();
    }
}

TEST_F(EstilosTest, TamanhoDaFonte)
{
    struct Caso {
        int tamanho, chave, largura, esperado;
    };
    // The size grows by 2 only when the key is exactly 1 and the screen is at least 1024 wide: 8
    // becomes 10 at 1024 but stays 8 at 1023, and key 2 leaves it at 8 even at 1920.
    const Caso casos[] = {
        {8, 1, 1280, 10}, {8, 1, 800, 8}, {8, 0, 1280, 8}, {8, 1, 1024, 10},
        {8, 1, 1023, 8},  {10, 1, 1920, 12}, {9, 1, 1280, 11}, {8, 2, 1920, 8},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tamanho << " " << c.chave << " " << c.largura);
        EXPECT_EQ(tamanhoFonte(c.tamanho, c.chave, c.largura), c.esperado);
    }
}

// "Tamanho_Janelas" of Layout.ini enlarges the fonts of every coloured sheet on a wide
// screen; the plain sheet keeps its own.
TEST_F(EstilosTest, FontesDasFolhasComTamanhoJanelas)
{
    gravar(layout(), QStringLiteral("Tamanho_Janelas"), 1);
    // Read before the enlargement, to prove later that the plain sheet did not change.
    const int simples = getFolha(0)->estilo(TPapel::Conteudo).fonte.pointSize();
    // Sizes are recalculated only by this call, so it has to come after the setting is written.
    MudaFontGrid(8, 1280);
    for (int esquema = 1; esquema <= 8; ++esquema) {
        for (const TEstilo& e : getFolha(esquema)->estilos) {
            EXPECT_EQ(e.fonte.pointSize(), 10) << esquema;
        }
    }
    EXPECT_EQ(getFolha(0)->estilo(TPapel::Conteudo).fonte.pointSize(), simples);
    MudaFontGrid(8, 800);
    // The setting is still 1 here; the narrow width alone brings the fonts back to 8.
    EXPECT_EQ(getFolha(4)->estilo(TPapel::Rodape).fonte.pointSize(), 8);

    gravar(layout(), QStringLiteral("Tamanho_Janelas"), 0);
    MudaFontGrid(8, 1280);
    // The opposite case: the screen is wide, but with the setting at 0 the size stays at 8.
    EXPECT_EQ(getFolha(2)->estilo(TPapel::Cabecalho).fonte.pointSize(), 8);
}

TEST_F(EstilosTest, GradeRecebeAFolhaEAFonte)
{
    gravar(iniPrograma(), QStringLiteral("IDCorAplicacao"), 2);
    QTableView grade;
    MudaCorGrid(&grade);
    const TFolhaEstilos* folha = getFolha(2);
    EXPECT_TRUE(grade.styleSheet().contains(folha->estilo(TPapel::Selecao).cor.name()));
    // The font is set on the widget itself as well as through the sheet, so font() can be compared
    // with the content style.
    EXPECT_EQ(grade.font().pointSize(), folha->estilo(TPapel::Conteudo).fonte.pointSize());
    EXPECT_TRUE(grade.horizontalHeader()->font().bold());
}

TEST(ImageListTest, ListasEBitmaps)
{
    // Fills the four lists; it has to come before they are read.
    ImageList::registrarIconesPadrao();
    // Runs parallel to listas: position i holds the icon side in pixels expected of list i.
    const int tamanhos[] = {16, 24, 32, 96};
    TListaImagens* listas[] = {ImageList::getImageList16(), ImageList::getImageList24(),
                               ImageList::getImageList32(), ImageList::getImageList96()};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(listas[i], nullptr);
        EXPECT_EQ(listas[i]->count(), ImageList::QUANTIDADE_ICONES);
        EXPECT_EQ(listas[i]->getImagem(ImageList::icExcluir).size(), QSize(tamanhos[i], tamanhos[i]));
    }
    // drawn icons differ from each other and are not empty
    const QImage incluir = listas[0]->getImagem(ImageList::icIncluir).toImage();
    const QImage excluir = listas[0]->getImagem(ImageList::icExcluir).toImage();
    EXPECT_NE(incluir, excluir);
    // Pixel (8, 8) is at the middle of a 16 by 16 icon, where a drawn icon should not be fully
    // transparent.
    EXPECT_NE(incluir.pixel(8, 8), qRgba(0, 0, 0, 0));

    // The count is compared with this starting value, so bitmaps made earlier do not disturb the
    // check.
    const int antes = ImageList::quantidadeBitmaps();
    // The bitmap stays registered in ImageList, which counts it and frees it in finalizar, so the
    // test does not delete it.
    QPixmap* bitmap = ImageList::getBitmap(ImageList::icPesquisar, listas[2]);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->size(), QSize(32, 32));
    EXPECT_EQ(ImageList::quantidadeBitmaps(), antes + 1);
    // A bad index or a null list gives null and registers nothing, as the unchanged count below
    // shows.
    EXPECT_EQ(ImageList::getBitmap(99, listas[2]), nullptr);
    EXPECT_EQ(ImageList::getBitmap(0, nullptr), nullptr);
    EXPECT_EQ(ImageList::quantidadeBitmaps(), antes + 1);

    QPixmap grafico;
    ImageList::setBitmap16(ImageList::icConfirmar, grafico);
    EXPECT_EQ(grafico.toImage(), listas[0]->getImagem(ImageList::icConfirmar).toImage());
    // a failure leaves the graphic as it was
    ImageList::setBitmap16(99, grafico);
    EXPECT_EQ(grafico.size(), QSize(16, 16));
    // With the 96 list taken away, setBitmap96 has no source, so intacto must keep its 5 by 5
    // size.
    ImageList::setImageList96(nullptr);
    QPixmap intacto(5, 5);
    ImageList::setBitmap96(0, intacto);
    EXPECT_EQ(intacto.size(), QSize(5, 5));

    // Frees the registered bitmaps, so the pointer obtained above is no longer valid after this.
    ImageList::finalizar();
    EXPECT_EQ(ImageList::quantidadeBitmaps(), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
