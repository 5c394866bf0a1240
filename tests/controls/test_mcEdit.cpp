/*
 * Sets two TmcEdit properties by name and reads them back, the text "lpLeft" arriving as an enum
 * value.
 */
#include <gtest/gtest.h>

#include "AplicacaoTeste.h"
#include "mcEdit.h"

TEST(TmcEdit, propriedades)
{
    aplicacaoTeste();
    QWidget form;
    auto* e = new TmcEdit(&form);
    EXPECT_TRUE(e->setProperty("AltCad", true));
    EXPECT_TRUE(e->property("AltCad").toBool());
    EXPECT_TRUE(e->setProperty("AutoLabelPosition", QStringLiteral("lpLeft")));
    EXPECT_EQ(e->autoLabelPosition(), Mc::lpLeft);
}
