/*
 * Checks how typed values are read from INI files, and how an instance id on the command line
 * changes which key answers. The fixture points the program folder at a temporary directory and
 * replaces the process arguments. Tests write INI text with its helper and read it back through
 * ArquivosIni. Arguments must be set before a read, since the same file and key can give different
 * values under different ids.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "UAplicacao.h"
#include "UArquivosIni.h"
#include "UPastaPrograma.h"

namespace {

// The program folder and the argument list are static state, so they are replaced before each test
// and restored after it; a test that changes them again midway needs no cleanup of its own.
class ArquivosIniTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and makes googletest skip the test body, so no INI is
        // written without a directory for it.
        ASSERT_TRUE(fPasta.isValid());
        PastaPrograma::definir(fPasta.path(), QStringLiteral("KestroConnect"));
        // Program name only, with no -id, so a test starts with an empty instance prefix.
        Aplicacao::definirArgumentos({QStringLiteral("KestroConnect")});
    }
    void TearDown() override
    {
        Aplicacao::restaurarArgumentos();
        PastaPrograma::restaurar();
    }
    void escrever(const QString& caminho, const QByteArray& conteudo)
    {
        // Truncate makes each call replace the whole file, and the local QFile closes on return,
        // so the content is flushed before the caller reads it.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }

    QTemporaryDir fPasta;
};

TEST_F(ArquivosIniTeste, CaminhoDoIniDoPrograma)
{
    EXPECT_EQ(ArquivosIni::getCaminhoIniAplicacao(), fPasta.path() + QStringLiteral("/KestroConnect.ini"));
    // Just the last suffix gives way to .ini, so the inner dot of Kestro.Connect.bin stays; a name
    // with no dot gets .ini appended.
    PastaPrograma::definir(fPasta.path(), QStringLiteral("Kestro.Connect.bin"));
    EXPECT_EQ(ArquivosIni::getCaminhoIniAplicacao(), fPasta.path() + QStringLiteral("/Kestro.Connect.ini"));
}

TEST_F(ArquivosIniTeste, SemIdLeAChaveSimples)
{
    const QString sessao = QStringLiteral("Caixas Dialogo");
    const QString chave = QStringLiteral("janelaReduzidaSelecaoDiretorio");
    EXPECT_FALSE(ArquivosIni::getValorAplicacao<bool>(sessao, chave));  // no file
    // Section and key are written in another letter case than the lookup uses, so a true result
    // shows that both match regardless of case.
    escrever(ArquivosIni::getCaminhoIniAplicacao(), "[caixas dialogo]\nJANELAREDUZIDASELECAODIRETORIO=1\n");
    EXPECT_TRUE(ArquivosIni::getValorAplicacao<bool>(sessao, chave));
    escrever(ArquivosIni::getCaminhoIniAplicacao(), "[Caixas Dialogo]\noutra=1\n");
    EXPECT_FALSE(ArquivosIni::getValorAplicacao<bool>(sessao, chave));  // missing key
    EXPECT_EQ(ArquivosIni::getPrefixoInstancia(), QString());
}

TEST_F(ArquivosIniTeste, PrefixoDaInstanciaVenceAChaveSimples)
{
    const QString ini = fPasta.filePath(QStringLiteral("config.ini"));
    // Keys with both forms hold different values, so the result tells which entry was read: Numero
    // gives 7 from the plain key and 9 from the prefixed one.
    escrever(ini,
             "[S]\n"
             "Ambos=simples\nfilial.Ambos=prefixada\n"
             "SoSimples=simples\n"
             "outra.SoOutra=outra\n"
             "Numero=7\nfilial.Numero=9\n"
             "Booleano=0\nfilial.Booleano=1\n"
             "Texto=abc\nfilial.Texto=xyz\n"
             "NumeroRuim=abc\n"
             "PrefixoRuim=5\nfilial.PrefixoRuim=abc\n"
             "BoolRuim=sim\n"
             "Valor=1,5\nfilial.Valor=2,25\n"
             "Data=17/12/2026\nfilial.Data=nao e data\n"
             "Hora=10:20:30\n"
             "Momento=17/12/2026 10:20:30\n"
             "SoData=01/02/2026\n");

    struct Caso { const char* id; const char* chave; const char* esperado; };
    // The prefixed entry is tried first, then the plain one. For filial.SoSimples no such entry
    // exists, so the prefix is dropped and SoSimples answers.
    const Caso textos[] = {
        {"", "Ambos", "simples"},
        {"filial", "Ambos", "prefixada"},
        {"filial", "filial.Ambos", "prefixada"},    // a key that carries the prefix behaves the same
        {"FILIAL", "Ambos", "prefixada"},           // INI keys ignore case, the prefix included
        {"filial", "SoSimples", "simples"},
        {"filial", "filial.SoSimples", "simples"},
        {"filial", "SoOutra", ""},                  // another instance's entry is not read
        {"filial", "Falta", ""},
    };
    for (const auto& c : textos) {
        // An empty id leaves -id out of the list altogether instead of passing it with an empty
        // value.
        Aplicacao::definirArgumentos(
            c.id[0] ? QStringList{QStringLiteral("prog"), QStringLiteral("-id"), QString::fromLatin1(c.id)}
                    : QStringList{QStringLiteral("prog")});
        EXPECT_EQ(ArquivosIni::getValor<QString>(ini, QStringLiteral("s"), QString::fromLatin1(c.chave)),
                  QString::fromLatin1(c.esperado))
            << c.id << " " << c.chave;
    }

    // Set again so the typed reads below do not depend on the last row of the table.
    Aplicacao::definirArgumentos({QStringLiteral("prog"), QStringLiteral("-id"), QStringLiteral("filial")});
    EXPECT_EQ(ArquivosIni::getPrefixoInstancia(), QStringLiteral("filial."));
    const QString s = QStringLiteral("S");
    EXPECT_EQ(ArquivosIni::getValor<int>(ini, s, QStringLiteral("Numero")), 9);
    EXPECT_EQ(ArquivosIni::getValor<qint64>(ini, s, QStringLiteral("filial.Numero")), 9);
    EXPECT_TRUE(ArquivosIni::getValor<bool>(ini, s, QStringLiteral("Booleano")));
    EXPECT_EQ(ArquivosIni::getValor<int>(ini, s, QStringLiteral("NumeroRuim")), 0);   // not a number: 0
    EXPECT_EQ(ArquivosIni::getValor<int>(ini, s, QStringLiteral("PrefixoRuim")), 5);  // prefixed not a number: plain
    EXPECT_FALSE(ArquivosIni::getValor<bool>(ini, s, QStringLiteral("BoolRuim")));
    // The comma is the decimal mark: filial.Valor=2,25 gives 2.25, where the plain entry would
    // give 1.5.
    EXPECT_DOUBLE_EQ(ArquivosIni::getValor<double>(ini, s, QStringLiteral("Valor")), 2.25);
    // The prefixed text is not a date, so the read falls back to the plain entry, as it does for
    // numbers.
    EXPECT_EQ(ArquivosIni::getValor<QDate>(ini, s, QStringLiteral("Data")), QDate(2026, 12, 17));
    EXPECT_EQ(ArquivosIni::getValor<QTime>(ini, s, QStringLiteral("Hora")), QTime(10, 20, 30));
    EXPECT_EQ(ArquivosIni::getValor<QDateTime>(ini, s, QStringLiteral("Momento")),
              QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30), Qt::UTC));
    // A date alone reads as midnight UTC, and the day comes first: 01/02/2026 is 1 February.
    EXPECT_EQ(ArquivosIni::getValor<QDateTime>(ini, s, QStringLiteral("SoData")),
              QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(ArquivosIni::getValor<QDate>(ini, s, QStringLiteral("Falta")).isValid());
    // a type the settings do not hold gives its empty value
    EXPECT_EQ(ArquivosIni::getValor<QByteArray>(ini, s, QStringLiteral("Texto")), QByteArray());
}

}  // namespace
