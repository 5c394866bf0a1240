/*
 * Checks the autostart entry of a program: where it is written, what its Exec line holds, when it
 * is taken away, and whether a path comes back unchanged from the quoting. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, so writing, asking and removing within one test all meet
 * in the same entry file. The test of the Exec text converts strings only and runs without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "UAutoInicio.h"

namespace {

class AutoInicioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A variable that was not set comes back from TearDown as an empty one, which the XDG
        // rules treat the same way.
        fAnterior = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", fPasta.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", fAnterior); }

    QString lerEntrada(const QString& titulo)
    {
        // A missing entry reads as empty text, so the comparisons fail instead of stopping the
        // test.
        QFile f(AutoInicio::arquivoEntrada(titulo));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir fPasta;
    QByteArray fAnterior;
};

TEST_F(AutoInicioTest, EntradaComExecEntreAspas)
{
    // The folder name has a blank: without quotes, Exec would end the program at "/opt/Kestro".
    const QString programa = QStringLiteral("/opt/Kestro Connect/KestroConnect_AB12");
    AutoInicio::autoIniciar(true, QStringLiteral("Kestro Connect"), programa);
    EXPECT_EQ(AutoInicio::arquivoEntrada(QStringLiteral("Kestro Connect")),
              fPasta.path() + QStringLiteral("/autostart/Kestro-Connect.desktop"));
    const QString texto = lerEntrada(QStringLiteral("Kestro Connect"));
    EXPECT_TRUE(texto.startsWith(QLatin1String("[Desktop Entry]\n")));
    EXPECT_TRUE(texto.contains(QLatin1String("\nType=Application\n")));
    EXPECT_TRUE(texto.contains(QLatin1String("\nName=Kestro Connect\n")));
    EXPECT_TRUE(texto.contains(QLatin1String("\nExec=\"/opt/Kestro Connect/KestroConnect_AB12\"\n")));
    EXPECT_TRUE(AutoInicio::isAutoIniciando(QStringLiteral("Kestro Connect"), programa));
    // written again: the same single entry
    AutoInicio::autoIniciar(true, QStringLiteral("Kestro Connect"), programa);
    EXPECT_EQ(lerEntrada(QStringLiteral("Kestro Connect")), texto);
}

TEST_F(AutoInicioTest, RemoveSomenteQuandoNomeiaEsteProgramaSemConsiderarCaixa)
{
    const QString titulo = QStringLiteral("Kestro Connect");
    AutoInicio::autoIniciar(true, titulo, QStringLiteral("/opt/kestro/KestroConnect"));
    // Same title and file name but another folder: the entry names a different program and must
    // stay.
    AutoInicio::autoIniciar(false, titulo, QStringLiteral("/opt/outro/KestroConnect"));
    EXPECT_TRUE(QFile::exists(AutoInicio::arquivoEntrada(titulo)));
    AutoInicio::autoIniciar(false, titulo, QStringLiteral("/OPT/KESTRO/kestroconnect"));
    EXPECT_FALSE(QFile::exists(AutoInicio::arquivoEntrada(titulo)));
    // nothing to remove: nothing happens
    AutoInicio::autoIniciar(false, titulo, QStringLiteral("/opt/kestro/KestroConnect"));
}

TEST(AutoInicioExec, CaracteresReservadosVoltamIguais)
{
    const QString caminhos[] = {QStringLiteral("/a b/c"), QStringLiteral("/x/\"aspas\"/$HOME/`cmd`/100%/bar\\ra"),
                                QStringLiteral("/simples/programa")};
    for (const QString& caminho : caminhos) {
        const QString exec = AutoInicio::linhaExec(caminho);
        EXPECT_TRUE(exec.startsWith(QLatin1Char('"')) && exec.endsWith(QLatin1Char('"'))) << exec.toStdString();
        EXPECT_EQ(AutoInicio::programaDaLinhaExec(exec), caminho) << exec.toStdString();
    }
    // A lone percent sign starts a field code in Exec, so it is doubled; the dollar sign takes a
    // backslash inside the quotes.
    EXPECT_EQ(AutoInicio::linhaExec(QStringLiteral("/p/100%/$x")), QStringLiteral("\"/p/100%%/\\$x\""));
    // Without quotes the program ends at the first blank, so "-hide" is left out.
    EXPECT_EQ(AutoInicio::programaDaLinhaExec(QStringLiteral("/usr/bin/prog -hide")), QStringLiteral("/usr/bin/prog"));
}

TEST_F(AutoInicioTest, BarraInvertidaSobreviveAoArquivo)
{
    // In the file, the string escaping of desktop entries comes on top of the Exec quoting, so a
    // backslash passes two levels of escaping.
    const QString programa = QStringLiteral("/opt/a\\b/KestroConnect");
    AutoInicio::autoIniciar(true, QStringLiteral("Kestro Connect"), programa);
    EXPECT_TRUE(AutoInicio::isAutoIniciando(QStringLiteral("Kestro Connect"), programa));
}

}  // namespace
