/*
 * Tests the edit controls through their own classes, through the common TEdicaoMc interface and
 * through property paths given as text. The first test walks a table in which casos pairs each
 * control with a factory, sample values and a bit mask of the names it answers, and checks it
 * against CAMINHOS. The later tests take one behaviour at a time: notices on leaving a field,
 * limits, read-only, chained handlers, Null and lookups. Controls are children of a TFormTeste,
 * which frees them, and tests that type or click show the form first because the keyboard focus
 * needs an active window.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "AplicacaoTeste.h"
#include "UAnotacao.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "mcBtn.h"
#include "mcCheckBox.h"
#include "mcCheckListBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcDbComboBox.h"
#include "mcDbDateEdit.h"
#include "mcDbSpinEdit.h"
#include "mcDbTextEdit.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"
#include "mcMaskEdit.h"
#include "mcMemo.h"
#include "mcNumEdit.h"
#include "mcPropriedades.h"
#include "mcRadioGroup.h"
#include "mcSpinEdit.h"

namespace {

// Clients of a lookup: key, name, document.
std::shared_ptr<TDataSet> clientes()
{
    // Fields are declared before criar, and each row is filled between adicionar and gravar. Every
    // call builds a separate dataset, which lets a test leave a control as its only owner and
    // watch when it is freed.
    auto d = std::make_shared<TDataSet>();
    d->adicionarCampo(QStringLiteral("ID"));
    d->adicionarCampo(QStringLiteral("NOME"));
    d->adicionarCampo(QStringLiteral("CPF"));
    d->criar();
    const std::tuple<int, const char*, const char*> linhas[] = {
        {1, "JOSE SOUZA", "111"}, {2, "PEDRO ALVES", "222"}, {3, "MARIANA COSTA", "333"}};
    for (const auto& [id, nome, cpf] : linhas) {
        d->adicionar();
        d->setValor(QStringLiteral("ID"), id);
        d->setValor(QStringLiteral("NOME"), QString::fromLatin1(nome));
        d->setValor(QStringLiteral("CPF"), QString::fromLatin1(cpf));
        d->gravar();
    }
    return d;
}

// What a control answers to by name.
enum TCaminho : unsigned {
    // The values are powers of two, so a case keeps its set of names in one number and & tests for
    // one of them. A new name takes the next free bit, 256, and also needs an entry in CAMINHOS
    // and a branch in the switch of the table test.
    cMaxLength = 1,
    cDecimalPlaces = 2,
    cDisplayFormat = 4,
    cReadOnly = 8,
    cOnEditValueChanged = 16,
    cCaption = 32,
    cText = 64,
    cAutoLabel = 128,
};
// TEXTO adds up to 1 + 8 + 16 + 64 + 128 = 217 and ESCOLHA, below, to 8 + 16 + 32 = 56. A check
// box or radio group has its caption as a property of its own, so it answers Caption and not
// AutoLabel.Caption.
constexpr unsigned TEXTO = cMaxLength | cReadOnly | cOnEditValueChanged | cText | cAutoLabel;
constexpr unsigned ESCOLHA = cReadOnly | cOnEditValueChanged | cCaption;

// One control under test. valor must be non-null and differ from what a new control holds, because
// the table test expects exactly one notice when it is written. criar hands the control to the
// parent it receives.
struct TCasoControle {
    const char* classe;
    std::function<QWidget*(QWidget*)> criar;
    QVariant valor;         // an edit value the control holds
    QString texto;          // a text that gives `valorDoTexto` (empty: no Text)
    QVariant valorDoTexto;
    unsigned caminhos;
};

// The list is built on the first call and then shared. Its entries hold factories and not widgets,
// so every test that walks it gets new controls under its own form.
const QList<TCasoControle>& casos()
{
    static const QList<TCasoControle> lista{
        {"TmcEdit", [](QWidget* p) { return new TmcEdit(p); }, QStringLiteral("Ana"), QStringLiteral("Bia"),
         QStringLiteral("Bia"), TEXTO},
        {"TmcDbTextEdit", [](QWidget* p) { return new TmcDbTextEdit(p); }, QStringLiteral("Ana"), QStringLiteral("Bia"),
         QStringLiteral("Bia"), TEXTO},
        {"TmcMaskEdit",
         [](QWidget* p) {
             auto* m = new TmcMaskEdit(p);
             m->setInputMask(QStringLiteral("99.999-999;_"));
             return m;
         },
         QStringLiteral("01.310-100"), QStringLiteral("04.538-133"), QStringLiteral("04.538-133"), TEXTO},
        {"TmcMemo", [](QWidget* p) { return new TmcMemo(p); }, QStringLiteral("linha 1\nlinha 2"), QStringLiteral("x"),
         QStringLiteral("x"), TEXTO},
        {"TmcNumEdit", [](QWidget* p) { return new TmcNumEdit(p); }, 12.5, QStringLiteral("7,25"), 7.25, TEXTO},
        {"TmcDateEdit", [](QWidget* p) { return new TmcDateEdit(p); }, QDate(2018, 11, 4), QStringLiteral("29/02/2024"),
         QDate(2024, 2, 29), TEXTO},
        {"TmcDbDateEdit", [](QWidget* p) { return new TmcDbDateEdit(p); }, QDate(2018, 11, 4),
         QStringLiteral("29/02/2024"), QDate(2024, 2, 29), TEXTO},
        {"TmcCurrencyEdit", [](QWidget* p) { return new TmcCurrencyEdit(p); }, -1234.5, QStringLiteral("(2.000,10)"),
         -2000.1, TEXTO | cDecimalPlaces | cDisplayFormat},
        {"TmcSpinEdit", [](QWidget* p) { return new TmcSpinEdit(p); }, qlonglong(123456789012345),
         QStringLiteral("42"), qlonglong(42), TEXTO},
        {"TmcDbSpinEdit", [](QWidget* p) { return new TmcDbSpinEdit(p); }, qlonglong(-7), QStringLiteral("42"),
         qlonglong(42), TEXTO},
        {"TmcDbComboBox",
         [](QWidget* p) {
             auto* c = new TmcDbComboBox(p);
             // The text tried for this control, MG, is not among the items: a text outside the
             // list still becomes the value.
             c->addItems({QStringLiteral("SP"), QStringLiteral("RJ")});
             return c;
         },
         QStringLiteral("RJ"), QStringLiteral("MG"), QStringLiteral("MG"), TEXTO},
        {"TmcLookupComboBox",
         [](QWidget* p) {
             auto* l = new TmcLookupComboBox(p);
             // The box shows NOME but its value is the ID, so the text MARIANA COSTA has to give
             // 3. The captions come here as one string split by semicolons, in the order of the
             // list fields.
             l->configurar(clientes(), QStringLiteral("ID"), QStringLiteral("NOME;CPF"), 0, QStringLiteral("Nome;CPF"));
             return l;
         },
         2, QStringLiteral("MARIANA COSTA"), 3, TEXTO},
        {"TmcCheckBox", [](QWidget* p) { return new TmcCheckBox(p); }, true, QString(), QVariant(), ESCOLHA},
        {"TmcRadioGroup",
         [](QWidget* p) {
             auto* r = new TmcRadioGroup(p);
             // The second argument is the value behind the caption, so the case writes and reads J
             // and not the position 1.
             r->adicionarItem(QStringLiteral("Física"), QStringLiteral("F"));
             r->adicionarItem(QStringLiteral("Jurídica"), QStringLiteral("J"));
             return r;
         },
         QStringLiteral("J"), QString(), QVariant(), ESCOLHA},
    };
    return lista;
}

// Pairs each bit with the path it stands for. The table test walks this list in order on one
// control, so what an earlier entry leaves set is still there for the later ones, with Text near
// the end.
const std::pair<TCaminho, const char*> CAMINHOS[] = {
    {cMaxLength, "Properties.MaxLength"},
    {cDecimalPlaces, "Properties.DecimalPlaces"},
    {cDisplayFormat, "Properties.DisplayFormat"},
    {cReadOnly, "Properties.ReadOnly"},
    {cOnEditValueChanged, "Properties.OnEditValueChanged"},
    {cCaption, "Caption"},
    {cText, "Text"},
    {cAutoLabel, "AutoLabel.Caption"},
};

// A click on the button's mark, where a click always hits it.
void clicarNaMarca(QAbstractButton* b)
{
    // Qt's check boxes and radio buttons react only over their mark and label, so a click in the
    // middle of a wide one can miss. Six pixels from the left at half height falls on the mark
    // whatever the width.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

}  // namespace

// Every edit control answers the same names, so a form built at run time sets
// them without knowing the control's class.
TEST(ControlesEdicao, valorEPropriedadesPorNome)
{
    TFormTeste form;
    for (const TCasoControle& caso : casos()) {
        SCOPED_TRACE(caso.classe);
        QWidget* w = caso.criar(&form);
        // w and edicao are two views of one object, the widget and its edit interface. The
        // assertion stops the test on null because everything below goes through edicao.
        TEdicaoMc* edicao = Mc::edicao(w);
        ASSERT_NE(edicao, nullptr);
        EXPECT_EQ(edicao->widgetEdicao(), w);

        int avisos = 0;
        QObject* remetente = nullptr;
        // TEXTO and ESCOLHA both contain this bit, so each case in the table gets the handler and
        // the counts below need no condition.
        if (caso.caminhos & cOnEditValueChanged) {
            Propriedades::escrever(w, QStringLiteral("Properties.OnEditValueChanged"),
                                   QVariant::fromValue<TNotifyEvent>([&](QObject* s) {
                                       ++avisos;
                                       remetente = s;
                                   }));
        }

        // EditValue: written, read back, Null when emptied
        Propriedades::escrever(w, QStringLiteral("EditValue"), caso.valor);
        EXPECT_EQ(Propriedades::ler(w, QStringLiteral("EditValue")), caso.valor);
        EXPECT_EQ(edicao->editValue(), caso.valor);
        EXPECT_EQ(avisos, 1);
        EXPECT_EQ(remetente, w);
        Propriedades::escrever(w, QStringLiteral("EditValue"), caso.valor);
        EXPECT_EQ(avisos, 1) << "the same value again is no change";
        Propriedades::escrever(w, QStringLiteral("EditValue"), QVariant());
        EXPECT_TRUE(Propriedades::ler(w, QStringLiteral("EditValue")).isNull());
        EXPECT_TRUE(edicao->isNulo());
        // Emptying is a change like any other: one notice for the first value, none for its
        // repetition, one for Null, 2 in all.
        EXPECT_EQ(avisos, 2);
        if (caso.caminhos & cText) {
            // An emptied mask such as 99.999-999 can leave its separators and blanks in the text,
            // so dots, underscores and hyphens are removed before asking whether anything is left.
            EXPECT_TRUE(Propriedades::ler(w, QStringLiteral("Text")).toString().remove(QRegularExpression(
                                                                                   QStringLiteral("[._-]"))).isEmpty());
        }
        edicao->setEditValue(QVariant());  // an invalid QVariant empties too
        EXPECT_TRUE(edicao->isNulo());

        // which names the control has, and each one read and written
        for (const auto& [caminho, nome] : CAMINHOS) {
            SCOPED_TRACE(nome);
            const QString c = QString::fromLatin1(nome);
            // The mask is checked both ways: a listed name has to exist, an unlisted one has to be
            // absent, and reading an absent one throws instead of giving an empty value.
            ASSERT_EQ(Propriedades::existe(w, c), (caso.caminhos & caminho) != 0);
            if (!(caso.caminhos & caminho)) {
                EXPECT_THROW(Propriedades::ler(w, c), EAtributoNaoEncontrado);
                continue;
            }
            // All steps run on the same control, so each one undoes what would disturb the next:
            // the limit goes back to 0, read-only to false and the value to Null before Text is
            // written.
            switch (caminho) {
            case cMaxLength:
                Propriedades::escrever(w, c, 8);
                EXPECT_EQ(Propriedades::ler(w, c).toInt(), 8);
                EXPECT_EQ(edicao->maxLength(), 8);
                EXPECT_TRUE(edicao->temMaxLength());
                Propriedades::escrever(w, c, 0);
                EXPECT_EQ(Propriedades::ler(w, c).toInt(), 0);
                break;
            case cDecimalPlaces:
                Propriedades::escrever(w, c, 3);
                EXPECT_EQ(Propriedades::ler(w, c).toInt(), 3);
                break;
            case cDisplayFormat:
                // The semicolon splits the format for positive and negative values. The format is
                // written with a comma for thousands and a point for decimals, but the text comes
                // out the Brazilian way, so -1234.5 with three decimals reads (1.234,500).
                Propriedades::escrever(w, c, QStringLiteral(",0.000;(,0.000)"));
                EXPECT_EQ(Propriedades::ler(w, c).toString(), QStringLiteral(",0.000;(,0.000)"));
                edicao->setEditValue(-1234.5);
                EXPECT_EQ(Propriedades::ler(w, QStringLiteral("Text")).toString(), QStringLiteral("(1.234,500)"));
                edicao->setEditValue(QVariant());
                break;
            case cReadOnly:
                Propriedades::escrever(w, c, true);
                EXPECT_TRUE(Propriedades::ler(w, c).toBool());
                EXPECT_TRUE(edicao->isReadOnly());
                Propriedades::escrever(w, c, false);
                EXPECT_FALSE(edicao->isReadOnly());
                break;
            case cOnEditValueChanged: {
                const auto lido = Propriedades::ler(w, c).value<TNotifyEvent>();
                ASSERT_TRUE(lido);
                const int antes = avisos;
                // What was read is a working handler, so calling it directly raises the count by
                // one although no value changed.
                lido(w);
                EXPECT_EQ(avisos, antes + 1);
                break;
            }
            case cCaption:
            case cAutoLabel:
                Propriedades::escrever(w, c, QStringLiteral("Tipo de pessoa"));
                EXPECT_EQ(Propriedades::ler(w, c).toString(), QStringLiteral("Tipo de pessoa"));
                EXPECT_EQ(edicao->caption(), QStringLiteral("Tipo de pessoa"));
                break;
            case cText:
                // The control parses the text into its own type: 7,25 gives 7.25 in the number
                // edit, (2.000,10) gives -2000.1 in the currency edit because parentheses mean
                // negative, and 29/02/2024 gives a date.
                Propriedades::escrever(w, c, caso.texto);
                EXPECT_EQ(edicao->editValue(), caso.valorDoTexto);
                // An empty text means Null, not an empty string.
                Propriedades::escrever(w, c, QString());
                EXPECT_TRUE(edicao->isNulo());
                break;
            }
        }
    }
}

// Answering property paths and being an edit control are separate things. The button answers
// Caption but has no EditValue, and Mc::edicao gives null for the button and the check list, which
// is how a caller tells them apart.
TEST(ControlesEdicao, naoEdicaoNaoTemEditValue)
{
    TFormTeste form;
    auto* botao = new TmcBtn(QStringLiteral("Salvar"), &form);
    auto* lista = new TmcCheckListBox(&form);
    EXPECT_EQ(Mc::edicao(botao), nullptr);
    EXPECT_EQ(Mc::edicao(lista), nullptr);
    EXPECT_FALSE(Propriedades::existe(botao, QStringLiteral("EditValue")));
    EXPECT_FALSE(Propriedades::existe(lista, QStringLiteral("Properties.OnEditValueChanged")));
    EXPECT_TRUE(Propriedades::existe(botao, QStringLiteral("Caption")));
    Propriedades::escrever(botao, QStringLiteral("Caption"), QStringLiteral("Gravar"));
    EXPECT_EQ(botao->text(), QStringLiteral("Gravar"));
    // A path has to match down to its last part; Caption is a plain text with nothing below it.
    EXPECT_FALSE(Propriedades::existe(botao, QStringLiteral("Caption.Nada")));
}

// Typing is announced once, when the field is left, not at every key.
TEST(ControlesEdicao, valorDigitadoAvisadoAoSair)
{
    TFormTeste form;
    // Qt chains the focus in the order of creation, so the date has to be created right after this
    // field for Return to reach it.
    auto* nome = new TmcEdit(&form);
    auto* data = new TmcDateEdit(&form);
    auto* outro = new TmcEdit(&form);
    data->move(0, 40);
    outro->move(0, 80);
    ASSERT_TRUE(form.exibir());
    QStringList avisos;
    const TNotifyEvent anotar = [&](QObject* s) {
        avisos << QString::fromLatin1(s->metaObject()->className()) + QLatin1Char('=') +
                      Mc::edicao(s)->editValue().toString();
    };
    nome->setOnEditValueChanged(anotar);
    data->setOnEditValueChanged(anotar);

    nome->setFocus();
    QTest::keyClicks(nome, QStringLiteral("abc"));
    EXPECT_TRUE(avisos.isEmpty());
    QTest::keyClick(nome, Qt::Key_Return);  // next field: the date
    EXPECT_EQ(avisos, QStringList{QStringLiteral("TmcEdit=abc")});
    QTest::keyClicks(data, QStringLiteral("04/11/2018"));
    outro->setFocus();
    // One notice came from the name and one from the date, which was announced only when the focus
    // moved on and not during its ten keys.
    EXPECT_EQ(avisos.size(), 2);
    EXPECT_EQ(data->editValue(), QVariant(QDate(2018, 11, 4)));
    // leaving without a change says nothing
    Mc::edicao(nome)->focar();
    EXPECT_EQ(focado(), nome);
    outro->setFocus();
    EXPECT_EQ(avisos.size(), 2);
}

// A limit of 0 is no limit, not a field where nothing can be typed.
TEST(ControlesEdicao, limiteDeTamanho)
{
    TFormTeste form;
    auto* nome = new TmcEdit(&form);
    auto* obs = new TmcMemo(&form);
    obs->move(0, 40);
    ASSERT_TRUE(form.exibir());
    nome->setMaxLength(3);
    nome->setFocus();
    QTest::keyClicks(nome, QStringLiteral("abcdef"));
    EXPECT_EQ(nome->text(), QStringLiteral("abc"));
    // Lifting the limit keeps the text, and typing goes on after abc, so the next three keys
    // complete abcdef.
    nome->setMaxLength(0);
    QTest::keyClicks(nome, QStringLiteral("def"));
    EXPECT_EQ(nome->text(), QStringLiteral("abcdef"));

    obs->setMaxLength(5);
    obs->setFocus();
    QTest::keyClicks(obs, QStringLiteral("1234567"));
    EXPECT_EQ(obs->toPlainText(), QStringLiteral("12345"));
    obs->setMaxLength(0);
    obs->setEditValue(QStringLiteral("um texto bem mais longo"));
    EXPECT_EQ(obs->toPlainText(), QStringLiteral("um texto bem mais longo"));
    // A lower limit also cuts text that is already there: of the 23 characters only the first two
    // stay.
    obs->setMaxLength(2);
    EXPECT_EQ(obs->toPlainText(), QStringLiteral("um"));
}

// A read-only control keeps its value against the user, not against code.
TEST(ControlesEdicao, somenteLeituraNaoMudaPeloUsuario)
{
    TFormTeste form;
    auto* nome = new TmcEdit(&form);
    auto* ativo = new TmcCheckBox(QStringLiteral("Ativo"), &form);
    auto* tipo = new TmcRadioGroup(&form);
    auto* uf = new TmcDbComboBox(&form);
    ativo->move(0, 40);
    tipo->setGeometry(0, 80, 200, 90);
    uf->move(0, 200);
    tipo->setItems({QStringLiteral("A"), QStringLiteral("B")});
    uf->addItems({QStringLiteral("SP"), QStringLiteral("RJ")});
    uf->setDropDownSetas(false);
    ASSERT_TRUE(form.exibir());
    // The element type is spelled out because a braced list of pointers to different classes has
    // no common type to deduce. Through TEdicaoMc one call serves all four.
    for (TEdicaoMc* e : std::initializer_list<TEdicaoMc*>{nome, ativo, tipo, uf}) {
        e->setReadOnly(true);
    }
    nome->setFocus();
    QTest::keyClicks(nome, QStringLiteral("x"));
    EXPECT_TRUE(nome->isNulo());
    clicarNaMarca(ativo);
    EXPECT_TRUE(ativo->isNulo());
    clicarNaMarca(tipo->botao(1));
    EXPECT_TRUE(tipo->isNulo());
    // Written by code while read-only, so the keys below have a value they could change.
    uf->setEditValue(QStringLiteral("SP"));
    uf->setFocus();
    // In a Qt combo box Down moves to the next item, here RJ, and typing would alter the text; SP
    // has to survive both.
    QTest::keyClick(uf, Qt::Key_Down);
    QTest::keyClicks(uf, QStringLiteral("X"));
    EXPECT_EQ(uf->editValue(), QVariant(QStringLiteral("SP")));
    uf->showPopup();
    EXPECT_FALSE(uf->isDropDownAberto());

    nome->setEditValue(QStringLiteral("por código"));
    EXPECT_EQ(nome->editValue(), QVariant(QStringLiteral("por código")));
    ativo->setReadOnly(false);
    // The same click at the same place now ticks the box, which shows that read-only stopped the
    // earlier one and not a missed mark.
    clicarNaMarca(ativo);
    EXPECT_EQ(ativo->editValue(), QVariant(true));
}

// What a registration form does with every control: read the handler the
// control has, put its own in place and call the previous one from it.
TEST(ControlesEdicao, manipuladoresLidosTrocadosEEncadeados)
{
    TFormTeste form;
    auto* gravar = new TmcBtn(QStringLiteral("Gravar"), &form);
    auto* valor = new TmcCurrencyEdit(&form);
    auto* classes = new TmcCheckListBox(&form);
    auto* tipo = new TmcRadioGroup(&form);
    valor->move(0, 40);
    classes->setGeometry(0, 80, 200, 80);
    tipo->setGeometry(0, 180, 200, 90);
    classes->adicionar(QStringLiteral("Física"));
    classes->adicionar(QStringLiteral("Jurídica"));
    tipo->adicionarItem(QStringLiteral("Física"), QStringLiteral("F"));
    tipo->adicionarItem(QStringLiteral("Jurídica"), QStringLiteral("J"));
    ASSERT_TRUE(form.exibir());

    QStringList ordem;
    gravar->setOnClick([&](QObject*) { ordem << QStringLiteral("form:gravar"); });
    valor->setOnEditValueChanged([&](QObject*) { ordem << QStringLiteral("form:valor"); });
    classes->setOnClickCheck([&](QObject*) { ordem << QStringLiteral("form:classe"); });
    tipo->setOnEditValueChanged([&](QObject*) { ordem << QStringLiteral("form:tipo"); });

    // the view takes each event over by name and ends with the stored handler
    const std::pair<QObject*, const char*> eventos[] = {
        {gravar, "OnClick"},
        {valor, "Properties.OnEditValueChanged"},
        {classes, "OnClickCheck"},
        {tipo, "Properties.OnEditValueChanged"},
    };
    for (const auto& [controle, caminho] : eventos) {
        const QString c = QString::fromLatin1(caminho);
        // The stored handler has to be read before the new one is written, because writing
        // replaces it.
        const auto anterior = Propriedades::ler(controle, c).value<TNotifyEvent>();
        ASSERT_TRUE(anterior) << caminho;
        // anterior is captured by value, so the new handler carries its own copy of the old one
        // after the loop has moved on. The object name is read when the event fires, which is why
        // the names given after the loop appear in the list.
        Propriedades::escrever(controle, c, QVariant::fromValue<TNotifyEvent>([&ordem, anterior](QObject* s) {
                                   ordem << QStringLiteral("visao:") + s->objectName();
                                   anterior(s);
                               }));
    }
    gravar->setObjectName(QStringLiteral("btnGravar"));
    valor->setObjectName(QStringLiteral("ProdutoValor"));
    classes->setObjectName(QStringLiteral("ckLstTipoCondicional"));
    tipo->setObjectName(QStringLiteral("rdgTipoCondicional"));

    QTest::mouseClick(gravar, Qt::LeftButton);
    // An edit control announces a value set by code as well, unlike the check list, where
    // setMarcado further down adds nothing to the list.
    valor->setValue(10);
    // ticking by the user: the item becomes the current one before the handler runs
    classes->setFocus();
    classes->setCurrentRow(1);
    QTest::keyClick(classes, Qt::Key_Space);
    EXPECT_TRUE(classes->isMarcado(1));
    EXPECT_EQ(classes->property("ItemIndex").toInt(), 1);
    classes->setMarcado(0, true);  // by code: no click
    clicarNaMarca(tipo->botao(1));
    EXPECT_EQ(tipo->editValue(), QVariant(QStringLiteral("J")));

    // Four events give eight entries in pairs. The view comes first in each pair because its
    // handler replaced the form's and calls it last.
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("visao:btnGravar"), QStringLiteral("form:gravar"),
                                  QStringLiteral("visao:ProdutoValor"), QStringLiteral("form:valor"),
                                  QStringLiteral("visao:ckLstTipoCondicional"), QStringLiteral("form:classe"),
                                  QStringLiteral("visao:rdgTipoCondicional"), QStringLiteral("form:tipo")}));

    // a handler can also be removed
    Propriedades::escrever(gravar, QStringLiteral("OnClick"), QVariant::fromValue(TNotifyEvent()));
    ordem.clear();
    gravar->click();
    EXPECT_TRUE(ordem.isEmpty());
}

// A Booleano attribute stored as 1 and 0: the box holds Null, 1 or 0.
TEST(ControlesEdicao, checkBoxComNuloEValoresDoBooleano)
{
    TFormTeste form;
    auto* ativo = new TmcCheckBox(QStringLiteral("Ativo"), &form);
    ASSERT_TRUE(form.exibir());
    // The first argument is the code for true and the second the one for false. They become the
    // box's two values, so it gives back 1 and 0 instead of true and false.
    const ::Booleano anotacao(1, 0);
    Propriedades::escrever(ativo, QStringLiteral("Properties.ValueChecked"), anotacao.getValorVerdadeiro());
    Propriedades::escrever(ativo, QStringLiteral("Properties.ValueUnchecked"), anotacao.getValorFalso());
    EXPECT_EQ(Propriedades::ler(ativo, QStringLiteral("Properties.ValueChecked")), QVariant(1));

    QVariantList avisos;
    // Values set by code are announced here too, so the list is cleared before the user's own
    // clicks are checked.
    ativo->setOnEditValueChanged([&](QObject*) { avisos << ativo->editValue(); });

    // the attribute is null: shown not ticked, and still Null
    ativo->setEditValue(QVariant());
    EXPECT_FALSE(ativo->isChecked());
    EXPECT_TRUE(ativo->isNulo());
    // the attribute holds its codes
    ativo->setEditValue(1);
    EXPECT_TRUE(ativo->isChecked());
    EXPECT_EQ(ativo->editValue(), QVariant(1));
    ativo->setEditValue(0);
    EXPECT_FALSE(ativo->isChecked());
    // 0 and Null look the same on screen, both not ticked, so isNulo is what tells a stored false
    // from no value.
    EXPECT_FALSE(ativo->isNulo());
    EXPECT_EQ(ativo->editValue(), QVariant(0));
    // a value that is neither code is not taken for one
    ativo->setEditValue(7);
    EXPECT_TRUE(ativo->isNulo());

    // from Null the user's first click ticks; Space unticks
    avisos.clear();
    ativo->setFocus();
    clicarNaMarca(ativo);
    // The value 7 left the box at Null, and from there the click goes straight to the checked
    // value.
    EXPECT_EQ(ativo->editValue(), QVariant(1));
    QTest::keyClick(ativo, Qt::Key_Space);
    EXPECT_EQ(ativo->editValue(), QVariant(0));
    EXPECT_EQ(avisos, (QVariantList{1, 0}));

    // without the annotation the values are true and false
    auto* simples = new TmcCheckBox(&form);
    simples->setChecked(true);
    EXPECT_EQ(simples->editValue(), QVariant(true));
    simples->setEditValue(false);
    EXPECT_EQ(simples->editValue(), QVariant(false));
}

// The radio group of a conditional attribute: captions are titles, values class names.
TEST(ControlesEdicao, grupoDeRadioComValores)
{
    TFormTeste form;
    auto* tipo = new TmcRadioGroup(&form);
    tipo->setGeometry(0, 0, 200, 120);
    tipo->adicionarItem(QStringLiteral("Pessoa Física"), QStringLiteral("TPessoaFisica"));
    tipo->adicionarItem(QStringLiteral("Pessoa Jurídica"), QStringLiteral("TPessoaJuridica"));
    ASSERT_TRUE(form.exibir());
    EXPECT_TRUE(tipo->isNulo());
    EXPECT_EQ(tipo->items(), (QStringList{QStringLiteral("Pessoa Física"), QStringLiteral("Pessoa Jurídica")}));

    // The value is matched against the items and not against the captions, so the class name
    // selects the second item.
    tipo->setEditValue(QStringLiteral("TPessoaJuridica"));
    EXPECT_EQ(tipo->itemIndex(), 1);
    clicarNaMarca(tipo->botao(0));
    EXPECT_EQ(tipo->editValue(), QVariant(QStringLiteral("TPessoaFisica")));
    EXPECT_EQ(tipo->valorItem(1), QVariant(QStringLiteral("TPessoaJuridica")));
    tipo->setEditValue(QStringLiteral("TOutra"));  // no such item: none chosen
    EXPECT_EQ(tipo->itemIndex(), -1);
    EXPECT_TRUE(tipo->isNulo());

    // items without values answer their index
    auto* plano = new TmcRadioGroup(&form);
    plano->setItems({QStringLiteral("Certificado A1"), QStringLiteral("Certificado A3")});
    plano->setItemIndex(1);
    EXPECT_EQ(plano->editValue(), QVariant(1));
    // Without values of their own the items are chosen by index as well, so 0 selects the first
    // one.
    plano->setEditValue(0);
    EXPECT_EQ(plano->itemIndex(), 0);
    // Giving a value to the item that is already chosen changes the edit value at once, from the
    // index 0 to A1.
    plano->setValorItem(0, QStringLiteral("A1"));
    EXPECT_EQ(plano->editValue(), QVariant(QStringLiteral("A1")));
}

// The lookup set up by field names and captions over the project's dataset.
TEST(ControlesEdicao, lookupConfiguradoPorNomesDeCampos)
{
    TFormTeste form;
    auto* cliente = new TmcLookupComboBox(&form);
    cliente->setGeometry(0, 0, 200, 24);
    const auto dados = clientes();
    // After the dataset come the key field, the list fields, the position of the list field shown
    // in the box and the captions, matched to the columns by position. Position 0 is NOME here.
    cliente->configurar(dados, QStringLiteral("ID"), QStringLiteral("NOME;CPF"), 0, QStringList{QStringLiteral("Nome")});
    ASSERT_TRUE(form.exibir());

    const QAbstractItemModel* m = cliente->model();
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CPF"));  // no caption: keeps its own
    auto* lista = qobject_cast<QTableView*>(cliente->view());
    ASSERT_NE(lista, nullptr);
    for (int c = 0; c < 2; ++c) {
        // The exact width depends on the font, so only the limits of 65 and 500 pixels are
        // checked.
        EXPECT_GE(lista->columnWidth(c), 65);
        EXPECT_LE(lista->columnWidth(c), 500);
    }

    EXPECT_TRUE(cliente->isNulo());
    EXPECT_TRUE(cliente->valorCampo(QStringLiteral("CPF")).isNull());
    cliente->setEditValue(2);
    EXPECT_EQ(cliente->currentText(), QStringLiteral("PEDRO ALVES"));
    // valorCampo reads a field of the chosen row, also one the box does not show, and gives Null
    // while nothing is chosen.
    EXPECT_EQ(cliente->valorCampo(QStringLiteral("CPF")), QVariant(QStringLiteral("222")));

    // the same names read and written through "Properties"
    EXPECT_EQ(Propriedades::ler(cliente, QStringLiteral("Properties.KeyFieldNames")).toString(), QStringLiteral("ID"));
    EXPECT_EQ(Propriedades::ler(cliente, QStringLiteral("Properties.ListFieldNames")).toString(),
              QStringLiteral("NOME;CPF"));
    // Position 1 in NOME;CPF is the CPF, so the same row now shows as 222.
    Propriedades::escrever(cliente, QStringLiteral("Properties.ListFieldIndex"), 1);
    EXPECT_EQ(cliente->currentText(), QStringLiteral("222"));
    EXPECT_EQ(cliente->editValue(), QVariant(2));  // the choice survives the new list

    // two key fields give both values
    Propriedades::escrever(cliente, QStringLiteral("Properties.KeyFieldNames"), QStringLiteral("ID;CPF"));
    // With a compound key the value is a list in the order of the key field names, ID first and
    // CPF second, and a value written back has to follow that order.
    EXPECT_EQ(cliente->editValue(), QVariant(QVariantList{2, QStringLiteral("222")}));
    cliente->setEditValue(QVariantList{3, QStringLiteral("333")});
    EXPECT_EQ(cliente->valorCampo(QStringLiteral("NOME")), QVariant(QStringLiteral("MARIANA COSTA")));

    // a field the dataset lacks is refused and the lookup stays as it was
    EXPECT_THROW(cliente->configurar(dados, QStringLiteral("CODIGO"), QStringLiteral("NOME"), 0), EAtributoNaoEncontrado);
    // The names are still those set before the refused call, so configurar has to check the fields
    // before it changes anything.
    EXPECT_EQ(cliente->keyFieldNames(), QStringLiteral("ID;CPF"));
    EXPECT_THROW(cliente->configurar(nullptr, QStringLiteral("ID"), QStringLiteral("NOME"), 0), EObjetoNulo);

    // the searching combo still finds rows of the dataset by any list field
    cliente->configurar(dados, QStringLiteral("ID"), QStringLiteral("NOME;CPF"), 0, QStringLiteral("Nome;CPF"));
    cliente->pesquisarPorTodosOsCampos();
    cliente->setFocus();
    // The line still holds the text of an earlier choice, which would mix with the keys typed
    // next.
    cliente->lineEdit()->clear();
    // 33 occurs in the CPF 333 and in no name, so finding the row proves that fields other than
    // the shown one are searched. Rows count from 0, which makes it row 2, and Return then takes
    // its ID, 3.
    QTest::keyClicks(cliente->lineEdit(), QStringLiteral("33"));
    EXPECT_EQ(cliente->linhaPesquisada(), 2);
    QTest::keyClick(cliente, Qt::Key_Return);
    EXPECT_EQ(cliente->editValue(), QVariant(3));
}

// A lookup set up again while it alone holds its dataset: the old list lets go of
// that dataset before it is freed (a sanitized build reports the write otherwise),
// and the key chosen before stays chosen in the new list.
TEST(ControlesEdicao, lookupConfiguradoDeNovoSoltaOConjuntoAnterior)
{
    TFormTeste form;
    auto* cliente = new TmcLookupComboBox(&form);
    // The dataset is passed as a temporary, so after this line the combo is its only owner.
    cliente->configurar(clientes(), QStringLiteral("ID"), QStringLiteral("NOME"), 0);
    cliente->setEditValue(2);
    // A weak pointer watches a dataset without keeping it alive.
    std::weak_ptr<TDataSet> primeiro;
    {
        const auto segundo = clientes();
        // The combo lets go of the first dataset during this call, which frees it while the lookup
        // is being set up again.
        cliente->configurar(segundo, QStringLiteral("ID"), QStringLiteral("NOME;CPF"), 0);
        // The second dataset loses the combo here and its last owner, the local variable, at the
        // closing brace. If the combo still kept it, the weak pointer would not be expired after
        // the block.
        cliente->configurar(clientes(), QStringLiteral("ID"), QStringLiteral("NOME"), 0);
        primeiro = segundo;
    }
    EXPECT_TRUE(primeiro.expired());  // nothing but the combo held it, and the combo let go
    // Key 2 was chosen in the first dataset and has passed through two new ones. Each of them has
    // a row with that ID, so the choice and its text are found again.
    EXPECT_EQ(cliente->editValue(), QVariant(2));
    EXPECT_EQ(cliente->currentText(), QStringLiteral("PEDRO ALVES"));
    EXPECT_EQ(cliente->model()->rowCount(), 3);
}
