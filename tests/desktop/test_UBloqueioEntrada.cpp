#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include "AplicacaoOffscreen.h"
#include "CaixasNaTela.h"
#include "UPastaPrograma.h"
#include "UUtilDesktop.h"
#include "UfrmAguardando.h"

using namespace Visualizacoes;

// While a window's work lets events through its wait window, the user's input reaches only the
// wait window and the modal windows opened since the wait began: a box told from a queued call,
// a dialog with its combo's list, a wait begun by such a dialog, a wait run by a timer.

namespace {

// A window whose work runs the wait: modal and on the screen before the wait begins, as a
// list window loading its first page from its showing. Counts the clicks its button gets.
struct TJanelaTrabalhando {
    TJanelaTrabalhando()
    {
        janela.resize(300, 200);
        botao = new QPushButton(QStringLiteral("Salvar"), &janela);
        QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
        janela.setWindowModality(Qt::ApplicationModal);
        janela.show();
    }
    QWidget janela;
    QPushButton* botao = nullptr;
    int cliques = 0;
};

// A dialog with a combo of two lines and a button that runs `trabalho`.
struct TDialogoComCombo {
    TDialogoComCombo()
    {
        dialogo.resize(260, 120);
        combo = new QComboBox(&dialogo);
        combo->addItems({QStringLiteral("Aberto"), QStringLiteral("Faturado")});
        combo->setGeometry(10, 10, 160, 24);
        botao = new QPushButton(QStringLiteral("Atualizar"), &dialogo);
        botao->setGeometry(10, 50, 100, 24);
        QObject::connect(botao, &QPushButton::clicked, [this] {
            ++cliques;
            if (trabalho) {
                trabalho();
            }
        });
    }
    QDialog dialogo;
    QComboBox* combo = nullptr;
    QPushButton* botao = nullptr;
    int cliques = 0;
    std::function<void()> trabalho;
};

// What the user does to a window: through its window, as the window system delivers input.
void clicarPelaJanela(QWidget* alvo)
{
    QWidget* janela = alvo->window();
    QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, Qt::NoModifier, alvo->mapTo(janela, alvo->rect().center()));
}

class BloqueioEntradaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    }
    void TearDown() override
    {
        while (frmAguardando) {
            destroiAguardando();
        }
        PastaPrograma::restaurar();
    }
    QTemporaryDir pasta;
    TDialogosNaTelaInstalados dialogos;
};

// The date field's "Data inválida." told from a queued call that runs inside the wait: the box
// takes each way of answering it, the work goes on and ends; the working window, modal but
// there before the wait, still gets nothing.
TEST_F(BloqueioEntradaTest, CaixaAbertaDuranteAEsperaRecebeAResposta)
{
    for (TEntradaCaixa entrada :
         {TEntradaCaixa::Clique, TEntradaCaixa::Enter, TEntradaCaixa::Esc, TEntradaCaixa::CaixaDeFechar}) {
        SCOPED_TRACE(nomeEntrada(entrada));
        TJanelaTrabalhando trabalho;
        TRespondedorCaixas respondedor(entrada);
        QTimer::singleShot(0, [&trabalho] {
            // the window system showing it again (restored from the task bar) is no opening
            QShowEvent mostrada;
            QSpontaneKeyEvent::setSpontaneous(&mostrada);
            QCoreApplication::instance()->notify(&trabalho.janela, &mostrada);
            clicarPelaJanela(trabalho.botao);
        });
        QTimer::singleShot(0, [] { Dialogos::aviso(QStringLiteral("Data inválida.")); });
        criaAguardando(QStringLiteral("Buscando dados..."), false, false);
        EXPECT_TRUE(respondedor.falhas().isEmpty()) << respondedor.falhas().join('\n').toStdString();
        EXPECT_EQ(respondedor.respondidas().join('|').toStdString(), "Data inválida.");
        const auto perguntas = dialogos->perguntas();
        ASSERT_FALSE(perguntas.isEmpty());
        EXPECT_TRUE(perguntas.last().duranteEspera);
        EXPECT_TRUE(perguntas.last().respondida);
        EXPECT_EQ(trabalho.cliques, 0) << "the working window got a click during its own wait";
        destroiAguardando();
        EXPECT_EQ(frmAguardando, nullptr);
        // after the wait the same click works
        clicarPelaJanela(trabalho.botao);
        EXPECT_EQ(trabalho.cliques, 1);
    }
}

// A question (Sim/Não) asked during the wait is answered by the button the user clicks.
TEST_F(BloqueioEntradaTest, PerguntaDuranteAEsperaTemARespostaClicada)
{
    for (const auto& [botao, esperado] : std::vector<std::pair<QMessageBox::StandardButton, bool>>{
             {QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
        TJanelaTrabalhando trabalho;
        TRespondedorCaixas respondedor(TEntradaCaixa::Clique, botao);
        bool resposta = !esperado;
        QTimer::singleShot(0, [&resposta] { resposta = Dialogos::confirmar(QStringLiteral("Deseja excluir?")); });
        criaAguardando();
        destroiAguardando();
        EXPECT_TRUE(respondedor.falhas().isEmpty()) << respondedor.falhas().join('\n').toStdString();
        EXPECT_EQ(resposta, esperado);
    }
}

// A dialog opened during the wait, and the list of its combo (a window of its own that belongs
// to the dialog), take the user's keys and clicks.
TEST_F(BloqueioEntradaTest, ListaDoComboDoDialogoAbertoDuranteAEspera)
{
    TJanelaTrabalhando trabalho;
    TDialogoComCombo d;
    int resultado = -1;
    QString falha;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, &d.dialogo, [&] {
            QTest::mouseClick(d.combo, Qt::LeftButton);
            QWidget* lista = d.combo->view()->window();
            if (!lista->isVisible()) {
                d.combo->showPopup();  // a style whose click does not open it
            }
            QTest::keyClick(lista->windowHandle(), Qt::Key_Down);
            QTest::keyClick(lista->windowHandle(), Qt::Key_Return);
            QTest::keyClick(d.dialogo.windowHandle(), Qt::Key_Escape);
            if (d.dialogo.isVisible()) {
                falha = QStringLiteral("the dialog stayed open");
                d.dialogo.hide();  // a close by code would meet the drop too
            }
        });
        resultado = d.dialogo.exec();
    });
    criaAguardando();
    destroiAguardando();
    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    EXPECT_EQ(resultado, QDialog::Rejected);
    EXPECT_FALSE(d.dialogo.isVisible());
    EXPECT_EQ(d.combo->currentIndex(), 1) << "the keys never reached the combo's list";
}

// A dialog opened during a wait whose button runs a wait of its own: during that wait the dialog
// gets no input (it is the working window now) while a box opened in it is answered; its end
// leaves the outer wait up; the dialog then takes input again, and the outer wait's end takes
// the wait window away.
TEST_F(BloqueioEntradaTest, EsperaDeUmDialogoAbertoDuranteOutraEspera)
{
    TJanelaTrabalhando trabalho;
    TDialogoComCombo d;
    TRespondedorCaixas respondedor(TEntradaCaixa::Enter);
    struct {
        int cliquesDuranteAInterna = -1;
        bool esperaDeFora = false;
        bool fechadoPeloEsc = false;
    } visto;
    d.trabalho = [&] {
        if (d.cliques > 1) {
            return;  // a click that reached it during its own wait
        }
        QTimer::singleShot(0, [&] { clicarPelaJanela(d.botao); });
        QTimer::singleShot(0, [] { Dialogos::erro(QStringLiteral("Falha ao atualizar.")); });
        criaAguardando(QStringLiteral("Atualizando..."));
        visto.cliquesDuranteAInterna = d.cliques;
        destroiAguardando();
        visto.esperaDeFora = frmAguardando != nullptr;
    };
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, &d.dialogo, [&] {
            clicarPelaJanela(d.botao);
            QTest::keyClick(d.dialogo.windowHandle(), Qt::Key_Escape);
            visto.fechadoPeloEsc = !d.dialogo.isVisible();
            if (d.dialogo.isVisible()) {
                d.dialogo.hide();  // a close by code would meet the drop too
            }
        });
        d.dialogo.exec();
    });
    criaAguardando();
    EXPECT_NE(frmAguardando, nullptr);
    destroiAguardando();
    EXPECT_EQ(frmAguardando, nullptr);
    EXPECT_EQ(d.cliques, 1) << "the dialog's button got a click during the dialog's own wait";
    EXPECT_EQ(visto.cliquesDuranteAInterna, 1);
    EXPECT_TRUE(visto.esperaDeFora) << "the dialog's wait took the outer one's window away";
    EXPECT_TRUE(visto.fechadoPeloEsc) << "the dialog got no input after its own wait";
    EXPECT_EQ(trabalho.cliques, 0);
    EXPECT_TRUE(respondedor.falhas().isEmpty()) << respondedor.falhas().join('\n').toStdString();
    EXPECT_EQ(respondedor.respondidas().join('|').toStdString(), "Falha ao atualizar.");
}

// A wait run by a timer inside another wait's events (another window's search filter, say):
// its end leaves the outer wait up, and the working window still gets no input until the outer
// wait ends. A wait whose end never came (its work failed half-way) ends with the outer one.
TEST_F(BloqueioEntradaTest, EsperaDeUmTimerDentroDeOutraEspera)
{
    for (const bool terminaAInterna : {true, false}) {
        SCOPED_TRACE(terminaAInterna ? "interna terminada" : "interna sem fim");
        TJanelaTrabalhando trabalho;
        bool esperaDeFora = false;
        QTimer::singleShot(0, [&] {
            criaAguardando(QStringLiteral("Atualizando Lista..."));
            if (terminaAInterna) {
                destroiAguardando();
            }
            esperaDeFora = frmAguardando != nullptr;
            clicarPelaJanela(trabalho.botao);
        });
        criaAguardando(QStringLiteral("Buscando dados..."), false, false);
        EXPECT_TRUE(esperaDeFora);
        EXPECT_EQ(trabalho.cliques, 0) << "the working window got a click during its own wait";
        destroiAguardando();
        EXPECT_EQ(frmAguardando, nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        clicarPelaJanela(trabalho.botao);
        EXPECT_EQ(trabalho.cliques, 1) << "the input stayed dropped after the wait";
    }
}

// A wait owned by its work (TEspera) ends once, and only itself: a wait run by a timer inside
// another's events, ended twice (its work's end and the end of its scope), a wait left by a
// failure, a wait whose level a program's own plain pair ended first, a wait asked for by the outer
// work itself at the same depth (which goes on under the outer one): none takes the outer wait's
// window, its cursor or its drop of the working window's input away; the outer wait's own end does.
TEST_F(BloqueioEntradaTest, CadaEsperaTerminaUmaVezSoAQueComecou)
{
    struct Caso {
        const char* nome;
        std::function<void()> interna;  // run inside the outer wait
        bool dosEventos;                 // from the outer wait's events, else by the outer work itself
    };
    const std::vector<Caso> casos = {
        {"terminada duas vezes", [] {
             TEspera espera(QStringLiteral("Atualizando Lista..."));
             espera.encerrar();
             espera.encerrar();
         }, true},
        {"terminada e saída do escopo", [] {
             TEspera espera(QStringLiteral("Atualizando Lista..."));
             espera.encerrar();
         }, true},
        {"saída por uma falha", [] {
             try {
                 TEspera espera(QStringLiteral("Atualizando Lista..."));
                 throw std::runtime_error("falha na carga");
             } catch (const std::runtime_error&) {
             }
         }, true},
        {"com uma espera do programa dentro", [] {
             // the framework's plain pair, begun and ended by a program's code inside this wait: its end
             // ends the innermost wait, this one, which then has nothing left to end
             TEspera espera(QStringLiteral("Atualizando Lista..."));
             criaAguardando(QStringLiteral("Gravando..."));
             destroiAguardando();
         }, true},
        {"mesma profundidade, pelo trabalho de fora", [] {
             TEspera espera(QStringLiteral("Atualizando Lista..."), true);
             espera.encerrar();
         }, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TJanelaTrabalhando trabalho;
        QPointer<TfrmAguardando> deFora;
        bool esperaDeFora = false;
        bool cursor = false;
        const auto verDepois = [&] {
            esperaDeFora = frmAguardando && frmAguardando == deFora.data();
            cursor = QApplication::overrideCursor() != nullptr;
            clicarPelaJanela(trabalho.botao);
        };
        if (caso.dosEventos) {
            QTimer::singleShot(0, [&] {
                deFora = frmAguardando;
                caso.interna();
                verDepois();
            });
        }
        {
            TEspera espera(QStringLiteral("Buscando dados..."), false, false);
            if (!caso.dosEventos) {
                deFora = frmAguardando;
                caso.interna();
                verDepois();
            }
            EXPECT_TRUE(esperaDeFora) << "the inner wait took the outer one's window away";
            EXPECT_TRUE(cursor);
            EXPECT_EQ(trabalho.cliques, 0) << "the working window got a click during its own wait";
            EXPECT_EQ(frmAguardando, deFora.data());
        }
        EXPECT_EQ(frmAguardando, nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        clicarPelaJanela(trabalho.botao);
        EXPECT_EQ(trabalho.cliques, 1) << "the input stayed dropped after the wait";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
