#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "AplicacaoOffscreen.h"
#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UArquivoIni.h"
#include "UArquivosIni.h"
#include "UEstilosGrade.h"
#include "UPastaPrograma.h"
#include "UDialogosQt.h"
#include "UExcecoes.h"
#include "UHelpersFormulario.h"
#include "UHelpersRegistro.h"
#include "comum/DialogosTeste.h"
#include "comum/Espera.h"
#include "mcEdicao.h"
#include "mcEdit.h"
#include "mcSpinEdit.h"

// Entities whose required attribute a form binds its fields to.
class TClienteFormTeste : public TObject {
    KESTRO_CLASSE(TClienteFormTeste)
private:
    qint64 fId = 0;
    QString fNome;
};

class TFornecedorFormTeste : public TObject {
    KESTRO_CLASSE(TFornecedorFormTeste)
private:
    qint64 fId = 0;
    QString fNome;
};

KESTRO_DESCREVER(TClienteFormTeste, "UFormTeste.TClienteFormTeste", TObject)
{
    c.campo("fId", &TClienteFormTeste::fId, ChavePrimaria());
    c.campo("fNome", &TClienteFormTeste::fNome, CampoObrigatorio(), Titulo("Nome do cliente"));
}

KESTRO_DESCREVER(TFornecedorFormTeste, "UFormTeste.TFornecedorFormTeste", TObject)
{
    c.campo("fId", &TFornecedorFormTeste::fId, ChavePrimaria());
    c.campo("fNome", &TFornecedorFormTeste::fNome, CampoObrigatorio(), Titulo("Nome do fornecedor"));
}

namespace {

const TAtributo* atributoNome(const TAnalisador* analisador)
{
    for (const TAtributo* a : analisador->listarAtributos()) {
        if (a->isNome(QStringLiteral("nome"))) {
            return a;
        }
    }
    return nullptr;
}

// A shown, active form with captioned fields; the second one on a tab page.
class FormularioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<QWidget>();
        form->resize(500, 400);
        auto* layout = new QVBoxLayout(form.get());
        nome = novoCampo(form.get(), QStringLiteral("Nome [...]"));
        layout->addWidget(nome);
        abas = new QTabWidget(form.get());
        layout->addWidget(abas);
        auto* pagina1 = new QWidget();
        auto* pagina2 = new QWidget();
        abas->addTab(pagina1, QStringLiteral("Geral"));
        abas->addTab(pagina2, QStringLiteral("Endereço"));
        auto* l1 = new QVBoxLayout(pagina1);
        cpf = novoCampo(pagina1, QStringLiteral("CPF"));
        l1->addWidget(cpf);
        auto* l2 = new QVBoxLayout(pagina2);
        cidade = novoCampo(pagina2, QStringLiteral("Cidade"));
        l2->addWidget(cidade);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), Espera::LIMITE_MS));
    }

    static QWidget* novoCampo(QWidget* pai, const QString& titulo)
    {
        auto* campo = new TmcEdit(pai);
        Mc::edicao(campo)->setCaption(titulo);
        return campo;
    }

    static void preencher(QWidget* campo, const QString& texto) { Mc::edicao(campo)->setEditValue(texto); }

    TDialogosInstalados dialogos;
    std::unique_ptr<QWidget> form;
    QTabWidget* abas = nullptr;
    QWidget* nome = nullptr;
    QWidget* cpf = nullptr;
    QWidget* cidade = nullptr;
};

// Checks the fields in order: the first empty one is named (its title without the
// "[...]" marker) and takes the focus, opening the tab page that holds it.
TEST_F(FormularioTest, CampoObrigatorioNomeiaOPrimeiroVazioEOFoca)
{
    const auto verificarTodos = [&] {
        for (QWidget* campo : {nome, cpf, cidade}) {
            TCustomEditHelper::validar(campo, false);
        }
    };
    EXPECT_THROW(verificarTodos(), EAbort);
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos()[0].texto, QStringLiteral("O campo \"Nome\" é obrigatório."));
    EXPECT_EQ(dialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Aviso);
    EXPECT_EQ(dialogos->pedidos()[0].titulo, QStringLiteral("Kestro Connect"));
    EXPECT_TRUE(nome->hasFocus() || nome->isAncestorOf(QApplication::focusWidget()));

    preencher(nome, QStringLiteral("Ana"));
    preencher(cpf, QStringLiteral("   "));  // blanks only: empty
    dialogos->limpar();
    EXPECT_THROW(verificarTodos(), EAbort);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("O campo \"CPF\" é obrigatório.")});

    preencher(cpf, QStringLiteral("123"));
    abas->setCurrentIndex(0);
    dialogos->limpar();
    EXPECT_THROW(verificarTodos(), EAbort);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("O campo \"Cidade\" é obrigatório.")});
    EXPECT_EQ(abas->currentIndex(), 1);  // its page was opened to focus it
    EXPECT_TRUE(cidade->hasFocus() || cidade->isAncestorOf(QApplication::focusWidget()));

    preencher(cidade, QStringLiteral("Recife"));
    dialogos->limpar();
    EXPECT_NO_THROW(verificarTodos());
    EXPECT_TRUE(dialogos->pedidos().isEmpty());
    // not interrupting: just the answer, no box
    preencher(cidade, QString());
    EXPECT_FALSE(TCustomEditHelper::validar(cidade, false, {}, false));
    EXPECT_TRUE(dialogos->pedidos().isEmpty());
    // a description given replaces the caption
    EXPECT_THROW(TCustomEditHelper::validar(cidade, false, QStringLiteral("Município [...] ")), EAbort);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("O campo \"Município\" é obrigatório.")});
}

TEST_F(FormularioTest, ZeroNumericoSoEVazioQuandoNaoAceito)
{
    auto* quantidade = new TmcSpinEdit(form.get());
    Mc::edicao(quantidade)->setEditValue(0);
    EXPECT_TRUE(TCustomEditHelper::isEmpty(quantidade, false));
    EXPECT_FALSE(TCustomEditHelper::isEmpty(quantidade, true));
    Mc::edicao(quantidade)->setEditValue(3);
    EXPECT_FALSE(TCustomEditHelper::isEmpty(quantidade, false));
    auto* grupo = new QGroupBox(form.get());
    EXPECT_TRUE(TCustomEditHelper::isEmpty(grupo, true));
    EXPECT_TRUE(TCustomEditHelper::validar(grupo, false));
    EXPECT_EQ(TCustomEditHelper::getTitulo(cpf), QStringLiteral("CPF"));
}

// Boxes through the dialog service: the application's title when none is given,
// nothing at all for a false condition, the silent abort after focusing a control.
TEST_F(FormularioTest, CaixasDeMensagem)
{
    TFormHelper::mensagemErro(form.get(), false, QStringLiteral("nada"), true);
    EXPECT_TRUE(dialogos->pedidos().isEmpty());
    TFormHelper::mensagemAviso(form.get(), QStringLiteral("Concluído."));
    ASSERT_EQ(dialogos->pedidos().size(), 1);
    EXPECT_EQ(dialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Informacao);
    EXPECT_EQ(dialogos->pedidos()[0].titulo, QStringLiteral("Kestro Connect"));
    EXPECT_THROW(TFormHelper::mensagemAlerta(form.get(), QStringLiteral("Veja o CPF."), cpf), EAbort);
    EXPECT_TRUE(cpf->hasFocus() || cpf->isAncestorOf(QApplication::focusWidget()));
    EXPECT_THROW(TFormHelper::mensagemErro(form.get(), QStringLiteral("Falhou."), true), EAbort);
    EXPECT_EQ(dialogos->pedidos().back().tipo, Dialogos::TTipoMensagem::Erro);

    // a failure caught by the form: an error box with its message, never let through
    dialogos->limpar();
    EXPECT_NO_THROW(TFormHelper::tratarExcecao(
        form.get(), std::make_exception_ptr(EExcecao(QStringLiteral("Disco cheio"))), false));
    EXPECT_EQ(dialogos->textos(),
              QStringList{QStringLiteral("Ocorreu um erro ao realizar a tarefa solicitada.\r\rErro: Disco cheio")});
    EXPECT_THROW(TFormHelper::tratarExcecao(form.get(), std::make_exception_ptr(EAbort()), false), EAbort);
    // a required attribute no field of the form is bound to
    dialogos->limpar();
    EXPECT_THROW(TFormHelper::tratarExcecao(form.get(),
                                            std::make_exception_ptr(ECampoObrigatorio(
                                                QStringLiteral("x"), QStringLiteral("razaoSocial"))),
                                            false),
                 EAbort);
    EXPECT_EQ(dialogos->textos(),
              QStringList{QStringLiteral("O atributo \"razaoSocial\" não foi informado e não foi possível localizar o "
                                         "campo na tela para preenchimento, entre em contato com o suporte!.")});
}

// A required attribute missing on save: the field bound to it (of the exception's
// class, when two fields carry an attribute of that name) is named and focused.
TEST_F(FormularioTest, CampoObrigatorioDaExcecaoFocaOCampoVinculado)
{
    const TAtributo* doFornecedor = atributoNome(TAnalisador::getInstancia<TFornecedorFormTeste>());
    const TAtributo* doCliente = atributoNome(TAnalisador::getInstancia<TClienteFormTeste>());
    ASSERT_NE(doFornecedor, nullptr);
    ASSERT_NE(doCliente, nullptr);
    TComponentHelper::getDados(nome)->atributo = doFornecedor;
    TComponentHelper::getDados(cidade)->atributo = doCliente;
    abas->setCurrentIndex(0);

    EXPECT_THROW(TFormHelper::tratarExcecao(form.get(),
                                            std::make_exception_ptr(ECampoObrigatorio(
                                                QStringLiteral("x"), QStringLiteral("nome"),
                                                QStringLiteral("UFormTeste.TClienteFormTeste"))),
                                            false),
                 EAbort);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("O campo \"Nome do cliente\" é obrigatório.")});
    EXPECT_EQ(dialogos->pedidos()[0].tipo, Dialogos::TTipoMensagem::Aviso);
    EXPECT_EQ(abas->currentIndex(), 1);
    EXPECT_TRUE(cidade->hasFocus() || cidade->isAncestorOf(QApplication::focusWidget()));

    // no field of the exception's class: the last field with that attribute name
    dialogos->limpar();
    EXPECT_THROW(TFormHelper::tratarExcecao(form.get(),
                                            std::make_exception_ptr(ECampoObrigatorio(
                                                QStringLiteral("x"), QStringLiteral("NOME"),
                                                QStringLiteral("UOutra.TOutra"))),
                                            false),
                 EAbort);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("O campo \"Nome do cliente\" é obrigatório.")});
}

// Every grid of the form, nested ones too, gets the scheme's sheet.
TEST_F(FormularioTest, CoresDasGrades)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    {
        TArquivoIni ini(ArquivosIni::getCaminhoIniAplicacao());
        ini.escreverInteiro(QStringLiteral("Kestro Connect"), QStringLiteral("IDCorAplicacao"), 3);
        ini.salvar();
    }
    auto* grade = new QTableView(form.get());
    auto* aninhada = new QTableView(abas->widget(1));
    QTableView referencia;
    EstilosGrade::MudaCorGrid(&referencia);
    ASSERT_FALSE(referencia.styleSheet().isEmpty());
    TFormHelper::ajustarCorGrids(form.get());
    EXPECT_EQ(grade->styleSheet(), referencia.styleSheet());
    EXPECT_EQ(aninhada->styleSheet(), referencia.styleSheet());
    EXPECT_EQ(TFormHelper::getComponentes<QTableView>(form.get()).size(), 2);
    EstilosGrade::MudaFontGrid(8, 800);
    PastaPrograma::restaurar();
}

// confirmar answers Yes only for an explicit Yes; No with a control focuses it and aborts.
TEST_F(FormularioTest, ConfirmarPeloServico)
{
    dialogos->responder(Dialogos::TResposta::Sim);
    EXPECT_TRUE(TFormHelper::confirmar(form.get(), QStringLiteral("Continuar?")));
    dialogos->responder(Dialogos::TResposta::Nao);
    EXPECT_FALSE(TFormHelper::confirmar(form.get(), QStringLiteral("Continuar?")));
    dialogos->responder(Dialogos::TResposta::Cancelar);
    EXPECT_FALSE(TFormHelper::confirmar(form.get(), QStringLiteral("Continuar?")));
    dialogos->responder(Dialogos::TResposta::Nao);
    EXPECT_THROW(TFormHelper::confirmar(form.get(), QStringLiteral("Continuar?"), cpf), EAbort);
    EXPECT_TRUE(cpf->hasFocus() || cpf->isAncestorOf(QApplication::focusWidget()));
    dialogos->responder(Dialogos::TResposta::Sim);
    EXPECT_TRUE(TFormHelper::confirmarExclusao(form.get()));
    EXPECT_EQ(dialogos->pedidos().back().texto, QStringLiteral("Deseja excluir o registro selecionado?"));
    EXPECT_EQ(dialogos->pedidos().back().titulo, QStringLiteral("Confirmação de Exclusão"));
    EXPECT_TRUE(dialogos->pedidos().back().confirmacao);
}

// The real message box: Yes confirms; No, Escape and closing the box do not.
TEST(ConfirmarCaixaReal, SoSimConfirma)
{
    Dialogos::instalar(std::make_shared<TServicoDialogosQt>());
    enum class Acao { Sim, Nao, Escape, Fechar };
    const std::vector<std::pair<Acao, bool>> casos{
        {Acao::Sim, true}, {Acao::Nao, false}, {Acao::Escape, false}, {Acao::Fechar, false}};
    for (const auto& [acao, esperado] : casos) {
        std::function<void()> responder;
        responder = [&responder, acao = acao] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa) {
                QTimer::singleShot(5, responder);
                return;
            }
            switch (acao) {
            case Acao::Sim:
                caixa->button(QMessageBox::Yes)->click();
                break;
            case Acao::Nao:
                caixa->button(QMessageBox::No)->click();
                break;
            case Acao::Escape:
                QTest::keyClick(caixa, Qt::Key_Escape);
                break;
            case Acao::Fechar:
                caixa->close();
                break;
            }
        };
        QTimer::singleShot(0, responder);
        EXPECT_EQ(TFormHelper::confirmar(nullptr, QStringLiteral("Excluir?")), esperado) << static_cast<int>(acao);
    }
    Dialogos::instalar(nullptr);
}

// The real message box of each kind: its icon, its title; a plain message has
// no icon and the application's title.
TEST(MensagemCaixaReal, IconeETituloDeCadaTipo)
{
    Dialogos::instalar(std::make_shared<TServicoDialogosQt>());
    const struct {
        std::function<void()> mostrar;
        QMessageBox::Icon icone;
        QString titulo;
    } casos[] = {
        {[] { Dialogos::mensagem(QStringLiteral("Texto")); }, QMessageBox::NoIcon, Dialogos::tituloAplicacao()},
        {[] { Dialogos::informacao(QStringLiteral("Texto"), QStringLiteral("T")); }, QMessageBox::Information,
         QStringLiteral("T")},
        {[] { Dialogos::aviso(QStringLiteral("Texto"), QStringLiteral("T")); }, QMessageBox::Warning, QStringLiteral("T")},
        {[] { Dialogos::erro(QStringLiteral("Texto"), QStringLiteral("T")); }, QMessageBox::Critical, QStringLiteral("T")},
    };
    for (const auto& caso : casos) {
        QMessageBox::Icon icone = QMessageBox::Question;
        QString titulo;
        QString texto;
        std::function<void()> responder;
        responder = [&] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa) {
                QTimer::singleShot(5, responder);
                return;
            }
            icone = caixa->icon();
            titulo = caixa->windowTitle();
            texto = caixa->text();
            caixa->button(QMessageBox::Ok)->click();
        };
        QTimer::singleShot(0, responder);
        caso.mostrar();
        EXPECT_EQ(icone, caso.icone) << caso.titulo.toStdString();
        EXPECT_EQ(titulo, caso.titulo);
        EXPECT_EQ(texto, QStringLiteral("Texto"));
    }
    Dialogos::instalar(nullptr);
}

// Tab order lists follow the focus chain; the first focusable field skips hidden
// panels and stays on the starting control's tab sheet.
TEST_F(FormularioTest, OrdemDeTabulacaoEPrimeiroCampo)
{
    const QList<QWidget*> ordem = TWinControlHelper::getTabOrderList(form.get());
    const qsizetype iNome = ordem.indexOf(nome);
    const qsizetype iAbas = ordem.indexOf(abas);
    const qsizetype iCpf = ordem.indexOf(cpf);
    ASSERT_GE(iNome, 0);
    ASSERT_GE(iAbas, 0);
    ASSERT_GE(iCpf, 0);
    EXPECT_LT(iNome, iAbas);
    EXPECT_LT(iAbas, iCpf);
    EXPECT_FALSE(ordem.contains(form.get()));

    // the order changed: the cached list is kept until asked to refresh
    QWidget::setTabOrder(abas, nome);
    EXPECT_EQ(TWinControlHelper::getTabOrderList(form.get()), ordem);
    const QList<QWidget*> nova = TWinControlHelper::getTabOrderList(form.get(), true);
    EXPECT_GT(nova.indexOf(nome), nova.indexOf(abas));

    // first focusable control of a page: a hidden panel in front is passed by
    auto* pagina = abas->widget(0);
    auto* painel = new QFrame(pagina);
    auto* escondido = new QLineEdit(painel);
    painel->hide();
    QWidget::setTabOrder(escondido, cpf);
    QWidget* primeiro = TWinControlHelper::getControleFoco(pagina, TipoOrdemFoco::toPrimeiro);
    EXPECT_TRUE(primeiro == cpf || cpf->isAncestorOf(primeiro));
    EXPECT_NE(TWinControlHelper::getControleFoco(form.get(), TipoOrdemFoco::toUltimo), nullptr);
    TWinControlHelper::focarPrimeiroComponente(pagina);
    EXPECT_TRUE(cpf->hasFocus() || cpf->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(TControlHelper::isContainer(painel));
    EXPECT_TRUE(TControlHelper::isTabSheet(pagina));
    EXPECT_EQ(TControlHelper::getTabSheet(cpf), pagina);
    EXPECT_EQ(TControlHelper::getParent<QTabWidget>(cpf), abas);
    EXPECT_EQ(TControlHelper::getParent<QTabWidget>(abas, true), nullptr);
    EXPECT_TRUE(TWinControlHelper::getIdentificador(cpf).endsWith(QStringLiteral("*TmcEdit")));
}

// The last focusable field of a page is the last candidate of the walk, not the first;
// a field that cannot take the focus is passed by.
TEST_F(FormularioTest, UltimoCampoFocavelDaPagina)
{
    auto* pagina = abas->widget(0);
    QWidget* rg = novoCampo(pagina, QStringLiteral("RG"));
    auto* fone = new QLineEdit(pagina);
    pagina->layout()->addWidget(rg);
    pagina->layout()->addWidget(fone);
    rg->show();
    fone->show();
    const auto dentro = [](QWidget* campo, QWidget* achado) {
        return achado && (achado == campo || campo->isAncestorOf(achado));
    };
    EXPECT_TRUE(dentro(cpf, TWinControlHelper::getControleFoco(pagina, TipoOrdemFoco::toPrimeiro)));
    EXPECT_EQ(TWinControlHelper::getControleFoco(pagina, TipoOrdemFoco::toUltimo), fone);
    fone->setEnabled(false);
    EXPECT_TRUE(dentro(rg, TWinControlHelper::getControleFoco(pagina, TipoOrdemFoco::toUltimo)));
    fone->setFocusPolicy(Qt::ClickFocus);
    fone->setEnabled(true);
    EXPECT_TRUE(dentro(rg, TWinControlHelper::getControleFoco(pagina, TipoOrdemFoco::toUltimo)));
}

// A hidden tab's field is not focusable until its tab shows; a field of the form
// behind a hidden window is not either.
TEST_F(FormularioTest, FocoAbreAsAbasEnvolventes)
{
    auto* internas = new QTabWidget();
    auto* interna = new QWidget();
    internas->addTab(new QWidget(), QStringLiteral("A"));
    internas->addTab(interna, QStringLiteral("B"));
    auto* campo = new QLineEdit(interna);
    cidade->parentWidget()->layout()->addWidget(internas);
    abas->setCurrentIndex(0);
    internas->setCurrentIndex(0);
    EXPECT_TRUE(TWinControlHelper::isFocavel(campo));
    TWinControlHelper::focar(campo);
    EXPECT_EQ(abas->currentIndex(), 1);
    EXPECT_EQ(internas->currentWidget(), interna);
    EXPECT_TRUE(campo->hasFocus());

    abas->setTabVisible(1, false);
    abas->setCurrentIndex(0);
    EXPECT_FALSE(TWinControlHelper::isFocavel(campo));
    EXPECT_FALSE(TFormHelper::focarTab(abas->widget(1), false, false));
    EXPECT_TRUE(TFormHelper::focarTab(abas->widget(1), true, false));
    EXPECT_FALSE(TWinControlHelper::isFocavel(nullptr));
    form->hide();
    EXPECT_FALSE(TWinControlHelper::isFocavel(nome));
}

// Enable and disable in bulk: containers keep their state, their children follow;
// typed input waiting in the queue is not run in the middle of the pass.
TEST_F(FormularioTest, HabilitarEDesabilitarControles)
{
    auto* grupo = new QGroupBox(form.get());
    auto* dentro = new QLineEdit(grupo);
    auto* botao = new QPushButton(form.get());
    TWinControlHelper::desabilitarControles(form.get());
    EXPECT_TRUE(grupo->isEnabled());
    EXPECT_TRUE(abas->isEnabled());
    EXPECT_FALSE(dentro->isEnabled());
    EXPECT_FALSE(nome->isEnabled());
    EXPECT_FALSE(cidade->isEnabled());
    EXPECT_FALSE(botao->isEnabled());

    TWinControlHelper::desabilitarControlesExceto(form.get(), {botao, grupo});
    EXPECT_TRUE(botao->isEnabled());
    EXPECT_TRUE(dentro->isEnabled());
    EXPECT_FALSE(nome->isEnabled());

    TWinControlHelper::habilitarControles(form.get(), true);
    EXPECT_TRUE(nome->isEnabled());
    TWinControlHelper::desabilitarControles(form.get(), {nome});
    EXPECT_FALSE(nome->isEnabled());
    EXPECT_TRUE(cpf->isEnabled());

    // a click posted before the pass must not run inside it
    int cliques = 0;
    QObject::connect(botao, &QPushButton::clicked, [&] { ++cliques; });
    QMetaObject::invokeMethod(botao, [&] { botao->click(); }, Qt::QueuedConnection);
    TWinControlHelper::habilitarControles(form.get(), true);
    EXPECT_EQ(cliques, 0);
    QApplication::processEvents();
    EXPECT_EQ(cliques, 1);
}

// Containers stay usable in a disabled form: the pages of a page control are still
// switched by clicking their tabs, and a field kept enabled inside a plain container
// (a widget that only holds a layout) can be used.
TEST_F(FormularioTest, ContainersContinuamUsaveisComOFormDesabilitado)
{
    auto* simples = new QWidget(form.get());
    auto* fora = new QLineEdit(simples);
    auto* mantido = new QLineEdit(simples);
    form->layout()->addWidget(simples);
    TWinControlHelper::desabilitarControlesExceto(form.get(), {mantido});
    EXPECT_TRUE(mantido->isEnabled());
    EXPECT_TRUE(simples->isEnabled());
    EXPECT_FALSE(fora->isEnabled());
    EXPECT_FALSE(cpf->isEnabled());

    QTabBar* barra = abas->tabBar();
    QApplication::processEvents();
    ASSERT_EQ(abas->currentIndex(), 0);
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(1).center());
    EXPECT_EQ(abas->currentIndex(), 1);
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(0).center());
    EXPECT_EQ(abas->currentIndex(), 0);
    // the pages' fields stay disabled
    EXPECT_FALSE(cidade->isEnabled());

    TWinControlHelper::habilitarControles(form.get(), true);
    EXPECT_TRUE(fora->isEnabled());
    EXPECT_TRUE(cidade->isEnabled());
}

// The form's registry entries, and those of the widgets it owns, go with it;
// another form's stay.
TEST_F(FormularioTest, DestruirOFormRemoveSuasEntradas)
{
    auto outro = std::make_unique<QWidget>();
    auto* campoOutro = new QLineEdit(outro.get());
    const auto dados = TComponentHelper::getDados(cpf);
    ASSERT_NE(dados, nullptr);
    EXPECT_EQ(TComponentHelper::getDados(cpf), dados);  // made once
    TComponentHelper::getDados(campoOutro);
    TWinControlHelper::getTabOrderList(form.get());
    THelpers::setValor(cidade, QStringLiteral("Auxiliar*x"), TValorImplicito(QStringLiteral("v")));

    const QString hForm = THelpers::getHash(form.get());
    const QString hCpf = THelpers::getHash(cpf);
    const QString hCidade = THelpers::getHash(cidade);
    const QString hOutro = THelpers::getHash(campoOutro);
    EXPECT_FALSE(THelpers::listarChaves(hForm).isEmpty());
    EXPECT_FALSE(THelpers::listarChaves(hCpf).isEmpty());

    bool anteriorChamado = false;
    THelpers::alterarControle(form.get(), {}, [&](TControle& c) {
        c.onDestroy = [&](QObject*) { anteriorChamado = true; };
    });
    form.reset();
    EXPECT_TRUE(anteriorChamado);
    EXPECT_TRUE(THelpers::listarChaves(hForm).isEmpty());
    EXPECT_TRUE(THelpers::listarChaves(hCpf).isEmpty());
    EXPECT_TRUE(THelpers::listarChaves(hCidade).isEmpty());
    EXPECT_FALSE(THelpers::listarChaves(hOutro).isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
