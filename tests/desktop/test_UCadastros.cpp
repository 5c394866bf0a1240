/*
 * Runs GoogleTest cases against the code that builds a registration form from a class description
 * and moves values between its widgets and an object. Cadastros::criarCampos creates the named
 * widgets on the controller's window, Componentes copies an object into them, and
 * Cadastros::atualizarObjeto copies a widget back into the controller's object. The tests find
 * widgets by object name and compare geometry, link data, values and error messages. The fixture
 * holds a client form with two details; the later tests build smaller forms of their own. A
 * controller needs its detail map and its window before criarCampos runs, and it only points to
 * both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "AplicacaoOffscreen.h"
#include "EntidadesFormulario.h"
#include "UAnalisadorObjeto.h"
#include "UCadastros.h"
#include "UColecoes.h"
#include "UComponentes.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UGrade.h"
#include "UHelpersFormulario.h"
#include "UHelpersRegistro.h"
#include "UScrollBox.h"
#include "UVisualizacao.h"
#include "comum/MensagemErroTeste.h"
#include "mcBtn.h"
#include "mcCheckBox.h"
#include "mcCheckListBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcDbComboBox.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"
#include "mcMemo.h"
#include "mcPropriedades.h"
#include "mcRadioGroup.h"

namespace {

// The registration window as the builder sees it: a form of the designed size with Salvar and Cancelar.
class TFormularioCadastro : public TVisualizacaoCadastro<TObject> {
public:
    // The numbers matter to the expected tables: the width of 744 sets where each row ends, and
    // criarCampos later grows the height of 364. Cancelar ends at 661 + 75 = 736 and both buttons
    // at 331 + 25 = 356, so 8 pixels stay free on the right and below. The form is the buttons' Qt
    // parent and deletes them.
    TFormularioCadastro()
    {
        resize(744, 364);
        auto* gravar = new TmcBtn(QStringLiteral("Salvar"), this);
        gravar->setObjectName(QStringLiteral("btnGravar"));
        gravar->setGeometry(580, 331, 75, 25);
        auto* cancelar = new TmcBtn(QStringLiteral("Cancelar"), this);
        cancelar->setObjectName(QStringLiteral("btnCancelar"));
        cancelar->setGeometry(661, 331, 75, 25);
    }
};

// Class descriptors are told apart by address: they serve as keys of the detail map and are
// compared as pointers, so the tests pass the static object itself and not a copy.
const TClasse* cliente() { return &TClienteForm::classeEstatica(); }

QRect ret(int x, int y, int w, int h) { return QRect(x, y, w, h); }

// A client form with its two details: contacts as a list, addresses in line mode.
class Cadastro : public ::testing::Test {
protected:
    // The order is fixed by what criarCampos reads: the grids' modes, the detail map and the
    // window must be in place when it runs, and without a window it throws. No object is set here,
    // so each test starts with an empty form and a controller without an object.
    void SetUp() override
    {
        contatos = std::make_unique<TControladorGrid<TObject>>(&TContatoForm::classeEstatica());
        enderecos = std::make_unique<TControladorGrid<TObject>>(&TEnderecoForm::classeEstatica());
        enderecos->setModoLinha(true);
        // The number beside each grid is the position of its page, not the order of insertion:
        // Contato becomes tab 0 and Endereço tab 1 of pgcDetalhes. The grids stay owned by the
        // fixture, as the map holds raw pointers.
        mapa[&TContatoForm::classeEstatica()] = {0, contatos.get()};
        mapa[&TEnderecoForm::classeEstatica()] = {1, enderecos.get()};
        controlador = std::make_unique<TControladorCadastro<TObject>>(cliente());
        controlador->setMapaDetalhe(&mapa);
        formulario = std::make_unique<TFormularioCadastro>();
        controlador->setVisualizacao(formulario.get());
        Cadastros::criarCampos(controlador.get());
    }
    // The tests hand the controller objects that live on their own stack and are gone by now, so
    // the object is dropped first. The window is detached before it is deleted, so that the
    // controller is not left pointing to a destroyed form.
    void TearDown() override
    {
        controlador->setObjeto(nullptr);
        controlador->setVisualizacao(nullptr);
        formulario.reset();
    }

    // Gives null both for an unknown name and for a widget that is not a W, so a typed lookup also
    // checks the class. The search covers the whole tree below the form, which is how fields
    // inside groups and detail pages are found.
    template <class W = QWidget>
    W* campo(const char* nome) const
    {
        return formulario->findChild<W*>(QString::fromUtf8(nome));
    }
    // Works through the common editing interface of the controls, so one helper reads text,
    // numbers, dates and lookups. The name must belong to an existing field, as the result of
    // campo is used unchecked.
    QVariant valor(const char* nome) const { return Mc::edicao(campo(nome))->editValue(); }
    // Changes the widget alone. The controller's object stays as it was until a test calls
    // atualizarObjeto, which is what lets the tests check that step by itself.
    void setValor(const char* nome, const QVariant& v) const { Mc::edicao(campo(nome))->setEditValue(v); }

    // Members are destroyed in reverse order, so the controller goes before the map and the grids
    // it points to. Keep the grids and the map declared above it.
    std::unique_ptr<TControladorGrid<TObject>> contatos;
    std::unique_ptr<TControladorGrid<TObject>> enderecos;
    TControladorCadastro<TObject>::TMapaDetalhe mapa;
    std::unique_ptr<TControladorCadastro<TObject>> controlador;
    std::unique_ptr<TFormularioCadastro> formulario;
};

// One row of the expected layout. The class is compared by its exact Qt meta-object name, so a
// widget of a derived class with its own meta-object would not match.
struct TCampoEsperado {
    const char* nome;
    const char* classe;
    QRect geometria;
    int tabOrder;
};

// The client's fields on a 744-pixel form: the single-choice group first (spanning the row, grown
// to 35 pixels below the second row of fields of its legal-person page, 82 + 35, and later
// stretched to 744 - 7 - 14 when the next control starts a row, as are the name of 650 pixels and
// the memo of 656 that each end a row), the plain fields, the reference
// with its button (the field stretched to the row end when the multiple-choice group, last, starts
// a new row), the details below.
const TCampoEsperado camposCliente[] = {
    {"grpPessoa", "QGroupBox", ret(7, 20, 723, 117), 0},
    {"ClienteFormNome", "TmcEdit", ret(7, 157, 723, 21), 1},
    {"ClienteFormObservacao", "TmcMemo", ret(7, 198, 723, 89), 2},
    {"ClienteFormLimite", "TmcCurrencyEdit", ret(7, 307, 97, 21), 3},
    {"ClienteFormPeso", "TmcCurrencyEdit", ret(111, 307, 58, 21), 4},
    {"ClienteFormQuantidade", "TmcCurrencyEdit", ret(176, 307, 65, 21), 5},
    {"ClienteFormCadastro", "TmcDateEdit", ret(248, 307, 130, 21), 6},
    {"ClienteFormAtivo", "TmcCheckBox", ret(385, 307, 40, 21), 7},
    {"ClienteFormVip", "TmcCheckBox", ret(432, 307, 40, 21), 8},
    {"ClienteFormSituacao", "TmcLookupComboBox", ret(479, 307, 69, 21), 9},
    {"ClienteFormCidade", "TmcLookupComboBox", ret(555, 307, 151, 21), 10},
    {"ClienteFormCidadePesquisa", "TmcBtn", ret(709, 307, 21, 21), 11},
    {"grpMeios", "QGroupBox", ret(7, 348, 730, 75), 12},
    {"pgcDetalhes", "QTabWidget", ret(0, 443, 744, 150), 13},
};

// The row at y 307 shows the spacing: each field starts 7 pixels after the one before, so Limite
// ends at 7 + 97 = 104 and Peso starts at 111. The search button is closer, 3 pixels after its
// lookup: 555 + 151 + 3 = 709. It ends at 730, like the stretched fields (7 + 723). Rows are 20
// pixels apart, as in 307 + 21 + 20 = 348 for grpMeios.
TEST_F(Cadastro, NomesClassesGeometriaEOrdem)
{
    for (const TCampoEsperado& e : camposCliente) {
        SCOPED_TRACE(e.nome);
        // A missing widget ends the test at once, since the checks below dereference it; the trace
        // names the field concerned.
        QWidget* w = campo(e.nome);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), e.classe);
        EXPECT_EQ(w->geometry(), e.geometria) << w->geometry().x() << "," << w->geometry().y() << " "
                                              << w->width() << "x" << w->height();
        EXPECT_EQ(w->property("TabOrder").toInt(), e.tabOrder);
    }
    // no field for the key, the automatic value, the hidden member or the conditional members themselves
    for (const char* nome : {"ClienteFormId", "ClienteFormSequencia", "ClienteFormSenha", "ClienteFormPessoa",
                             "ClienteFormMeios", "ContatoFormCliente", "EnderecoFormCliente"}) {
        EXPECT_EQ(campo(nome), nullptr) << nome;
    }
    // the search button takes no tab stop; the form grew below the details
    EXPECT_EQ(campo("ClienteFormCidadePesquisa")->focusPolicy(), Qt::ClickFocus);
    // The details start at 443 and are 150 tall, so they end at 593; another 35 pixels below them
    // give 628, up from the designed 364.
    EXPECT_EQ(formulario->height(), 443 + 150 + 20 + 15);
}

TEST_F(Cadastro, TitulosEDadosDeLigacao)
{
    EXPECT_EQ(Propriedades::ler(campo("ClienteFormNome"), QStringLiteral("AutoLabel.Caption")).toString(),
              QStringLiteral("Nome"));
    EXPECT_EQ(Propriedades::ler(campo("ClienteFormObservacao"), QStringLiteral("AutoLabel.Caption")).toString(),
              QStringLiteral("Observação"));
    EXPECT_EQ(campo<TmcCheckBox>("ClienteFormAtivo")->text(), QStringLiteral("Ativo"));
    EXPECT_EQ(campo<TmcBtn>("ClienteFormCidadePesquisa")->text(), QStringLiteral("..."));
    EXPECT_EQ(campo<QGroupBox>("grpPessoa")->title(), QStringLiteral(" Pessoa "));
    EXPECT_EQ(campo<TmcEdit>("ClienteFormNome")->maxLength(), 100);
    EXPECT_EQ(campo<TmcMemo>("ClienteFormObservacao")->maxLength(), 101);

    // Follows the path from a widget to its link record: the widget gives a hash, the hash finds
    // the registered control, and the control holds the data that say which class and attribute
    // the widget edits.
    auto dados = [](QWidget* w) { return THelpers::getControle(THelpers::getHash(w))->dados; };
    const TAnalisador* an = TAnalisador::getInstancia(cliente());
    auto nome = dados(campo("ClienteFormNome"));
    EXPECT_EQ(nome->classe, cliente());
    EXPECT_EQ(nome->atributo, an->getAtributo(QStringLiteral("Nome")));
    EXPECT_EQ(nome->classeCondicional, nullptr);
    auto cidade = dados(campo("ClienteFormCidade"));
    // The lookup and its search button name each other, so either one can be found from the other;
    // both are bound to the same attribute, Cidade.
    EXPECT_EQ(cidade->nomeBotaoPesquisa, QStringLiteral("ClienteFormCidadePesquisa"));
    auto pesquisa = dados(campo("ClienteFormCidadePesquisa"));
    EXPECT_EQ(pesquisa->classe, cliente());
    EXPECT_EQ(pesquisa->atributo, an->getAtributo(QStringLiteral("Cidade")));
    EXPECT_EQ(pesquisa->nomeComponenteLista, QStringLiteral("ClienteFormCidade"));
    // A conditional field needs two steps to reach its value. The record names the client and its
    // attribute Pessoa first, then the class that Pessoa must hold and the attribute Cpf inside
    // it.
    auto cpf = dados(campo("PessoaFisicaFormCpf"));
    EXPECT_EQ(cpf->classe, cliente());
    EXPECT_EQ(cpf->atributo, an->getAtributo(QStringLiteral("Pessoa")));
    EXPECT_EQ(cpf->classeCondicional, &TPessoaFisicaForm::classeEstatica());
    EXPECT_EQ(cpf->AtributoCondicional->getNome(), QStringLiteral("Cpf"));
    EXPECT_EQ(dados(campo("ContatoFormInclusao"))->classe, &TContatoForm::classeEstatica());
    EXPECT_EQ(dados(campo("btnListaTEnderecoForm"))->classe, &TEnderecoForm::classeEstatica());
    EXPECT_EQ(Componentes::getTitulo(campo("PessoaJuridicaFormRazaoSocial")), QStringLiteral("Razão social"));
}

TEST_F(Cadastro, FormatosNumericos)
{
    // The zeros after the point in the format must agree with the decimal places: Peso has 3 and
    // shows ",0.000", while Quantidade has 0 and shows no point at all.
    const struct {
        const char* nome;
        int casas;
        const char* formato;
    } casos[] = {
        {"ClienteFormLimite", 2, ",0.00;(,0.00)"},
        {"ClienteFormPeso", 3, ",0.000;(,0.000)"},
        {"ClienteFormQuantidade", 0, ",0;(,0)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto* moeda = campo<TmcCurrencyEdit>(c.nome);
        EXPECT_EQ(moeda->decimalPlaces(), c.casas);
        EXPECT_EQ(moeda->displayFormat(), QString::fromUtf8(c.formato));
    }
}

// A member that can hold one of several classes becomes a group with a choice and a tab widget
// that has one page for each class. Choice and pages share their index: item 0 and page 0 are the
// natural person, item 1 and page 1 the legal person. A member that holds a list gets check boxes
// in place of the radio group.
TEST_F(Cadastro, GruposCondicionais)
{
    auto* radio = campo<TmcRadioGroup>("rdgPessoaCondicional");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->parentWidget(), campo("grpPessoa"));
    EXPECT_EQ(radio->items(), (QStringList{"Pessoa física", "Pessoa jurídica"}));
    // The value behind each item is the class name, while its text is the title shown to the user.
    EXPECT_EQ(radio->valorItem(0), QVariant(QStringLiteral("TPessoaFisicaForm")));
    EXPECT_EQ(radio->valorItem(1), QVariant(QStringLiteral("TPessoaJuridicaForm")));
    EXPECT_EQ(radio->itemIndex(), 0);
    EXPECT_EQ(radio->width(), 200);

    auto* paginas = campo<QTabWidget>("pgcPessoaCondicional");
    ASSERT_NE(paginas, nullptr);
    ASSERT_EQ(paginas->count(), 2);
    // The form has not been shown yet, so isVisible would be false for every widget. Asking
    // relative to the parent tells whether the tab bar itself was hidden, leaving the radio group
    // as the way to change page.
    EXPECT_FALSE(paginas->tabBar()->isVisibleTo(paginas));
    EXPECT_EQ(paginas->currentIndex(), 0);
    // the page of each class holds that class's fields, each in a scroll box
    EXPECT_TRUE(paginas->widget(0)->isAncestorOf(campo("PessoaFisicaFormCpf")));
    EXPECT_TRUE(paginas->widget(0)->isAncestorOf(campo("PessoaFisicaFormNascimento")));
    EXPECT_TRUE(paginas->widget(1)->isAncestorOf(campo("PessoaJuridicaFormCnpj")));
    // Three steps up are needed because the field lies on a content widget, that widget in the
    // scroll area's viewport, and the viewport in the scroll box.
    EXPECT_NE(qobject_cast<TScrollBox*>(campo("PessoaJuridicaFormCnpj")->parentWidget()->parentWidget()->parentWidget()),
              nullptr);
    // Coordinates are relative to the page: Nascimento starts at 7 + 71 + 7 = 85 in the first row,
    // and a second row starts at 20 + 21 + 20 = 61.
    EXPECT_EQ(campo("PessoaFisicaFormCpf")->geometry(), ret(7, 20, 71, 21));
    EXPECT_EQ(campo("PessoaFisicaFormNascimento")->geometry(), ret(85, 20, 130, 21));
    EXPECT_EQ(campo("PessoaJuridicaFormInscricaoEstadual")->geometry(), ret(7, 61, 130, 21));

    auto* lista = campo<TmcCheckListBox>("ckLstMeiosCondicional");
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->count(), 2);
    EXPECT_EQ(lista->item(0)->text(), QStringLiteral("Telefone"));
    EXPECT_EQ(lista->item(1)->text(), QStringLiteral("E-mail"));
    auto* meios = campo<QTabWidget>("pgcMeiosCondicional");
    EXPECT_TRUE(meios->widget(1)->isAncestorOf(campo("EmailFormEndereco")));

    // once shown, Qt lays the group out as it was built: the choice on the left, the pages in the rest
    const QRect antes = paginas->geometry();
    formulario->show();
    // Layout requests are posted, not run at once. Delivering them here makes sure that the
    // geometry compared next is the one Qt settled on.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(radio->geometry().width(), 200);
    EXPECT_EQ(paginas->geometry(), antes);

    // the page of the class the object holds is the radio group's choice
    TClienteForm objeto;
    auto* juridica = new TPessoaJuridicaForm();
    juridica->fCnpj = QStringLiteral("12345678000199");
    objeto.fPessoa = juridica;
    Componentes::atualizarFormulario(&objeto, formulario.get());
    EXPECT_EQ(radio->itemIndex(), 1);
    EXPECT_TRUE(paginas->widget(radio->itemIndex())->isAncestorOf(campo("PessoaJuridicaFormCnpj")));
    EXPECT_EQ(valor("PessoaJuridicaFormCnpj"), QVariant(QStringLiteral("12345678000199")));
}

TEST_F(Cadastro, Detalhes)
{
    auto* paginas = campo<QTabWidget>("pgcDetalhes");
    ASSERT_EQ(paginas->count(), 2);
    EXPECT_EQ(paginas->tabText(0), QStringLiteral("Contato"));
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("Endereço"));
    EXPECT_EQ(paginas->currentIndex(), 0);

    // list mode: a read-only grid without the master's column, the buttons in a panel on the right
    auto* grade = campo<QTableView>("TableViewTContatoForm");
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The grid's model is the data controller too, so a cast from the Qt model reaches its column
    // list. Column names are the grid's name followed by the attribute, and no column for Cliente
    // is among them.
    auto* modelo = dynamic_cast<TControladorDados*>(grade->model());
    ASSERT_NE(modelo, nullptr);
    QStringList colunas;
    for (const auto& c : modelo->getColunas()) {
        colunas << c.nome;
    }
    EXPECT_EQ(colunas, (QStringList{"TableViewTContatoFormNome", "TableViewTContatoFormFone"}));
    auto* incluir = campo<TmcBtn>("ContatoFormInclusao");
    auto* alterar = campo<TmcBtn>("ContatoFormAlteracao");
    auto* excluir = campo<TmcBtn>("ContatoFormExclusao");
    ASSERT_TRUE(incluir && alterar && excluir);
    EXPECT_EQ(incluir->text(), QStringLiteral("Incluir"));
    EXPECT_EQ(alterar->text(), QStringLiteral("Alterar"));
    EXPECT_EQ(excluir->text(), QStringLiteral("Excluir"));
    QWidget* painel = incluir->parentWidget();
    EXPECT_EQ(painel->width(), 74);
    // Three buttons of 21 pixels (63) and two gaps of 7 (14) form a block centred in the height of
    // the panel. Each next button is 21 + 7 = 28 pixels lower. The panel's 74 pixels are the 60 of
    // a button with 7 on either side.
    const int primeiro = (painel->height() - 14 - 63) / 2;
    EXPECT_EQ(incluir->geometry(), ret(7, primeiro, 60, 21));
    EXPECT_EQ(alterar->geometry(), ret(7, primeiro + 28, 60, 21));
    EXPECT_EQ(excluir->geometry(), ret(7, primeiro + 56, 60, 21));
    // QRect's right() is the last pixel inside the rectangle, hence the - 1 here and the + 1
    // below: the panel touches the right edge of the page and the grid ends exactly where the
    // panel begins.
    EXPECT_EQ(painel->geometry().right(), grade->parentWidget()->width() - 1);
    EXPECT_EQ(grade->geometry().right() + 1, painel->x());

    // line mode: the detail's fields in a scroll box, "Visualizar Lista" near the bottom right
    auto* logradouro = campo("EnderecoFormLogradouro");
    ASSERT_NE(logradouro, nullptr);
    EXPECT_EQ(logradouro->geometry(), ret(7, 20, 390, 21));
    EXPECT_EQ(campo("EnderecoFormNumero")->geometry(), ret(404, 20, 65, 21));
    auto* lista = campo<TmcBtn>("btnListaTEnderecoForm");
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->text(), QStringLiteral("Visualizar Lista"));
    auto* scroll = qobject_cast<TScrollBox*>(lista->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // Measured from the client area of the scroll box: 107 is the button's width of 100 plus 7
    // pixels on the right, and 28 is its height of 25 plus 3 below.
    EXPECT_EQ(lista->geometry(), ret(scroll->larguraCliente() - 107, scroll->alturaCliente() - 28, 100, 25));
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // the details follow the form's size
    formulario->show();
    formulario->resize(900, 700);
    EXPECT_EQ(paginas->width(), 900);
    // The strip below the details keeps its height when the form is resized. It was 628 - 593 = 35
    // pixels, so at a height of 700 the details end at 665, and their last pixel row is 664.
    EXPECT_EQ(paginas->geometry().bottom(), 700 - (628 - 593) - 1);
}

// --- values ---

// A client with a value in every kind of field, a legal person and an e-mail.
void preencher(TClienteForm& c, TCidadeForm* cidade)
{
    // The client, its person and its e-mail all carry the key 42, because the parts of a client
    // share its key. The tests rely on this when they check the objects made from the form.
    c.fId = 42;
    c.fNome = QStringLiteral("Ana Souza");
    c.fObservacao = QStringLiteral("linha 1\nlinha 2");
    // 1234.5 and 2.125 have exact binary forms and fit the 2 and 3 decimals of their fields, so
    // the values can be compared for equality after the trip through the form.
    c.fLimite = 1234.5;
    c.fPeso = 2.125;
    c.fQuantidade = 7;
    c.fCadastro = TDate(QDate(2024, 3, 15));
    c.fAtivo = true;
    c.fVip = 1;
    c.fSituacao = TSituacaoForm::sfSuspensa;
    c.fCidade = cidade;
    auto* juridica = new TPessoaJuridicaForm();
    juridica->fId = 42;
    juridica->fCnpj = QStringLiteral("12345678000199");
    juridica->fRazaoSocial = QStringLiteral("Souza Ltda");
    c.fPessoa = juridica;
    auto* email = new TEmailForm();
    email->fId = 42;
    email->fEndereco = QStringLiteral("ana@souza.com.br");
    // The list does not exist in a new client and has to be created before the first item is
    // added.
    c.fMeios = new TList<TMeioContatoForm*>();
    c.fMeios->adicionar(email);
}

// Sends one filled client to the form, reads the form back into a second client and compares the
// two member by member. A third, blank client then shows that loading an object also clears what
// the one before had left in the fields.
TEST_F(Cadastro, ObjetoParaFormularioEDeVolta)
{
    TCidadeForm campinas;
    campinas.fId = 7;
    campinas.fNome = QStringLiteral("Campinas");
    campinas.fUf = QStringLiteral("SP");
    const std::vector<TObject*> cidades{&campinas};
    Componentes::carregarListaLookup(campo<TmcLookupComboBox>("ClienteFormCidade"), &cidades);

    TClienteForm origem;
    preencher(origem, &campinas);
    Componentes::atualizarFormulario(&origem, formulario.get());
    EXPECT_EQ(valor("ClienteFormNome"), QVariant(QStringLiteral("Ana Souza")));
    EXPECT_EQ(valor("ClienteFormObservacao"), QVariant(QStringLiteral("linha 1\nlinha 2")));
    EXPECT_EQ(valor("ClienteFormLimite").toDouble(), 1234.5);
    EXPECT_EQ(valor("ClienteFormPeso").toDouble(), 2.125);
    EXPECT_EQ(valor("ClienteFormQuantidade").toDouble(), 7);
    EXPECT_EQ(valor("ClienteFormCadastro").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(valor("ClienteFormAtivo"), QVariant(true));
    EXPECT_EQ(valor("ClienteFormVip"), QVariant(1));
    EXPECT_EQ(valor("ClienteFormSituacao").toInt(), 2);
    EXPECT_EQ(campo<TmcLookupComboBox>("ClienteFormSituacao")->currentText(), QStringLiteral("Suspensa"));
    // The lookup's value is the key of the city, 7, and not the object itself, so the way back has
    // to find the object from the key.
    EXPECT_EQ(valor("ClienteFormCidade").toInt(), 7);
    EXPECT_EQ(campo<TmcRadioGroup>("rdgPessoaCondicional")->itemIndex(), 1);
    EXPECT_EQ(valor("PessoaJuridicaFormCnpj"), QVariant(QStringLiteral("12345678000199")));
    EXPECT_EQ(valor("PessoaJuridicaFormRazaoSocial"), QVariant(QStringLiteral("Souza Ltda")));
    // Fields of the classes the object does not hold are emptied, not skipped, both in the single
    // choice and in the list.
    EXPECT_TRUE(valor("PessoaFisicaFormCpf").isNull());
    EXPECT_EQ(valor("EmailFormEndereco"), QVariant(QStringLiteral("ana@souza.com.br")));
    EXPECT_TRUE(valor("TelefoneFormNumero").isNull());
    auto* meios = campo<TmcCheckListBox>("ckLstMeiosCondicional");
    EXPECT_FALSE(meios->isMarcado(0));
    EXPECT_TRUE(meios->isMarcado(1));

    // back into a blank object with the same key, through the controller
    TClienteForm destino;
    // The form has no field for the key, so atualizarObjetoFormulario cannot supply it. It must be
    // set beforehand, as the parts created on the way take their key from this object.
    destino.fId = 42;
    controlador->setObjeto(&destino);
    Cadastros::atualizarObjetoFormulario(controlador.get(), formulario.get());
    EXPECT_EQ(destino.fNome, origem.fNome);
    EXPECT_EQ(destino.fObservacao, origem.fObservacao);
    EXPECT_EQ(destino.fLimite, origem.fLimite);
    EXPECT_EQ(destino.fPeso, origem.fPeso);
    EXPECT_EQ(destino.fQuantidade, origem.fQuantidade);
    EXPECT_EQ(destino.fCadastro, origem.fCadastro);
    EXPECT_EQ(destino.fAtivo, origem.fAtivo);
    EXPECT_EQ(destino.fVip, origem.fVip);
    EXPECT_EQ(destino.fSituacao, origem.fSituacao);
    // a lookup's reference comes from the main context's cached list, which holds no city here
    EXPECT_EQ(destino.fCidade, nullptr);
    // only the class the form shows was made: a legal person with the master's key, no natural person
    auto* juridica = dynamic_cast<TPessoaJuridicaForm*>(destino.fPessoa);
    ASSERT_NE(juridica, nullptr);
    EXPECT_EQ(juridica->fId, 42);
    EXPECT_EQ(juridica->fCnpj, QStringLiteral("12345678000199"));
    EXPECT_EQ(juridica->fRazaoSocial, QStringLiteral("Souza Ltda"));
    ASSERT_NE(destino.fMeios, nullptr);
    // One item and not two: the telephone field is empty, so no telephone was added beside the
    // e-mail.
    ASSERT_EQ(destino.fMeios->count(), 1);
    auto* email = dynamic_cast<TEmailForm*>((*destino.fMeios)[0]);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->fId, 42);
    EXPECT_EQ(email->fEndereco, QStringLiteral("ana@souza.com.br"));

    // an object without values empties the form; the single choice shows its first class
    TClienteForm vazio;
    Componentes::atualizarFormulario(&vazio, formulario.get());
    EXPECT_TRUE(valor("ClienteFormNome").isNull());
    EXPECT_TRUE(valor("ClienteFormLimite").isNull());  // a number 0 shows as empty
    EXPECT_TRUE(valor("ClienteFormCadastro").isNull());
    EXPECT_TRUE(valor("ClienteFormCidade").isNull());
    EXPECT_EQ(valor("ClienteFormSituacao").toInt(), 0);
    EXPECT_EQ(campo<TmcRadioGroup>("rdgPessoaCondicional")->itemIndex(), 0);
    EXPECT_TRUE(valor("PessoaJuridicaFormCnpj").isNull());
    EXPECT_TRUE(valor("EmailFormEndereco").isNull());
    EXPECT_FALSE(meios->isMarcado(1));
}

// Updates one widget at a time on a single object, so each step builds on the state left by the
// one before. The order matters: first nothing is held, then a natural person, then a legal person
// in its place, and at last a list of two items.
TEST_F(Cadastro, CondicionaisCampoACampo)
{
    TClienteForm objeto;
    objeto.fId = 9;
    controlador->setObjeto(&objeto);

    // an empty field of a class the object does not hold makes nothing
    setValor("PessoaFisicaFormCpf", QVariant());
    Cadastros::atualizarObjeto(controlador.get(), campo("PessoaFisicaFormCpf"));
    EXPECT_EQ(objeto.fPessoa, nullptr);
    setValor("TelefoneFormNumero", QVariant());
    Cadastros::atualizarObjeto(controlador.get(), campo("TelefoneFormNumero"));
    EXPECT_EQ(objeto.fMeios, nullptr);

    // the first value makes the object of that class, with the master's key
    setValor("PessoaFisicaFormCpf", QStringLiteral("12345678901"));
    Cadastros::atualizarObjeto(controlador.get(), campo("PessoaFisicaFormCpf"));
    auto* fisica = dynamic_cast<TPessoaFisicaForm*>(objeto.fPessoa);
    ASSERT_NE(fisica, nullptr);
    EXPECT_EQ(fisica->fId, 9);
    EXPECT_EQ(fisica->fCpf, QStringLiteral("12345678901"));
    setValor("PessoaFisicaFormNascimento", QDate(1990, 5, 1));
    Cadastros::atualizarObjeto(controlador.get(), campo("PessoaFisicaFormNascimento"));
    // The second field of the same class is written into the object already there; the pointer is
    // unchanged, so the CPF stored before is kept.
    EXPECT_EQ(objeto.fPessoa, fisica);
    EXPECT_EQ(fisica->fNascimento, TDate(QDate(1990, 5, 1)));
    // a value of the other class replaces the object
    setValor("PessoaJuridicaFormCnpj", QStringLiteral("1"));
    // Only the widget passed in is read. The CPF field still holds its text, yet it does not bring
    // the natural person back. From here on fisica is no longer the client's person.
    Cadastros::atualizarObjeto(controlador.get(), campo("PessoaJuridicaFormCnpj"));
    auto* juridica = dynamic_cast<TPessoaJuridicaForm*>(objeto.fPessoa);
    ASSERT_NE(juridica, nullptr);
    EXPECT_EQ(juridica->fCnpj, QStringLiteral("1"));

    // multiple choice: the list is made, then each class gets its object once
    setValor("TelefoneFormNumero", QStringLiteral("1999"));
    Cadastros::atualizarObjeto(controlador.get(), campo("TelefoneFormNumero"));
    ASSERT_NE(objeto.fMeios, nullptr);
    ASSERT_EQ(objeto.fMeios->count(), 1);
    setValor("EmailFormEndereco", QStringLiteral("a@b.c"));
    Cadastros::atualizarObjeto(controlador.get(), campo("EmailFormEndereco"));
    // The second telephone number goes into the existing item, so the count stays at 2. Items keep
    // the order in which they were made: telephone at 0, e-mail at 1.
    setValor("TelefoneFormNumero", QStringLiteral("2000"));
    Cadastros::atualizarObjeto(controlador.get(), campo("TelefoneFormNumero"));
    ASSERT_EQ(objeto.fMeios->count(), 2);
    auto* telefone = dynamic_cast<TTelefoneForm*>((*objeto.fMeios)[0]);
    auto* email = dynamic_cast<TEmailForm*>((*objeto.fMeios)[1]);
    ASSERT_TRUE(telefone && email);
    EXPECT_EQ(telefone->fNumero, QStringLiteral("2000"));
    EXPECT_EQ(telefone->fId, 9);
    EXPECT_EQ(email->fEndereco, QStringLiteral("a@b.c"));

    // with editing blocked nothing changes, conditional or not
    controlador->setBloquearEdicao(true);
    setValor("ClienteFormNome", QStringLiteral("Outro"));
    Cadastros::atualizarObjeto(controlador.get(), campo("ClienteFormNome"));
    EXPECT_TRUE(objeto.fNome.isEmpty());
    // Without the block this value would replace the legal person by a natural one, as the CNPJ
    // did in the other direction above.
    setValor("PessoaFisicaFormCpf", QStringLiteral("999"));
    Cadastros::atualizarObjeto(controlador.get(), campo("PessoaFisicaFormCpf"));
    EXPECT_EQ(objeto.fPessoa, juridica);
    controlador->setBloquearEdicao(false);
}

// A field of blanks alone looks empty, and is stored empty; blanks beside a text are the text's.
TEST_F(Cadastro, SoBrancosGravamOCampoVazio)
{
    TClienteForm objeto;
    objeto.fId = 9;
    controlador->setObjeto(&objeto);
    // Each case names the widget, the text typed, the text expected in the object and the member
    // that receives it, given as a pointer to member so that one loop serves both fields. A line
    // break counts as a blank, as the memo's case shows.
    const struct {
        const char* campo;
        QString digitado;
        QString gravado;
        QString TClienteForm::*membro;
    } casos[] = {
        {"ClienteFormNome", QStringLiteral(" "), QString(), &TClienteForm::fNome},
        {"ClienteFormNome", QStringLiteral(" Ana "), QStringLiteral(" Ana "), &TClienteForm::fNome},
        {"ClienteFormObservacao", QStringLiteral("  \n "), QString(), &TClienteForm::fObservacao},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado.toStdString());
        // Starting from a text that is not empty proves that the member was really written: had
        // the update been skipped, "antes" would still be there.
        objeto.*caso.membro = QStringLiteral("antes");
        setValor(caso.campo, caso.digitado);
        Cadastros::atualizarObjeto(controlador.get(), campo(caso.campo));
        EXPECT_EQ(objeto.*caso.membro, caso.gravado);
    }
    // a blank in a field of a class the object does not hold makes no object of that class
    setValor("EmailFormEndereco", QStringLiteral(" "));
    Cadastros::atualizarObjeto(controlador.get(), campo("EmailFormEndereco"));
    EXPECT_EQ(objeto.fMeios, nullptr);
}

// Contrasts the two ways to choose a referenced object. A lookup holds a key that must be resolved
// to an object, while a combo box holds the object and needs no search.
TEST_F(Cadastro, ReferenciaPorLookupEPorCombo)
{
    TCidadeForm campinas;
    campinas.fId = 7;
    campinas.fNome = QStringLiteral("Campinas");
    campinas.fUf = QStringLiteral("SP");
    TCidadeForm santos;
    santos.fId = 8;
    santos.fNome = QStringLiteral("Santos");
    santos.fUf = QStringLiteral("SP");
    const std::vector<TObject*> cidades{&campinas, &santos};
    TClienteForm objeto;
    // The client starts with a city so that "left unchanged" and "set to null" give different
    // results in the two checks that follow.
    objeto.fCidade = &campinas;
    controlador->setObjeto(&objeto);

    auto* lookup = campo<TmcLookupComboBox>("ClienteFormCidade");
    Componentes::carregarListaLookup(lookup, &cidades);
    // without the class in the main context's cache, a chosen row sets nothing
    lookup->setEditValue(8);
    Cadastros::atualizarObjeto(controlador.get(), lookup);
    EXPECT_EQ(objeto.fCidade, &campinas);
    // a lookup emptied by the user sets the reference to nil
    lookup->setEditValue(QVariant());
    Cadastros::atualizarObjeto(controlador.get(), lookup);
    EXPECT_EQ(objeto.fCidade, nullptr);

    // a combo box carries the objects themselves
    auto* combo = new TmcDbComboBox(formulario.get());
    // This combo box was not made by criarCampos, so the class and the attribute it edits are
    // filled in by hand; the update finds its target through them.
    TDados dados;
    dados.classe = cliente();
    dados.atributo = TAnalisador::getInstancia(cliente())->getAtributo(QStringLiteral("Cidade"));
    *TComponentHelper::getDados(combo) = dados;
    Componentes::carregarListaCombo(combo, &cidades);
    ASSERT_EQ(combo->count(), 2);
    // The text of a row joins the name and the state with a blank, and rows follow the order of
    // the list, so index 1 is Santos.
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Campinas SP"));
    combo->setCurrentIndex(1);
    Cadastros::atualizarObjeto(controlador.get(), combo);
    EXPECT_EQ(objeto.fCidade, &santos);
    objeto.fCidade = &campinas;
    // The opposite direction for a single widget: the row is selected by finding the object the
    // client refers to.
    Componentes::atualizar(&objeto, combo);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(Cadastro, PreenchidosELimpeza)
{
    TClienteForm objeto;
    preencher(objeto, nullptr);
    Componentes::atualizarFormulario(&objeto, formulario.get());
    // The class given decides which fields count. The same form answers true for the client and
    // false for the address, whose fields are on the form but empty.
    EXPECT_TRUE(Cadastros::preencheuCampos(formulario.get(), cliente()));
    EXPECT_FALSE(Cadastros::preencheuCampos(formulario.get(), &TEnderecoForm::classeEstatica()));

    Cadastros::limparCampos(formulario.get());
    // Clearing leaves null in every kind of field listed here, even in the check box and the
    // enumeration, where false or 0 might be expected.
    for (const char* nome : {"ClienteFormNome", "ClienteFormLimite", "ClienteFormCadastro", "ClienteFormAtivo",
                             "ClienteFormSituacao", "PessoaJuridicaFormCnpj", "EmailFormEndereco"}) {
        EXPECT_TRUE(valor(nome).isNull()) << nome;
    }
    EXPECT_FALSE(Cadastros::preencheuCampos(formulario.get(), cliente()));
    // a number 0, an unticked Boolean, a code 0 and blanks are not filled
    setValor("ClienteFormQuantidade", 0.0);
    setValor("ClienteFormLimite", 0.0);
    setValor("ClienteFormAtivo", false);
    setValor("ClienteFormVip", 0);
    setValor("ClienteFormNome", QStringLiteral("   "));
    EXPECT_FALSE(Cadastros::preencheuCampos(formulario.get(), cliente()));
    setValor("ClienteFormCadastro", QDate(2020, 1, 2));
    EXPECT_TRUE(Cadastros::preencheuCampos(formulario.get(), cliente()));
    // The date set above would already make the answer true, so the form is cleared before the
    // code 1 in Vip is tried alone.
    Cadastros::limparCampos(formulario.get());
    setValor("ClienteFormVip", 1);
    EXPECT_TRUE(Cadastros::preencheuCampos(formulario.get(), cliente()));

    setValor("EnderecoFormNumero", QStringLiteral("10"));
    EXPECT_TRUE(Cadastros::preencheuCampos(formulario.get(), &TEnderecoForm::classeEstatica()));
}

// Checks the exact text of each refusal in both directions, object to form and form to object.
// Each call is wrapped so that erroDe can return the message of the exception of the given type.
TEST_F(Cadastro, MensagensDosValores)
{
    TClienteForm objeto;
    TContatoForm outro;
    QWidget* nome = campo("ClienteFormNome");
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Componentes::atualizar(nullptr, nome); }),
              QStringLiteral("Objeto não informado para atualização."));
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Componentes::atualizar(&objeto, nullptr); }),
              QStringLiteral("Componente não informado para atualização."));
    EXPECT_EQ(erroDe<EExcecao>([&] { Componentes::atualizar(&outro, nome); }),
              QStringLiteral("Componente inválido para a atualização."));
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Componentes::atualizarFormulario(nullptr, formulario.get()); }),
              QStringLiteral("Objeto não informado para atualização."));
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Componentes::atualizarFormulario(&objeto, nullptr); }),
              QStringLiteral("Formulario não informado para atualização."));

    // These two checks need a controller without an object, which is how SetUp leaves it, so they
    // must come before setObjeto below.
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Cadastros::atualizarObjeto(controlador.get(), nome); }),
              QStringLiteral("Objeto não informado para atualização."));
    EXPECT_EQ(erroDe<EObjetoNulo>(
                  [&] { Cadastros::atualizarObjetoFormulario(controlador.get(), formulario.get()); }),
              QStringLiteral("Objeto não informado para atualização."));
    controlador->setObjeto(&objeto);
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Cadastros::atualizarObjeto(controlador.get(), nullptr); }),
              QStringLiteral("Componente não informado para atualização."));
    EXPECT_EQ(erroDe<EObjetoNulo>([&] { Cadastros::atualizarObjetoFormulario(controlador.get(), nullptr); }),
              QStringLiteral("Formulario não informado para atualização."));
    // a detail's field, a button and a label do not fit the client
    for (const char* c : {"EnderecoFormNumero", "ClienteFormCidadePesquisa"}) {
        // The search button's link data name the client and its attribute Cidade, yet it is
        // refused like the detail's field: matching class data alone do not make a widget a source
        // of values.
        EXPECT_EQ(erroDe<ETiposIncompativeis>([&] { Cadastros::atualizarObjeto(controlador.get(), campo(c)); }),
                  QStringLiteral("Componente incompatível com o Objeto informado."))
            << c;
    }
}

// Builds the window without the fixture to try two other kinds of detail: links, whose attributes
// offer nothing to change, and contacts in a fixed list. The fixed mode is set before criarCampos,
// which decides then which buttons to make.
TEST(CadastroDetalhe, SemAlterarESemPainelNaListaFixa)
{
    auto vinculos = std::make_unique<TControladorGrid<TObject>>(&TVinculoForm::classeEstatica());
    auto contatos = std::make_unique<TControladorGrid<TObject>>(&TContatoForm::classeEstatica());
    contatos->setListaFixa(true);
    TControladorCadastro<TObject>::TMapaDetalhe mapa;
    mapa[&TVinculoForm::classeEstatica()] = {0, vinculos.get()};
    mapa[&TContatoForm::classeEstatica()] = {1, contatos.get()};
    TControladorCadastro<TObject> controlador(cliente());
    controlador.setMapaDetalhe(&mapa);
    TFormularioCadastro formulario;
    controlador.setVisualizacao(&formulario);
    Cadastros::criarCampos(&controlador);
    // every attribute of the link is a key reference or the master: nothing to change
    EXPECT_NE(formulario.findChild<QWidget*>(QStringLiteral("VinculoFormInclusao")), nullptr);
    EXPECT_EQ(formulario.findChild<QWidget*>(QStringLiteral("VinculoFormAlteracao")), nullptr);
    EXPECT_NE(formulario.findChild<QWidget*>(QStringLiteral("VinculoFormExclusao")), nullptr);
    // a fixed list has its grid and no button at all
    EXPECT_NE(formulario.findChild<QWidget*>(QStringLiteral("TableViewTContatoForm")), nullptr);
    EXPECT_EQ(formulario.findChild<QWidget*>(QStringLiteral("ContatoFormInclusao")), nullptr);
    auto* paginas = formulario.findChild<QTabWidget*>(QStringLiteral("pgcDetalhes"));
    // Holds when the second page, the contacts, has no frame as a direct child, or when it has no
    // button at any depth.
    EXPECT_TRUE(paginas->widget(1)->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly).isEmpty() ||
                paginas->widget(1)->findChild<TmcBtn*>() == nullptr);
    // The window is declared after the controller and so is destroyed first; detaching it here
    // keeps the controller from pointing to it in between.
    controlador.setVisualizacao(nullptr);
}

TEST(CadastroDetalhe, FormularioDoDetalheSemAReferenciaAoMestre)
{
    // the client's conditional list member passes the class check by its item class
    EXPECT_NO_THROW(Objetos::verificarCondicional(cliente()));
    TControladorGrid<TObject> clientes(cliente());
    // Adding contacts as a detail of the clients is what puts their registration controller in
    // detail mode with the client as master; nothing below sets either one. Contacts get no
    // details of their own, hence no pgcDetalhes on their form.
    TControladorGrid<TObject>* contatos = clientes.adicionarDetalhe(&TContatoForm::classeEstatica(), 0);
    TControladorCadastro<TObject>* cadastro = contatos->getControladorCadastro();
    ASSERT_TRUE(cadastro->isModoDetalhe());
    EXPECT_EQ(cadastro->getTipoParametrizadoMestre(), cliente());
    TFormularioCadastro formulario;
    cadastro->setVisualizacao(&formulario);
    Cadastros::criarCampos(cadastro);
    EXPECT_NE(formulario.findChild<QWidget*>(QStringLiteral("ContatoFormNome")), nullptr);
    EXPECT_EQ(formulario.findChild<QWidget*>(QStringLiteral("ContatoFormCliente")), nullptr);
    EXPECT_EQ(formulario.findChild<QWidget*>(QStringLiteral("pgcDetalhes")), nullptr);
    cadastro->setVisualizacao(nullptr);
}

// In the fixture the list button sits near the bottom of the scroll box, because the address
// fields leave room for it. Here the client's many fields do not, and the position has to follow
// the last of them.
TEST(CadastroDetalhe, ListaEmModoLinhaAbaixoDeCamposQueEnchemAPagina)
{
    // a city's clients in line mode: their fields fill the page, so the button goes below them
    auto clientes = std::make_unique<TControladorGrid<TObject>>(cliente());
    clientes->setModoLinha(true);
    TControladorCadastro<TObject>::TMapaDetalhe mapa;
    mapa[cliente()] = {0, clientes.get()};
    TControladorCadastro<TObject> controlador(&TCidadeForm::classeEstatica());
    controlador.setMapaDetalhe(&mapa);
    TFormularioCadastro formulario;
    controlador.setVisualizacao(&formulario);
    Cadastros::criarCampos(&controlador);
    EXPECT_NE(formulario.findChild<QWidget*>(QStringLiteral("CidadeFormNome")), nullptr);
    EXPECT_EQ(formulario.findChild<QWidget*>(QStringLiteral("ClienteFormCidade")), nullptr);  // the master
    auto* botao = formulario.findChild<TmcBtn*>(QStringLiteral("btnListaTClienteForm"));
    auto* ultimo = formulario.findChild<QWidget*>(QStringLiteral("grpMeios"));
    ASSERT_TRUE(botao && ultimo);
    // bottom() is the last pixel row of the group, so + 1 gives the first free row, and the usual
    // 20 pixels between rows are added to it.
    EXPECT_EQ(botao->y(), ultimo->geometry().bottom() + 1 + 20);
    // an empty edit of no width keeps room below the button inside the scroll box
    TmcEdit* espaco = nullptr;
    // Only siblings of the button are searched, since the edits inside the groups are of no
    // interest; the width of 0 is what tells the spacer from the real fields.
    for (auto* e : botao->parentWidget()->findChildren<TmcEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (e->width() == 0) {
            espaco = e;
        }
    }
    ASSERT_NE(espaco, nullptr);
    EXPECT_EQ(espaco->y(), botao->y() + 7);
    // Taking focus by click only keeps the invisible edit out of the tab order.
    EXPECT_EQ(espaco->focusPolicy(), Qt::ClickFocus);
    EXPECT_GT(botao->parentWidget()->height(), espaco->geometry().bottom());
    controlador.setVisualizacao(nullptr);
}

TEST(CadastroErros, MensagensDaConstrucao)
{
    Cadastros::TMapaPosicao mapa;
    try {
        // This overload takes the container directly, without a controller. The missing container
        // is reported by an exception before any widget is made.
        Cadastros::criarCampos(nullptr, mapa, cliente(), nullptr, false);
        // Reached only if no exception was thrown, in which case the test would otherwise pass
        // without having checked anything.
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Controle não informado para criação dos campos."));
    }
    TControladorCadastro<TObject> semVisualizacao(cliente());
    try {
        Cadastros::criarCampos(&semVisualizacao);
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao obter a Visualização."));
    }
    // a type without a control stops the build; what was made before stays
    QWidget formulario;
    formulario.resize(600, 300);
    try {
        Cadastros::criarCampos(&formulario, mapa, &TVarianteForm::classeEstatica(), nullptr, false);
        FAIL();
    } catch (const EClasseNula& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não foi possível determinar a classe do componente, o tipo "
                                               "\"System.Variant\" não foi previsto."));
    }
    EXPECT_NE(formulario.findChild<TmcEdit*>(QStringLiteral("VarianteFormNome")), nullptr);
}

// getTop gives the y at which the next row of a container can start, which is how rows are stacked
// while a form is built.
TEST(CadastroTopo, BaixoDeUmConteiner)
{
    QWidget conteiner;
    EXPECT_EQ(Cadastros::getTop(&conteiner), 0);
    auto* a = new TmcEdit(&conteiner);
    a->setGeometry(7, 20, 50, 21);
    auto* b = new TmcEdit(&conteiner);
    b->setGeometry(7, 61, 50, 30);
    // The lowest field decides: it starts at 61, is 30 tall and is followed by the 20 pixels
    // between rows, giving 111. An empty container gives 0, without that gap.
    EXPECT_EQ(Cadastros::getTop(&conteiner), 61 + 30 + 20);
    // the form's own buttons do not count
    auto* gravar = new TmcBtn(&conteiner);
    gravar->setObjectName(QStringLiteral("btnGravar"));
    gravar->setGeometry(0, 300, 75, 25);
    EXPECT_EQ(Cadastros::getTop(&conteiner), 61);
    EXPECT_EQ(Cadastros::getProprietario(b), &conteiner);
}

}  // namespace

// The program has its own main because the catalogue provider must be installed before any test
// asks for a class description. No application object is made here, so executarTestesOffscreen has
// to provide it, as Qt needs one before the first widget. Its result becomes the exit code.
int main(int argc, char** argv)
{
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo());
    return executarTestesOffscreen(argc, argv);
}
