// The built program itself, started as a user would start it: a copy named
// "KestroConnect_<hash>" in a fresh program folder whose installation settings
// point at the stand-in service, download server and s3rver, run offscreen.
// Nothing is steered from inside: the test reads what the program left behind
// (the stand-in's request log, the database file, the program's log files).
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <grp.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "ImpressaoQt.h"
#include "JanelaTeste.h"
#include "S3Simulado.h"
#include "ServicoSimulado.h"
#include "UAplicacao.h"
#include "UArquivos.h"
#include "UClienteS3.h"
#include "UInstalacao.h"
#include "UInstanciaUnica.h"
#include "UZip.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"
#include "comum/Sanitizador.h"

namespace {

const QString kHash = QStringLiteral("e2e0f1");

QString executavel()
{
    return Ambiente::pastaBuild() + QStringLiteral("/connector/KestroConnect");
}

class ProgramaReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(executavel())) << executavel().toStdString();
        EXIGIR_PEER(servico.iniciar(), "stand-in service: " + servico.erro().toStdString());
        QString erroS3;
        EXIGIR_PEER(TS3Simulado::isInstalado() && s3.iniciar(&erroS3), "s3rver: " + erroS3.toStdString());
        servico.configurarInstalacao();
        s3.gravarInstalacao();
        versao = Aplicacao::TVersaoFragmentada(executavel()).ToString();
        JanelaTeste::roteirizarConta(servico, kHash, versao);
        programa = pasta.arquivo(QStringLiteral("KestroConnect_") + kHash);
        ASSERT_TRUE(QFile::copy(executavel(), programa));
        QFile::setPermissions(programa, QFile::permissions(executavel()));
        QDir().mkpath(pasta.raiz() + QStringLiteral("/run"));
        QFile::setPermissions(pasta.raiz() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        for (QProcess* p : {&primeiro, &segundo}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        const QString relatorios = Sanitizador::relatorios(pasta.raiz());
        EXPECT_TRUE(relatorios.isEmpty()) << "the program's sanitizer reports:\n" << relatorios.toStdString();
    }

    void iniciar(QProcess& processo, bool conduzido = false)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        if (conduzido) {
            // presses the buttons and reads the lists from inside, as a user at the window
            ambiente.insert(QStringLiteral("LD_PRELOAD"),
                            Sanitizador::preload(Ambiente::pastaBuild()
                                                 + QStringLiteral("/tests/connector/janela/libcondutor_janela.so")));
            ambiente.insert(QStringLiteral("KESTRO_CONDUTOR"), condutor());
        }
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Sanitizador::direcionarRelatorios(processo, ambiente, pasta.raiz());
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta.raiz() + QStringLiteral("/run"));
        ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), pasta.raiz() + QStringLiteral("/config"));
        if (comoNinguem) {
            ambiente.insert(QStringLiteral("HOME"), pasta.raiz());
            processo.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(NINGUEM) != 0 || setuid(NINGUEM) != 0) {
                    _exit(126);
                }
            });
        }
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(pasta.raiz());
        processo.start(programa, {});
        ASSERT_TRUE(processo.waitForStarted(Espera::LIMITE_MS));
    }

    QString banco() const { return pasta.arquivo(QStringLiteral("KestroConnect.db")); }

    // The fixture documents, issued by the account's company.
    static QStringList DOCUMENTOS()
    {
        return {QStringLiteral("nfe55_emitente.xml"), QStringLiteral("nfce65.xml"), QStringLiteral("cte57_remetente.xml")};
    }
    // Puts them into "Notas" in the program's folder, which is scanned while no folder is configured.
    void colocarDocumentos()
    {
        QDir().mkpath(pasta.arquivo(QStringLiteral("Notas")));
        for (const QString& nome : DOCUMENTOS()) {
            ASSERT_TRUE(QFile::copy(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/") + nome),
                                    pasta.arquivo(QStringLiteral("Notas/") + nome)));
        }
    }
    QString condutor() const { return pasta.raiz() + QStringLiteral("/condutor"); }

    // One command to the window of the running program ("clicar btnBuscarAgora",
    // "linhas grdEnviados", "habilitado grpDiretorio"); its answer, empty when none came.
    QString comando(const QString& texto)
    {
        const QString resposta = condutor() + QStringLiteral(".resposta");
        QFile::remove(resposta);
        QFile temporario(condutor() + QStringLiteral(".tmp"));
        if (!temporario.open(QIODevice::WriteOnly)) {
            return {};
        }
        temporario.write(texto.toUtf8());
        temporario.close();
        QFile::rename(temporario.fileName(), condutor());
        if (!JanelaTeste::aguardarAte([&] { return QFile::exists(resposta); })) {
            return {};
        }
        QFile arquivo(resposta);
        arquivo.open(QIODevice::ReadOnly);
        return QString::fromUtf8(arquivo.readAll()).trimmed();
    }

    int objetosEnviados() const
    {
        return static_cast<int>(s3.getRequisicoes(QStringLiteral("PUT"), prefixoEmpresa()).size());
    }
    static QString prefixoEmpresa()
    {
        return QStringLiteral("/") + QString::fromLatin1(JanelaTeste::INSCRICAO_EMPRESA) + QLatin1Char('/');
    }

    // Lines of the program's own log files.
    QStringList linhasDosLogs() const
    {
        QStringList linhas;
        QDirIterator it(pasta.arquivo(QStringLiteral("Logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile arquivo(it.next());
            if (arquivo.open(QIODevice::ReadOnly)) {
                for (const QByteArray& linha : arquivo.readAll().split('\n')) {
                    linhas << QString::fromLatin1(linha);
                }
            }
        }
        return linhas;
    }
    // Those that report a failure.
    QStringList errosNosLogs() const
    {
        return linhasDosLogs().filter(QStringLiteral("Erro"));
    }

    // From here on the program runs as the unprivileged user "nobody" when the
    // test runs as root (where permissions refuse nothing): the whole test folder
    // becomes theirs, so that a file made unreadable is unreadable to the program.
    void executarComoNinguem()
    {
        if (::geteuid() != 0) {
            return;
        }
        comoNinguem = true;
        // the stand-in's authority, from a folder of the test's own, given to the program
        const QString ca = pasta.raiz() + QStringLiteral("/ca.pem");
        ASSERT_TRUE(QFile::copy(servico.arquivoCA(), ca));
        Instalacao::gravar(Instalacao::ARQUIVO_CA, ca);
        QDirIterator it(pasta.raiz(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList caminhos{pasta.raiz()};
        while (it.hasNext()) {
            caminhos << it.next();
        }
        for (const QString& caminho : caminhos) {
            ASSERT_EQ(::lchown(QFile::encodeName(caminho).constData(), NINGUEM, NINGUEM), 0) << caminho.toStdString();
        }
    }

    static constexpr uid_t NINGUEM = 65534;
    JanelaTeste::TPasta pasta;
    ServicoSimulado servico;
    TS3Simulado s3;
    QString versao;
    QString programa;
    QProcess primeiro;
    QProcess segundo;
    bool comoNinguem = false;
};

TEST_F(ProgramaReal, IniciaVinculaAContaGuardaAContaESegundaInstanciaTerminaSemTocarNoServico)
{
    iniciar(primeiro);
    // start-up ends with the schema version asked of the service (operation 10)
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return !servico.requisicoesFuncao(QStringLiteral("10")).isEmpty(); }))
        << primeiro.readAllStandardError().toStdString();
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return JanelaTeste::hashDaConta(banco()) == kHash; }));

    const auto vinculos = servico.requisicoesFuncao(QStringLiteral("1"));
    ASSERT_FALSE(vinculos.isEmpty());
    EXPECT_EQ(vinculos.first().esquema, QStringLiteral("https"));
    EXPECT_EQ(vinculos.first().consulta.value(QStringLiteral("hash")), kHash);
    EXPECT_EQ(vinculos.first().consulta.value(QStringLiteral("versao")), versao);
    // the database came from the download server and is private to the user
    EXPECT_EQ(servico.contagemGet(QStringLiteral("/ruvididuzudode/Outros/KestroConnect/KestroConnect.db")), 1);
    EXPECT_EQ(QFile::permissions(banco()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("LOG"), QStringLiteral("Erro")), 0);
    EXPECT_EQ(primeiro.state(), QProcess::Running);
    // bound: the program starts with the user's session, from where it stands
    QFile entrada(pasta.raiz() + QStringLiteral("/config/autostart/Kestro-Connect.desktop"));
    ASSERT_TRUE(entrada.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entrada.readAll()).contains(programa));

    // a second start: the message, and not one request to the service or storage (the
    // first one's start-up timer may still read the version list from the download server)
    servico.limparRegistro();
    const auto requisicoesS3 = s3.getRequisicoes().size();
    segundo.setProcessChannelMode(QProcess::MergedChannels);
    iniciar(segundo, true);
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] {
            segundo.waitForReadyRead(50);
            return segundo.state() == QProcess::NotRunning
                   || segundo.peek(1 << 16).contains("Outro processo já executando!");
        }));
    const QString saida = QString::fromUtf8(segundo.readAll());
    EXPECT_TRUE(saida.contains(QStringLiteral("Já há outra instância do Kestro Connect aberta, verifique no "
                                              "Gerenciador de Tarefas e tente novamente.")))
        << saida.toStdString();
    // the user closes the message: the second one ends, having asked nothing of anyone
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return comando(QStringLiteral("fechar")) == "ok"; }));
    ASSERT_TRUE(segundo.waitForFinished(Espera::LIMITE_MS));
    EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo.exitCode(), 0);
    for (const auto& requisicao : servico.requisicoes()) {
        EXPECT_EQ(requisicao.path, QStringLiteral("/ruvididuzudode/InstalacoesAtualizacoes.xml"));
    }
    EXPECT_EQ(s3.getRequisicoes().size(), requisicoesS3);

    EXPECT_EQ(primeiro.state(), QProcess::Running);
    EXPECT_TRUE(errosNosLogs().isEmpty()) << errosNosLogs().join(QLatin1Char('\n')).toStdString();
    primeiro.terminate();
    ASSERT_TRUE(primeiro.waitForFinished(Espera::LIMITE_MS));

    // once the first has ended, the lock is free again
    const TInstanciaUnica depois(TInstanciaUnica::NOME_PADRAO(), pasta.raiz() + QStringLiteral("/run"));
    EXPECT_TRUE(depois.isPrimeira());
}

TEST_F(ProgramaReal, EnviarAgoraEnviaOsDocumentosESegundoCicloNaoEnviaNada)
{
    const QStringList documentos = DOCUMENTOS();
    ASSERT_NO_FATAL_FAILURE(colocarDocumentos());
    iniciar(primeiro, true);
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return !servico.requisicoesFuncao(QStringLiteral("10")).isEmpty(); }))
        << primeiro.readAllStandardError().toStdString();
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return JanelaTeste::hashDaConta(banco()) == kHash; }));
    const auto vinculos = servico.requisicoesFuncao(QStringLiteral("1"));
    ASSERT_FALSE(vinculos.isEmpty());
    EXPECT_EQ(vinculos.first().consulta.value(QStringLiteral("hash")), kHash);
    EXPECT_EQ(comando(QStringLiteral("linhas grdEnviados")), QStringLiteral("0"));

    // first cycle: "Enviar agora", and two seconds later every document goes up
    ASSERT_EQ(comando(QStringLiteral("clicar btnBuscarAgora")), QStringLiteral("ok"));
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA"), QStringLiteral("Enviado")) == 3; },
        60000));
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return comando(QStringLiteral("habilitado grpDiretorio")) == "1"; }));
    EXPECT_EQ(objetosEnviados(), 3);
    for (const QString& nome : documentos) {
        const QString objeto = QFileInfo(nome).completeBaseName() + QStringLiteral(".zip");
        EXPECT_EQ(s3.getRequisicoes(QStringLiteral("PUT"), prefixoEmpresa() + objeto).size(), 1)
            << objeto.toStdString();
    }
    EXPECT_EQ(servico.requisicoesFuncao(QStringLiteral("4")).size(), 3);
    // stored as they were: each object is a zip of its document's own bytes
    const TClienteS3 armazenamento(s3.getConexao());
    for (const QString& nome : documentos) {
        const QString objeto = QFileInfo(nome).completeBaseName() + QStringLiteral(".zip");
        const std::optional<QByteArray> zip =
            armazenamento.lerObjeto(QString::fromLatin1(JanelaTeste::INSCRICAO_EMPRESA), objeto);
        ASSERT_TRUE(zip.has_value()) << objeto.toStdString();
        const TZip arquivo(*zip);
        ASSERT_EQ(arquivo.listar().size(), 1) << objeto.toStdString();
        EXPECT_EQ(arquivo.listar().first().nome, nome);
        EXPECT_EQ(arquivo.ler(0), Arquivos::lerBytes(Ambiente::arquivoTeste(QStringLiteral("connector/fixtures/xml/") + nome)))
            << objeto.toStdString();
    }
    EXPECT_TRUE(JanelaTeste::aguardarAte([&] { return comando(QStringLiteral("linhas grdEnviados")) == "3"; }));
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("LOG"), QStringLiteral("Erro")), 0);
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("LOG"), QStringLiteral("ADVERTENCIA")), 0);

    // second cycle: it asks for permission again and sends nothing
    const auto permissoes = servico.requisicoesFuncao(QStringLiteral("3")).size();
    ASSERT_EQ(comando(QStringLiteral("clicar btnBuscarAgora")), QStringLiteral("ok"));
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return servico.requisicoesFuncao(QStringLiteral("3")).size() > permissoes; }, 30000));
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return comando(QStringLiteral("habilitado grpDiretorio")) == "1"; }));
    EXPECT_EQ(objetosEnviados(), 3);
    EXPECT_EQ(servico.requisicoesFuncao(QStringLiteral("4")).size(), 3);
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 3);
    EXPECT_EQ(comando(QStringLiteral("linhas grdEnviados")), QStringLiteral("3"));

    EXPECT_EQ(primeiro.state(), QProcess::Running);
    EXPECT_TRUE(errosNosLogs().isEmpty()) << errosNosLogs().join(QLatin1Char('\n')).toStdString();
    primeiro.terminate();
    ASSERT_TRUE(primeiro.waitForFinished(Espera::LIMITE_MS));
}

// Ends the program while the service's answer to the first announcement is
// pending (the stand-in holds it), starts it again with the service remembering
// that announcement: the document is uploaded and recorded, nothing goes twice.
// Ended by a signal, or (0) by the user closing the window and confirming.
constexpr int FECHADO_PELO_USUARIO = 0;

class ProgramaInterrompido : public ProgramaReal, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramaInterrompido, NoAnuncioNaoPerdeODocumentoAoReiniciar)
{
    const int sinal = GetParam();
    const QStringList documentos = DOCUMENTOS();
    ASSERT_NO_FATAL_FAILURE(colocarDocumentos());
    // the first two are accepted and recorded; the answer to the third never comes
    ServicoSimulado::Resposta aceita;
    aceita.corpo = QStringLiteral("0");
    ServicoSimulado::Resposta semResposta;
    semResposta.modo = ServicoSimulado::Resposta::Modo::Travar;
    servico.responder(QStringLiteral("4"), QList<ServicoSimulado::Resposta>{aceita, aceita, semResposta});
    iniciar(primeiro, true);
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return !servico.requisicoesFuncao(QStringLiteral("10")).isEmpty(); }))
        << primeiro.readAllStandardError().toStdString();
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return JanelaTeste::hashDaConta(banco()) == kHash; }));
    ASSERT_EQ(comando(QStringLiteral("clicar btnBuscarAgora")), QStringLiteral("ok"));
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return servico.requisicoesFuncao(QStringLiteral("4")).size() == 3; }, 30000));
    const QString hash = servico.requisicoesFuncao(QStringLiteral("4")).last().consulta.value(QStringLiteral("arquivoHash"));
    const QString interrompidos = pasta.arquivo(QStringLiteral("EnviosInterrompidos.txt"));
    QFile arquivoInterrompidos(interrompidos);
    ASSERT_TRUE(arquivoInterrompidos.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(arquivoInterrompidos.readAll()).contains(hash));
    arquivoInterrompidos.close();

    QElapsedTimer fechamento;
    fechamento.start();
    if (sinal == FECHADO_PELO_USUARIO) {
        // the close asks first; the question is answered while the main thread
        // still waits for the announcement's answer
        ASSERT_EQ(comando(QStringLiteral("fecharjanela FrmMainForm")), QStringLiteral("ok"));
        ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return comando(QStringLiteral("responder Sim")) == "ok"; }));
    } else {
        ::kill(static_cast<pid_t>(primeiro.processId()), sinal);
    }
    ASSERT_TRUE(primeiro.waitForFinished(Espera::LIMITE_MS));
    if (sinal == SIGKILL) {
        EXPECT_EQ(primeiro.exitStatus(), QProcess::CrashExit);
    } else {
        // closed in order: the cycle stopped at once, well before the 25-second
        // limit of the pending request and the 30 seconds the close waits for the
        // tasks, and the program said so
        EXPECT_LT(fechamento.elapsed(), 10000);
        EXPECT_EQ(primeiro.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(primeiro.exitCode(), 0);
        const QString log = linhasDosLogs().join(QLatin1Char('\n'));
        if (sinal == SIGTERM) {
            EXPECT_TRUE(log.contains(QStringLiteral("Sinal SIGTERM recebido: encerrando o Kestro Connect.")))
                << log.toStdString();
        }
        EXPECT_TRUE(log.contains(QStringLiteral("Kestro Connect encerrado em ordem."))) << log.toStdString();
        EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("LOG"), QStringLiteral("Erro")), 0);
    }
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 2);
    EXPECT_EQ(objetosEnviados(), 2);

    // started again; the service knows the third document now and calls it a duplicate
    servico.responder(QStringLiteral("4"), QStringLiteral("0"));
    servico.limparRegistro();
    iniciar(segundo, true);
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return !servico.requisicoesFuncao(QStringLiteral("10")).isEmpty(); }))
        << segundo.readAllStandardError().toStdString();
    ASSERT_EQ(comando(QStringLiteral("clicar btnBuscarAgora")), QStringLiteral("ok"));
    ASSERT_TRUE(JanelaTeste::aguardarAte(
        [&] { return JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA"), QStringLiteral("Enviado")) == 3; },
        60000));
    ASSERT_TRUE(JanelaTeste::aguardarAte([&] { return comando(QStringLiteral("habilitado grpDiretorio")) == "1"; }));
    EXPECT_EQ(JanelaTeste::contarLinhas(banco(), QStringLiteral("NOTA")), 3);
    EXPECT_EQ(objetosEnviados(), 3);
    for (const QString& nome : documentos) {
        const QString objeto = QFileInfo(nome).completeBaseName() + QStringLiteral(".zip");
        const auto envios = s3.getRequisicoes(QStringLiteral("PUT"), prefixoEmpresa() + objeto);
        EXPECT_EQ(envios.size(), 1) << objeto.toStdString();
    }
    int duplicadas = 0;
    for (const auto& anuncio : servico.requisicoesFuncao(QStringLiteral("4"))) {
        duplicadas += anuncio.consulta.value(QStringLiteral("arquivoHash")) == hash ? 1 : 0;
    }
    EXPECT_EQ(duplicadas, 1);
    // every document is recorded, so the list of interrupted sends names none (a kill
    // left the digests of the two recorded before it in the file)
    EXPECT_FALSE(QFile::exists(interrompidos)) << Arquivos::lerBytes(interrompidos).toStdString();
    EXPECT_TRUE(errosNosLogs().isEmpty()) << errosNosLogs().join(QLatin1Char('\n')).toStdString();
    segundo.terminate();
    ASSERT_TRUE(segundo.waitForFinished(Espera::LIMITE_MS));
}

// Ends the program during its start-up while the stand-in holds one of its transfers:
// - by a signal during the download of the version list, which the main thread makes
//   itself (it reads no event meanwhile);
// - by the user closing the window and confirming, while the main thread waits in a
//   nested event loop for a service request that a thread of the pool makes.
// Either held for good, or let go as soon as the close was asked: the program then goes
// on to its next request (a new connection on a thread of the pool) while it closes.
// The close cuts the transfer short and waits for every one before the libraries are
// torn down: an end in order, with no sanitizer report and no error, well before the
// 60 seconds the program gives a download server that sends nothing.
struct TEncerramentoNaPartida {
    const char* nome;
    bool pelaJanela;
    bool liberarDepois;
};

class ProgramaEncerradoNaPartida : public ProgramaReal,
                                   public ::testing::WithParamInterface<TEncerramentoNaPartida> {};

TEST_P(ProgramaEncerradoNaPartida, TerminaEmOrdemSemEsperarATransferencia)
{
    const TEncerramentoNaPartida caso = GetParam();
    const QString lista = QStringLiteral("/ruvididuzudode/InstalacoesAtualizacoes.xml");
    ServicoSimulado::Resposta segurada;
    segurada.modo = ServicoSimulado::Resposta::Modo::Segurar;
    if (caso.pelaJanela) {
        servico.responder(QStringLiteral("10"), segurada);
    } else {
        servico.responderArquivo(lista, {segurada});
    }
    iniciar(primeiro, caso.pelaJanela);
    ASSERT_TRUE(Espera::aguardarAte([&] {
        return caso.pelaJanela ? !servico.requisicoesFuncao(QStringLiteral("10")).isEmpty()
                               : servico.contagemGet(lista) > 0;
    })) << primeiro.readAllStandardError().toStdString();

    QElapsedTimer fechamento;
    fechamento.start();
    if (caso.pelaJanela) {
        ASSERT_EQ(comando(QStringLiteral("fecharjanela FrmMainForm")), QStringLiteral("ok"));
        ASSERT_TRUE(Espera::aguardarAte([&] { return comando(QStringLiteral("responder Sim")) == "ok"; }));
    } else {
        ASSERT_EQ(::kill(static_cast<pid_t>(primeiro.processId()), SIGTERM), 0);
    }
    if (caso.liberarDepois) {
        servico.liberar();
    }
    ASSERT_TRUE(primeiro.waitForFinished(Espera::LIMITE_MS));
    EXPECT_LT(fechamento.elapsed(), 60000);
    EXPECT_EQ(primeiro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(primeiro.exitCode(), 0);
    const QString log = linhasDosLogs().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Kestro Connect encerrado em ordem."))) << log.toStdString();
    if (!caso.pelaJanela) {
        EXPECT_TRUE(log.contains(QStringLiteral("Sinal SIGTERM recebido: encerrando o Kestro Connect.")))
            << log.toStdString();
    }
    EXPECT_TRUE(errosNosLogs().isEmpty()) << errosNosLogs().join(QLatin1Char('\n')).toStdString();
    // the sanitizer reports are read back by TearDown
}

INSTANTIATE_TEST_SUITE_P(Partida, ProgramaEncerradoNaPartida,
                         ::testing::Values(TEncerramentoNaPartida{"SinalNoDownload", false, false},
                                           TEncerramentoNaPartida{"SinalNoDownloadLiberado", false, true},
                                           TEncerramentoNaPartida{"JanelaNaRequisicao", true, false},
                                           TEncerramentoNaPartida{"JanelaNaRequisicaoLiberada", true, true}),
                         [](const ::testing::TestParamInfo<TEncerramentoNaPartida>& info) {
                             return std::string(info.param.nome);
                         });

// A settings file of the program's folder that is there and cannot be read: a
// folder at its path (true), or a file without permission to read it.
class ProgramaComArquivoIlegivel : public ProgramaReal, public ::testing::WithParamInterface<bool> {
protected:
    void tornarIlegivel(const QString& caminho)
    {
        if (GetParam()) {
            QFile::remove(caminho);
            ASSERT_TRUE(QDir().mkdir(caminho));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(executarComoNinguem());
        ASSERT_TRUE(QFile::setPermissions(caminho, QFileDevice::WriteOwner));
    }
    // The program started: its box names the file, why it cannot be read and
    // `trecho`, and so does a line of its log.
    void iniciarEVerAviso(const QString& caminho, const QString& trecho)
    {
        iniciar(primeiro, true);
        const QString texto = mensagem();
        EXPECT_TRUE(texto.contains(QStringLiteral("Não foi possível ler o arquivo \"%1\"").arg(caminho)))
            << texto.toStdString() << primeiro.readAllStandardError().toStdString();
        EXPECT_TRUE(texto.contains(trecho)) << texto.toStdString();
        EXPECT_TRUE(JanelaTeste::aguardarAte(
            [&] { return linhasDosLogs().filter(caminho).join(QString()).contains(trecho); }, 10000))
            << linhasDosLogs().join(QLatin1Char('\n')).toStdString();
    }
    // The message box the program shows, once it shows one.
    QString mensagem()
    {
        QString texto;
        JanelaTeste::aguardarAte(
            [&] {
                texto = comando(QStringLiteral("mensagem"));
                return !texto.isEmpty() && texto != QStringLiteral("erro");
            },
            60000);
        return texto;
    }
};

// instalacao.ini: the program says which file and why, in a box, in its title
// and in its log, instead of trying to reconnect for good; nothing is asked of
// the service.
TEST_P(ProgramaComArquivoIlegivel, InstalacaoIlegivelEDitaComoE)
{
    const QString caminho = pasta.arquivo(QStringLiteral("instalacao.ini"));
    ASSERT_NO_FATAL_FAILURE(tornarIlegivel(caminho));
    ASSERT_NO_FATAL_FAILURE(iniciarEVerAviso(caminho, QStringLiteral("configurações da instalação")));
    EXPECT_EQ(comando(QStringLiteral("texto lblTitle")), QStringLiteral("Kestro Connect - instalacao.ini ilegível"));
    ASSERT_EQ(comando(QStringLiteral("fechar")), QStringLiteral("ok"));
    EXPECT_EQ(comando(QStringLiteral("texto lblTitle")), QStringLiteral("Kestro Connect - instalacao.ini ilegível"));
    EXPECT_EQ(comando(QStringLiteral("texto pnlStatusView")), QStringLiteral("Desativado"));
    EXPECT_TRUE(servico.requisicoes().isEmpty());
    EXPECT_EQ(primeiro.state(), QProcess::Running);
    primeiro.terminate();
    ASSERT_TRUE(primeiro.waitForFinished(10000));
}

// kestroconnect.ini: the program says that it runs on the defaults, and after a
// save the file refuses, the check box shows what is in force.
TEST_P(ProgramaComArquivoIlegivel, ConfiguracaoDoProgramaIlegivelEDitaEONaoGravadoNaoAparece)
{
    const QString caminho = pasta.arquivo(QStringLiteral("kestroconnect.ini"));
    {
        QFile ini(caminho);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[config]\r\nGERENCIARNFE=False\r\nINTERVALO_MANIFESTO=10\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(tornarIlegivel(caminho));
    ASSERT_NO_FATAL_FAILURE(iniciarEVerAviso(caminho, QStringLiteral("padrão")));
    ASSERT_EQ(comando(QStringLiteral("fechar")), QStringLiteral("ok"));

    // the defaults, then a click whose save the file refuses
    EXPECT_EQ(comando(QStringLiteral("marcado ckbConfiguracaoGerenciamentoNfe")), QStringLiteral("1"));
    ASSERT_EQ(comando(QStringLiteral("clicar ckbConfiguracaoGerenciamentoNfe")), QStringLiteral("ok"));
    const QString recusa = mensagem();
    EXPECT_TRUE(recusa.contains(caminho)) << recusa.toStdString();
    EXPECT_EQ(comando(QStringLiteral("marcado ckbConfiguracaoGerenciamentoNfe")), QStringLiteral("1"));
    ASSERT_EQ(comando(QStringLiteral("fechar")), QStringLiteral("ok"));
    EXPECT_EQ(comando(QStringLiteral("marcado ckbConfiguracaoGerenciamentoNfe")), QStringLiteral("1"));
    EXPECT_EQ(primeiro.state(), QProcess::Running);
    // ended once its start-up is over, as the other tests end it
    EXPECT_TRUE(JanelaTeste::aguardarAte(
        [&] { return !servico.requisicoesFuncao(QStringLiteral("10")).isEmpty(); }, 60000));
    primeiro.terminate();
    ASSERT_TRUE(primeiro.waitForFinished(10000));
}

INSTANTIATE_TEST_SUITE_P(Arquivos, ProgramaComArquivoIlegivel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Pasta" : "SemLeitura");
                         });

INSTANTIATE_TEST_SUITE_P(Sinais, ProgramaInterrompido, ::testing::Values(SIGKILL, SIGTERM, FECHADO_PELO_USUARIO),
                         [](const ::testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                             case SIGKILL:
                                 return std::string("SIGKILL");
                             case SIGTERM:
                                 return std::string("SIGTERM");
                             default:
                                 return std::string("FechadoPeloUsuario");
                             }
                         });

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
