/*
 * These tests check the log viewer and the log listing behind it against a temporary program
 * folder that the fixture fills before each test. The listing is first tested alone, then through
 * a window driven by mouse and button, and last through the modal call that a user action would
 * make. Expected names come from the files written in the fixture, so a change to that set changes
 * the counts in the tests. The program folder is redirected for the whole process, and the fixture
 * must restore it afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AplicacaoOffscreen.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "UVisualizadorLogs.h"
#include "comum/Espera.h"

namespace {

// The fatal assertion leaves only this helper, so a caller goes on after a failed open. The file
// is closed when f goes out of scope, which puts the bytes on disk before the next step reads
// them.
void gravar(const QString& caminho, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A program folder with logs of this month and of an earlier month.
class VisualizadorLogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("Programa"));
        const QString mes = Sistema::getDiretorioLog();
        // Stops before anything is written if the log folder is not inside the temporary one, so
        // that test files never land in a real log folder.
        ASSERT_TRUE(mes.startsWith(pasta.path()));
        // Year and month are both taken from the shifted date, because in January the earlier
        // month belongs to the year before: January 2024 gives December 2023.
        const QDate anterior = QDate::currentDate().addMonths(-1);
        const QString antigo = pasta.path() + QStringLiteral("/Logs/Programa/%1/%2/")
                                                  .arg(anterior.year())
                                                  .arg(Sistema::nomeMes(anterior.month()));
        // "Execução iniciada" in Windows-1252, as the log writer writes it
        gravar(mes + QStringLiteral("Programa.exe.txt"), QByteArray("Execu\xe7\xe3o iniciada\r\nfim\r\n"));
        gravar(mes + QStringLiteral("scripts.txt"), QByteArray("select 1\r\n"));
        // The next files must stay out of the listing: one has another extension, one sits in a
        // subfolder and one belongs to the earlier month.
        gravar(mes + QStringLiteral("retorno.xml"), QByteArray("<x/>"));
        gravar(mes + QStringLiteral("sub/dentro.txt"), QByteArray("x"));
        gravar(antigo + QStringLiteral("velho.txt"), QByteArray("velho"));
    }
    void TearDown() override { PastaPrograma::restaurar(); }

    QTemporaryDir pasta;
};

TEST_F(VisualizadorLogsTest, SoOsTextosDoMesAtual)
{
    EXPECT_EQ(Sistema::listarArquivosLog(Sistema::getDiretorioLog()),
              (QStringList{QStringLiteral("Programa.exe.txt"), QStringLiteral("scripts.txt")}));
    // A missing folder and an empty path both give an empty list instead of an error.
    EXPECT_TRUE(Sistema::listarArquivosLog(pasta.path() + QStringLiteral("/nao-existe")).isEmpty());
    EXPECT_TRUE(Sistema::listarArquivosLog(QString()).isEmpty());
}

TEST_F(VisualizadorLogsTest, JanelaListaEMostraOArquivoEscolhido)
{
    TfrmVisualizadorLogs janela;
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Visualizador de Logs"));
    EXPECT_EQ(janela.size(), QSize(800, 600));
    auto* botao = janela.findChild<QPushButton*>(QStringLiteral("btnAtualizar"));
    ASSERT_NE(botao, nullptr);
    EXPECT_EQ(botao->text(), QStringLiteral("Atualizar"));
    EXPECT_EQ(botao->pos(), QPoint(10, 8));
    EXPECT_EQ(botao->parentWidget()->height(), 40);
    EXPECT_EQ(janela.memo()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // listed before the window shows
    ASSERT_EQ(janela.lstArquivos()->count(), 2);
    EXPECT_EQ(janela.lstArquivos()->item(0)->text(), QStringLiteral("Programa.exe.txt"));

    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela, Espera::LIMITE_MS));
    EXPECT_EQ(janela.lstArquivos()->width(), 200);
    QListWidget* lista = janela.lstArquivos();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list widget itself.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(0)).center());
    // The bytes E7 and E3 must come out as ç and ã, which proves the file is decoded as
    // Windows-1252; read as UTF-8 they would be invalid.
    EXPECT_TRUE(janela.memo()->toPlainText().startsWith(QStringLiteral("Execução iniciada")));

    // a file written later shows after "Atualizar"
    gravar(Sistema::getDiretorioLog() + QStringLiteral("Json Converter.txt"), QByteArray("{}"));
    // Writing the file changes nothing in the open window; the list is read again only when the
    // button is pressed.
    EXPECT_EQ(lista->count(), 2);
    botao->click();
    EXPECT_EQ(lista->count(), 3);
}

// Sistema::mostrarLogs opens the window modally over the current month's folder.
TEST_F(VisualizadorLogsTest, MostrarLogsAbreAJanelaModal)
{
    QStringList listados;
    // Queued before the call below because that call blocks: the lambda runs inside the modal
    // event loop, while the captured list is still alive.
    QTimer::singleShot(0, [&] {
        auto* janela = qobject_cast<TfrmVisualizadorLogs*>(QApplication::activeModalWidget());
        // When no active modal widget of this type is reported, the visible top-level windows are
        // searched instead.
        if (!janela) {
            const auto janelas = QApplication::topLevelWidgets();
            for (QWidget* w : janelas) {
                if (auto* v = qobject_cast<TfrmVisualizadorLogs*>(w); v && v->isVisible()) {
                    janela = v;
                }
            }
        }
        ASSERT_NE(janela, nullptr);
        EXPECT_TRUE(janela->isModal());
        for (int i = 0; i < janela->lstArquivos()->count(); ++i) {
            listados.append(janela->lstArquivos()->item(i)->text());
        }
        // Ends the modal loop, which lets mostrarLogs return and the collected names be compared.
        janela->reject();
    });
    Sistema::mostrarLogs();
    EXPECT_EQ(listados, (QStringList{QStringLiteral("Programa.exe.txt"), QStringLiteral("scripts.txt")}));
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
