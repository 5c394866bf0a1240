// scripts/demo.sh, the README's run command: it brings up the stand-ins, the
// program binds its account against them, and when the program ends everything
// the script started is gone.
#include <gtest/gtest.h>

#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "JanelaTeste.h"
#include "S3Simulado.h"
#include "UInstanciaUnica.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"
#include "comum/Sanitizador.h"

namespace {

// The process whose executable is `caminho` (0: none).
qint64 processoDoExecutavel(const QString& caminho)
{
    // The numeric folders of /proc are the running processes, and each one's exe link names its
    // program. Entries that are not numbers are skipped, and a process whose link cannot be read
    // gives no matching target.
    for (const QString& entrada : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        const qint64 pid = entrada.toLongLong(&numero);
        if (numero && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == caminho) {
            return pid;
        }
    }
    return 0;
}

// True once a local connection is accepted. A closed port is refused at once, so the full second
// passes only when nothing answers.
bool escutando(quint16 porta)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), porta);
    return socket.waitForConnected(1000);
}

TEST(Demonstracao, SobeOsServicosVinculaAContaETudoParaComOPrograma)
{
    // Looked for up front, so that a missing tool is named instead of showing up later as a demo
    // that did not bind.
    for (const char* comando : {"python3", "node", "openssl", "sqlite3"}) {
        EXIGIR_PEER(!QStandardPaths::findExecutable(QString::fromLatin1(comando)).isEmpty(),
                    std::string(comando) + " not installed");
    }
    EXIGIR_PEER(TS3Simulado::isInstalado(), "s3rver not installed");
    const QString executavel = Ambiente::pastaBuild() + QStringLiteral("/connector/KestroConnect");
    ASSERT_TRUE(QFile::exists(executavel));

    QTemporaryDir raiz;
    const QString demo = raiz.filePath(QStringLiteral("demo"));
    const QString execucao = raiz.filePath(QStringLiteral("run"));
    QDir().mkpath(execucao);
    // A runtime folder is expected to be open to its owner alone, so group and others lose their
    // access here.
    QFile::setPermissions(execucao, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess script;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Demo data and runtime files both go below the temporary folder, so the run neither meets a
    // program the user has open nor leaves anything behind.
    ambiente.insert(QStringLiteral("KESTRO_DEMO_DIR"), demo);
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), execucao);
    Sanitizador::direcionarRelatorios(ambiente, raiz.path());
    script.setProcessEnvironment(ambiente);
    // Output and errors share one channel, so the failure messages below can show both with a
    // single read.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {Ambiente::pastaFontes() + QStringLiteral("/scripts/demo.sh"), executavel});
    ASSERT_TRUE(script.waitForStarted(Espera::LIMITE_MS));

    const QString banco = demo + QStringLiteral("/Kestro Connect/KestroConnect.db");
    // Binding is seen from outside, by the account turning up in the program's database. The wait
    // is twice the usual limit, as the services have to come up first.
    const bool vinculado = JanelaTeste::aguardarAte([&] { return JanelaTeste::hashDaConta(banco) == QStringLiteral("demo01"); },
                                                      2 * Espera::LIMITE_MS);
    const QString programa = demo + QStringLiteral("/Kestro Connect/KestroConnect_demo01");
    // The script is a bash process and the program runs below it, so the script's own process id
    // would be the wrong one. The program is found by its executable, whose name ends in the bound
    // account.
    const qint64 pid = processoDoExecutavel(programa);
    // A pid of 0 must not get past here: kill with 0 would signal the test's whole process group.
    if (!vinculado || pid == 0) {
        script.kill();
        script.waitForFinished(5000);
        FAIL() << "demo did not bind: " << script.readAll().toStdString();
    }
    // the documents to send and the settings, beside the program
    EXPECT_TRUE(QFile::exists(demo + QStringLiteral("/Kestro Connect/Notas/nfe55_emitente.xml")));
    // Masks the read bits of group and others and expects none to be set, so that only the owner
    // can read the settings.
    EXPECT_EQ(QFile::permissions(demo + QStringLiteral("/Kestro Connect/instalacao.ini"))
                  & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    QFile portas(demo + QStringLiteral("/servico/estado/portas.json"));
    ASSERT_TRUE(portas.open(QIODevice::ReadOnly));
    // The port is read from the file the services wrote. If the key is missing, toInt gives 0 and
    // the connection check below fails.
    const quint16 porta = static_cast<quint16>(QJsonDocument::fromJson(portas.readAll()).object().value(QStringLiteral("servico")).toInt());
    EXPECT_TRUE(escutando(porta));

    // the program ends: so do the stand-ins
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The script is not signalled itself: it has to notice the end of the program and finish by
    // its own means. The output after << is read only on failure, so on success it is still there
    // for the report check below.
    ASSERT_TRUE(script.waitForFinished(Espera::LIMITE_MS)) << script.readAll().toStdString();
    // Polled, because the port may take a moment to close after the script has ended.
    EXPECT_TRUE(JanelaTeste::aguardarAte([&] { return !escutando(porta); }));
    const QString relatorios = Sanitizador::relatorios(raiz.path(), script.readAll());
    EXPECT_TRUE(relatorios.isEmpty()) << "the program's sanitizer reports:\n" << relatorios.toStdString();
}

// While the program runs, a second `run.sh` (or `demo.sh`) says so and ends before
// anything else: no build, no stand-in, no demo folder. The scripts run with only
// what the check needs on the path, so that a check that let them go on would end
// them at their first other command instead of installing and building.
TEST(Demonstracao, ComOProgramaAbertoOsScriptsParamAntesDeTudo)
{
    QTemporaryDir raiz;
    const QString execucao = raiz.filePath(QStringLiteral("run"));
    const QString comandos = raiz.filePath(QStringLiteral("bin"));
    QDir().mkpath(execucao);
    QDir().mkpath(comandos);
    for (const char* comando : {"bash", "dirname", "id", "flock"}) {
        const QString caminho = QStandardPaths::findExecutable(QString::fromLatin1(comando));
        ASSERT_FALSE(caminho.isEmpty()) << comando;
        // The new path holds links to these four commands and nothing else, so any further
        // external command in the scripts is not found.
        ASSERT_TRUE(QFile::link(caminho, comandos + QLatin1Char('/') + QString::fromLatin1(comando)));
    }
    // Plays the open program by holding the default instance name in the runtime folder that the
    // scripts are given. It lives until the end of the test and so covers both scripts.
    const TInstanciaUnica aberto(TInstanciaUnica::NOME_PADRAO(), execucao);
    ASSERT_TRUE(aberto.isPrimeira());

    for (const char* script : {"run.sh", "demo.sh"}) {
        SCOPED_TRACE(script);
        QProcess processo;
        // Starts empty, unlike the copy of the system environment in the test above, so nothing
        // from the caller's shell reaches the scripts.
        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("PATH"), comandos);
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), execucao);
        ambiente.insert(QStringLiteral("KESTRO_BUILD_DIR"), raiz.filePath(QStringLiteral("build")));
        ambiente.insert(QStringLiteral("KESTRO_DEMO_DIR"), raiz.filePath(QStringLiteral("demo")));
        ambiente.insert(QStringLiteral("TMPDIR"), raiz.filePath(QStringLiteral("tmp")));
        processo.setProcessEnvironment(ambiente);
        // Started by its full path, so finding bash does not depend on any search path.
        processo.start(comandos + QStringLiteral("/bash"),
                       {Ambiente::pastaFontes() + QStringLiteral("/scripts/") + QString::fromLatin1(script)});
        ASSERT_TRUE(processo.waitForFinished(30000));
        // A script that ran into a missing command could also end with an error, so the exit code
        // alone proves little; the message below tells the two apart.
        EXPECT_EQ(processo.exitCode(), 1);
        // The channels are not merged here, so the notice must arrive on standard error.
        const QString erro = QString::fromUtf8(processo.readAllStandardError());
        EXPECT_TRUE(erro.contains(QStringLiteral("Já há outra instância do Kestro Connect aberta"))) << erro.toStdString();
        // Both folders were only named in the environment and never created by the test, so
        // finding one would mean that a script went past its check.
        EXPECT_FALSE(QFileInfo::exists(raiz.filePath(QStringLiteral("build"))));
        EXPECT_FALSE(QFileInfo::exists(raiz.filePath(QStringLiteral("demo"))));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The processes and sockets used by the tests belong to a Qt application, so it is created
    // before they run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
