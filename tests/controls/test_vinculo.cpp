/*
 * Binds text, date, number and combo controls to TVinculoTeste objects and checks that values
 * travel both ways. A change made with mudarNoDataset shows in the control at once; typed text
 * goes back to the bound object when the focus leaves, and only while it is in the edit state. The
 * tests therefore type through digitar, which ends by moving the focus to an unbound field.
 * Capitalisation, null values and the release of the observer when a bond is replaced or its
 * control deleted are covered as well.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "AplicacaoTeste.h"
#include "VinculoTeste.h"
#include "mcDbComboBox.h"
#include "mcDbDateEdit.h"
#include "mcDbSpinEdit.h"
#include "mcDbTextEdit.h"
#include "mcEdit.h"

class Vinculo : public ::testing::Test {
protected:
    void SetUp() override
    {
        texto = new TmcDbTextEdit(&form);
        data = new TmcDbDateEdit(&form);
        spin = new TmcDbSpinEdit(&form);
        combo = new TmcDbComboBox(&form);
        combo->addItems({QStringLiteral("SP"), QStringLiteral("RJ")});
        fim = new TmcEdit(&form);
        int y = 20;
        for (QWidget* w : std::initializer_list<QWidget*>{texto, data, spin, combo, fim}) {
            w->setGeometry(20, y, 200, 24);
            y += 50;
        }
        ASSERT_TRUE(form.exibir());
    }

    // Replaces the whole content by keyboard, then moves the focus to fim, since leaving the
    // control is what makes it write. With an empty conteudo the field is just cleared.
    void digitar(QWidget* w, const QString& conteudo)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, conteudo);
        fim->setFocus();
    }

    // Declared before the form, so it is destroyed after it and is still installed while the
    // controls go away.
    TDialogosInstalados dialogos;
    TFormTeste form;
    TmcDbTextEdit* texto = nullptr;
    TmcDbDateEdit* data = nullptr;
    TmcDbSpinEdit* spin = nullptr;
    TmcDbComboBox* combo = nullptr;
    TmcEdit* fim = nullptr;
};

TEST_F(Vinculo, mostraOCampoEGravaAoSairEmEdicao)
{
    auto nome = std::make_shared<TVinculoTeste>();
    auto nascimento = std::make_shared<TVinculoTeste>();
    auto ultimoNsu = std::make_shared<TVinculoTeste>();
    auto uf = std::make_shared<TVinculoTeste>();
    // The values are set before the binding, so the checks below show that setVinculo itself
    // displays what the field already holds.
    nome->mudarNoDataset(QStringLiteral("JOSE"));
    nascimento->mudarNoDataset(QDate(1990, 5, 17));
    // Far above the 32-bit range, so a conversion to int anywhere on the way would show.
    ultimoNsu->mudarNoDataset(QVariant::fromValue<qlonglong>(123456789012345));
    uf->mudarNoDataset(QStringLiteral("RJ"));
    texto->setVinculo(nome);
    data->setVinculo(nascimento);
    spin->setVinculo(ultimoNsu);
    combo->setVinculo(uf);
    EXPECT_EQ(texto->text(), QStringLiteral("JOSE"));
    EXPECT_EQ(data->text(), QStringLiteral("17/05/1990"));
    EXPECT_EQ(spin->value(), 123456789012345);
    EXPECT_EQ(combo->currentText(), QStringLiteral("RJ"));

    digitar(texto, QStringLiteral("MARIA"));
    digitar(data, QStringLiteral("3"));
    digitar(spin, QStringLiteral("999999999999999"));
    digitar(combo, QStringLiteral("SP"));
    EXPECT_EQ(nome->valor().toString(), QStringLiteral("MARIA"));
    // Only the day was typed: 3 becomes 3 January 2000. Nothing of the earlier 17/05/1990 is used
    // to complete it.
    EXPECT_EQ(nascimento->valor().toDate(), QDate(2000, 1, 3));
    EXPECT_EQ(ultimoNsu->valor().toLongLong(), 999999999999999);
    EXPECT_EQ(uf->valor().toString(), QStringLiteral("SP"));

    // an emptied field is null
    digitar(texto, QString());
    EXPECT_TRUE(nome->valor().isNull());

    // the dataset moves to another record: the controls follow
    nome->mudarNoDataset(QStringLiteral("PEDRO"));
    nascimento->mudarNoDataset(QVariant());
    ultimoNsu->mudarNoDataset(QVariant());
    EXPECT_EQ(texto->text(), QStringLiteral("PEDRO"));
    EXPECT_EQ(data->text(), QString());
    EXPECT_TRUE(spin->isNulo());
    EXPECT_EQ(spin->texto(), QString());

    // passing through a null field leaves it null, never 0
    spin->setFocus();
    fim->setFocus();
    EXPECT_TRUE(ultimoNsu->valor().isNull());
    EXPECT_TRUE(nascimento->valor().isNull());
}

TEST_F(Vinculo, foraDeEdicaoOControleVoltaAoCampo)
{
    auto nome = std::make_shared<TVinculoTeste>();
    nome->mudarNoDataset(QStringLiteral("JOSE"));
    // Turned off before any typing, so leaving the control must write nothing and must bring JOSE
    // back in place of OUTRO.
    nome->editando = false;
    texto->setVinculo(nome);
    digitar(texto, QStringLiteral("OUTRO"));
    EXPECT_EQ(nome->escritas, 0);
    EXPECT_EQ(texto->text(), QStringLiteral("JOSE"));
}

TEST_F(Vinculo, capilalizeNoCampo)
{
    auto nome = std::make_shared<TVinculoTeste>();
    texto->setCapilalize(true);
    texto->setVinculo(nome);
    digitar(texto, QStringLiteral("maria dos santos"));
    // The small word "dos" stays in lower case, and the control shows the same text that was
    // written.
    EXPECT_EQ(nome->valor().toString(), QStringLiteral("Maria dos Santos"));
    EXPECT_EQ(texto->text(), QStringLiteral("Maria dos Santos"));

    // outside the edit state neither the field nor the control change
    nome->editando = false;
    nome->mudarNoDataset(QStringLiteral("jose lima"));
    texto->setFocus();
    fim->setFocus();
    EXPECT_EQ(nome->valor().toString(), QStringLiteral("jose lima"));
    EXPECT_EQ(texto->text(), QStringLiteral("jose lima"));
}

TEST_F(Vinculo, desligaAoTrocarOuDestruir)
{
    auto primeiro = std::make_shared<TVinculoTeste>();
    auto segundo = std::make_shared<TVinculoTeste>();
    texto->setVinculo(primeiro);
    EXPECT_TRUE(primeiro->temObservador());
    // Binding to another object must first leave the old one, or its later changes would still
    // reach this control.
    texto->setVinculo(segundo);
    EXPECT_FALSE(primeiro->temObservador());
    primeiro->mudarNoDataset(QStringLiteral("nao aparece"));
    EXPECT_NE(texto->text(), QStringLiteral("nao aparece"));
    // Deleting a child also takes it out of its parent, so the form does not delete it again.
    delete texto;
    texto = nullptr;
    EXPECT_FALSE(segundo->temObservador());
    segundo->mudarNoDataset(QStringLiteral("sem controle"));  // nothing left to call
}
