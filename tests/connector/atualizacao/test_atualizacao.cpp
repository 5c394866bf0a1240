#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "atualizacao/UAtualizacao.h"
#include "UArquivos.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "atualizacao/UfrmDownload.h"
#include "atualizacao/UfrmKestroConnectSQLite.h"
#include "comum/Ambiente.h"
#include "comum/Espera.h"

namespace {

const QString kVersao = QStringLiteral("3.10.1.5");
const QString kInstalador = QStringLiteral("KestroConnectSetup-3.10.1.5");
// The paths start with "/" because contagemGet compares them as requested; colocarArquivo wants a
// relative path, hence the mid(1) wherever a file is published.
const QString kPathLista = QStringLiteral("/ruvididuzudode/InstalacoesAtualizacoes.xml");
const QString kPathInstalador = QStringLiteral("/ruvididuzudode/") + kInstalador;
// Where a repeated download goes after a digest mismatch: same folder, but a name made from the
// listed version plus ".exe" instead of the file name in the list.
const QString kPathNovamente = QStringLiteral("/ruvididuzudode/KestroConnect-3.10.1.5.exe");

QString md5(const QByteArray& dados)
{
    // toHex gives lower-case digits, so the matching digests in these tests are lower case while
    // the deliberately wrong ones are written in upper case.
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Md5).toHex());
}

// The version list with another product listed before this program.
QByteArray listaVersoes(const QString& versao, const QString& arquivo, const QString& checksum)
{
    return ServicoSimulado::listaVersoes({{QStringLiteral("KestroOutro"), QStringLiteral("99.0.0.0"), QStringLiteral("outro"),
                                           QStringLiteral("00")},
                                          {QStringLiteral("KestroConnect"), versao, arquivo, checksum}});
}

// Fixture of the update tests. It points the program at a temporary folder, replaces the program's
// reactions with recorders and offers helpers to publish an update and read back what the
// installer received.
class AtualizacaoTeste : public SuiteComServico {
protected:
    void SetUp() override
    {
        // The space in the folder name is deliberate input: the path has to reach the installer as
        // one "/DIR=" argument, not split in two.
        pasta = fRaiz.filePath(QStringLiteral("Kestro Connect"));
        QDir().mkpath(pasta);
        // Has to come before configurarInstalacao, which writes the server addresses and the CA
        // into the settings of whatever program folder is current.
        PastaPrograma::definir(pasta, QStringLiteral("KestroConnect"));
        if (sIniciado) {
            sServico->configurarInstalacao();
            // The record outlives a single test because the service belongs to the suite; without
            // this the request counts would include those of earlier tests.
            sServico->limparRegistro();
        }
        // the "installer": records its arguments and working folder
        instalador = QStringLiteral("#!/bin/sh\npwd > '%1/pasta.txt'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/args.tmp'\n"
                                    "mv '%1/args.tmp' '%1/args.txt'\n")
                         .arg(fRaiz.path())
                         .toUtf8();
        // The callbacks stand for effects on the running program. Ending it is only counted, so
        // the test process survives and can check that the end was requested exactly once.
        acoes.pararEnvio = [this] { ++envioParado; };
        acoes.aguarde = [this](const QString& t) { aguardes << t; };
        acoes.encerrarPrograma = [this] { ++encerrado; };
        acoes.versaoPropria = [] { return QStringLiteral("3.9.8.220"); };
    }

    // The program folder is process-wide state; left in place, it would point later tests at a
    // temporary folder that is already deleted.
    void TearDown() override { PastaPrograma::restaurar(); }

    // The program's own executable beside it (the installed program).
    void criarExecutavel()
    {
        // Opening for writing creates an empty file, and its presence is enough here. A failed
        // ASSERT leaves only this helper, not the calling test.
        QFile f(PastaPrograma::arquivo(QStringLiteral("KestroConnect")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The checksum is a parameter of its own so that a test can list a digest that does not fit
    // the published script. Nothing is put at kPathNovamente; tests that need a repeat download to
    // succeed add that file themselves.
    void publicar(const QString& versao, const QString& checksum)
    {
        sServico->colocarArquivo(kPathLista.mid(1), listaVersoes(versao, kInstalador, checksum));
        sServico->colocarArquivo(kPathInstalador.mid(1), instalador);
    }

    // The installer runs detached: wait (bounded) for what it records.
    QStringList argumentosInstalador()
    {
        // The script writes args.tmp and renames it to args.txt at the end, so once args.txt
        // exists its content is complete. If the installer does not run within the wait, the
        // result is an empty list.
        QFile f(fRaiz.filePath(QStringLiteral("args.txt")));
        Espera::aguardarAte([&] { return f.exists(); });
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Each argument ends with a newline, so the split leaves an empty last part that has to be
        // dropped; an empty argument would vanish with it.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Does not wait by itself. The script writes pasta.txt before args.txt, so call
    // argumentosInstalador first; otherwise the file may not be there yet.
    QString pastaInstalador()
    {
        QFile f(fRaiz.filePath(QStringLiteral("pasta.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // The files of the program's folder besides the settings file.
    QStringList arquivosNaPasta() const
    {
        // Lists plain files only, so the "Instalacoes" subfolder does not count. instalacao.ini is
        // left out because configurarInstalacao puts it there, not the code under test.
        QStringList lista = QDir(pasta).entryList(QDir::Files);
        lista.removeAll(QStringLiteral("instalacao.ini"));
        return lista;
    }

    QString caminhoInstalador() const { return pasta + QStringLiteral("/Instalacoes/") + kInstalador; }

    // Root of everything a test writes, deleted with the fixture. The script's args.txt and
    // pasta.txt lie here, beside the program folder and not in it, so arquivosNaPasta does not see
    // them.
    QTemporaryDir fRaiz;
    QString pasta;
    QByteArray instalador;
    Atualizacao::TAcoes acoes;
    // The counters are not reset between checks, so a test with several checks expects running
    // totals.
    int envioParado = 0;
    int encerrado = 0;
    QStringList aguardes;
};

// Versions are compared part by part as numbers: 3.10 beats 3.9, and build 219 is below 220. Equal
// versions are not an update.
TEST(AtualizacaoVersoes, PartesAlargadasAntesDeComparar)
{
    struct Caso {
        const char* disponivel;
        const char* propria;
        bool maisNova;
    };
    // The empty version stands for a list without a usable entry; it must not count as newer even
    // than 0.0.0.0.
    for (const Caso& c : {Caso{"3.10.1.5", "3.9.8.220", true}, Caso{"3.9.8.220", "3.9.8.220", false},
                          Caso{"3.9.8.219", "3.9.8.220", false}, Caso{"", "0.0.0.0", false}, Caso{"1.0.0.2", "1.0.0.1", true}}) {
        SCOPED_TRACE(c.disponivel);
        EXPECT_EQ(Atualizacao::isVersaoMaisNova(QString::fromLatin1(c.disponivel), QString::fromLatin1(c.propria)), c.maisNova);
    }
}

// Reads the list at two levels: the whole packet as a data set with both rows, then only this
// program's row, which is the second one.
TEST(AtualizacaoLista, PacoteXmlDoConjuntoDeDados)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("lista.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(listaVersoes(kVersao, kInstalador, QStringLiteral("abc")));
    // Closing flushes the buffered data; the loader opens the file by name and would otherwise see
    // an incomplete packet.
    f.close();
    TDataSet dados;
    Atualizacao::carregarPacoteXml(arquivo, dados);
    EXPECT_EQ(dados.quantidadeRegistros(), 2);
    EXPECT_EQ(dados.nomesCampos(), (QStringList{QStringLiteral("NOME"), QStringLiteral("VERSAO_ATUALIZACAO"),
                                                QStringLiteral("ARQUIVO_ATUALIZACAO"), QStringLiteral("CHECKSUM_ATUALIZACAO")}));
    const Atualizacao::TVersaoDisponivel v = Atualizacao::lerListaVersoes(arquivo);
    EXPECT_EQ(v.versao, kVersao);
    EXPECT_EQ(v.arquivo, kInstalador);
    EXPECT_EQ(v.checksum, QStringLiteral("abc"));

    // Well-formed XML that is not a data packet, a packet cut off in the middle and an empty file.
    // Each has to raise EErro instead of passing as "no update".
    for (const QByteArray& ruim : {QByteArray("<html>404</html>"), QByteArray("<DATAPACKET><ROWDATA>"), QByteArray()}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ruim);
        f.close();
        EXPECT_THROW(Atualizacao::lerListaVersoes(arquivo), EErro) << ruim.constData();
    }
}

// The straight path: the list is newer, the first download matches its digest, the installer is
// started with its full argument list and the program is asked to end.
TEST_F(AtualizacaoTeste, VersaoNovaComDigestoCertoIniciaOInstaladorEEncerra)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    criarExecutavel();
    // the list's checksum in lower case still matches
    publicar(kVersao, md5(instalador).toLower());

    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::InstaladorIniciado);

    EXPECT_EQ(argumentosInstalador(),
              (QStringList{QStringLiteral("/NOCLOSEAPPLICATIONS"), QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NOCANCEL"), QStringLiteral("/NORESTARTAPPLICATIONS"), QStringLiteral("/DIR=") + pasta,
                           QStringLiteral("/GROUP=Kestro Connect")}));
    // Both sides are resolved because pwd may print the temporary folder by its real path while
    // the test knows it through a symbolic link.
    EXPECT_EQ(QFileInfo(pastaInstalador()).canonicalFilePath(), QFileInfo(pasta + QStringLiteral("/Instalacoes")).canonicalFilePath());
    EXPECT_EQ(encerrado, 1);
    EXPECT_EQ(envioParado, 1);
    EXPECT_EQ(sServico->contagemGet(kPathLista), 1);
    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 1);
    // The repeat path is used only after a mismatch, so a matching first download must leave it
    // untouched.
    EXPECT_EQ(sServico->contagemGet(kPathNovamente), 0);
    EXPECT_TRUE(QFileInfo::exists(PastaPrograma::arquivo(QStringLiteral("InstalacoesAtualizacoes.xml"))));
    // only over verified TLS
    for (const auto& r : sServico->requisicoes()) {
        EXPECT_EQ(r.esquema, QStringLiteral("https"));
    }
}

// One download under the listed name plus three under the repeat name make the four attempts,
// after which the check gives up with Pendente.
TEST_F(AtualizacaoTeste, DigestoErradoBaixaQuatroVezesNaoIniciaEApaga)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    criarExecutavel();
    publicar(kVersao, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    // Makes the repeat downloads succeed as transfers, so that it is the digest and not a 404 that
    // rejects them.
    sServico->colocarArquivo(kPathNovamente.mid(1), QByteArray("outro conteudo"));

    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::Pendente);

    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 1);
    EXPECT_EQ(sServico->contagemGet(kPathNovamente), 3);
    EXPECT_EQ(encerrado, 0);
    // Sending is stopped before the outcome of the download is known, so it counts even when no
    // installer starts.
    EXPECT_EQ(envioParado, 1);
    // The rejected file must be gone; one left here would be found by the next check.
    EXPECT_FALSE(QFileInfo::exists(caminhoInstalador()));
    EXPECT_FALSE(QFileInfo::exists(fRaiz.filePath(QStringLiteral("args.txt"))));
    EXPECT_EQ(aguardes.count(QStringLiteral("Arquivo de atualizacao baixado com diferença do arquivo original.")), 3);
}

TEST_F(AtualizacaoTeste, MesmaVersaoOuAnteriorSoBaixaALista)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    criarExecutavel();
    for (const QString& versao : {QStringLiteral("3.9.8.220"), QStringLiteral("3.9.8.2"), QString()}) {
        SCOPED_TRACE(versao.toStdString());
        sServico->limparRegistro();
        publicar(versao, md5(instalador));
        EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::SemAtualizacao);
        EXPECT_EQ(sServico->contagemGet(kPathLista), 1);
        // A total of one request shows that neither the installer nor the repeat path was asked
        // for.
        EXPECT_EQ(sServico->requisicoes().size(), 1);
    }
    // Checked after the loop, so the zero covers all three versions: sending goes on undisturbed
    // when there is no update.
    EXPECT_EQ(envioParado, 0);
    EXPECT_EQ(encerrado, 0);
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/Instalacoes/") + kInstalador));
}

// Without the program's executable, a file already in "Instalacoes" decides the outcome. Here its
// content fits the listed digest, so the update counts as waiting;
// InstaladorDeAtualizacaoAnteriorNaoBloqueiaAProxima covers content that does not fit.
TEST_F(AtualizacaoTeste, SemExecutavelBaixaUmaVezComAvisoEDepoisNaoRepete)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    publicar(kVersao, md5(instalador));
    // an installer already waiting in "Instalacoes": nothing is fetched or started
    QDir().mkpath(pasta + QStringLiteral("/Instalacoes"));
    {
        // The inner scope closes the file before the check computes its digest.
        QFile f(caminhoInstalador());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(instalador);
    }
    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::Pendente);
    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 0);
    EXPECT_EQ(envioParado, 1);
    EXPECT_EQ(encerrado, 0);

    // without it: the waiting window, one download, then the installer starts
    QFile::remove(caminhoInstalador());
    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::InstaladorIniciado);
    EXPECT_TRUE(aguardes.contains(QStringLiteral("Baixando Atualização...")));
    // The record was not cleared in between, so the total of one is none from the first check plus
    // one from the second.
    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 1);
    // The seven arguments are those spelled out in
    // VersaoNovaComDigestoCertoIniciaOInstaladorEEncerra.
    EXPECT_EQ(argumentosInstalador().size(), 7);
    EXPECT_EQ(encerrado, 1);
}

// The file name alone must not mark an update as waiting. The list may give the same name for a
// new installer, and a leftover would then block every later update.
TEST_F(AtualizacaoTeste, InstaladorDeAtualizacaoAnteriorNaoBloqueiaAProxima)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    // after a first update: the program runs under its account's name (no
    // "KestroConnect" beside it) and the earlier installer stayed in "Instalacoes"
    // under the name the list gives again
    publicar(kVersao, md5(instalador));
    QDir().mkpath(pasta + QStringLiteral("/Instalacoes"));
    {
        QFile f(caminhoInstalador());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n# instalador da versao anterior\n");
    }

    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::InstaladorIniciado);

    // the new one was fetched, checked and started, and the program ends for it
    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 1);
    EXPECT_EQ(sServico->contagemGet(kPathNovamente), 0);
    // The leftover must have been replaced on disk, not merely bypassed, since the installer is
    // started from this path.
    EXPECT_EQ(Arquivos::lerBytes(caminhoInstalador()), instalador);
    EXPECT_EQ(argumentosInstalador().size(), 7);
    EXPECT_EQ(encerrado, 1);
    EXPECT_EQ(envioParado, 1);

    // a stale file and a new installer that does not match: nothing starts and no
    // file stays, so the next check fetches again instead of waiting for good
    QFile::remove(fRaiz.filePath(QStringLiteral("args.txt")));
    {
        QFile f(caminhoInstalador());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("antigo");
    }
    // Restarts the request count but not the counters: the next two checks fetch the installer
    // once each, 1 and then 2, while encerrado goes from 1 to 2 because the mismatching check does
    // not end the program.
    sServico->limparRegistro();
    publicar(kVersao, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::Pendente);
    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 1);
    EXPECT_FALSE(QFileInfo::exists(caminhoInstalador()));
    publicar(kVersao, md5(instalador));
    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::InstaladorIniciado);
    EXPECT_EQ(sServico->contagemGet(kPathInstalador), 2);
    EXPECT_EQ(encerrado, 2);
}

// Two checks at once would write the same list and installer files, so one has to wait for the
// other, even when one of them runs on the main thread.
TEST_F(AtualizacaoTeste, VerificacoesSimultaneasRodamUmaAposAOutra)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    criarExecutavel();
    // The wrong digest sends each check along its longest path of five requests, which gives any
    // overlap the best chance to show in the record.
    publicar(kVersao, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    sServico->colocarArquivo(kPathNovamente.mid(1), QByteArray("outro conteudo"));

    // a send-cycle check on a task hands its waiting-window texts to the main
    // thread, which meanwhile runs a check of its own
    std::atomic<int> resultadoTarefa{-1};
    // -1 means still running and -2 that the check threw; other values are the TResultado. The
    // catch is needed because an exception leaving a std::thread function ends the whole process.
    std::thread tarefa([&] {
        try {
            resultadoTarefa = static_cast<int>(Atualizacao::verificarInstalador(acoes));
        } catch (...) {
            resultadoTarefa = -2;
        }
    });
    const Atualizacao::TResultado principal = Atualizacao::verificarInstalador(acoes);
    // the task's waiting-window texts come to this thread until it ends
    EXPECT_TRUE(Espera::aguardarAte([&] { return resultadoTarefa != -1; }));
    // Joined only after the wait above. Joining first would block the main thread, and the texts
    // the task hands to it could not be delivered.
    tarefa.join();
    EXPECT_EQ(principal, Atualizacao::TResultado::Pendente);
    EXPECT_EQ(resultadoTarefa, static_cast<int>(Atualizacao::TResultado::Pendente));
    // Two checks with three mismatch texts each, 2 x 3 = 6; a lost text or an extra one changes
    // the count.
    EXPECT_EQ(aguardes.size(), 6);

    // the two checks never interleave: list, installer, three re-downloads, twice
    QStringList caminhos;
    for (const auto& r : sServico->requisicoes()) {
        caminhos << r.path;
    }
    const QStringList umaVerificacao{kPathLista, kPathInstalador, kPathNovamente, kPathNovamente, kPathNovamente};
    EXPECT_EQ(caminhos, umaVerificacao + umaVerificacao);
}

// Four cases in sequence: no list at all, an untrusted server, a file name that climbs out of its
// folder, and a failed download with an earlier copy at hand. Only the last one ends without an
// error.
TEST_F(AtualizacaoTeste, ListaAusenteOuNomePerigosoSaoErros)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    // no list on the server and no earlier copy
    QFile::remove(sServico->pastaDownload() + kPathLista);
    EXPECT_THROW(Atualizacao::verificarInstalador(acoes), EErro);
    EXPECT_FALSE(QFileInfo::exists(PastaPrograma::arquivo(QStringLiteral("InstalacoesAtualizacoes.xml"))));

    // a download server whose certificate is not trusted gives no list either
    publicar(kVersao, md5(instalador));
    // Without the ArquivoCA setting the test CA is unknown, so the TLS connection fails although
    // list and installer are published. configurarInstalacao below puts the setting back for the
    // remaining cases.
    Instalacao::gravar(Instalacao::ARQUIVO_CA, QString());
    EXPECT_THROW(Atualizacao::verificarInstalador(acoes), EErro);
    EXPECT_FALSE(QFileInfo::exists(PastaPrograma::arquivo(QStringLiteral("InstalacoesAtualizacoes.xml"))));
    sServico->configurarInstalacao();

    // a name that would leave "Instalacoes"
    sServico->colocarArquivo(kPathLista.mid(1), listaVersoes(kVersao, QStringLiteral("../fora"), md5(instalador)));
    EXPECT_THROW(Atualizacao::verificarInstalador(acoes), EErro);
    // "../fora" taken from "Instalacoes" would end up directly in the program folder, which is
    // where the test looks.
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/fora")));

    // a failed download keeps the copy of the earlier check
    QFile::remove(sServico->pastaDownload() + kPathLista);
    publicar(kVersao, md5(instalador));
    QFile::remove(sServico->pastaDownload() + kPathLista);
    {
        QFile f(PastaPrograma::arquivo(QStringLiteral("InstalacoesAtualizacoes.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(listaVersoes(QStringLiteral("1.0.0.0"), kInstalador, md5(instalador)));
    }
    EXPECT_EQ(Atualizacao::verificarInstalador(acoes), Atualizacao::TResultado::SemAtualizacao);
}

TEST_F(AtualizacaoTeste, FormularioDeDownloadGravaSoRespostaCompletaEConfereDigesto)
{
    EXIGIR_PEER(sIniciado, sServico->erro().toStdString());
    // 300 x 1024 bytes, so the progress maximum of 300 expected below shows that the bars count in
    // KiB.
    QByteArray biblioteca(300 * 1024, 'x');
    sServico->colocarArquivo(QStringLiteral("ruvididuzudode/Outros/sqlite3.dll"), biblioteca);
    const QString base = QStringLiteral("https://") + sServico->hostDownload() + QStringLiteral("/ruvididuzudode/Outros/");

    TfrmDownload form;
    QLabel externo;
    QProgressBar barraExterna;
    form.labelExterno = &externo;
    form.progressExterno = &barraExterna;
    form.NOME_ARQUIVO = QStringLiteral("sqlite3");
    form.URL = base + QStringLiteral("sqlite3.dll");
    // Target folder and base name without an extension; the saved file gets ".dll", as in the URL.
    form.DIRETORIO = pasta + QStringLiteral("/sqlite3");
    form.show();
    EXPECT_TRUE(form.Baixar(md5(biblioteca)));  // lower-case digest matches too
    QFile salvo(pasta + QStringLiteral("/sqlite3.dll"));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_EQ(salvo.readAll(), biblioteca);
    EXPECT_EQ(form.lblStatus()->text(), QStringLiteral("Download Finalizado"));
    EXPECT_EQ(externo.text(), QStringLiteral("Download Finalizado"));
    EXPECT_EQ(form.progresso()->maximum(), 300);
    EXPECT_EQ(barraExterna.maximum(), 300);
    EXPECT_FALSE(form.isVisible());  // "Fechar após terminar"

    // a wrong digest: the file is removed
    EXPECT_FALSE(form.Baixar(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")));
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/sqlite3.dll")));

    // a 404 page never takes the database's name
    TDownload banco;
    banco.URL = base + QStringLiteral("KestroConnect.db");
    banco.DIRETORIO = pasta + QStringLiteral("/KestroConnect");
    EXPECT_EQ(banco.arquivoDestino(), pasta + QStringLiteral("/KestroConnect.db"));
    // No digest is given and this path was not published, so the HTTP error alone has to make the
    // download fail.
    EXPECT_FALSE(banco.Baixar());
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/KestroConnect.db")));
    // Also catches partial or temporary files left by any of the three downloads.
    EXPECT_TRUE(arquivosNaPasta().isEmpty());
}

TEST(AtualizacaoDownload, MegabytesNoFormatoBrasileiro)
{
    EXPECT_EQ(TDownload::CalculaMegabytes(0), QStringLiteral("0,00 MB"));
    // 1572864 / 1048576 = 1.5, shown with a decimal comma and two places.
    EXPECT_EQ(TDownload::CalculaMegabytes(1572864), QStringLiteral("1,50 MB"));
}

TEST_F(AtualizacaoTeste, AssistenteSQLiteVerificaABibliotecaEmUso)
{
    TfrmKestroConnectSQLite form;
    EXPECT_FALSE(TAssistenteSQLite::versaoBiblioteca().isEmpty());
    EXPECT_TRUE(TAssistenteSQLite::versaoBiblioteca().startsWith(QStringLiteral("3.")));
    EXPECT_EQ(form.assistente().diretorioAtual, pasta + QLatin1Char('/'));
    // the library the program runs on is there: nothing to do, nothing fetched
    EXPECT_FALSE(form.btnAcao()->isEnabled());
    EXPECT_EQ(form.lblEstado()->text(), QStringLiteral("Verificando..."));

    // F9 acts only while the action is enabled; Esc cancels
    form.show();
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    // sendEvent delivers the key directly and returns when it is handled, so visibility can be
    // checked at once without an event loop.
    QApplication::sendEvent(&form, &f9);
    EXPECT_TRUE(form.isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    EXPECT_FALSE(form.isVisible());

    TAssistenteSQLite assistente;
    // Replaces the folder taken from PastaPrograma, keeping the trailing slash that diretorioAtual
    // carries.
    assistente.diretorioAtual = pasta + QStringLiteral("/nao-existe/");
    assistente.Verificar();
    EXPECT_EQ(assistente.mensagem, QStringLiteral("Diretorio não existe!"));
    EXPECT_EQ(assistente.acao, QStringLiteral("Diretório [F9]"));
    EXPECT_EQ(assistente.cor, TAssistenteSQLite::TCor::Vermelho);
    // The action has a caption but stays disabled: with no folder there is nowhere to put a
    // library.
    EXPECT_FALSE(assistente.acaoHabilitada);
    EXPECT_TRUE(arquivosNaPasta().isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication before the first one is created, so the tests have their own
    // main. It also takes Qt's options out of argv before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
