/*
 * Checks the behaviour the form controls share: a caption label that follows its control, focus
 * colour and status-bar hints, property access by text path, placeholders and name capitalisation.
 * Most tests build controls on a TFormTeste, act on them through setters, focus changes or key
 * events, then read back the caption, palette, style sheet or panel text. One parameterised suite
 * runs the same caption scenario over many control classes, and a fixture supplies a form with a
 * status bar and two fields for the focus tests. The main form set through FormPrincipal outlives
 * a single object, so that fixture sets it before each test and clears it afterwards.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "AplicacaoTeste.h"
#include "UExcecoes.h"
#include "mcBarraStatus.h"
#include "mcCheckListBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcDbComboBox.h"
#include "mcDbDateEdit.h"
#include "mcDbSpinEdit.h"
#include "mcDbTextEdit.h"
#include "mcEdit.h"
#include "mcListBox.h"
#include "mcLookupComboBox.h"
#include "mcMaskEdit.h"
#include "mcMemo.h"
#include "mcNumEdit.h"
#include "mcPropriedades.h"
#include "mcRadioGroup.h"
#include "mcSpinEdit.h"

namespace {

// Reads the colour from the label's palette, so the focus tests compare the WindowText role and
// not rendered pixels.
QColor corRotulo(const QLabel* rotulo)
{
    return rotulo->palette().color(QPalette::WindowText);
}

}  // namespace

TEST(PosicaoRotulo, ladosEEspacoComoNosFormularios)
{
    // a control 100 wide at (50, 40), 21 high; a caption 30 wide and 13 high
    const QRect controle(50, 40, 100, 21);
    const QSize rotulo(30, 13);
    struct Caso {
        Mc::TLabelPosition posicao;
        int espaco;
        QPoint esperado;
    };
    // Worked from the rectangle above: lpAbove with 3 gives y = 40 - 3 - 13 = 24, lpBelow gives 40
    // + 21 + 3 = 64, and lpLeft gives x = 50 - 3 - 30 = 17. Left and right centre vertically, 40 +
    // (21 - 13) / 2 = 44. A negative spacing pulls the caption over the control: 40 + 19 - 13 =
    // 46.
    const Caso casos[] = {
        {Mc::lpAbove, 3, {50, 24}}, {Mc::lpBelow, 3, {50, 64}},  {Mc::lpLeft, 3, {17, 44}},
        {Mc::lpRight, 3, {153, 44}}, {Mc::lpAbove, -19, {50, 46}}, {Mc::lpLeft, 0, {20, 44}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Mc::posicaoRotulo(controle, rotulo, c.posicao, c.espaco), c.esperado)
            << "posicao " << c.posicao << " espaco " << c.espaco;
    }
    // an odd difference of heights is truncated toward zero, also when the caption is taller
    EXPECT_EQ(Mc::posicaoRotulo(QRect(0, 10, 10, 20), QSize(5, 25), Mc::lpRight, 0), QPoint(10, 8));
}

// Every member with a caption label, built by name.
struct MembroRotulado {
    // Also becomes the suffix of the generated test name, so it must be unique in the suite and
    // hold only characters valid in an identifier.
    const char* nome;
    // Receives the parent and returns a new control; with a parent given, Qt's object tree deletes
    // it along with the form.
    std::function<QWidget*(QWidget*)> criar;
};

class CaptionDosMembros : public ::testing::TestWithParam<MembroRotulado> {};

// Runs once per entry of the instantiation below, using nothing but QWidget and property names, so
// a control joins the suite without any change to this body.
TEST_P(CaptionDosMembros, caminhoAutoLabelCaptionPosicaoVisibilidadeEEstado)
{
    TFormTeste form;
    QWidget* controle = GetParam().criar(&form);
    controle->setGeometry(120, 100, 150, 24);

    // the form builder captions the control through the property path
    Propriedades::escrever(controle, QStringLiteral("AutoLabel.Caption"), QStringLiteral("Razão social"));
    EXPECT_EQ(Propriedades::ler(controle, QStringLiteral("AutoLabel.Caption")).toString(), QStringLiteral("Razão social"));
    // The path without a suffix yields the label object itself, while the dotted path above
    // reaches a property of that object.
    auto* rotulo = Propriedades::ler(controle, QStringLiteral("AutoLabel")).value<TBoundLabel*>();
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->objectName(), QStringLiteral("SubLabel"));
    // The caption is a sibling of the control, not its child, so both positions are in the form's
    // coordinates and can be compared directly.
    EXPECT_EQ(rotulo->parentWidget(), &form);
    // The form has to be on screen before the visibility checks, because isVisible() is false for
    // a child of a hidden window.
    ASSERT_TRUE(form.exibir());

    const char* posicoes[] = {"lpAbove", "lpBelow", "lpLeft", "lpRight"};
    for (const char* nome : posicoes) {
        // The enum is written as its key text and read back as a typed value, which covers the
        // conversion as well as the placement.
        Propriedades::escrever(controle, QStringLiteral("AutoLabelPosition"), QString::fromLatin1(nome));
        Propriedades::escrever(controle, QStringLiteral("AutoLabelSpacing"), 4);
        const auto posicao = Propriedades::ler(controle, QStringLiteral("AutoLabelPosition")).value<Mc::TLabelPosition>();
        EXPECT_EQ(rotulo->pos(), Mc::posicaoRotulo(controle->geometry(), rotulo->size(), posicao, 4)) << nome;
    }
    // the caption follows every move and resize of the control
    controle->setGeometry(200, 150, 90, 30);
    // The loop left the position at lpRight and the spacing at 4, so the expected x is 200 + 90 +
    // 4 = 294.
    EXPECT_EQ(rotulo->pos(), Mc::posicaoRotulo(controle->geometry(), rotulo->size(), Mc::lpRight, 4));

    controle->hide();
    // Qt passes hiding and disabling down to children only; for a sibling label the control has to
    // forward both, here and in the enabled checks below.
    EXPECT_FALSE(rotulo->isVisible());
    controle->show();
    EXPECT_TRUE(rotulo->isVisible());

    controle->setEnabled(false);
    EXPECT_FALSE(rotulo->isEnabled());
    controle->setEnabled(true);
    EXPECT_TRUE(rotulo->isEnabled());
}

// The last argument names each case after its class, so a failure shows TmcMemo and not an index.
INSTANTIATE_TEST_SUITE_P(
    Todos, CaptionDosMembros,
    ::testing::Values(MembroRotulado{"TmcEdit", [](QWidget* p) { return new TmcEdit(p); }},
                      MembroRotulado{"TmcMaskEdit", [](QWidget* p) { return new TmcMaskEdit(p); }},
                      MembroRotulado{"TmcMemo", [](QWidget* p) { return new TmcMemo(p); }},
                      MembroRotulado{"TmcDbTextEdit", [](QWidget* p) { return new TmcDbTextEdit(p); }},
                      MembroRotulado{"TmcDateEdit", [](QWidget* p) { return new TmcDateEdit(p); }},
                      MembroRotulado{"TmcDbDateEdit", [](QWidget* p) { return new TmcDbDateEdit(p); }},
                      MembroRotulado{"TmcNumEdit", [](QWidget* p) { return new TmcNumEdit(p); }},
                      MembroRotulado{"TmcCurrencyEdit", [](QWidget* p) { return new TmcCurrencyEdit(p); }},
                      MembroRotulado{"TmcSpinEdit", [](QWidget* p) { return new TmcSpinEdit(p); }},
                      MembroRotulado{"TmcDbSpinEdit", [](QWidget* p) { return new TmcDbSpinEdit(p); }},
                      MembroRotulado{"TmcDbComboBox", [](QWidget* p) { return new TmcDbComboBox(p); }},
                      MembroRotulado{"TmcLookupComboBox", [](QWidget* p) { return new TmcLookupComboBox(p); }},
                      MembroRotulado{"TmcListBox", [](QWidget* p) { return new TmcListBox(p); }},
                      MembroRotulado{"TmcCheckListBox", [](QWidget* p) { return new TmcCheckListBox(p); }}),
    [](const ::testing::TestParamInfo<MembroRotulado>& info) { return std::string(info.param.nome); });

TEST(Familia, campoDesabilitadoVazioPareceDesabilitado)
{
    // No text is set on these controls, so the pixel sampled below belongs to the field's
    // background.
    const MembroRotulado membros[] = {
        {"TmcEdit", [](QWidget* p) { return new TmcEdit(p); }},
        {"TmcMemo", [](QWidget* p) { return new TmcMemo(p); }},
        {"TmcDateEdit", [](QWidget* p) { return new TmcDateEdit(p); }},
        {"TmcCurrencyEdit", [](QWidget* p) { return new TmcCurrencyEdit(p); }},
        {"TmcSpinEdit", [](QWidget* p) { return new TmcSpinEdit(p); }},
        {"TmcDbComboBox", [](QWidget* p) { return new TmcDbComboBox(p); }},
        {"TmcLookupComboBox", [](QWidget* p) { return new TmcLookupComboBox(p); }},
    };
    TFormTeste form;
    ASSERT_TRUE(form.exibir());
    for (const MembroRotulado& membro : membros) {
        SCOPED_TRACE(membro.nome);
        QWidget* controle = membro.criar(&form);
        controle->setGeometry(20, 20, 150, 24);
        controle->show();
        // inside the border, left of any text or button
        const QPoint dentro(4, controle->height() / 2);
        // grab() paints the widget into an image, so the comparison covers what is really drawn,
        // whether by palette, style or custom painting.
        const QColor habilitado = controle->grab().toImage().pixelColor(dentro);
        controle->setEnabled(false);
        const QColor desabilitado = controle->grab().toImage().pixelColor(dentro);
        EXPECT_NE(habilitado, desabilitado);
        // Frees the control here, so the next one does not share the form and the same spot with
        // leftovers.
        delete controle;
    }
}

TEST(Familia, captionSempreEnabledEMudancaDePai)
{
    TFormTeste form;
    // Declared after the form, so it is destroyed first and the form never tries to delete an
    // object on the stack.
    TmcEdit edit;  // created without a form: its caption is no window of its own
    ASSERT_NE(edit.autoLabel(), nullptr);
    EXPECT_EQ(edit.autoLabel()->parentWidget(), nullptr);
    EXPECT_FALSE(edit.autoLabel()->isVisible());

    edit.setParent(&form);
    edit.setGeometry(10, 40, 100, 22);
    edit.autoLabel()->setCaption(QStringLiteral("Cidade"));
    ASSERT_TRUE(form.exibir());
    // Changing the control's parent must carry the caption along, since its position is relative
    // to the same parent.
    EXPECT_EQ(edit.autoLabel()->parentWidget(), &form);
    EXPECT_TRUE(edit.autoLabel()->isVisible());

    edit.setAutoLabelSempreEnabled(true);
    edit.setEnabled(false);
    EXPECT_TRUE(edit.autoLabel()->isEnabled());
    edit.setAutoLabelSempreEnabled(false);
    // Clearing the flag takes effect at once on a field that is already disabled, with no further
    // setEnabled call.
    EXPECT_FALSE(edit.autoLabel()->isEnabled());
    // Also covers the way back to having no parent, with the caption already created and shown.
    edit.setParent(nullptr);
}

TEST(Familia, captionDestruidoAntesDoControle)
{
    TFormTeste form;
    auto* edit = new TmcEdit(&form);
    delete edit->autoLabel();
    // The control must notice that its label was deleted from outside and report null instead of
    // the old pointer.
    EXPECT_EQ(edit->autoLabel(), nullptr);
    // nothing is placed, coloured or marked on a caption that is gone
    edit->setGeometry(5, 30, 80, 20);
    // This call and its neighbours would each touch the caption; the test passes by getting
    // through them, and the destructor, without a crash.
    edit->setAltCad(true);
    edit->setAutoLabelPosition(Mc::lpLeft);
    delete edit;
}

TEST(Familia, caminhosDePropriedadeInexistentes)
{
    TFormTeste form;
    TmcEdit edit(&form);
    // The first lookup fails at the last step of the path and the next one at the first step; both
    // raise the same exception.
    EXPECT_THROW(Propriedades::ler(&edit, QStringLiteral("AutoLabel.Nada")), EAtributoNaoEncontrado);
    EXPECT_THROW(Propriedades::ler(&edit, QStringLiteral("Nada.Caption")), EAtributoNaoEncontrado);
    // a property that holds no object cannot be walked through
    EXPECT_THROW(Propriedades::escrever(&edit, QStringLiteral("AltCad.Caption"), 1), EAtributoNaoEncontrado);
    // a read-only property refuses writes
    EXPECT_THROW(Propriedades::escrever(&edit, QStringLiteral("AutoLabel"), QVariant()), EAtributoNaoEncontrado);
    // The counterpart to the failures above: an existing writable property goes through. The name
    // must be spelled exactly as the class publishes it.
    Propriedades::escrever(&edit, QStringLiteral("Capilalize"), true);
    EXPECT_TRUE(edit.capilalize());
}

// Shared scene for the focus tests: a form registered as main form, a two-panel status bar, and
// two fields of which only nome has a caption and a tooltip.
class FocoEHint : public ::testing::Test {
protected:
    void SetUp() override
    {
        barra = new TBarraStatus(&form);
        // The bar is found by this object name; a test below renames it and the hints stop
        // arriving.
        barra->setObjectName(QStringLiteral("StatusBar"));
        barra->setGeometry(0, 440, 640, 30);
        barra->adicionarPainel(100);
        // This second panel, index 1, is the last one and therefore receives the hints, while
        // panel 0 must stay untouched.
        barra->adicionarPainel();
        nome = new TmcEdit(&form);
        nome->setGeometry(10, 40, 200, 22);
        nome->autoLabel()->setCaption(QStringLiteral("Nome"));
        nome->setToolTip(QStringLiteral("Nome completo do cliente"));
        cidade = new TmcEdit(&form);
        cidade->setGeometry(10, 100, 200, 22);
        FormPrincipal::definir(&form);
        // A fatal failure here makes GoogleTest skip the test body, so no focus check runs on a
        // form that was not shown.
        ASSERT_TRUE(form.exibir());
    }
    // The form is a member and dies after TearDown, so the global reference has to be dropped
    // first or it would point to a destroyed form.
    void TearDown() override { FormPrincipal::definir(nullptr); }

    TFormTeste form;
    TBarraStatus* barra = nullptr;
    TmcEdit* nome = nullptr;
    TmcEdit* cidade = nullptr;
};

TEST_F(FocoEHint, captionVermelhoEHintNoUltimoPainelEnquantoFocado)
{
    // Sampled before cidade is given the focus; it serves as the normal colour for both captions.
    const QColor normal = corRotulo(cidade->autoLabel());
    nome->setFocus();
    EXPECT_EQ(corRotulo(nome->autoLabel()), QColor(Qt::red));
    EXPECT_EQ(barra->textoPainel(1), QStringLiteral("Nome completo do cliente"));
    EXPECT_EQ(barra->textoPainel(0), QString());

    cidade->setFocus();
    EXPECT_EQ(corRotulo(nome->autoLabel()), normal);
    EXPECT_EQ(corRotulo(cidade->autoLabel()), QColor(Qt::red));
    EXPECT_EQ(barra->textoPainel(1), QString());  // the new field has no hint
}

TEST_F(FocoEHint, semBarraDeStatusNadaAcontece)
{
    // With the bar renamed the hint has nowhere to go, yet the red caption must still appear: the
    // two effects are independent.
    barra->setObjectName(QStringLiteral("OutraBarra"));
    barra->setTextoPainel(1, QStringLiteral("antes"));
    nome->setFocus();
    EXPECT_EQ(barra->textoPainel(1), QStringLiteral("antes"));
    EXPECT_EQ(corRotulo(nome->autoLabel()), QColor(Qt::red));

    // the hint goes to the main form only, never to the control's own form
    barra->setObjectName(QStringLiteral("StatusBar"));
    FormPrincipal::definir(nullptr);
    // nome already has the focus, and focusing it again would raise no event, so the focus goes to
    // cidade and back. Any write to the bar on the way would replace "antes".
    cidade->setFocus();
    nome->setFocus();
    EXPECT_EQ(barra->textoPainel(1), QStringLiteral("antes"));
}

TEST_F(FocoEHint, placeholderTomaOLugarDoCaption)
{
    cidade->autoLabel()->setCaption(QStringLiteral("Cidade"));
    // The caption is set first because switching this on converts it: the text moves into the
    // inner label in parentheses and into the tooltip, and the outer caption becomes empty.
    cidade->setAutoLabelDentro(true);
    QLabel* dentro = cidade->labelDentro();
    ASSERT_NE(dentro, nullptr);
    EXPECT_EQ(dentro->text(), QStringLiteral("(Cidade)"));
    EXPECT_EQ(cidade->autoLabel()->caption(), QString());
    EXPECT_EQ(cidade->toolTip(), QStringLiteral("Cidade"));
    EXPECT_EQ(cidade->autoLabelSpacing(), -19);
    EXPECT_TRUE(dentro->isVisible());

    cidade->setFocus();
    // Focus alone hides the placeholder, even though the field is still empty.
    EXPECT_FALSE(dentro->isVisible());
    QTest::keyClicks(cidade, QStringLiteral("Santos"));
    cidade->clear();  // emptied while focused: still hidden
    EXPECT_FALSE(dentro->isVisible());
    QTest::keyClicks(cidade, QStringLiteral("Santos"));
    nome->setFocus();
    // Now the text keeps it hidden, not the focus; clearing the unfocused field from code brings
    // it back without any focus event.
    EXPECT_FALSE(dentro->isVisible());
    cidade->clear();
    EXPECT_TRUE(dentro->isVisible());
    cidade->hide();
    EXPECT_FALSE(dentro->isVisible());
}

TEST(Familia, altCadMarcaUmaVezEF9ChamaOClique)
{
    TFormTeste form;
    TmcEdit edit(&form);
    edit.autoLabel()->setCaption(QStringLiteral("Cliente"));
    // Counts the signal emitted by the label, so F9 on the field is proven to take the same route
    // as a click on the caption.
    QSignalSpy cliques(edit.autoLabel(), &TBoundLabel::clicado);

    QTest::keyClick(&edit, Qt::Key_F9);
    EXPECT_EQ(cliques.count(), 0);  // without AltCad F9 does nothing

    edit.setAltCad(true);
    // The repeated call must not add a second " [...]" to the caption.
    edit.setAltCad(true);
    EXPECT_EQ(edit.autoLabel()->caption(), QStringLiteral("Cliente [...]"));
    EXPECT_EQ(edit.autoLabel()->toolTip(), QStringLiteral("[F9] - Alteração Cadastral"));
    EXPECT_EQ(edit.autoLabel()->cursor().shape(), Qt::PointingHandCursor);

    QTest::keyClick(&edit, Qt::Key_F9);
    // Fatal on purpose, because the next line reads the first recorded emission. Its first
    // argument is the field the caption belongs to.
    ASSERT_EQ(cliques.count(), 1);
    EXPECT_EQ(cliques.at(0).at(0).value<QObject*>(), &edit);

    edit.setAltCad(false);
    EXPECT_EQ(edit.autoLabel()->caption(), QStringLiteral("Cliente"));
    EXPECT_EQ(edit.autoLabel()->toolTip(), QString());
}

// Pins the rule by example: the first letter of the text and of each word after a blank is raised,
// except where the word starts like a connective such as "da", "do" or "e". Other letters are
// never lowered, repeated or trailing blanks are kept, and an initial accented letter stays as it
// is.
TEST(UpperNome, regraDosNomes)
{
    const std::pair<const char*, const char*> casos[] = {
        {"maria da silva", "Maria da Silva"},
        {"joão e maria", "João e Maria"},
        {"ana eduarda", "Ana eduarda"},  // a word beginning with "e" after a blank is left alone
        {"pedro dos santos", "Pedro dos Santos"},
        {"rua dasilva", "Rua dasilva"},  // the three letters after the blank are "das"
        {"MARIA", "MARIA"},
        {"álvaro", "álvaro"},
        {"maria ", "Maria "},
        {"", ""},
        {"x", "X"},
        {"jose  da  costa", "Jose  da  Costa"},
        {"casa do povo", "Casa do Povo"},
    };
    for (const auto& [entrada, esperado] : casos) {
        EXPECT_EQ(TmcEdit::UpperNome(QString::fromUtf8(entrada)), QString::fromUtf8(esperado)) << entrada;
    }
}

TEST(Familia, capilalizeAoSairNuncaEmSenha)
{
    TFormTeste form;
    auto* nome = new TmcEdit(&form);
    auto* senha = new TmcEdit(&form);
    auto* outro = new TmcEdit(&form);
    nome->setCapilalize(true);
    senha->setCapilalize(true);
    senha->setEchoMode(QLineEdit::Password);
    ASSERT_TRUE(form.exibir());

    nome->setFocus();
    QTest::keyClicks(nome, QStringLiteral("maria da silva"));
    // Capitalisation happens on leaving the field, so moving the focus is what triggers it for
    // nome.
    senha->setFocus();
    EXPECT_EQ(nome->text(), QStringLiteral("Maria da Silva"));

    QTest::keyClicks(senha, QStringLiteral("segredo abc"));
    outro->setFocus();
    // Without the password exception this would read "Segredo Abc", silently changing what the
    // user typed.
    EXPECT_EQ(senha->text(), QStringLiteral("segredo abc"));
}

TEST_F(FocoEHint, grupoDeRadioBordaVermelhaEHintEnquantoFocado)
{
    auto* grupo = new TmcRadioGroup(QStringLiteral("Ambiente"), &form);
    grupo->setItems({QStringLiteral("Produção"), QStringLiteral("Homologação")});
    grupo->setGeometry(300, 40, 200, 80);
    grupo->setToolTip(QStringLiteral("Ambiente dos serviços"));
    // The fixture has already shown the form, and a child added afterwards stays hidden until
    // shown explicitly.
    grupo->show();
    const QString normal = grupo->styleSheet();

    // The focus lands on a radio button, not on the group, so the group has to follow the focus of
    // its children.
    grupo->botao(1)->setFocus();
    EXPECT_EQ(barra->textoPainel(1), QStringLiteral("Ambiente dos serviços"));
    EXPECT_TRUE(grupo->styleSheet().contains(QStringLiteral("#ff0000")));
    // One button loses the focus as the other gains it; the group must not take that loss for
    // leaving.
    grupo->botao(0)->setFocus();  // moving inside the group keeps it focused
    EXPECT_TRUE(grupo->styleSheet().contains(QStringLiteral("#ff0000")));

    nome->setFocus();
    // The original style sheet must come back exactly, not merely without the red.
    EXPECT_EQ(grupo->styleSheet(), normal);
    EXPECT_EQ(barra->textoPainel(1), QStringLiteral("Nome completo do cliente"));
    cidade->setFocus();
    EXPECT_EQ(barra->textoPainel(1), QString());
}

TEST_F(FocoEHint, placeholderDaMascaraIgnoraOsLiterais)
{
    auto* cnpj = new TmcMaskEdit(&form);
    cnpj->setGeometry(300, 150, 200, 24);
    // The part after the semicolon sets the blank character. With a mask, text() keeps the
    // separators even when nothing was typed, so testing it for emptiness would hide the
    // placeholder.
    cnpj->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    cnpj->autoLabel()->setCaption(QStringLiteral("CNPJ"));
    cnpj->setAutoLabelDentro(true);
    cnpj->show();
    ASSERT_NE(cnpj->labelDentro(), nullptr);
    EXPECT_TRUE(cnpj->labelDentro()->isVisible());  // only the mask's literals: empty
    cnpj->setText(QStringLiteral("12345678000195"));
    // The 14 digits fill the mask's 2 + 3 + 3 + 4 + 2 positions, and textoDigitado() returns them
    // without the separators.
    EXPECT_EQ(cnpj->textoDigitado(), QStringLiteral("12345678000195"));
    EXPECT_FALSE(cnpj->labelDentro()->isVisible());
}

TEST(Familia, vocabularioPublicadoPorMembro)
{
    // Qt needs an application object before any widget is created, and this test builds no
    // TFormTeste.
    aplicacaoTeste();
    const QStringList rotulo{QStringLiteral("AutoLabel"), QStringLiteral("AutoLabelPosition"),
                             QStringLiteral("AutoLabelSpacing")};
    const QStringList edicao = rotulo + QStringList{QStringLiteral("AutoLabelSempreEnabled"), QStringLiteral("AltCad")};
    const QStringList dentro{QStringLiteral("AutoLabelDentro")};
    const QStringList data{QStringLiteral("MesPadrao"), QStringLiteral("AnoPadrao"), QStringLiteral("DropDownSetas")};
    // Every name is tested against every class, so absence is checked as well as presence. A new
    // property has to be listed here too, or it is never looked at.
    const QStringList todas = edicao + dentro + data +
                              QStringList{QStringLiteral("Capilalize"), QStringLiteral("EnterTab"), QStringLiteral("TabSetas")};
    struct Caso {
        QWidget* controle;
        QStringList publicadas;
    };
    // These controls have no parent, so the loop below must delete each one itself.
    const Caso casos[] = {
        {new TmcEdit, edicao + dentro + QStringList{QStringLiteral("Capilalize")}},
        {new TmcNumEdit, edicao + dentro + QStringList{QStringLiteral("Capilalize")}},
        {new TmcDbTextEdit, edicao + dentro + QStringList{QStringLiteral("Capilalize")}},
        {new TmcMaskEdit, edicao + dentro},
        {new TmcMemo, edicao + dentro + QStringList{QStringLiteral("EnterTab")}},
        {new TmcDateEdit, edicao + dentro + data},
        {new TmcDbDateEdit, edicao + dentro + data},
        {new TmcCurrencyEdit, edicao + QStringList{QStringLiteral("TabSetas")}},
        {new TmcSpinEdit, edicao},
        {new TmcDbSpinEdit, edicao},
        {new TmcDbComboBox, edicao + dentro + QStringList{QStringLiteral("DropDownSetas")}},
        {new TmcLookupComboBox, edicao + dentro + QStringList{QStringLiteral("DropDownSetas")}},
        {new TmcListBox, rotulo},
        {new TmcCheckListBox, rotulo},
    };
    for (const Caso& c : casos) {
        const QMetaObject* meta = c.controle->metaObject();
        for (const QString& nome : todas) {
            // indexOfProperty() also finds inherited properties and gives -1 for an unknown name,
            // so a property published by a base class by mistake shows up in the derived ones.
            const bool existe = meta->indexOfProperty(nome.toLatin1().constData()) >= 0;
            EXPECT_EQ(existe, c.publicadas.contains(nome)) << meta->className() << "." << nome.toStdString();
        }
        delete c.controle;
    }
}
