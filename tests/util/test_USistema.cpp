/*
 * Exercises the Sistema functions on real processes, temporary folders, a made-up sysfs tree and
 * recorded dialogs. Process tests start a helper program whose first argument picks its behaviour,
 * then judge it by its PID or by the file it leaves. File, dialog and master user tests use
 * fixtures that set process-wide state, such as the file map, the arguments, the program folder
 * and the dialog service, and put it back afterwards. Several tests call from pool tasks or extra
 * threads, because waiting for a running mapping and showing dialogs on the main thread are part
 * of what is checked.
 */
#include "USistema.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "ArquivosTeste.h"
#include "UAplicacao.h"
#include "UDialogos.h"
#include "UExcecoes.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "comum/Ambiente.h"
#include "comum/DialogosTeste.h"
#include "comum/Espera.h"

namespace {

// The helper is taken from the build folder, so it must be built before these tests run.
QString programaTeste()
{
    return Ambiente::pastaBuild() + QStringLiteral("/tests/util/sistema_processo_teste");
}

// The default content is one byte, for tests in which only the name and the place of the file
// matter.
void escrever(const QString& caminho, const QByteArray& conteudo = "x")
{
    gravarArquivo(caminho, conteudo);
}

QByteArray ler(const QString& caminho)
{
    return lerArquivo(caminho);
}

// ---------------------------------------------------------------- processes

TEST(SistemaProcessos, ArgumentosChegamIntactos)
{
    QTemporaryDir pasta;
    const QString saida = pasta.filePath(QStringLiteral("args.bin"));
    // Spaces, quotes, an empty argument, a backslash and shell characters: a shell or a naive join
    // of the command line would split, drop or expand some of them.
    const QStringList argumentos{QStringLiteral("com espaço"), QStringLiteral("\"aspas\" e 'apóstrofos'"),
                                 QString(), QStringLiteral("barra\\invertida"), QStringLiteral("$HOME;|&`x`")};
    const pid_t pid = Sistema::iniciarProcesso(programaTeste(), QStringList{QStringLiteral("args"), saida} + argumentos);
    ASSERT_GT(pid, 0);
    // The file is read only after the helper has ended, when it can no longer be half written.
    ASSERT_TRUE(Sistema::aguardarEncerramentoProcesso(pid, Espera::LIMITE_MS));
    QStringList recebidos;
    const QByteArray dados = ler(saida);
    // NUL is the one byte an argument cannot hold, so splitting on it keeps even the empty
    // argument as a part of its own.
    for (const QByteArray& parte : dados.split('\0')) {
        recebidos.append(QString::fromUtf8(parte));
    }
    recebidos.removeLast();  // after the last NUL
    EXPECT_EQ(recebidos, argumentos);
}

TEST(SistemaProcessos, ProgramaInexistenteLevantaErro)
{
    EXPECT_THROW(Sistema::iniciarProcesso(QStringLiteral("/nao/existe/programa")), EErro);
}

TEST(SistemaProcessos, AguardarAtivoEMatar)
{
    // PID 0 counts as already ended, even with no time to wait.
    EXPECT_TRUE(Sistema::aguardarEncerramentoProcesso(0, 0));

    const pid_t pid = Sistema::iniciarProcesso(programaTeste(), {QStringLiteral("dormir")});
    EXPECT_TRUE(Sistema::isProcessoAtivo(pid));
    EXPECT_TRUE(Sistema::isProcessoAtivo(QStringLiteral("sistema_processo_teste")));
    // The name must match whole and in the same case. The kernel's short process name keeps 15
    // characters, "sistema_process" here, so a comparison based on it could not tell these two
    // names apart.
    EXPECT_FALSE(Sistema::isProcessoAtivo(QStringLiteral("sistema_processo_test")));
    EXPECT_FALSE(Sistema::isProcessoAtivo(QStringLiteral("SISTEMA_PROCESSO_TESTE")));
    // still running: the time runs out
    EXPECT_FALSE(Sistema::aguardarEncerramentoProcesso(pid, 50));

    // a process that heeds the close request ends well within the limit
    QElapsedTimer relogio;
    relogio.start();
    Sistema::matarProcesso(pid, Espera::LIMITE_MS);
    // The limit passed to matarProcesso is a maximum, not a pause: ending in under half of it
    // shows that the call returns once the process is gone.
    EXPECT_LT(relogio.elapsed(), Espera::LIMITE_MS / 2);
    EXPECT_FALSE(Sistema::isProcessoAtivo(pid));
    EXPECT_TRUE(Sistema::aguardarEncerramentoProcesso(pid, 1000));
    // once reaped there is nothing left to open
    ASSERT_TRUE(Espera::aguardarAte([&] { return kill(pid, 0) != 0; }));
    EXPECT_TRUE(Sistema::aguardarEncerramentoProcesso(pid, 0));
    EXPECT_FALSE(Sistema::isProcessoAtivo(pid));
    // Caught by hand instead of with EXPECT_THROW, because the message with its PID is checked
    // too.
    try {
        Sistema::matarProcesso(pid, 100);
        FAIL() << "no error for a process that is gone";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Não foi possível abrir o processo PID %1").arg(pid));
    }
}

TEST(SistemaProcessos, MatarTerminaQuemIgnoraOPedidoAposOLimite)
{
    const pid_t pid = Sistema::iniciarProcesso(programaTeste(), {QStringLiteral("ignorarTerm")});
    // give it time to set its signal disposition
    ASSERT_TRUE(Espera::aguardarAte([&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) {
            return false;
        }
        for (const QByteArray& l : status.readAll().split('\n')) {
            if (l.startsWith("SigIgn:")) {
                // The line holds a hexadecimal mask in which signal n is bit n - 1, so SIGTERM,
                // number 15, is bit 14 or 0x4000. The 7 skips the label "SigIgn:".
                return (l.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1))) != 0;
            }
        }
        return false;
    }));
    QElapsedTimer relogio;
    relogio.start();
    Sistema::matarProcesso(pid, 300);
    // The process gets the whole limit to end by itself before it is ended by force, so the call
    // cannot return sooner than 300 ms.
    EXPECT_GE(relogio.elapsed(), 300);
    EXPECT_FALSE(Sistema::isProcessoAtivo(pid));
}

TEST(SistemaProcessos, MatarProcessoQueNaoPodeSinalizarLevantaOErro)
{
    // as root the attempt is made by the user nobody on a process of root; otherwise on
    // the first process of the machine when another user runs it
    pid_t alvo = 1;
    if (geteuid() == 0) {
        alvo = Sistema::iniciarProcesso(programaTeste(), {QStringLiteral("dormir")});
    } else {
        struct stat info {};
        // When process 1 runs as the same user, as can happen in a container, signalling it would
        // be allowed and the refusal could not be seen.
        if (stat("/proc/1", &info) != 0 || info.st_uid == geteuid()) {
            GTEST_SKIP() << "no process of another user to try";
        }
    }
    QTemporaryDir pasta;
    const QString saida = pasta.filePath(QStringLiteral("resultado.txt"));
    // The attempt runs in a process of its own, so any change of user stays there and this one
    // keeps its rights. The message of the error comes back through the file.
    const pid_t tentativa = Sistema::iniciarProcesso(
        programaTeste(), {QStringLiteral("matarAlheio"), saida, QString::number(alvo)});
    ASSERT_TRUE(Sistema::aguardarEncerramentoProcesso(tentativa, Espera::LIMITE_MS));
    EXPECT_EQ(QString::fromUtf8(ler(saida)), QStringLiteral("Não foi possível abrir o processo PID %1").arg(alvo));
    EXPECT_TRUE(Sistema::isProcessoAtivo(alvo));
    // Only the process started here is ended; process 1 belongs to the machine.
    if (alvo != 1) {
        Sistema::matarProcesso(alvo, 2000);
        EXPECT_FALSE(Sistema::isProcessoAtivo(alvo));
    }
}

TEST(SistemaProcessos, ReiniciarPassaWaitPidEANovaInstanciaAguardaAAntiga)
{
    QTemporaryDir pasta;
    const QString registro = pasta.filePath(QStringLiteral("registro.txt"));
    const pid_t antiga = Sistema::iniciarProcesso(programaTeste(), {QStringLiteral("reiniciar"), registro});
    ASSERT_TRUE(Sistema::aguardarEncerramentoProcesso(antiga, Espera::LIMITE_MS));
    // The PID of the new instance is not known here, so its line in the record is the only sign
    // that it got as far as writing.
    ASSERT_TRUE(Espera::aguardarAte([&] { return ler(registro).contains("nova "); }));
    const QList<QByteArray> linhas = ler(registro).trimmed().split('\n');
    // The order of the three lines is the proof: the old instance writes its start and its end,
    // and only then the new one reports that it waited for that PID and found it ended.
    ASSERT_EQ(linhas.size(), 3) << ler(registro).toStdString();
    EXPECT_EQ(linhas.at(0), "antiga " + QByteArray::number(antiga));
    EXPECT_EQ(linhas.at(1), "antiga fim");
    EXPECT_TRUE(linhas.at(2).endsWith(" esperou " + QByteArray::number(antiga) + " encerrada"))
        << linhas.at(2).toStdString();
}

TEST(SistemaProcessos, AguardarProcessoAnteriorLeOParametro)
{
    const pid_t pid = Sistema::iniciarProcesso(programaTeste(), {QStringLiteral("dormir")});
    // without the parameter nothing is awaited
    Aplicacao::definirArgumentos({QStringLiteral("prog"), QStringLiteral("--outro=1")});
    Sistema::aguardarProcessoAnterior(QStringLiteral("waitPid"));
    // the name takes "--" and "=" when it lacks them; a non-number raises
    Aplicacao::definirArgumentos({QStringLiteral("prog"), QStringLiteral("--waitPid=abc")});
    EXPECT_THROW(Sistema::aguardarProcessoAnterior(QStringLiteral("waitPid")), EErro);
    // a running process is awaited until it ends
    Aplicacao::definirArgumentos({QStringLiteral("prog"), QStringLiteral("--waitPid=%1").arg(pid)});
    std::atomic<bool> terminou{false};
    std::thread espera([&] {
        // Here the name already carries "--" and "=", while the calls above pass it bare; both
        // forms must find the same parameter.
        Sistema::aguardarProcessoAnterior(QStringLiteral("--waitPid="));
        terminou = true;
    });
    // Not a wait for anything: the process runs until the test ends it, so the waiting thread
    // may never end before; the pause is its chance to end too early, which only a wait that
    // does not wait would take.
    QThread::msleep(100);
    EXPECT_FALSE(terminou);
    // Ending the process is what frees the waiting thread, so it must come before the join.
    Sistema::matarProcesso(pid, 2000);
    espera.join();
    EXPECT_TRUE(terminou);
    // The arguments are shared by the whole process; left in place, later tests would read this
    // waitPid.
    Aplicacao::restaurarArgumentos();
}

// ---------------------------------------------------------------- file map and listing

class SistemaArquivos : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sistema::limparMapaArquivos();
        raiz = pasta.path();
        // The file called just "xml" has no extension and must stay out of the lists for xml.
        for (const char* nome : {"a.xml", "b.XML", "c.pdf", "d.txt", "e.Pdf", "xml", "sub/f.xml", "sub/g.PDF",
                                 "sub/h.doc", "sub/inner/i.xml"}) {
            escrever(raiz + QLatin1Char('/') + QString::fromLatin1(nome));
        }
    }
    void TearDown() override { Sistema::limparMapaArquivos(); }

    QTemporaryDir pasta;
    QString raiz;
};

TEST_F(SistemaArquivos, ListarPorExtensoesComESemPonto)
{
    // Paths are made relative to the temporary root, whose name changes at each run, and sorted so
    // that the order in which the folders are read does not matter.
    const auto nomes = [&](const QStringList& lista) {
        QStringList r;
        for (const QString& c : lista) {
            r.append(QDir(raiz).relativeFilePath(c));
        }
        r.sort();
        return r;
    };
    struct Caso {
        QString extensoes;
        bool subpastas;
        QStringList esperado;
    };
    const std::vector<Caso> casos{
        {QStringLiteral("xml;.PDF"), true,
         {"a.xml", "b.XML", "c.pdf", "e.Pdf", "sub/f.xml", "sub/g.PDF", "sub/inner/i.xml"}},
        {QStringLiteral("xml;.PDF"), false, {"a.xml", "b.XML", "c.pdf", "e.Pdf"}},
        {QStringLiteral(".Xml"), false, {"a.xml", "b.XML"}},
        {QStringLiteral("doc"), true, {"sub/h.doc"}},
        {QStringLiteral("zip"), true, {}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(nomes(Sistema::listarArquivos(raiz, c.extensoes, c.subpastas)), c.esperado)
            << c.extensoes.toStdString();
        // The count must agree with the list for the same arguments, including zero when nothing
        // matches.
        EXPECT_EQ(Sistema::getQuantidadeArquivos(raiz, c.extensoes, c.subpastas), c.esperado.size());
    }
}

TEST_F(SistemaArquivos, IndiceInicialPulaSoAsDaPastaDeInicio)
{
    const QStringList todas = Sistema::listarArquivos(raiz, QStringLiteral("xml;.PDF"), true, 0);
    // The full list has seven files, four in the top folder and three below. An index of 2 drops
    // two of the four and none of the others, which leaves five.
    const QStringList parte = Sistema::listarArquivos(raiz, QStringLiteral("xml;.PDF"), true, 2);
    ASSERT_EQ(parte.size(), todas.size() - 2);
    for (const char* sub : {"sub/f.xml", "sub/g.PDF", "sub/inner/i.xml"}) {
        EXPECT_TRUE(parte.contains(raiz + QLatin1Char('/') + QString::fromLatin1(sub))) << sub;
    }
    int topo = 0;
    for (const QString& c : parte) {
        topo += QFileInfo(c).path() == raiz ? 1 : 0;
    }
    EXPECT_EQ(topo, 2);  // of the four in the top folder
    // An index beyond the four files of the top folder gives an empty list, not an error.
    EXPECT_EQ(Sistema::listarArquivos(raiz, QStringLiteral("xml;.PDF"), false, 9).size(), 0);
}

TEST_F(SistemaArquivos, MapearUmArquivo)
{
    const QString a = raiz + QStringLiteral("/a.xml");
    const QString f = raiz + QStringLiteral("/sub/f.xml");
    Sistema::mapearArquivo(a, QStringLiteral("EmpresaA"));
    // The company is compared without regard to case, but the file name is compared exactly, so
    // A.XML below finds nothing.
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("a.xml"), QStringLiteral("empresaa")), a);
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("a.xml"), QStringLiteral("EMPRESAA")), a);
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("A.XML"), QStringLiteral("empresaa")), QString());
    // A file mapped for a company is not found when no company is given.
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("a.xml")), QString());

    // the first mapping of a name wins
    escrever(raiz + QStringLiteral("/outra/a.xml"));
    Sistema::mapearArquivo(raiz + QStringLiteral("/outra/a.xml"), QStringLiteral("empresaa"));
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("a.xml"), QStringLiteral("EmpresaA")), a);

    // The same path may be held once without a company and once for EmpresaB. That is why f
    // appears twice in the full list, while the list of one company holds only its own entries.
    Sistema::mapearArquivo(f);
    Sistema::mapearArquivo(f, QStringLiteral("EmpresaB"));
    EXPECT_EQ(Sistema::listarNomesQualificados(QStringLiteral("EMPRESAA")), QStringList{a});
    EXPECT_EQ(Sistema::listarNomesQualificados(), (QStringList{a, f, f}));

    try {
        Sistema::mapearArquivo(raiz + QStringLiteral("/nao.xml"));
        FAIL() << "a missing file was mapped";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Arquivo não localizado no computador."));
    }
}

// With every pool thread busy the mapping cannot start: it must already count as
// running, so a reader waits for it, and a second mapping waits for the first.
TEST_F(SistemaArquivos, MapeamentoEmAndamentoFazOsLeitoresEsperarem)
{
    const int ocupadas = Tarefas::quantidadeThreads();
    // A count of one is enough: a single count_down opens the latch for all the blocked tasks.
    std::latch liberar(1);
    std::vector<std::shared_ptr<TTarefa>> bloqueios;
    std::atomic<int> iniciadas{0};
    for (int i = 0; i < ocupadas; ++i) {
        bloqueios.push_back(Tarefas::iniciar([&](TTarefa&) {
            ++iniciadas;
            liberar.wait();
        }));
    }
    // Wait until each blocker is really running; a pool thread still free could take the mapping
    // and end it before the checks.
    ASSERT_TRUE(Espera::aguardarAte([&] { return iniciadas.load() == ocupadas; }));

    auto tarefa = Sistema::mapearArquivos(raiz, QStringLiteral("xml"), QStringLiteral("Lote"));
    // The mapping is still queued at this point, so the flag has to be set by the call itself and
    // not by the task when it begins.
    EXPECT_TRUE(Sistema::isMapeandoArquivos());

    std::atomic<bool> leu{false};
    QString lido;
    // Plain threads are used for the reader and the second mapping: the pool has no free thread,
    // and this one must stay free to open the latch.
    std::thread leitor([&] {
        lido = Sistema::getNomeQualificado(QStringLiteral("i.xml"), QStringLiteral("lote"));
        leu = true;
    });
    std::atomic<bool> segundoIniciado{false};
    std::shared_ptr<TTarefa> segunda;
    std::thread segundo([&] {
        segunda = Sistema::mapearArquivos(raiz, QStringLiteral("pdf"), QStringLiteral("Lote"));
        segundoIniciado = true;
    });
    // Not a wait for anything: the mapping cannot run before the pool threads are let go, so
    // neither may end before; the pause is their chance to go ahead of it, which only a reader
    // or a mapping that does not wait would take.
    QThread::msleep(150);
    EXPECT_FALSE(leu);
    EXPECT_FALSE(segundoIniciado);

    // This must come before the joins. Both threads wait for a mapping that needs a pool thread,
    // so joining first would block for good.
    liberar.count_down();
    leitor.join();
    segundo.join();
    EXPECT_EQ(lido, raiz + QStringLiteral("/sub/inner/i.xml"));
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    // The pointer is written by the thread joined above, so it may be read only after that join.
    ASSERT_TRUE(segunda->aguardar(Espera::LIMITE_MS));
    for (auto& b : bloqueios) {
        b->aguardar(Espera::LIMITE_MS);
    }
    EXPECT_FALSE(Sistema::isMapeandoArquivos());
    // The second mapping adds to the first: the xml and pdf files are both listed under the same
    // company.
    QStringList nomes = Sistema::listarNomesQualificados(QStringLiteral("lote"));
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{raiz + "/a.xml", raiz + "/b.XML", raiz + "/c.pdf", raiz + "/e.Pdf",
                                  raiz + "/sub/f.xml", raiz + "/sub/g.PDF", raiz + "/sub/inner/i.xml"}));
}

TEST_F(SistemaArquivos, MapeamentoDePastaInexistenteLiberaOsLeitores)
{
    auto tarefa = Sistema::mapearArquivos(raiz + QStringLiteral("/nao-existe"), QStringLiteral("xml"));
    // The call must return with an empty name whether the task has already failed or is still
    // queued; a mapping left marked as running would hold the reader here.
    EXPECT_EQ(Sistema::getNomeQualificado(QStringLiteral("a.xml")), QString());
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    EXPECT_FALSE(Sistema::isMapeandoArquivos());
}

// ---------------------------------------------------------------- machine

TEST(SistemaMaquina, MemoriaEFrequencia)
{
    EXPECT_GT(Sistema::getQuantidadeMemoria(Sistema::tuGB), 0.0);
    // The same amount read in two units has to agree after division by 1024, within a small margin
    // for rounding.
    EXPECT_NEAR(Sistema::getQuantidadeMemoria(Sistema::tuMB) / 1024.0, Sistema::getQuantidadeMemoria(Sistema::tuGB),
                0.02);
    EXPECT_FALSE(Sistema::getNomeTerminal().isEmpty());
    EXPECT_GT(Sistema::getConsumoMemoria().memoriaEmUso, 0.0);
    // It is enough that one of the two processes, the first of the machine or the parent of this
    // one, gives a figure.
    EXPECT_GT(Sistema::getConsumoMemoria(1).memoriaEmUso + Sistema::getConsumoMemoria(getppid()).memoriaEmUso, 0.0);
    // This number lies above the highest PID Linux can hand out, so no process can have it; the
    // answer is zero and not an error.
    EXPECT_EQ(Sistema::getConsumoMemoria(999999999).memoriaEmUso, 0.0);
}

#if defined(__x86_64__) || defined(__i386__)
// The measure is made also when the system refuses the higher priority: the thread
// drops its right to change priorities (CAP_SYS_NICE, held when the tests run as root).
TEST(SistemaMaquina, FrequenciaMedidaComPrioridadeRecusada)
{
    double ghz = 0;
    bool recusada = false;
    // On Linux both capabilities and priority belong to a thread, so the right given up here ends
    // with this thread and the other tests keep theirs.
    std::thread medir([&] {
        __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface spreads the capabilities over two 32-bit words, so the kernel
        // reads and writes two entries. CAP_SYS_NICE is number 23 and lies in the first.
        __user_cap_data_struct dados[2]{};
        ASSERT_EQ(syscall(SYS_capget, &cabecalho, dados), 0);
        dados[0].effective &= ~(1u << CAP_SYS_NICE);
        ASSERT_EQ(syscall(SYS_capset, &cabecalho, dados), 0);
        // Confirms that a higher priority really is refused before measuring. A failed assertion
        // above only leaves the lambda, but then this flag stays false and the test fails after
        // the join.
        recusada = setpriority(PRIO_PROCESS, 0, -20) != 0;
        ghz = Sistema::getFrequenciaCpu(50);
    });
    medir.join();
    ASSERT_TRUE(recusada);
    EXPECT_GT(ghz, 0.0);
}
#endif

TEST(SistemaMaquina, ConsumoMemoriaPorUnidadeTruncaEmDuasCasas)
{
    // 1536 MB plus 9 MB are 1545 MB, or about 1.5088 GB. Rounding to two places would give 1.51,
    // so the expected 1.50 shows that the value is cut.
    const Sistema::TConsumoMemoria c{1536.0 * 1024.0 * 1024.0 + 1024.0 * 1024.0 * 9.0};
    EXPECT_DOUBLE_EQ(c.getMemoriaEmUso(Sistema::tuGB), 1.50);  // 1.5087... truncated
    EXPECT_DOUBLE_EQ(c.getMemoriaEmUso(Sistema::tuMB), 1545.0);
    // 2047 / 1024 is about 1.999, which rounding would turn into 2.00.
    EXPECT_DOUBLE_EQ(Sistema::TConsumoMemoria{2047.0}.getMemoriaEmUso(Sistema::tuKB), 1.99);
    // A unit outside the enumeration gives zero.
    EXPECT_DOUBLE_EQ(c.getMemoriaEmUso(static_cast<Sistema::TTipoUnidade>(9)), 0.0);
}

// A sysfs and udev tree like the kernel's.
class SistemaDiscos : public ::testing::Test {
protected:
    void SetUp() override
    {
        fontes.sysBlock = pasta.filePath(QStringLiteral("sys/block"));
        fontes.sysDevBlock = pasta.filePath(QStringLiteral("sys/dev/block"));
        fontes.udevDados = pasta.filePath(QStringLiteral("run/udev/data"));
        disco(QStringLiteral("loop0"), "7:0", "", "", 100);
        disco(QStringLiteral("nvme0n1"), "259:0", "Samsung SSD 980", "S64DNX0R", 1953525168);
        disco(QStringLiteral("sda"), "8:0", "WDC WD10EZEX", "WD-WCC6Y", 1953525168);
        disco(QStringLiteral("sdb"), "8:16", "Kingston", "", 60062500);
        // The udev file is named after the device numbers, b8:0 for sda. Its serial differs on
        // purpose from the one in the device folder, to show which of the two is used.
        escrever(fontes.udevDados + QStringLiteral("/b8:0"),
                 "S:disk/by-id/ata\nE:ID_BUS=ata\nE:ID_PATH=pci-0000:00:17.0-ata-1\nE:ID_SERIAL_SHORT=OUTRO\n"
                 "E:ID_REVISION=01.01A01\n");
        // No serial file is written for sdb, so this entry is the only source for its serial.
        escrever(fontes.udevDados + QStringLiteral("/b8:16"), "E:ID_BUS=usb\nE:ID_SERIAL_SHORT=0019E06B\n");
        // a partition of sdb, as the link of its device numbers leads to it
        escrever(fontes.sysBlock + QStringLiteral("/sdb/sdb1/partition"), "1");
        // Creating a link does not create the folder that holds it.
        QDir().mkpath(fontes.sysDevBlock);
        struct stat info {};
        // The link is named after the real device numbers of the temporary folder. Looking up that
        // folder therefore leads to the made-up sdb1 on whichever disk the tests run.
        ASSERT_EQ(stat(QFile::encodeName(pasta.path()).constData(), &info), 0);
        const QString numeros = QStringLiteral("%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev));
        ASSERT_TRUE(QFile::link(fontes.sysBlock + QStringLiteral("/sdb/sdb1"),
                                fontes.sysDevBlock + QLatin1Char('/') + numeros));
    }

    // The size is given in sectors, as sysfs does. The model gets trailing blanks that the reader
    // has to trim, and an empty serial writes no file at all, so a missing source can be tested
    // too.
    void disco(const QString& nome, const QByteArray& numeros, const QByteArray& modelo, const QByteArray& serie,
               qint64 setores)
    {
        const QString p = fontes.sysBlock + QLatin1Char('/') + nome;
        escrever(p + QStringLiteral("/dev"), numeros + '\n');
        escrever(p + QStringLiteral("/size"), QByteArray::number(setores) + '\n');
        escrever(p + QStringLiteral("/device/model"), modelo + "    \n");
        if (!serie.isEmpty()) {
            escrever(p + QStringLiteral("/device/serial"), serie + '\n');
        }
    }

    QTemporaryDir pasta;
    Sistema::TFontesDisco fontes;
};

TEST_F(SistemaDiscos, PosicaoVaziaECaminho)
{
    // An empty position means the first disk, the same as "0".
    EXPECT_EQ(Sistema::getHddInfo({}, fontes).DeviceID, QStringLiteral("/dev/nvme0n1"));
    EXPECT_EQ(Sistema::getHddInfo(QStringLiteral("0"), fontes).DeviceID, QStringLiteral("/dev/nvme0n1"));
    const Sistema::THddInfo sda = Sistema::getHddInfo(QStringLiteral("1"), fontes);
    EXPECT_EQ(sda.DeviceID, QStringLiteral("/dev/sda"));
    EXPECT_EQ(sda.Model, QStringLiteral("WDC WD10EZEX"));
    EXPECT_EQ(sda.SerialNumber, QStringLiteral("WD-WCC6Y"));  // the device's own before udev's
    EXPECT_EQ(sda.PNPDeviceID, QStringLiteral("pci-0000:00:17.0-ata-1"));
    EXPECT_EQ(sda.FirmwareRevision, QStringLiteral("01.01A01"));
    // udev gives the bus as "ata"; the result has it in capitals.
    EXPECT_EQ(sda.InterfaceType, QStringLiteral("ATA"));
    // A sector counts as 512 bytes: 1953525168 * 512 = 1000204886016, the size that also appears
    // in the text below.
    EXPECT_EQ(sda.Size, 1953525168LL * 512);
    EXPECT_EQ(sda.ToString(), QStringLiteral("Model: WDC WD10EZEX\r\nDeviceID: /dev/sda\r\nPNPDeviceID: "
                                             "pci-0000:00:17.0-ata-1\r\nSerialNumber: WD-WCC6Y\r\nSize: "
                                             "1000204886016\r\nInterfaceType: ATA"));
    // the folder of the test lies, by the fixture's link, on sdb's first partition
    const Sistema::THddInfo sdb = Sistema::getHddInfo(pasta.path(), fontes);
    // A path leads first to the partition that holds it and then up to its disk, so the answer is
    // sdb and not sdb1.
    EXPECT_EQ(sdb.DeviceID, QStringLiteral("/dev/sdb"));
    EXPECT_EQ(sdb.SerialNumber, QStringLiteral("0019E06B"));
    // A position past the last disk, a negative one and a missing path all give an empty record,
    // without an error.
    for (const QString& nenhum : {QStringLiteral("3"), QStringLiteral("-1"), QStringLiteral("/nao/existe")}) {
        const Sistema::THddInfo vazio = Sistema::getHddInfo(nenhum, fontes);
        EXPECT_TRUE(vazio.DeviceID.isEmpty() && vazio.Model.isEmpty() && vazio.Size == 0) << nenhum.toStdString();
    }
}

TEST_F(SistemaDiscos, HashComoEscrito)
{
    // md5("WDC WD10EZEX" "/dev/sda" "pci-0000:00:17.0-ata-1" "WD-WCC6Y" "01.01A01" "1000204886016")
    EXPECT_EQ(Sistema::getHddHash(QStringLiteral("1"), fontes), QStringLiteral("b0e3631b8d7ee131a7261eea1dce9728"));
    // no disk: the digest of "0"
    EXPECT_EQ(Sistema::getHddHash(QStringLiteral("7"), fontes), QStringLiteral("cfcd208495d565ef66e7dff9f98764da"));
}

TEST(SistemaMaquina, DiscoDaMaquinaSemFalhar)
{
    const Sistema::THddInfo hdd = Sistema::getHddInfo();
    // A machine may show no disk, for example in a container, so only the form is checked here:
    // MD5 gives 16 bytes, or 32 hexadecimal digits.
    EXPECT_EQ(Sistema::getHddHash().size(), 32);
    if (!hdd.DeviceID.isEmpty()) {
        EXPECT_TRUE(hdd.DeviceID.startsWith(QStringLiteral("/dev/")));
    }
}

// ---------------------------------------------------------------- requirements

TEST(SistemaRequisitos, ComparaComTolerancia)
{
    struct Caso {
        // Memory is in GB and the processor in GHz. A requirement passes when it is no greater
        // than the measure plus the tolerance: 8.5 against 8.0 + 0.5 passes, 3.1 against 2.5 + 0.5
        // does not.
        double memoria, cpu, tolerancia, memoriaMedida, cpuMedida;
        bool passa;
    };
    const std::vector<Caso> casos{
        {8.5, 1.0, 0.5, 8.0, 2.5, true},    // exactly the measure plus the tolerance
        {8.51, 1.0, 0.5, 8.0, 2.5, false},
        {1.0, 3.1, 0.5, 8.0, 2.5, false},
        {1.0, 3.0, 0.5, 8.0, 2.5, true},
        {64.0, 9.0, 0.0, 0.0, 0.0, true},   // both measures failed: nothing is known, nothing ends
        {64.0, 1.0, 0.0, 8.0, 0.0, false},  // the memory was measured and is short
    };
    for (const Caso& c : casos) {
        // Made anew for each case, so that the dialogs counted below belong to this case alone.
        TDialogosInstalados dialogos;
        int encerrou = 0;
        const bool passou = Sistema::verificarRequisitosMinimos(
            c.memoria, c.cpu, c.tolerancia,
            {[&] { return c.memoriaMedida; }, [&] { return c.cpuMedida; }, [&] { ++encerrou; }});
        EXPECT_EQ(passou, c.passa) << c.memoria << " " << c.cpu;
        EXPECT_EQ(encerrou, c.passa ? 0 : 1);
        EXPECT_EQ(dialogos->pedidos().size(), c.passa ? 0 : 1);
    }
}

TEST(SistemaRequisitos, AvisoDadoNaThreadPrincipalQuandoPedidoDeUmaTarefa)
{
    // Notes the thread on which the dialog is shown, then lets the base class record the request
    // as usual.
    class TServico : public TDialogosTeste {
    public:
        Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override
        {
            naPrincipal = QThread::currentThread() == QCoreApplication::instance()->thread();
            return TDialogosTeste::exibir(pedido);
        }
        std::atomic<bool> naPrincipal{false};
    };
    auto servico = std::make_shared<TServico>();
    Dialogos::instalar(servico);
    std::atomic<int> encerrou{0};
    auto tarefa = Tarefas::iniciar([&](TTarefa&) {
        // Only the memory falls short, since 16 is more than 7.75 + 0.25, while 3.4 GHz meets the
        // 2 asked for.
        Sistema::verificarRequisitosMinimos(16, 2, 0.25, {[] { return 7.75; }, [] { return 3.4; }, [&] { ++encerrou; }});
    });
    // The task needs the main thread to show its warning, and the main thread is the one waiting
    // here. The wait has to serve that request, or both would stand still until the limit.
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    // Removed before the assertion below, which may leave the test early and would keep this
    // service installed for the next ones.
    Dialogos::instalar(nullptr);
    ASSERT_EQ(servico->pedidos().size(), 1);
    EXPECT_TRUE(servico->naPrincipal);
    EXPECT_EQ(encerrou, 1);
    const Dialogos::TPedido pedido = servico->pedidos().constFirst();
    EXPECT_EQ(pedido.tipo, Dialogos::TTipoMensagem::Aviso);
    EXPECT_EQ(pedido.titulo, QCoreApplication::applicationName());
    // The text reports both measures even though only one is short, with two decimals and a
    // decimal comma.
    EXPECT_EQ(pedido.texto, QStringLiteral("O computador não atende os requisitos mínimos para acessar o sistema.\r\r"
                                           "%%% Memória %%%\rMínima 16,00 GB  ----  atual(aproximada) 7,75 GB\r\r"
                                           "%%% CPU %%%\rMínima 2,00 Ghz  ----  atual(aproximada) 3,40 Ghz"));
}

// ---------------------------------------------------------------- dialogs

class TServicoEscolhas : public TDialogosTeste {
public:
    bool selecionarArquivo(QString& caminho, const QString& diretorioInicial) override
    {
        registrar(diretorioInicial, false);
        // The path is filled in even when the choice is refused, so the tests can see whether the
        // caller drops it.
        caminho = diretorioInicial + QStringLiteral("/escolhido.xml");
        return confirmar;
    }
    bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial, bool janelaReduzida) override
    {
        registrar(diretorioInicial, janelaReduzida);
        diretorio = diretorioInicial + QStringLiteral("/pasta");
        return confirmar;
    }
    void registrar(const QString& inicial, bool reduzida)
    {
        iniciais.append(inicial);
        reduzidas.append(reduzida);
        naPrincipal.append(QThread::currentThread() == QCoreApplication::instance()->thread());
    }
    QStringList iniciais;
    QList<bool> reduzidas;
    QList<bool> naPrincipal;
    bool confirmar = true;
};

class SistemaDialogos : public ::testing::Test {
protected:
    void SetUp() override
    {
        PastaPrograma::definir(pasta.path(), QStringLiteral("Programa"));
        Aplicacao::definirArgumentos({QStringLiteral("Programa")});
        // Runs after the arguments are set, so that the application's state comes from them.
        // TearDown keeps the same order, so a mode chosen by a test's arguments does not pass on
        // to the next.
        Aplicacao::inicializacao();
        Dialogos::instalar(servico);
    }
    void TearDown() override
    {
        Dialogos::instalar(nullptr);
        Aplicacao::restaurarArgumentos();
        Aplicacao::inicializacao();
        PastaPrograma::restaurar();
    }
    // May be called in the middle of a test: the setting takes effect at the next dialog.
    void ini(const QByteArray& conteudo) { escrever(pasta.filePath(QStringLiteral("Programa.ini")), conteudo); }

    QTemporaryDir pasta;
    std::shared_ptr<TServicoEscolhas> servico = std::make_shared<TServicoEscolhas>();
};

TEST_F(SistemaDialogos, PastaInicialEEscolhaDoSeletorDePastas)
{
    EXPECT_EQ(Sistema::getCaminhoArquivo(QStringLiteral("/tmp")), QStringLiteral("/tmp/escolhido.xml"));
    EXPECT_EQ(Sistema::getCaminhoArquivo(), QStringLiteral("/escolhido.xml"));  // empty: the dialog's choice
    // no setting: the system's folder dialog, from the program's folder
    EXPECT_EQ(Sistema::getCaminhoDiretorio(), pasta.path() + QStringLiteral("/pasta"));
    ini("[Caixas Dialogo]\njanelaReduzidaSelecaoDiretorio=1\n");
    EXPECT_EQ(Sistema::getCaminhoDiretorio(QStringLiteral("/srv")), QStringLiteral("/srv/pasta"));
    servico->confirmar = false;
    QString escolha = QStringLiteral("antes");
    // The service wrote a folder into its own output, but after a refusal the caller's variable
    // must keep its old value.
    EXPECT_FALSE(Sistema::selecionarDiretorio(escolha));
    EXPECT_EQ(escolha, QStringLiteral("antes"));
    EXPECT_EQ(Sistema::getCaminhoArquivo(), QString());
    // One entry for each of the six calls above. Only the two folder choices made after the
    // setting was written ask for the reduced window; file choices do not.
    EXPECT_EQ(servico->reduzidas, (QList<bool>{false, false, false, true, true, false}));
    EXPECT_EQ(servico->iniciais.at(2), pasta.path());
}

TEST_F(SistemaDialogos, AplicacaoRemotaComecaNaPastaRemotaComODialogoDoSistema)
{
    // The setting asks for the reduced window, but in a remote application the system's dialog is
    // expected all the same.
    ini("[Caixas Dialogo]\njanelaReduzidaSelecaoDiretorio=1\n");
    Aplicacao::definirArgumentos({QStringLiteral("Programa"), QStringLiteral("-RDP")});
    Aplicacao::inicializacao();
    // The answers are not needed; the test looks only at what the service was asked.
    Sistema::getCaminhoArquivo();
    Sistema::getCaminhoDiretorio();
    EXPECT_EQ(servico->iniciais,
              (QStringList{Aplicacao::DIRETORIO_INICIAL_REMOTE_APP(), Aplicacao::DIRETORIO_INICIAL_REMOTE_APP()}));
    EXPECT_EQ(servico->reduzidas, (QList<bool>{false, false}));
}

TEST_F(SistemaDialogos, PedidoDeUmaTarefaAbreNaThreadPrincipal)
{
    QString escolha;
    bool confirmado = false;
    auto tarefa = Tarefas::iniciar([&](TTarefa&) { confirmado = Sistema::selecionarArquivo(escolha, "/dados"); });
    // The dialog is answered on this thread during the wait; once the wait has ended, the
    // variables set by the task may be read.
    ASSERT_TRUE(tarefa->aguardar(Espera::LIMITE_MS));
    EXPECT_TRUE(confirmado);
    EXPECT_EQ(escolha, QStringLiteral("/dados/escolhido.xml"));
    EXPECT_EQ(servico->naPrincipal, QList<bool>{true});
}

// ---------------------------------------------------------------- master user

class SistemaMestre : public ::testing::Test {
protected:
    void SetUp() override { PastaPrograma::definir(pasta.path(), QStringLiteral("Programa")); }
    void TearDown() override { PastaPrograma::restaurar(); }
    QTemporaryDir pasta;
};

TEST_F(SistemaMestre, SemConfiguracaoNinguemEMestre)
{
    // With no hash stored each of these is refused, the empty text included: a missing setting
    // must not work as an empty password.
    for (const QString& s : {QString(), QStringLiteral("admin"), QStringLiteral("1.0.0.1")}) {
        EXPECT_FALSE(Sistema::isUsuarioMaster(s));
    }
}

TEST_F(SistemaMestre, HashSalgadoNoFormatoDocumentado)
{
    // made by Python's hashlib.pbkdf2_hmac('sha256', b'segredo', b'0123456789abcdef', 1000)
    Instalacao::gravar(Instalacao::SENHA_MESTRE_HASH,
                       QStringLiteral("pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$"
                                      "iXhY8vuWYW91Gpeofcn6kcYw2wNN/qEemLNxgVbxZlk="));
    EXPECT_TRUE(Sistema::isUsuarioMaster(QStringLiteral("segredo")));
    // Near misses: no text, another case, a trailing space and one letter less. The password is
    // compared without trimming or folding.
    for (const QString& s : {QString(), QStringLiteral("Segredo"), QStringLiteral("segredo "),
                             QStringLiteral("segred")}) {
        EXPECT_FALSE(Sistema::isUsuarioMaster(s)) << s.toStdString();
    }
    // a generated value has a fresh salt and verifies
    const QString gerado = Sistema::gerarHashSenhaMestre(QStringLiteral("outra senha"), 2000);
    // The same password hashed twice gives different texts because of the new salt, so stored
    // values cannot be checked by comparing strings.
    EXPECT_NE(gerado, Sistema::gerarHashSenhaMestre(QStringLiteral("outra senha"), 2000));
    Instalacao::gravar(Instalacao::SENHA_MESTRE_HASH, gerado);
    EXPECT_TRUE(Sistema::isUsuarioMaster(QStringLiteral("outra senha")));
    EXPECT_FALSE(Sistema::isUsuarioMaster(QStringLiteral("segredo")));
}

TEST_F(SistemaMestre, ValorMalFormadoNaoDaAcesso)
{
    // In turn: the bare password, no key, another scheme, zero rounds, an empty salt and a key cut
    // short. The last is the start of the right key, so a comparison over the stored length alone
    // would accept it.
    for (const char* valor : {"segredo", "pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==",
                              "pbkdf2-sha1$1000$MDEyMzQ1Njc4OWFiY2RlZg==$iXhY8vuWYW91Gpeofcn6kcYw2wNN/qEemLNxgVbxZlk=",
                              "pbkdf2-sha256$0$MDEyMzQ1Njc4OWFiY2RlZg==$iXhY8vuWYW91Gpeofcn6kcYw2wNN/qEemLNxgVbxZlk=",
                              "pbkdf2-sha256$1000$$iXhY8vuWYW91Gpeofcn6kcYw2wNN/qEemLNxgVbxZlk=",
                              "pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$iXhY8vuW"}) {
        Instalacao::gravar(Instalacao::SENHA_MESTRE_HASH, QString::fromLatin1(valor));
        EXPECT_FALSE(Sistema::isUsuarioMaster(QStringLiteral("segredo"))) << valor;
    }
}

// ---------------------------------------------------------------- event binding

TEST(SistemaEventos, DispatcherChamaOCallbackDoEvento)
{
    TEventDispatcher d;
    QObject origem;
    d.onClick(&origem);  // no callback: nothing happens
    QObject* clicado = nullptr;
    int mudancas = 0;
    d.eventoClick = [&](QObject* s) { clicado = s; };
    d.eventoChange = [&](QObject*) { ++mudancas; };
    d.onClick(&origem);
    d.onChange(&origem);
    // A null sender still reaches the callback, hence the count of two.
    d.onChange(nullptr);
    EXPECT_EQ(clicado, &origem);
    EXPECT_EQ(mudancas, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Created on the main thread before the tests run, because they compare the current thread
    // with the thread of this object. It comes after InitGoogleTest, which takes its own options
    // out of argv.
    QCoreApplication app(argc, argv);
    // The warning about minimum requirements uses this name as its title, which its test compares.
    QCoreApplication::setApplicationName(QStringLiteral("Kestro Connect"));
    return RUN_ALL_TESTS();
}
