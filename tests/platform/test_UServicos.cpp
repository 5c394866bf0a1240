/*
 * Installs services through Servicos in both of its forms and checks what each leaves behind. In
 * the supervised form that is a running process, whose environment is read back from /proc through
 * the pid file; in the systemd form it is a unit file, whose lines are compared as text. The mode
 * and the XDG variable that moves the files into a temporary folder hold for the whole process, so
 * both are set before the first call to Servicos.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "UExcecoes.h"
#include "UServicos.h"

namespace {

// The supervised-process form (the one of machines without a user systemd).
class ServicosSupervisionados : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests never create "estado": the code under test has to make the folders below it.
        qputenv("XDG_STATE_HOME", pasta.filePath(QStringLiteral("estado")).toUtf8());
        Servicos::definirModo(Servicos::TModo::ProcessoSupervisionado);
    }
    void TearDown() override
    {
        // The uninstall comes first, while the mode and the folder are still the test's own; after
        // the resets it would look elsewhere and the sleep could go on running. It also runs when
        // nothing is installed, so an unknown name must not throw.
        Servicos::desinstalar(QStringLiteral("teste-servico"));
        Servicos::definirModo(Servicos::TModo::Automatico);
        qunsetenv("XDG_STATE_HOME");
    }
    // environ holds the block the process was started with. An empty result means no pid file or
    // no such process, which fails the caller's check without stopping the test.
    QByteArray ambienteDoProcesso() const
    {
        QFile pid(pasta.filePath(QStringLiteral("estado/kestro/servicos/teste-servico.pid")));
        if (!pid.open(QIODevice::ReadOnly)) {
            return {};
        }
        QFile ambiente(QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(pid.readAll().trimmed())));
        return ambiente.open(QIODevice::ReadOnly) ? ambiente.readAll() : QByteArray();
    }
    QTemporaryDir pasta;
};

TEST_F(ServicosSupervisionados, InstalarIniciarPararDesinstalar)
{
    Servicos::TDefinicao definicao;
    definicao.nome = QStringLiteral("teste-servico");
    definicao.programa = QStringLiteral("/bin/sleep");
    definicao.argumentos = {QStringLiteral("60")};
    definicao.pastaTrabalho = pasta.path();
    // A shell would end the command at the semicolon and replace $HOME.
    definicao.ambiente = {{QStringLiteral("FIREBIRD"), pasta.path() + QStringLiteral("/com espaço; $HOME")}};
    EXPECT_FALSE(Servicos::isInstalado(definicao.nome));
    Servicos::instalar(definicao);
    EXPECT_TRUE(Servicos::isInstalado(definicao.nome));
    // No call to iniciar comes before this: instalar starts the service too.
    EXPECT_TRUE(Servicos::isAtivo(definicao.nome));
    // the variables reach the program as given, no shell in between
    EXPECT_TRUE(ambienteDoProcesso().contains(QByteArray("FIREBIRD=") + pasta.path().toUtf8() + "/com espaço; $HOME"));
    EXPECT_TRUE(Servicos::iniciar(definicao.nome).contains(QStringLiteral("já em execução")));

    Servicos::parar(definicao.nome);
    EXPECT_FALSE(Servicos::isAtivo(definicao.nome));
    EXPECT_TRUE(Servicos::isInstalado(definicao.nome));
    // The name is enough here, so parar must keep the stored definition.
    Servicos::iniciar(definicao.nome);
    EXPECT_TRUE(Servicos::isAtivo(definicao.nome));
    // The service is running again at this point, so uninstalling has to end the process as well.
    Servicos::desinstalar(definicao.nome);
    EXPECT_FALSE(Servicos::isAtivo(definicao.nome));
    EXPECT_FALSE(Servicos::isInstalado(definicao.nome));
}

TEST_F(ServicosSupervisionados, DefinicoesInvalidasRecusadas)
{
    // The name becomes part of a file name: "../fora" would leave the services folder.
    for (const QString& nome : {QStringLiteral("../fora"), QStringLiteral("com espaço"), QString(), QStringLiteral("-x")}) {
        Servicos::TDefinicao definicao;
        definicao.nome = nome;
        definicao.programa = QStringLiteral("/bin/sleep");
        EXPECT_THROW(Servicos::instalar(definicao), EErro) << nome.toStdString();
        EXPECT_FALSE(Servicos::isInstalado(nome));
    }
    Servicos::TDefinicao relativo;
    relativo.nome = QStringLiteral("teste-servico");
    // The name is the one the test above installs, so only the program without a folder can cause
    // the refusal.
    relativo.programa = QStringLiteral("sleep");
    EXPECT_THROW(Servicos::instalar(relativo), EErro);
    EXPECT_THROW(Servicos::iniciar(QStringLiteral("teste-servico")), EErro);  // not installed
}

}  // namespace

namespace {

// The systemd form writes a user unit; the service tools' answers (here: no user
// systemd) come back as text.
TEST(ServicosSystemd, UnidadeDoUsuarioComValoresProtegidos)
{
    QTemporaryDir pasta;
    qputenv("XDG_CONFIG_HOME", pasta.path().toUtf8());
    Servicos::definirModo(Servicos::TModo::Systemd);
    Servicos::TDefinicao definicao;
    definicao.nome = QStringLiteral("FirebirdTeste");
    definicao.programa = QStringLiteral("/opt/Programa Um/Firebird/firebird");
    definicao.argumentos = {QStringLiteral("100%"), QStringLiteral("a\"b")};
    definicao.pastaTrabalho = QStringLiteral("/opt/Programa Um/Firebird");
    definicao.ambiente = {{QStringLiteral("FIREBIRD"), QStringLiteral("/opt/$HOME/x")}};
    Servicos::instalar(definicao);
    QFile unidade(pasta.filePath(QStringLiteral("systemd/user/FirebirdTeste.service")));
    ASSERT_TRUE(unidade.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(unidade.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(linhas.contains(QStringLiteral("WorkingDirectory=\"/opt/Programa Um/Firebird\"")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Environment=\"FIREBIRD=/opt/$$HOME/x\"")));
    // A percent sign opens a specifier in a unit, so 100% is written 100%%; the quote inside a"b
    // is escaped so that it does not close the argument.
    EXPECT_TRUE(linhas.contains(
        QStringLiteral("ExecStart=\"/opt/Programa Um/Firebird/firebird\" \"100%%\" \"a\\\"b\"")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("WantedBy=default.target")));
    EXPECT_TRUE(Servicos::isInstalado(definicao.nome));
    Servicos::desinstalar(definicao.nome);
    EXPECT_FALSE(Servicos::isInstalado(definicao.nome));
    Servicos::definirModo(Servicos::TModo::Automatico);
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
