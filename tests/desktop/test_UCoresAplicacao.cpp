/*
 * Checks how CoresAplicacao finds the colour scheme number and the window size setting from the
 * program's INI, "Layout.ini" and the command line. A table case writes both files into a
 * temporary program folder, sets the arguments and compares the number read. The cases fix an
 * order: the configuration's key in the program's INI, the plain key there, the instance's key in
 * "Layout.ini", the plain key there, and finally 0. The folder, application name and arguments are
 * process-wide, so the fixture restores them after each test.
 */
#include "UCoresAplicacao.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "UAplicacao.h"
#include "UArquivoIni.h"
#include "UArquivosIni.h"
#include "UBancoDados.h"
#include "UPastaPrograma.h"

namespace {

// Serves both as the application name and as the INI section, so entries under another section
// such as "Outro Sistema" do not count.
const QString TITULO = QStringLiteral("Sistema de Teste");

struct TEntradaIni {
    QString secao;
    QString chave;
    QString valor;
};

// One case: what the program's INI and "Layout.ini" hold, the command line, the scheme found.
struct TCasoCor {
    const char* nome;
    std::vector<TEntradaIni> iniPrograma;
    std::vector<TEntradaIni> layout;
    QStringList argumentos;
    int esperado;
};

// Takes a parameter for the table, but TEST_F uses it as well; that works as long as such a test
// does not call GetParam.
class CoresAplicacaoTeste : public ::testing::TestWithParam<TCasoCor> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        PastaPrograma::definir(pasta.path(), QStringLiteral("Programa"));
        tituloAnterior = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(TITULO);
        // Run before and after each test because some cases set NomeConfiguracao in the BancoDados
        // section, and that choice must not reach the next case.
        BancoDados::finalizar();
    }
    void TearDown() override
    {
        Aplicacao::restaurarArgumentos();
        QCoreApplication::setApplicationName(tituloAnterior);
        BancoDados::finalizar();
        PastaPrograma::restaurar();
    }
    // Entries are added to what the file already holds, which TamanhoJanelasComPrefixo relies on;
    // nothing reaches the disk before salvar.
    static void gravar(const QString& arquivo, const std::vector<TEntradaIni>& entradas)
    {
        TArquivoIni ini(arquivo);
        for (const auto& e : entradas) {
            ini.escreverTexto(e.secao, e.chave, e.valor);
        }
        ini.salvar();
    }

    QTemporaryDir pasta;
    QString tituloAnterior;
};

TEST_P(CoresAplicacaoTeste, NumeroDoEsquema)
{
    const TCasoCor& caso = GetParam();
    // The program name takes position 0, as in a real command line, so the case's own arguments
    // start after it.
    Aplicacao::definirArgumentos(QStringList{QStringLiteral("Programa")} + caso.argumentos);
    gravar(ArquivosIni::getCaminhoIniAplicacao(), caso.iniPrograma);
    gravar(PastaPrograma::arquivo(QStringLiteral("Layout.ini")), caso.layout);
    EXPECT_EQ(CoresAplicacao::IDCorAplicacao(), caso.esperado) << caso.nome;
}

const QString COR = QStringLiteral("IDCorAplicacao");
const QString ID = QStringLiteral("-id");
const QString LOJA = QStringLiteral("loja2");

// In the case that expects 4, the program's INI holds 2 under the plain key and 4 under "Filial."
// and "Layout.ini" holds 5; the configuration is Filial, so 4 wins. A negative number or a text
// such as "azul" counts as not set, and the search goes on to "Layout.ini".
INSTANTIATE_TEST_SUITE_P(
    Tabela, CoresAplicacaoTeste,
    ::testing::Values(
        TCasoCor{"nada configurado: esquema simples", {}, {}, {}, 0},
        TCasoCor{"INI do programa vence o Layout.ini", {{TITULO, COR, "3"}}, {{TITULO, COR, "5"}}, {}, 3},
        TCasoCor{"só o Layout.ini", {}, {{TITULO, COR, "5"}}, {}, 5},
        TCasoCor{"chave da configuração vence a simples no INI do programa",
                 {{TITULO, COR, "2"}, {"BancoDados", "NomeConfiguracao", "Filial"}, {TITULO, "Filial." + COR, "4"}},
                 {{TITULO, COR, "5"}}, {}, 4},
        TCasoCor{"chave de outra configuração não vale",
                 {{"BancoDados", "NomeConfiguracao", "Filial"}, {TITULO, "Matriz." + COR, "4"}}, {}, {}, 0},
        TCasoCor{"negativo no INI do programa passa ao Layout.ini", {{TITULO, COR, "-1"}}, {{TITULO, COR, "6"}}, {},
                 6},
        TCasoCor{"prefixo da instância vence a chave simples no Layout.ini", {},
                 {{TITULO, COR, "5"}, {TITULO, "loja2." + COR, "7"}}, {ID, LOJA}, 7},
        TCasoCor{"sem a chave prefixada vale a simples", {}, {{TITULO, COR, "5"}, {TITULO, "loja9." + COR, "7"}},
                 {ID, LOJA}, 5},
        TCasoCor{"sem -id a chave prefixada não é lida", {}, {{TITULO, COR, "5"}, {TITULO, "loja2." + COR, "7"}}, {},
                 5},
        TCasoCor{"seção de outro título não vale", {{"Outro Sistema", COR, "3"}}, {{"Outro Sistema", COR, "5"}}, {},
                 0},
        TCasoCor{"texto que não é número é não configurado", {{TITULO, COR, "azul"}}, {{TITULO, COR, "8"}}, {}, 8}));

TEST(PrefixoIdentificador, Tabela)
{
    struct Caso {
        QStringList argumentos;
        QString esperado;
    };
    // The switch is matched whole and in any letter case, its value is trimmed and gets a final
    // dot, and the first occurrence wins. A switch without a value gives an empty prefix.
    const std::vector<Caso> casos = {
        {{"-id", "loja2"}, "loja2."},
        {{"-ID", "  loja2 "}, "loja2."},
        {{"-cfg", "x", "-Id", "caixa"}, "caixa."},
        {{"-id", "a", "-id", "b"}, "a."},
        {{"-id"}, ""},
        {{}, ""},
        {{"-idx", "loja2"}, ""},
    };
    for (const Caso& caso : casos) {
        Aplicacao::definirArgumentos(QStringList{QStringLiteral("Programa")} + caso.argumentos);
        EXPECT_EQ(CoresAplicacao::getPrefixoIdentificador(), caso.esperado) << caso.argumentos.join(' ').toStdString();
        // the framework's settings read keys behind the same prefix
        EXPECT_EQ(ArquivosIni::getPrefixoInstancia(), caso.esperado);
    }
    // This test has no fixture to restore the arguments, so it does so itself.
    Aplicacao::restaurarArgumentos();
}

TEST_F(CoresAplicacaoTeste, TamanhoJanelasComPrefixo)
{
    const QString layout = PastaPrograma::arquivo(QStringLiteral("Layout.ini"));
    EXPECT_EQ(CoresAplicacao::getTamanhoJanelas(), 0);
    gravar(layout, {{TITULO, "Tamanho_Janelas", "1"}});
    EXPECT_EQ(CoresAplicacao::getTamanhoJanelas(), 1);
    // The plain key with 1 stays in the file, so both keys exist from here on.
    gravar(layout, {{TITULO, "loja2.Tamanho_Janelas", "0"}});
    Aplicacao::definirArgumentos({QStringLiteral("Programa"), ID, LOJA});
    // The prefixed 0 beats the plain 1: zero is a configured value, not a missing one.
    EXPECT_EQ(CoresAplicacao::getTamanhoJanelas(), 0);
    Aplicacao::definirArgumentos({QStringLiteral("Programa"), ID, QStringLiteral("loja3")});
    // There is no "loja3." key, so the plain one answers.
    EXPECT_EQ(CoresAplicacao::getTamanhoJanelas(), 1);
}

}  // namespace
