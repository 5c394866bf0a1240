/*
 * Drives the manifest configuration window through its real widgets, over a new local database in
 * a temporary program folder. The fixture seeds one row, opens the page object on it and binds the
 * window to that page, so an edit can be checked at three depths: what the widget shows, what the
 * page's edit buffer holds and what the database stores. The single test is one continuous
 * scenario (grid, edit, refused save, cancel, lock), so its steps rely on the state left by the
 * earlier ones and cannot be reordered.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTest>

#include "ImpressaoQt.h"
#include "ServicoSimulado.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "manifesto/UConfiguracaoManifesto.h"
#include "comum/DialogosTeste.h"
#include "envio/UEstadoEnvio.h"
#include "UPastaPrograma.h"
#include "janela/UTemporizador.h"
#include "manifesto/UfrmManifesto.h"
#include "mcRadioGroup.h"
#include "mcSpinEdit.h"

namespace {

// The widgets need an application with a GUI (offscreen in the tests).
class AmbienteGui : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) {
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both must outlast this function.
            static int argc = 1;
            static char nome[] = "test_manifesto_pagina";
            static char* argv[] = {nome, nullptr};
            new QApplication(argc, argv);
        }
    }
};
// Registered during static initialisation, so SetUp runs at the start of RUN_ALL_TESTS, before a
// fixture builds a widget. The test framework owns the object and deletes it.
[[maybe_unused]] const auto* const gAmbiente = ::testing::AddGlobalTestEnvironment(new AmbienteGui);

class ManifestoPaginaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is redirected first because the database path below is built from it.
        PastaPrograma::definir(fPrograma.path());
        QString erro;
        const QString arquivo = PastaPrograma::arquivo(QStringLiteral("KestroConnect.db"));
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(arquivo, &erro)) << erro.toStdString();
        fBanco.abrir(arquivo);
        // The one-byte blob x'01' makes this a row with a stored certificate file, which is why
        // the edit page later opens on ITEM_PFX. SP and 7 are the starting values the test
        // compares with.
        fBanco.executar(
            QStringLiteral("insert into configuracao_manifesto (inscricao, uf, data_inicial, "
                           "CERTIFICADOPFX, ultimo_nsu_nfe) values ('11222333000181', 'SP', '2024-03-01', "
                           "x'01', 7)"));
        fConexao = std::make_unique<TBancoLocalConnect>(fBanco);
        // The page works on the fixture's own fEstado, so the test can change that state later and
        // have the page react. The callback supplies one company, with the same number as the
        // seeded row.
        fPagina = std::make_unique<TPaginaConfiguracaoManifesto>(*fConexao, fEstado, fTimer, [] {
            return TListaEmpresas{{QStringLiteral("11222333000181"), QStringLiteral("10"), {}}};
        });
        fPagina->abrir();
        fJanela = std::make_unique<TfrmConfiguracaoManifesto>(*fPagina);
        fJanela->show();
    }
    // Released from the outside in: the window uses the page, the page uses the connection and the
    // connection uses the database, which is closed once its users are gone.
    void TearDown() override
    {
        fJanela.reset();
        fPagina.reset();
        fConexao.reset();
        fBanco.fechar();
        PastaPrograma::restaurar();
    }
    template <typename T>
    T* filho(const char* nome) const
    {
        // Looks the widget up by object name, so renaming one in the form breaks the test here and
        // the message gives the missing name. ASSERT cannot be used in a function that returns a
        // value.
        T* w = fJanela->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    void clicar(const char* nome) { filho<QPushButton>(nome)->click(); }
    // Typing, as the keyboard would.
    static void digitar(QWidget* w, const QString& texto)
    {
        // Sends one key press for each character, carrying the text and no real key code.
        // sendEvent delivers at once, so the widget has handled the whole text on return.
        for (const QChar c : texto) {
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &tecla);
        }
    }

    QTemporaryDir fPrograma;
    TDialogosInstalados fDialogos;
    TBancoLocal fBanco;
    std::unique_ptr<TBancoLocalConnect> fConexao;
    TEstadoJanela fEstado;
    TTemporizador fTimer;
    std::unique_ptr<TPaginaConfiguracaoManifesto> fPagina;
    std::unique_ptr<TfrmConfiguracaoManifesto> fJanela;
};

TEST_F(ManifestoPaginaTeste, OsControlesSeguemAPaginaEEscrevemNaLinha)
{
    auto* paginas = filho<QStackedWidget>("pgcManifesto");
    auto* grade = filho<QTableView>("gridManifesto");
    EXPECT_EQ(paginas->currentWidget()->objectName(), QStringLiteral("tabGridManifesto"));
    ASSERT_EQ(grade->model()->rowCount(), 1);
    EXPECT_EQ(grade->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Inscrição"));
    EXPECT_EQ(grade->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Data Inicial"));
    EXPECT_EQ(grade->model()->index(0, 0).data().toString(), QStringLiteral("11222333000181"));
    EXPECT_TRUE(filho<QPushButton>("btnAlterarConfiguracaoManifesto")->isEnabled());

    // editing a PFX row: the file item, the serial edit disabled, the row's values shown
    clicar("btnAlterarConfiguracaoManifesto");
    // the edit page, inside the area that scrolls it
    auto* rolagem = qobject_cast<QScrollArea*>(paginas->currentWidget());
    // The cast gives null when the current page is not a scroll area, and the next line would
    // dereference it.
    ASSERT_NE(rolagem, nullptr);
    EXPECT_EQ(rolagem->widget()->objectName(), QStringLiteral("tabDadosManifesto"));
    EXPECT_EQ(filho<TmcRadioGroup>("rdgSelecionarCertificado")->itemIndex(), TPaginaConfiguracaoManifesto::ITEM_PFX);
    EXPECT_FALSE(filho<QLineEdit>("edtCertificadoNumeroSerie")->isEnabled());
    EXPECT_EQ(filho<QLineEdit>("edtInscricao")->text(), QStringLiteral("11222333000181"));
    EXPECT_EQ(filho<QLineEdit>("edtCertificadoSenha")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(filho<QComboBox>("cbxUF")->count(), 27);
    EXPECT_EQ(filho<QComboBox>("cbxUF")->currentText(), QStringLiteral("SP"));
    auto* nsu = filho<TmcSpinEdit>("edtUltimoNsuNfe");
    EXPECT_EQ(nsu->value(), 7);

    // typed values reach the edit buffer; a negative NSU becomes 0 on screen too
    auto* inscricao = filho<QLineEdit>("edtInscricao");
    // Selecting the old 14 digits makes the first key replace them; without it the 11 new digits
    // would be added to the old text.
    inscricao->selectAll();
    digitar(inscricao, QStringLiteral("12345678909"));
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::INSCRICAO).toString(), QStringLiteral("12345678909"));
    filho<QComboBox>("cbxUF")->setCurrentText(QStringLiteral("RJ"));
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::UF).toString(), QStringLiteral("RJ"));
    // a negative NSU typed reaches the row as 0 once the field is left, and shows as 0
    fJanela->activateWindow();
    // Focus moves only take effect in an active window, and the NSU field hands over its value
    // when it loses focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fJanela.get()));
    nsu->setFocus();
    nsu->selectAll();
    digitar(nsu, QStringLiteral("-5"));
    // The field still has the focus, so the buffer keeps the old 7 while "-5" is on screen; moving
    // the focus to another field is what commits it.
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 7);
    inscricao->setFocus();
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 0);
    EXPECT_EQ(nsu->value(), 0);

    // switching to the store item enables the serial and clears the stored file
    filho<TmcRadioGroup>("rdgSelecionarCertificado")->setItemIndex(TPaginaConfiguracaoManifesto::ITEM_ARMAZEM);
    EXPECT_TRUE(filho<QLineEdit>("edtCertificadoNumeroSerie")->isEnabled());
    EXPECT_TRUE(fPagina->valor(ConfiguracaoManifesto::PFX).isNull());

    // the save refusal comes through the dialog service; cancel goes back to the grid
    clicar("btnGravaConfiguracaomanifesto");
    // Stops here when no dialog was shown, since last() needs a list with at least one entry.
    ASSERT_FALSE(fDialogos->textos().isEmpty());
    EXPECT_EQ(fDialogos->textos().last(),
              QStringLiteral("O campo \"Numero de série do certificado\" é obrigatório."));
    // The refusal also puts the cursor in the field that has to be filled.
    EXPECT_EQ(fJanela->focusWidget(), filho<QLineEdit>("edtCertificadoNumeroSerie"));
    clicar("btnCancelaConfiguracaoManifesto");
    EXPECT_EQ(paginas->currentWidget()->objectName(), QStringLiteral("tabGridManifesto"));
    // RJ had reached the edit buffer, yet the table still says SP: the cancel dropped the edits
    // and the refused save wrote nothing.
    EXPECT_EQ(fBanco.valor(QStringLiteral("select uf from configuracao_manifesto")).toString(), QStringLiteral("SP"));

    // while a run goes on the tab is locked
    fEstado.buscandoPorManifesto = true;
    // Setting the flag alone does not touch the widgets; this call applies it to the window.
    fPagina->habilitaCampos();
    EXPECT_FALSE(fJanela->isEnabled());
}

}  // namespace
