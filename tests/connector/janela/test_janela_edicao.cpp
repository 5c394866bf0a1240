// The fields of the main window as a user works them: typed with the keys and
// turned with the mouse wheel while the window's refresh ticks run (driven by a
// manual clock), so that what the user types is never overwritten nor stored
// half typed, and the wheel scrolls the pages instead of changing what is under
// the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>

#include "ImpressaoQt.h"
#include "JanelaTeste.h"
#include "ProxyTcp.h"
#include "RelogioManual.h"
#include "ServicoSimulado.h"
#include "UArquivoIni.h"
#include "UArquivos.h"
#include "UInstalacao.h"
#include "comum/DialogosTeste.h"
#include "controls/RodaTeste.h"
#include "janela/UBandeja.h"
#include "janela/UControladorJanela.h"
#include "janela/UErroAplicacao.h"
#include "janela/UfrmMainForm.h"
#include "mcDateEdit.h"
#include "mcSpinEdit.h"

namespace {

constexpr int TICK_MS = 1000;
constexpr qint64 MS_MINUTO = 60 * 1000;

class JanelaEdicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // nothing listens there: the connectivity test fails at once
        Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:%1").arg(TProxyTcp::portaLivre()));
        dialogos->padrao = Dialogos::TResposta::Sim;
    }
    void TearDown() override { Arquivos::aguardarEscrita(5000); }

    // The window shown and active, its refresh ticking every second (as while the
    // send countdown runs), on the settings page's tab `aba`.
    void abrir(TFrmMainForm& janela, TTela::TAbaConfiguracao aba)
    {
        janela.bandeja().setDisponibilidade([] { return false; });
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        QApplication::processEvents();
        TControladorJanela& c = janela.controlador();
        c.timerReconexao().setAtivo(false);
        c.estado().sistemaOnline = true;
        c.tmrIntervalo().setAtivo(true);
        janela.findChild<QTabWidget*>(QStringLiteral("pagePrincipal"))->setCurrentIndex(TTela::pgConfiguracao);
        janela.findChild<QTabWidget*>(QStringLiteral("pgcConfiguracao"))->setCurrentIndex(aba);
        QApplication::processEvents();
    }

    // The local database with its tables, and the manifest rows read from it.
    void abrirBanco(TControladorJanela& c)
    {
        const QString banco = pasta.arquivo(QStringLiteral("KestroConnect.db"));
        QString erro;
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(banco, &erro)) << erro.toStdString();
        c.banco().banco().abrir(banco);
        c.paginaManifesto().abrir();
    }

    // A key, then one tick of the refresh.
    void tecla(QWidget* campo, Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
    {
        QTest::keyClick(campo, tecla, modificadores);
        relogio.avancar(TICK_MS);
    }
    void letra(QWidget* campo, QChar c)
    {
        QTest::keyClick(campo, c.toLatin1());
        relogio.avancar(TICK_MS);
    }

    QString intervaloNoIni() const
    {
        return TArquivoIni(pasta.arquivo(QStringLiteral("kestroconnect.ini")))
            .lerTexto(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO"));
    }

    static void focar(QWidget* campo)
    {
        campo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([campo] { return campo->hasFocus(); }));
    }

    JanelaTeste::TPasta pasta;
    TDialogosInstalados dialogos;
    TRelogioManual relogio;
};

// The middle of the field is in view, the field (or a part of it) under the pointer there.
bool sobOPonteiro(QWidget* campo)
{
    QWidget* janela = campo->window();
    QWidget* sob = janela->childAt(campo->mapTo(janela, campo->rect().center()));
    return sob == campo || campo->isAncestorOf(sob);
}

// Where a spin edit's up arrow is drawn.
QPoint setaAcima(QAbstractSpinBox* spin)
{
    QStyleOptionSpinBox opcao;
    opcao.initFrom(spin);
    opcao.rect = spin->rect();
    opcao.subControls = QStyle::SC_All;
    opcao.buttonSymbols = spin->buttonSymbols();
    opcao.frame = spin->hasFrame();
    opcao.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &opcao, QStyle::SC_SpinBoxUp, spin).center();
}

// " Intervalo para o manifesto (minutos)" typed key by key, one refresh after each
// key: the field keeps what is typed, nothing is stored nor given to the timer
// until the edit is done (Tab or Enter), and then the number the field shows,
// within 1 .. 35,791.
TEST_F(JanelaEdicao, IntervaloDigitadoSoEGravadoAoTerminarComOQueOCampoMostra)
{
    TFrmMainForm janela(relogio.fabrica());
    ASSERT_NO_FATAL_FAILURE(abrir(janela, TTela::acGerenciamento));
    TControladorJanela& c = janela.controlador();
    auto* spin = janela.findChild<TmcSpinEdit*>(QStringLiteral("edtIntervaloManifesto"));
    ASSERT_NE(spin, nullptr);
    ASSERT_EQ(spin->text(), QStringLiteral("45"));

    const struct {
        QString digitado;
        Qt::Key fim;
        int gravado;   // what the field then shows and the settings hold
    } casos[] = {
        {QStringLiteral("12"), Qt::Key_Tab, 12},
        {QStringLiteral("40000"), Qt::Key_Tab, 35791},
        {QStringLiteral("120"), Qt::Key_Return, 120},
        {QStringLiteral("35792"), Qt::Key_Tab, 35791},
        {QStringLiteral("100000"), Qt::Key_Return, 35791},
        {QStringLiteral("0"), Qt::Key_Tab, 1},
        {QString(), Qt::Key_Tab, 1},   // emptied and left: the number it held
        {QStringLiteral("7"), Qt::Key_Tab, 7},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado.toStdString());
        ASSERT_NO_FATAL_FAILURE(focar(spin));
        const QString noIni = intervaloNoIni();
        const int timerAntes = c.timerManifesto().getIntervalo();
        // everything selected, and still selected after a refresh: the first key replaces it
        tecla(spin, Qt::Key_A, Qt::ControlModifier);
        if (caso.digitado.isEmpty()) {
            tecla(spin, Qt::Key_Backspace);
            relogio.avancar(2 * TICK_MS);
            EXPECT_EQ(spin->text(), QString()) << "a refresh brought a number back";
        }
        QString mostrado;
        for (const QChar ch : caso.digitado) {
            letra(spin, ch);
            mostrado += ch;
            EXPECT_EQ(spin->text(), mostrado);
            EXPECT_EQ(intervaloNoIni(), noIni) << "stored while typing";
            EXPECT_EQ(c.timerManifesto().getIntervalo(), timerAntes);
        }
        tecla(spin, caso.fim);
        EXPECT_FALSE(spin->hasFocus());
        EXPECT_EQ(spin->text(), QString::number(caso.gravado));
        EXPECT_EQ(c.tela().intervaloManifesto, caso.gravado);
        EXPECT_EQ(c.timerManifesto().getIntervalo(), caso.gravado * MS_MINUTO);
        EXPECT_EQ(intervaloNoIni(), QString::number(caso.gravado));
    }

    // the spin buttons and Page Up take the value at once, the field still focused
    ASSERT_NO_FATAL_FAILURE(focar(spin));
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, setaAcima(spin));
    EXPECT_EQ(spin->text(), QStringLiteral("8"));
    EXPECT_EQ(intervaloNoIni(), QStringLiteral("8"));
    tecla(spin, Qt::Key_PageUp);
    EXPECT_EQ(intervaloNoIni(), QStringLiteral("18"));
    EXPECT_EQ(c.timerManifesto().getIntervalo(), 18 * MS_MINUTO);
    EXPECT_TRUE(spin->hasFocus());
    EXPECT_TRUE(dialogos->textos().isEmpty()) << dialogos->textos().join(QLatin1Char('\n')).toStdString();
    c.encerrar();
}

// The other fields that a refresh or the send cycle writes: the date filter, the
// check boxes, the folder being typed, the manifest row being edited.
TEST_F(JanelaEdicao, OQueOUsuarioDigitaNosOutrosCamposSobreviveAosRefrescos)
{
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    ASSERT_NO_FATAL_FAILURE(abrirBanco(c));
    c.mostrarFiltroData(QDate(2024, 1, 1));
    ASSERT_NO_FATAL_FAILURE(abrir(janela, TTela::acManifesto));

    // "A partir de:": the cycle shows the date it synchronised while the user types another
    janela.findChild<QTabWidget*>(QStringLiteral("pagePrincipal"))->setCurrentIndex(TTela::pgPrincipal);
    auto* filtro = janela.findChild<TmcDateEdit*>(QStringLiteral("edtDataFiltro"));
    ASSERT_NE(filtro, nullptr);
    ASSERT_NO_FATAL_FAILURE(focar(filtro));
    tecla(filtro, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : QStringLiteral("15/03")) {
        letra(filtro, ch);
    }
    c.mostrarFiltroData(QDate(2024, 2, 2));
    relogio.avancar(TICK_MS);
    EXPECT_EQ(filtro->text(), QStringLiteral("15/03"));
    for (const QChar ch : QStringLiteral("/2024")) {
        letra(filtro, ch);
    }
    tecla(filtro, Qt::Key_Tab);
    EXPECT_EQ(c.tela().dataFiltro, QDate(2024, 3, 15));
    EXPECT_EQ(filtro->text(), QStringLiteral("15/03/2024"));
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("lblDataValidacao"))->text(),
              QStringLiteral("Data não sincronizada."));

    // "Cancelar próximo envio": clicked, it stays as clicked through the refreshes
    auto* cancelar = janela.findChild<QCheckBox*>(QStringLiteral("ckbCancelarProximoEnvio"));
    ASSERT_NE(cancelar, nullptr);
    QTest::mouseClick(cancelar, Qt::LeftButton, Qt::NoModifier, QPoint(8, cancelar->height() / 2));
    relogio.avancar(2 * TICK_MS);
    EXPECT_TRUE(cancelar->isChecked());
    EXPECT_TRUE(c.isCancelarProximoEnvio());

    // a folder being typed, while a cycle ends and the folder list is read again
    janela.findChild<QTabWidget*>(QStringLiteral("pagePrincipal"))->setCurrentIndex(TTela::pgConfiguracao);
    auto* diretorio = janela.findChild<QLineEdit*>(QStringLiteral("edtDiretorio"));
    ASSERT_NE(diretorio, nullptr);
    ASSERT_NO_FATAL_FAILURE(focar(diretorio));
    QTest::keyClicks(diretorio, QStringLiteral("/notas/filial"));
    c.pausarListaDiretorios(true);
    relogio.avancar(TICK_MS);
    c.pausarListaDiretorios(false);
    c.habilitaCampos();
    relogio.avancar(TICK_MS);
    EXPECT_EQ(diretorio->text(), QStringLiteral("/notas/filial"));

    // a manifest row being included: a send cycle starting and ending shows the
    // page again while the user types its NSU and its start date
    janela.findChild<QPushButton*>(QStringLiteral("btnIncluirConfiguracaoManifesto"))->click();
    QApplication::processEvents();
    auto* nsu = janela.findChild<TmcSpinEdit*>(QStringLiteral("edtUltimoNsuNfe"));
    auto* inicio = janela.findChild<TmcDateEdit*>(QStringLiteral("edtDataInicial"));
    ASSERT_NE(nsu, nullptr);
    ASSERT_NE(inicio, nullptr);
    ASSERT_TRUE(nsu->isVisible());
    ASSERT_NO_FATAL_FAILURE(focar(nsu));
    tecla(nsu, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : QStringLiteral("1234")) {
        letra(nsu, ch);
        c.estado().processando = !c.estado().processando;
        c.habilitaCampos();
    }
    EXPECT_EQ(nsu->text(), QStringLiteral("1234"));
    ASSERT_NO_FATAL_FAILURE(focar(inicio));
    EXPECT_EQ(c.paginaManifesto().valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 1234);
    for (const QChar ch : QStringLiteral("01/02/2025")) {
        letra(inicio, ch);
        c.habilitaCampos();
    }
    EXPECT_EQ(inicio->text(), QStringLiteral("01/02/2025"));
    // a negative NSU typed is taken as 0, on the row and on the screen
    ASSERT_NO_FATAL_FAILURE(focar(nsu));
    EXPECT_EQ(c.paginaManifesto().valor(ConfiguracaoManifesto::DATA_INICIAL).toDate(), QDate(2025, 2, 1));
    tecla(nsu, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : QStringLiteral("-5")) {
        letra(nsu, ch);
    }
    tecla(nsu, Qt::Key_Tab);
    EXPECT_EQ(c.paginaManifesto().valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 0);
    EXPECT_EQ(nsu->text(), QStringLiteral("0"));
    c.estado().processando = false;
    c.paginaManifesto().btnCancelaConfiguracaoManifestoClick();
    c.encerrar();
    c.banco().banco().fechar();
}

// A turn of the wheel over a field of a page that scrolls: the page scrolls, the
// field keeps its value and nothing is stored; once the user focused the field,
// the wheel steps it.
TEST_F(JanelaEdicao, RodaRolaAsPaginasESoPassaOCampoFocado)
{
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    ASSERT_NO_FATAL_FAILURE(abrirBanco(c));
    ASSERT_NO_FATAL_FAILURE(abrir(janela, TTela::acGerenciamento));
    janela.resize(TControladorJanela::JANELA_LARGURA, TControladorJanela::JANELA_ALTURA);
    QApplication::processEvents();
    auto* diretorio = janela.findChild<QLineEdit*>(QStringLiteral("edtDiretorio"));
    ASSERT_NO_FATAL_FAILURE(focar(diretorio));

    // "Gerenciamento"
    auto* gerenciamento = janela.findChild<QScrollArea*>(QStringLiteral("tabGerenciamentoRolagem"));
    auto* intervalo = janela.findChild<TmcSpinEdit*>(QStringLiteral("edtIntervaloManifesto"));
    ASSERT_NE(gerenciamento, nullptr);
    ASSERT_NE(intervalo, nullptr);
    ASSERT_TRUE(intervalo->isVisible());
    const bool rola = gerenciamento->verticalScrollBar()->maximum() > 0;
    for (const int delta : {-120, 120, -120}) {
        const int antes = gerenciamento->verticalScrollBar()->value();
        ASSERT_TRUE(sobOPonteiro(intervalo));
        const bool tomada = girarRodaSobre(intervalo, delta);
        relogio.avancar(TICK_MS);
        EXPECT_EQ(intervalo->value(), 45);
        EXPECT_EQ(intervaloNoIni(), QString());
        if (rola) {
            EXPECT_NE(gerenciamento->verticalScrollBar()->value(), antes) << delta;
        } else {
            // the page fits: nothing to scroll, and nobody took the turn
            EXPECT_FALSE(tomada) << delta;
        }
    }
    EXPECT_TRUE(diretorio->hasFocus());
    ASSERT_NO_FATAL_FAILURE(focar(intervalo));
    EXPECT_TRUE(girarRodaSobre(intervalo, 120));
    EXPECT_EQ(intervalo->value(), 46);
    EXPECT_EQ(intervaloNoIni(), QStringLiteral("46"));
    EXPECT_EQ(c.timerManifesto().getIntervalo(), 46 * MS_MINUTO);

    // "Manifesto" > "Incluir": the row's form is taller than the tab at this size
    ASSERT_NO_FATAL_FAILURE(focar(diretorio));
    janela.findChild<QTabWidget*>(QStringLiteral("pgcConfiguracao"))->setCurrentIndex(TTela::acManifesto);
    janela.findChild<QPushButton*>(QStringLiteral("btnIncluirConfiguracaoManifesto"))->click();
    QApplication::processEvents();
    auto* formulario = janela.findChild<QScrollArea*>(QStringLiteral("tabDadosManifestoRolagem"));
    ASSERT_NE(formulario, nullptr);
    ASSERT_TRUE(formulario->isVisible());
    QScrollBar* barra = formulario->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0) << "the form fits: nothing to scroll";
    auto* nsu = janela.findChild<TmcSpinEdit*>(QStringLiteral("edtUltimoNsuNfe"));
    auto* uf = janela.findChild<QComboBox*>(QStringLiteral("cbxUF"));
    auto* inicio = janela.findChild<TmcDateEdit*>(QStringLiteral("edtDataInicial"));
    ASSERT_NE(nsu, nullptr);
    ASSERT_NE(uf, nullptr);
    ASSERT_NE(inicio, nullptr);
    ASSERT_NO_FATAL_FAILURE(focar(diretorio));
    for (QWidget* campo : std::initializer_list<QWidget*>{uf, inicio, nsu}) {
        SCOPED_TRACE(campo->objectName().toStdString());
        formulario->ensureWidgetVisible(campo, 0, 0);
        QApplication::processEvents();
        ASSERT_TRUE(sobOPonteiro(campo));
        // toward the end of the form, or back when it is there already
        const int delta = barra->value() < barra->maximum() ? -120 : 120;
        const int antes = barra->value();
        girarRodaSobre(campo, delta);
        EXPECT_NE(barra->value(), antes) << "the form did not scroll";
    }
    // three notches over each, as a user wheels down the form to its buttons
    for (int i = 0; i < 3; ++i) {
        for (QWidget* campo : std::initializer_list<QWidget*>{nsu, uf, inicio}) {
            formulario->ensureWidgetVisible(campo, 0, 0);
            QApplication::processEvents();
            ASSERT_TRUE(sobOPonteiro(campo)) << campo->objectName().toStdString();
            girarRodaSobre(campo, -120);
            relogio.avancar(TICK_MS);
        }
    }
    EXPECT_EQ(nsu->text(), QStringLiteral("0"));
    EXPECT_EQ(uf->currentIndex(), -1);
    EXPECT_EQ(inicio->text(), QString());
    EXPECT_EQ(c.paginaManifesto().valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 0);
    EXPECT_TRUE(c.paginaManifesto().valor(ConfiguracaoManifesto::UF).toString().isEmpty());
    EXPECT_TRUE(diretorio->hasFocus());

    // focused, the NSU and the state step with the wheel, and the form stays
    formulario->ensureWidgetVisible(nsu, 0, 0);
    ASSERT_NO_FATAL_FAILURE(focar(nsu));
    const int parado = barra->value();
    EXPECT_TRUE(girarRodaSobre(nsu, 120));
    EXPECT_EQ(nsu->text(), QStringLiteral("1"));
    EXPECT_EQ(c.paginaManifesto().valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 1);
    EXPECT_EQ(barra->value(), parado);
    formulario->ensureWidgetVisible(uf, 0, 0);
    ASSERT_NO_FATAL_FAILURE(focar(uf));
    uf->setCurrentIndex(0);
    EXPECT_TRUE(girarRodaSobre(uf, -120));
    EXPECT_EQ(uf->currentText(), QStringLiteral("AL"));
    EXPECT_EQ(c.paginaManifesto().valor(ConfiguracaoManifesto::UF).toString(), QStringLiteral("AL"));
    c.paginaManifesto().btnCancelaConfiguracaoManifestoClick();
    c.encerrar();
    c.banco().banco().fechar();
}

// A settings file that is there but cannot be read (a folder at its path).
class ConfiguracaoIlegivel : public JanelaEdicao {
protected:
    // The program's log, as written so far.
    QString log() const
    {
        Arquivos::aguardarEscrita(5000);
        QString texto;
        QDirIterator it(pasta.arquivo(QStringLiteral("Logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            texto += QString::fromLatin1(Arquivos::lerBytes(it.next()));
        }
        return texto;
    }
};

// instalacao.ini: told as what it is (which file, why) in a box, the title and
// the log, never as a connection failure: no reconnect countdown, no "OFFLINE".
TEST_F(ConfiguracaoIlegivel, InstalacaoIlegivelNaoPareceQuedaDeConexao)
{
    const QString instalacao = pasta.arquivo(QStringLiteral("instalacao.ini"));
    ASSERT_TRUE(QFile::remove(instalacao));
    ASSERT_TRUE(QDir().mkdir(instalacao));
    TFrmMainForm janela(relogio.fabrica());
    TControladorJanela& c = janela.controlador();
    janela.bandeja().setDisponibilidade([] { return false; });
    janela.show();
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return !dialogos->textos().isEmpty(); }, 10000));
    const QString mensagem = dialogos->textos().first();
    EXPECT_TRUE(mensagem.contains(instalacao)) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("configurações da instalação"))) << mensagem.toStdString();
    auto* titulo = janela.findChild<QLabel*>(QStringLiteral("lblTitle"));
    EXPECT_EQ(titulo->text(), QStringLiteral("Kestro Connect - instalacao.ini ilegível"));
    EXPECT_FALSE(c.timerReconexao().isAtivo());
    relogio.avancar(10 * TICK_MS);
    EXPECT_EQ(titulo->text(), QStringLiteral("Kestro Connect - instalacao.ini ilegível"));
    EXPECT_EQ(janela.findChild<QLabel*>(QStringLiteral("pnlStatusView"))->text(), QStringLiteral("Desativado"));
    EXPECT_TRUE(log().contains(instalacao)) << log().toStdString();

    // also when it goes while the program waits for the connection to come back
    QDir().rmdir(instalacao);
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:%1").arg(TProxyTcp::portaLivre()));
    c.ajustarAmbienteSemConexao();
    relogio.avancar(TICK_MS);
    ASSERT_TRUE(titulo->text().contains(QStringLiteral("OFFLINE")));
    ASSERT_TRUE(QFile::remove(instalacao));
    ASSERT_TRUE(QDir().mkdir(instalacao));
    dialogos->limpar();
    relogio.avancar(TICK_MS);
    EXPECT_EQ(titulo->text(), QStringLiteral("Kestro Connect - instalacao.ini ilegível"));
    EXPECT_FALSE(c.timerReconexao().isAtivo());
    ASSERT_EQ(dialogos->textos().size(), 1);
    EXPECT_TRUE(dialogos->textos().first().contains(instalacao));
    c.encerrar();
}

// kestroconnect.ini: the defaults are told at the first showing, and a save the
// file refuses leaves the fields showing what is stored.
TEST_F(ConfiguracaoIlegivel, ConfiguracaoDoProgramaIlegivelAvisaEOsCamposMostramOQueValeu)
{
    const QString arquivo = pasta.arquivo(QStringLiteral("kestroconnect.ini"));
    ASSERT_TRUE(QDir().mkdir(arquivo));
    TFrmMainForm janela(relogio.fabrica());
    ASSERT_NO_FATAL_FAILURE(abrir(janela, TTela::acGerenciamento));
    TControladorJanela& c = janela.controlador();
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return !dialogos->textos().isEmpty(); }, 10000));
    EXPECT_TRUE(dialogos->textos().first().contains(arquivo)) << dialogos->textos().first().toStdString();
    EXPECT_TRUE(dialogos->textos().first().contains(QStringLiteral("padrão"))) << dialogos->textos().first().toStdString();
    EXPECT_TRUE(log().contains(arquivo)) << log().toStdString();
    dialogos->limpar();

    auto* gerenciar = janela.findChild<QCheckBox*>(QStringLiteral("ckbConfiguracaoGerenciamentoNfe"));
    ASSERT_NE(gerenciar, nullptr);
    ASSERT_TRUE(gerenciar->isChecked());
    QTest::mouseClick(gerenciar, Qt::LeftButton, Qt::NoModifier, QPoint(8, gerenciar->height() / 2));
    EXPECT_EQ(dialogos->textos().size(), 1);
    EXPECT_TRUE(gerenciar->isChecked());
    EXPECT_TRUE(c.tela().gerenciarNfe);
    relogio.avancar(TICK_MS);
    EXPECT_TRUE(gerenciar->isChecked());

    auto* spin = janela.findChild<TmcSpinEdit*>(QStringLiteral("edtIntervaloManifesto"));
    ASSERT_NO_FATAL_FAILURE(focar(spin));
    tecla(spin, Qt::Key_A, Qt::ControlModifier);
    letra(spin, QLatin1Char('9'));
    // at once, not only at the next refresh (which runs only while the countdown does)
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(dialogos->textos().size(), 2);
    EXPECT_EQ(spin->text(), QStringLiteral("45"));
    EXPECT_EQ(c.tela().intervaloManifesto, 45);
    EXPECT_EQ(c.timerManifesto().getIntervalo(), 45 * MS_MINUTO);
    c.encerrar();
}

// A value of kestroconnect.ini that the program does not take as written (text
// after the number, past 64 bits, out of range, not a Boolean) is logged with
// what the program takes instead.
TEST_F(ConfiguracaoIlegivel, ValorDoIniNaoTomadoComoEscritoFicaNoLog)
{
    const struct {
        const char* escrito;
        int minutos;
        bool registrado;
    } casos[] = {
        {"10", 10, false},
        {"45abc", 45, true},
        {"99999999999999999999", 45, true},
        {"0", 45, true},
        {"-3", 45, true},
        {"", 45, true},
        {"35792", 35791, true},
    };
    const QString arquivo = pasta.arquivo(QStringLiteral("kestroconnect.ini"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.escrito);
        {
            TArquivoIni ini(arquivo);
            ini.escreverTexto(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO"),
                              QString::fromLatin1(caso.escrito));
            ini.escreverTexto(QStringLiteral("config"), QStringLiteral("GERENCIARNFE"), QStringLiteral("talvez"));
            ini.salvar();
        }
        TControladorJanela c(relogio.fabrica());
        EXPECT_EQ(c.tela().intervaloManifesto, caso.minutos);
        EXPECT_EQ(c.timerManifesto().getIntervalo(), caso.minutos * MS_MINUTO);
        EXPECT_TRUE(c.tela().gerenciarNfe);
        const QString linha = QStringLiteral("(INTERVALO_MANIFESTO=%1): usados %2 minutos")
                                  .arg(QString::fromLatin1(caso.escrito))
                                  .arg(caso.minutos);
        EXPECT_EQ(log().contains(linha), caso.registrado) << log().toStdString();
    }
    EXPECT_TRUE(log().contains(QStringLiteral("(GERENCIARNFE=talvez)"))) << log().toStdString();
    // a missing key is the default, not a fault
    QFile::remove(arquivo);
    const qsizetype linhas = log().count(QLatin1Char('\n'));
    TControladorJanela c(relogio.fabrica());
    EXPECT_EQ(c.tela().intervaloManifesto, 45);
    EXPECT_EQ(log().count(QLatin1Char('\n')), linhas);
}

}  // namespace

int main(int argc, char** argv)
{
    TAplicacaoKestro app(argc, argv);
    ErroAplicacao::instalar();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
