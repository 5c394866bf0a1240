/*
 * Exercises the provisioning of a Firebird server: download with digest check, unpacking,
 * configuration, service installation and restart. The suite packs real server files into one
 * archive in memory and starts a simulated download server, both shared by its tests. Before each
 * test the program folder, the service state and the settings are pointed at a temporary folder,
 * and the archive's own digest is registered as the expected one. The tests then publish the
 * archive or a bad answer, call the Firebird functions, and judge the result by files, request
 * counts and service state. Two of them also create a database on the running server.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "UArquivos.h"
#include "UConsulta.h"
#include "UBancoDados.h"
#include "UExcecoes.h"
#include "UExecutar.h"
#include "UFbConexao.h"
#include "UFirebird.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UServicos.h"
#include "UZip.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace {

const QString kVersao = Firebird::VERSAO_PADRAO;
const QString kSenha = QStringLiteral("Senh@ do servidor");

// Binding to port 0, left by the zeroed address, makes the kernel pick a free port, which
// getsockname then reads back. The socket is closed before returning so that a server can bind the
// port; nothing reserves it in between.
quint16 portaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco));
    socklen_t tamanho = sizeof(endereco);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    ::close(s);
    return ntohs(endereco.sin_port);
}

// The server archive, made once from Debian's Firebird 3 server files.
class Provisionamento : public ::testing::Test {
protected:
    // Runs once, before the first test. A failure here is not reported at once: the script's error
    // text is kept and sArquivo stays empty, and SetUp checks both for each test.
    static void SetUpTestSuite()
    {
        sServico = new ServicoSimulado();
        sIniciado = sServico->iniciar();
        sPastaArquivo = new QTemporaryDir();
        QProcess script;
        script.start(QStringLiteral("bash"), {Ambiente::arquivoTeste(QStringLiteral("peers/firebird/pasta_servidor.sh")),
                                               sPastaArquivo->filePath(QStringLiteral("servidor")), kSenha});
        if (!script.waitForFinished(Espera::LIMITE_MS) || script.exitCode() != 0) {
            sErroArquivo = QString::fromUtf8(script.readAllStandardError());
            return;
        }
        QList<QPair<QString, QByteArray>> entradas;
        const QDir raiz(sPastaArquivo->filePath(QStringLiteral("servidor")));
        QDirIterator it(raiz.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            // Entry names are relative to the server folder, so the temporary path does not end up
            // inside the archive.
            entradas.append({raiz.relativeFilePath(arquivo), Arquivos::lerBytes(arquivo)});
        }
        sArquivo = TZip::criar(entradas);
    }
    static void TearDownTestSuite()
    {
        delete sServico;
        delete sPastaArquivo;
    }

    void SetUp() override
    {
        EXIGIR_PEER(sIniciado, "stand-in download server: " + sServico->erro().toStdString());
        EXIGIR_PEER(!sArquivo.isEmpty(), "Firebird server files: " + sErroArquivo.toStdString());
        // Program files are resolved from this folder from here on, so downloads and unpacked
        // versions land in the test's own directory and vanish with it.
        PastaPrograma::definir(pasta.filePath(QStringLiteral("programa")), QStringLiteral("KestroConnect"));
        QDir().mkpath(pasta.filePath(QStringLiteral("programa")));
        qputenv("XDG_STATE_HOME", pasta.filePath(QStringLiteral("estado")).toUtf8());
        // In this mode the server runs as a child process of the test, which is why a test can
        // later kill it and collect it with waitpid.
        Servicos::definirModo(Servicos::TModo::ProcessoSupervisionado);
        sServico->limparRespostas();
        sServico->limparRegistro();
        sServico->configurarInstalacao();
        // The same password was given to the script that prepared the server files, so the client
        // and the server agree on it.
        Instalacao::gravar(Instalacao::BANCO_SENHA, kSenha);
        // The archive is built anew in each run, so its digest has to be registered here; against
        // any other digest the download would be refused.
        Firebird::setChecksum(kVersao, Arquivos::md5Bytes(sArquivo));
    }
    void TearDown() override
    {
        // Uninstalling comes first, while the service mode and the state folder that the service
        // was installed under are still in force.
        if (Servicos::isInstalado(Firebird::NOME_SERVICO)) {
            Servicos::desinstalar(Firebird::NOME_SERVICO);
        }
        Servicos::definirModo(Servicos::TModo::Automatico);
        qunsetenv("XDG_STATE_HOME");
        BancoDados::finalizar();
        PastaPrograma::restaurar();
    }

    // A database made and removed on the server of this machine at that port (the server
    // opens its port shortly after starting).
    void exigirServidorNaPorta(const QString& porta)
    {
        const QString banco = pasta.filePath(QStringLiteral("dados/TESTE.FDB"));
        QDir().mkpath(pasta.filePath(QStringLiteral("dados")));
        auto configuracao = BancoDados::newConfiguracao(true, QStringLiteral("127.0.0.1/") + porta, banco,
                                                        QStringLiteral("SYSDBA"), {}, QStringLiteral("InterBase"), kVersao);
        TFbConexao criacao;
        BancoDados::configurarConexao(&criacao, configuracao.get());
        // Creating the database doubles as the readiness probe: a database error counts as "not
        // yet" and the wait tries again, until its limit. An ASSERT here leaves only this helper,
        // so a caller with further steps must check HasFatalFailure itself.
        const bool pronto = Espera::aguardarAte([&] {
            try {
                criacao.criarBanco();
                return true;
            } catch (const EBancoDados&) {
                return false;
            }
        });
        ASSERT_TRUE(pronto);
        EXPECT_TRUE(configuracao->getVersaoFirebirdServidor().startsWith(QStringLiteral("3.0")));
        criacao.removerBanco();
    }

    static QString caminhoDownload() { return QStringLiteral("/ruvididuzudode/Outros/Firebird/") + kVersao + ".zip"; }
    // The request path starts with a slash and the name of the published file does not, hence
    // mid(1).
    void publicar() const { sServico->colocarArquivo(caminhoDownload().mid(1), sArquivo); }
    QString arquivoLocal() const { return PastaPrograma::arquivo(QStringLiteral("Instalacoes/") + kVersao + ".zip"); }
    QString conf() const { return Firebird::getArquivoConfiguracao(kVersao); }
    QStringList linhasConf() const { return Firebird::carregarArquivoConfiguracao(kVersao); }

    static inline ServicoSimulado* sServico = nullptr;
    static inline bool sIniciado = false;
    static inline QTemporaryDir* sPastaArquivo = nullptr;
    static inline QByteArray sArquivo;
    static inline QString sErroArquivo;
    // One folder per test, unlike the static members above; it is removed when the test object is
    // destroyed, after TearDown.
    QTemporaryDir pasta;
};

TEST_F(Provisionamento, ArquivoCorretoUmaRequisicao)
{
    publicar();
    EXPECT_EQ(Firebird::LINK_DOWNLOAD(), QStringLiteral("https://") + sServico->hostDownload() +
                                             QStringLiteral("/ruvididuzudode/Outros/Firebird/"));
    EXPECT_TRUE(Firebird::download(kVersao));
    EXPECT_EQ(sServico->contagemGet(caminhoDownload()), 1);
    EXPECT_EQ(ChecksumArquivo(arquivoLocal()), Firebird::getChecksum(kVersao));
    // present and correct: no further request
    EXPECT_TRUE(Firebird::download(kVersao));
    EXPECT_EQ(sServico->contagemGet(caminhoDownload()), 1);
}

// The good archive is published too, but the listed answer of status 500 takes its place for all
// three requests. Nothing may be left on disk, since a saved error page would later pass for an
// archive; unzip then has nothing to open and returns false.
TEST_F(Provisionamento, PaginaDeErroTresTentativasENenhumArquivo)
{
    publicar();
    ServicoSimulado::Resposta erro;
    erro.status = 500;
    sServico->responderArquivo(caminhoDownload(), {erro});
    EXPECT_FALSE(Firebird::download(kVersao));
    EXPECT_EQ(sServico->contagemGet(caminhoDownload()), 3);
    EXPECT_FALSE(QFile::exists(arquivoLocal()));
    EXPECT_FALSE(Firebird::unzip(kVersao));
}

TEST_F(Provisionamento, SemRedeCopiaDoCompartilhamento)
{
    // Nothing listens on a port just released, so the connection fails and the network share is
    // the remaining source.
    Instalacao::gravar(Instalacao::SERVIDOR_DOWNLOAD, QStringLiteral("127.0.0.1:%1").arg(portaLivre()));
    const QString compartilhamento = pasta.filePath(QStringLiteral("rede"));
    Instalacao::gravar(Instalacao::COMPARTILHAMENTO_REDE, compartilhamento);
    EXPECT_FALSE(Firebird::download(kVersao));  // the share has no archive yet
    EXPECT_FALSE(QFile::exists(arquivoLocal()));

    const QString origem = compartilhamento + QStringLiteral("/ArquivosInstalacao/Firebird/") + kVersao + ".zip";
    QDir().mkpath(QFileInfo(origem).absolutePath());
    QFile saida(origem);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(sArquivo);
    saida.close();
    EXPECT_TRUE(Firebird::download(kVersao));
    EXPECT_EQ(Arquivos::lerBytes(arquivoLocal()), sArquivo);
    // The simulated server saw no request, so the bytes can only have come from the share.
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
}

// Without a known digest nothing could be checked, so the download is refused before any request
// is made.
TEST_F(Provisionamento, VersaoSemDigestoConhecidoNuncaServe)
{
    publicar();
    EXPECT_TRUE(Firebird::getChecksum(QStringLiteral("9.9.9_64-bit")).isEmpty());
    EXPECT_FALSE(Firebird::download(QStringLiteral("9.9.9_64-bit")));
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
}

TEST_F(Provisionamento, ServidorInstaladoRespondeNaPortaConfigurada)
{
    publicar();
    ASSERT_TRUE(Firebird::download(kVersao));
    ASSERT_TRUE(Firebird::unzip(kVersao));
    EXPECT_TRUE(Firebird::isVersaoDisponivel(kVersao));
    EXPECT_TRUE(Firebird::isServicoDisponivel(kVersao));
    EXPECT_TRUE(QFileInfo(Firebird::getDiretorioBinarios(kVersao) + QStringLiteral("firebird")).isExecutable());

    // Debian's file has only the commented port line: the default
    EXPECT_TRUE(linhasConf().contains(QStringLiteral("#RemoteServicePort = 3050")));
    EXPECT_EQ(Firebird::getConfiguracao(Firebird::cfPorta, kVersao), QStringLiteral("26350"));
    EXPECT_EQ(Firebird::getConfiguracao(Firebird::cfTipo, kVersao), QStringLiteral("0"));
    // The position is kept to show later that the setting replaces this very line; lines added
    // afterwards go to the end and do not move it.
    const qsizetype linhaPorta = linhasConf().indexOf(QStringLiteral("#RemoteServicePort = 3050"));

    const QString porta = QString::number(portaLivre());
    Firebird::setConfiguracao(Firebird::cfPorta, porta, kVersao);
    // The event port is set as well, so that the server does not use the default 26360, which may
    // be taken on this machine.
    Firebird::setConfiguracao(Firebird::cfPortaEvento, QString::number(portaLivre()), kVersao);
    EXPECT_FALSE(Firebird::hasServicoInstalado());
    Firebird::instalarServico(kVersao);
    EXPECT_TRUE(Firebird::hasServicoInstalado());
    EXPECT_TRUE(Servicos::isAtivo(Firebird::NOME_SERVICO));

    const QStringList linhas = linhasConf();
    EXPECT_EQ(linhas[linhaPorta], QStringLiteral("RemoteServicePort = ") + porta);  // the same line, uncommented
    EXPECT_EQ(linhas.last(), QStringLiteral("Tipo = 0"));
    EXPECT_EQ(linhas.count(QStringLiteral("Tipo = 0")), 1);

    // a configuration of this machine's server answers its engine version
    exigirServidorNaPorta(porta);
    // The helper's ASSERT does not end this test, so it is checked here before going on.
    if (HasFatalFailure()) {
        return;
    }

    // the next start: archive correct, program in place, service installed: no request, nothing unpacked
    sServico->limparRegistro();
    // The file's absence is the probe: unpacking again would bring it back from the archive, and
    // it must still be missing after provisionar.
    QFile::remove(conf());
    Firebird::provisionar(kVersao);
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
    EXPECT_FALSE(QFile::exists(conf()));

    Firebird::desinstalarServico(kVersao);
    EXPECT_FALSE(Firebird::hasServicoInstalado());
    EXPECT_FALSE(Servicos::isAtivo(Firebird::NOME_SERVICO));
}

// After the machine restarts, the installed server is not running: the next start of the
// program starts it again, with no download and nothing unpacked.
TEST_F(Provisionamento, ServidorInstaladoParadoEIniciadoNaProximaPartida)
{
    publicar();
    ASSERT_TRUE(Firebird::download(kVersao));
    ASSERT_TRUE(Firebird::unzip(kVersao));
    const QString porta = QString::number(portaLivre());
    Firebird::setConfiguracao(Firebird::cfPorta, porta, kVersao);
    Firebird::setConfiguracao(Firebird::cfPortaEvento, QString::number(portaLivre()), kVersao);
    Firebird::instalarServico(kVersao);
    ASSERT_TRUE(Servicos::isAtivo(Firebird::NOME_SERVICO));

    // the machine went down: the server's process is gone, its pid file stays behind
    QFile arquivoPid(pasta.filePath(QStringLiteral("estado/kestro/servicos/")) + Firebird::NOME_SERVICO + ".pid");
    ASSERT_TRUE(arquivoPid.open(QIODevice::ReadOnly));
    const pid_t pid = static_cast<pid_t>(arquivoPid.readAll().trimmed().toLongLong());
    // An unreadable number converts to 0, and kill with 0 would signal the test's whole process
    // group.
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // A killed child stays in the process table until waitpid collects it, so the state is asked
    // only after that.
    ASSERT_FALSE(Servicos::isAtivo(Firebird::NOME_SERVICO));
    ASSERT_TRUE(Firebird::hasServicoInstalado());

    sServico->limparRegistro();
    Firebird::provisionar(kVersao);
    EXPECT_TRUE(sServico->requisicoes().isEmpty());
    ASSERT_TRUE(Servicos::isAtivo(Firebird::NOME_SERVICO));
    exigirServidorNaPorta(porta);
}

// The built-in digest may come as md5sum prints it, in lower case: the archive in place
// is recognised and downloaded once.
TEST_F(Provisionamento, DigestoEmMinusculasConfere)
{
    publicar();
    Firebird::setChecksum(kVersao, Arquivos::md5Bytes(sArquivo).toLower());
    // The digest is handed back in upper case, the form ChecksumArquivo produces, so a lower-case
    // one still matches.
    EXPECT_EQ(Firebird::getChecksum(kVersao), Arquivos::md5Bytes(sArquivo).toUpper());
    EXPECT_TRUE(Firebird::download(kVersao));
    EXPECT_EQ(sServico->contagemGet(caminhoDownload()), 1);
    EXPECT_TRUE(Firebird::download(kVersao));
    EXPECT_EQ(sServico->contagemGet(caminhoDownload()), 1);
    EXPECT_TRUE(QFile::exists(arquivoLocal()));
}

// The answer is a well-formed archive with a successful status, so only the digest can reject it.
// It is tried three times like an error page, and provisionar then stops before unpacking or
// installing.
TEST_F(Provisionamento, SemArquivoValidoNadaEInstalado)
{
    publicar();
    ServicoSimulado::Resposta outro;
    outro.arquivo = QStringLiteral("outro.zip");  // another archive in its place: its digest differs
    sServico->colocarArquivo(QStringLiteral("outro.zip"), TZip::criar({{QStringLiteral("firebird"), "x"}}));
    sServico->responderArquivo(caminhoDownload(), {outro});
    Firebird::provisionar(kVersao);
    EXPECT_EQ(sServico->contagemGet(caminhoDownload()), 3);
    EXPECT_FALSE(Firebird::isVersaoDisponivel(kVersao));
    EXPECT_FALSE(Firebird::hasServicoInstalado());
}

// Without an unpacked version, reading a setting falls back to its default while writing one
// throws.
TEST_F(Provisionamento, ChavesEVersoesSemServidor)
{
    EXPECT_EQ(Firebird::getConfiguracao(Firebird::cfPorta, kVersao), QStringLiteral("26350"));  // not installed
    try {
        Firebird::setConfiguracao(Firebird::cfPorta, QStringLiteral("1"), kVersao);
        FAIL();
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Versão do Firebird não disponível"));
    }
    for (const QString& v : {QStringLiteral("2.5.9.27139_32-bit"), QStringLiteral("2.5.9.27139_64-bit")}) {
        // An empty folder of the right name is enough for a version to be listed; the number given
        // to createVersoesDisponiveis filters by the bits in the name's ending.
        QDir().mkpath(Firebird::getDiretorio(v));
    }
    EXPECT_EQ(Firebird::createVersoesDisponiveis({32}), QStringList{QStringLiteral("2.5.9.27139_32-bit")});
    EXPECT_EQ(Firebird::createVersoesDisponiveis().size(), 2);
    EXPECT_EQ(Firebird::getDiretorioBinarios(QStringLiteral("2.5.9.27139_32-bit")),
              Firebird::getDiretorio(QStringLiteral("2.5.9.27139_32-bit")) + QStringLiteral("bin/"));

    // a missing file is made empty; a port line in any form reads as the Part says
    const QString v = QStringLiteral("2.5.9.27139_32-bit");
    EXPECT_EQ(Firebird::getConfiguracao(Firebird::cfPortaEvento, v), QStringLiteral("26360"));
    EXPECT_TRUE(QFile::exists(Firebird::getArquivoConfiguracao(v)));
    QFile arquivo(Firebird::getArquivoConfiguracao(v));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("#RemoteServicePort = 3051\nRemoteServicePort = 3052\n");
    arquivo.close();
    EXPECT_EQ(Firebird::getConfiguracao(Firebird::cfPorta, v), QStringLiteral("26350"));  // the commented line decides
    try {
        Firebird::instalarServico(v);
        FAIL();
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Instalador do Serviço do Firebird não disponível"));
    }
    // The installation failed for want of an installer, yet the settings had already been written:
    // the commented 3051 line became the live 26350 one, the 3052 line stayed untouched, and the
    // two missing keys were added at the end.
    EXPECT_EQ(Firebird::carregarArquivoConfiguracao(v),
              (QStringList{"RemoteServicePort = 26350", "RemoteServicePort = 3052", "Tipo = 0", "RemoteAuxPort = 26360"}));
}

}  // namespace
