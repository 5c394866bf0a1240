/*
 * Locates the address sanitizer's runtime for a preload list, points a child's reports into a
 * folder and later gathers them as one text. A test sets the environment with direcionarRelatorios
 * before it starts the child and calls relatorios after the child ends. The two sides share only
 * the file name prefix, so a change to it moves the writing and the reading together.
 */
#include "comum/Sanitizador.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "USanitizador.h"

#ifdef KESTRO_COM_ASAN
extern "C" void __asan_init();
#endif

namespace Sanitizador {

namespace {

const QString PREFIXO = QStringLiteral("sanitizador");

// The shared object that holds the address sanitizer's runtime in this process.
QString bibliotecaDoSanitizador()
{
#ifdef KESTRO_COM_ASAN
    Dl_info info{};
    // The object that holds this symbol is the one that carries the runtime; with a static runtime
    // that is the test program itself.
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) != 0 && info.dli_fname != nullptr) {
        return QString::fromLocal8Bit(info.dli_fname);
    }
#endif
    return {};
}

void acrescentarOpcao(QProcessEnvironment& ambiente, const QString& variavel, const QString& opcao)
{
    // Options are joined by a colon, so "detect_leaks=0" becomes "detect_leaks=0:log_path=...".
    const QString anteriores = ambiente.value(variavel);
    ambiente.insert(variavel, anteriores.isEmpty() ? opcao : anteriores + QLatin1Char(':') + opcao);
}

// The text from the first line a sanitizer writes on; empty when none wrote.
QString aPartirDoRelatorio(const QString& texto)
{
    static const char* const MARCAS[] = {"runtime error:", "ERROR: AddressSanitizer", "AddressSanitizer:DEADLYSIGNAL",
                                         "ERROR: LeakSanitizer", "ERROR: UndefinedBehaviorSanitizer"};
    qsizetype inicio = -1;
    for (const char* marca : MARCAS) {
        const qsizetype i = texto.indexOf(QLatin1String(marca));
        // Keeps the earliest mark of all, whatever its place in the list.
        if (i >= 0 && (inicio < 0 || i < inicio)) {
            inicio = i;
        }
    }
    if (inicio < 0) {
        return {};
    }
    // Goes back to the start of the mark's line, which holds the source position; on the first
    // line lastIndexOf gives -1 and the cut starts at 0.
    const qsizetype linha = texto.lastIndexOf(QLatin1Char('\n'), inicio);
    return texto.mid(linha + 1);
}

}  // namespace

bool ativo()
{
#ifdef KESTRO_COM_ASAN
    return true;
#else
    return false;
#endif
}

QString preload(const QString& biblioteca)
{
    const QString runtime = bibliotecaDoSanitizador();
    // a statically linked runtime (clang's default) is not in the list at all
    if (runtime.isEmpty() || !runtime.contains(QStringLiteral(".so"))) {
        return biblioteca;
    }
    return runtime + QLatin1Char(':') + biblioteca;
}

void direcionarRelatorios(QProcessEnvironment& ambiente, const QString& pasta)
{
    acrescentarOpcao(ambiente, QStringLiteral("ASAN_OPTIONS"), QStringLiteral("log_path=") + QDir(pasta).filePath(PREFIXO));
}

void direcionarRelatorios(QProcess& processo, QProcessEnvironment& ambiente, const QString& pasta)
{
    direcionarRelatorios(ambiente, pasta);
    // Only the redirection is set on the process: the caller still has to give it `ambiente`.
    processo.setStandardErrorFile(QDir(pasta).filePath(PREFIXO + QStringLiteral(".saida")), QIODevice::Append);
}

QString relatorios(const QString& pasta, const QByteArray& saidaDeErro)
{
    QString texto = aPartirDoRelatorio(QString::fromLocal8Bit(saidaDeErro));
    // The pattern takes in both the per-process reports and the ".saida" file.
    const QStringList arquivos = QDir(pasta).entryList({PREFIXO + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    for (const QString& nome : arquivos) {
        QFile arquivo(QDir(pasta).filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString relatorio = aPartirDoRelatorio(QString::fromLocal8Bit(arquivo.readAll()));
        if (!relatorio.isEmpty()) {
            texto += nome + QStringLiteral(":\n") + relatorio + QLatin1Char('\n');
        }
    }
    return texto;
}

}  // namespace Sanitizador
