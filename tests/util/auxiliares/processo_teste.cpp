// A program the process tests start: it records what it received and how it ran.
//   args <file> <arguments...>   writes each argument followed by a NUL to <file>
//   dormir                       waits until a signal ends it
//   ignorarTerm                  ignores SIGTERM, then waits
//   reiniciar <file>             restarts itself with "--waitPid="; the new instance
//                                waits for this one and records the order of events
//   matarAlheio <file> <pid>     as the user nobody when started as root, tries to end
//                                <pid> and writes the error's message (or "encerrado")
//   lerLiberada                  reads a freed block (a sanitized build reports it)
//   estourarInteiro <n>          adds 1 to the largest int plus n (undefined behaviour)
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "UAplicacao.h"
#include "UExcecoes.h"
#include "USistema.h"

namespace {

void anotar(const QString& arquivo, const QByteArray& linha)
{
    QFile f(arquivo);
    if (f.open(QIODevice::Append)) {
        f.write(linha + '\n');
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString modo = args.value(1);
    if (modo == QLatin1String("args")) {
        QFile f(args.value(2));
        if (!f.open(QIODevice::WriteOnly)) {
            return 2;
        }
        for (qsizetype i = 3; i < args.size(); ++i) {
            f.write(args.at(i).toUtf8());
            f.write(QByteArray(1, '\0'));
        }
        return 0;
    }
    if (modo == QLatin1String("dormir") || modo == QLatin1String("ignorarTerm")) {
        if (modo == QLatin1String("ignorarTerm")) {
            signal(SIGTERM, SIG_IGN);
        }
        while (true) {
            pause();
        }
    }
    if (modo == QLatin1String("matarAlheio")) {
        // opened before giving up the privileges: nobody may not write into the test's folder
        QFile f(args.value(2));
        if (!f.open(QIODevice::WriteOnly)) {
            return 2;
        }
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            return 3;
        }
        try {
            Sistema::matarProcesso(static_cast<pid_t>(args.value(3).toInt()), 100);
            f.write("encerrado");
        } catch (const EErro& e) {
            f.write(e.mensagem().toUtf8());
        }
        return 0;
    }
    if (modo == QLatin1String("reiniciar")) {
        const QString arquivo = args.value(2);
        const QString prefixo = QStringLiteral("--waitPid=");
        const bool nova = std::any_of(args.begin(), args.end(), [&](const QString& a) { return a.startsWith(prefixo); });
        if (!nova) {
            anotar(arquivo, "antiga " + QByteArray::number(getpid()));
            Sistema::reiniciarAplicacao([] {});
            // Not a wait for anything: this instance outlives the new one's start by this much, so
            // that a new instance that did not wait for it would note its line before this one's end.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            anotar(arquivo, "antiga fim");
            return 0;
        }
        Sistema::aguardarProcessoAnterior(QStringLiteral("waitPid"));
        pid_t anterior = 0;
        for (const QString& a : args) {
            if (a.startsWith(prefixo)) {
                anterior = static_cast<pid_t>(a.mid(prefixo.size()).toInt());
            }
        }
        anotar(arquivo, "nova " + QByteArray::number(getpid()) + " esperou " + QByteArray::number(anterior) +
                            (Sistema::isProcessoAtivo(anterior) ? " ativa" : " encerrada"));
        return 0;
    }
    if (modo == QLatin1String("lerLiberada")) {
        auto bloco = std::make_unique<int[]>(4);
        // kept in a volatile pointer: the read of freed memory is the point, and the
        // compiler is not to see (and warn about) it
        int* volatile lido = bloco.get();
        bloco.reset();
        return lido[args.value(2).toInt()];
    }
    if (modo == QLatin1String("estourarInteiro")) {
        // read back through volatile, so that the compiler cannot fold the sum away
        volatile int maior = INT_MAX - args.value(2).toInt();
        volatile int soma = maior + 1;
        return soma == INT_MIN ? 3 : 0;
    }
    return 1;
}
