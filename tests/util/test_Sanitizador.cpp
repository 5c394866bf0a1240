// The reports of a sanitized child reach the test that started it: a memory error
// or undefined behaviour in the program an end-to-end test runs fails that test,
// though the child's standard error is read by nobody.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "comum/Ambiente.h"
#include "comum/Espera.h"
#include "comum/Sanitizador.h"

namespace {

QString programa()
{
    return Ambiente::pastaBuild() + QStringLiteral("/tests/util/sistema_processo_teste");
}

TEST(Sanitizador, RelatorioDoFilhoFicaNaPastaDoTeste)
{
    if (!Sanitizador::ativo()) {
        GTEST_SKIP() << "a build without sanitizers has no report to read";
    }
    struct TCaso {
        const char* modo;
        const char* relatorio;
    };
    const TCaso casos[] = {
        {"lerLiberada", "heap-use-after-free"},
        {"estourarInteiro", "signed integer overflow"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.modo);
        QTemporaryDir pasta;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        QProcess filho;
        Sanitizador::direcionarRelatorios(filho, ambiente, pasta.path());
        filho.setProcessEnvironment(ambiente);
        filho.start(programa(), {QString::fromLatin1(caso.modo), QStringLiteral("0")});
        ASSERT_TRUE(filho.waitForFinished(Espera::LIMITE_MS));
        EXPECT_NE(filho.exitCode(), 0);
        const QString relatorios = Sanitizador::relatorios(pasta.path());
        EXPECT_TRUE(relatorios.contains(QLatin1String(caso.relatorio))) << relatorios.toStdString();
    }

    // a report in a standard error the test read itself, after the child's own lines
    const QByteArray saida = "qt.qpa.fonts: nothing to see\n../x.cpp:3:5: runtime error: load of null pointer\n    #0 main\n";
    EXPECT_EQ(Sanitizador::relatorios(QStringLiteral("/nonexistent"), saida),
              QStringLiteral("../x.cpp:3:5: runtime error: load of null pointer\n    #0 main\n"));
    EXPECT_TRUE(Sanitizador::relatorios(QStringLiteral("/nonexistent"), "qt.qpa.fonts: nothing to see\n").isEmpty());

    // a child that ran clean leaves nothing
    QTemporaryDir pasta;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    QProcess filho;
    Sanitizador::direcionarRelatorios(filho, ambiente, pasta.path());
    filho.setProcessEnvironment(ambiente);
    filho.start(programa(), {QStringLiteral("args"), pasta.filePath(QStringLiteral("args.bin")), QStringLiteral("x")});
    ASSERT_TRUE(filho.waitForFinished(Espera::LIMITE_MS));
    EXPECT_EQ(filho.exitCode(), 0);
    EXPECT_TRUE(Sanitizador::relatorios(pasta.path()).isEmpty());
}

}  // namespace
