/*
 * Pins down which exceptions a handler for EExcecao catches and what the exceptions carry: the
 * message, the attribute and class names, and text put in front of the message afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "UExcecoes.h"

namespace {

// Throws a copy of the static type E, so a call must pass the concrete exception; through a base
// reference the copy would be sliced and the base tested instead.
template <typename E>
bool pegoComoExcecao(const E& erro)
{
    try {
        throw erro;
    } catch (const EExcecao&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(Excecoes, EExcecaoPegaTodaAFamiliaENadaMais)
{
    const QString m = QStringLiteral("mensagem");
    EXPECT_TRUE(pegoComoExcecao(ECampoObrigatorio(m, QStringLiteral("nome"))));
    EXPECT_TRUE(pegoComoExcecao(EObjetoNulo(m)));
    EXPECT_TRUE(pegoComoExcecao(EAtributoNaoEncontrado(m)));
    EXPECT_TRUE(pegoComoExcecao(EObjetoIncompativel(m)));
    EXPECT_TRUE(pegoComoExcecao(ECondicao(m)));
    EXPECT_TRUE(pegoComoExcecao(EClasseNula(m)));
    EXPECT_TRUE(pegoComoExcecao(ETiposIncompativeis(m)));
    EXPECT_TRUE(pegoComoExcecao(EParametroForaIntervalo(m)));

    // These stand outside the family: a handler for EExcecao alone lets them pass, so code that
    // must stop them needs handlers of its own.
    EXPECT_FALSE(pegoComoExcecao(EErro(m)));
    EXPECT_FALSE(pegoComoExcecao(EMensagem(m)));
    EXPECT_FALSE(pegoComoExcecao(EAbort()));
    EXPECT_FALSE(pegoComoExcecao(std::runtime_error("x")));
}

TEST(Excecoes, CampoObrigatorioGuardaAtributoEClasse)
{
    const ECampoObrigatorio semClasse(QStringLiteral("O campo \"Nome\" é obrigatório."), QStringLiteral("nome"));
    EXPECT_EQ(semClasse.getNomeAtributo(), QStringLiteral("nome"));
    // The class name is optional and stays empty when it is not given.
    EXPECT_TRUE(semClasse.getNomeClasse().isEmpty());
    EXPECT_EQ(mensagemDe(semClasse), QStringLiteral("O campo \"Nome\" é obrigatório."));

    const ECampoObrigatorio comClasse(QStringLiteral("x"), QStringLiteral("cnpj"), QStringLiteral("UEmpresa.TEmpresa"));
    EXPECT_EQ(comClasse.getNomeClasse(), QStringLiteral("UEmpresa.TEmpresa"));
}

TEST(Excecoes, PrefixarPoeOTextoDaCamadaECarriageReturn)
{
    EObjetoNulo e(QStringLiteral("Objeto não informado."));
    // Changes the exception in place. The new text goes first, joined by a lone carriage return
    // with no line feed, and both mensagem and what must show the result.
    e.prefixar(QStringLiteral("Falha ao salvar."));
    EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao salvar.\rObjeto não informado."));
    EXPECT_STREQ(e.what(), "Falha ao salvar.\rObjeto não informado.");
}

}  // namespace
