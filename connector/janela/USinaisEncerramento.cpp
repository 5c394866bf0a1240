#include "janela/USinaisEncerramento.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

#include "UEncerramento.h"
#include "UExcecoes.h"

namespace {

constexpr int SINAIS[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe between the handler and the event loop: [0] read, [1] write.
int gTubo[2] = {-1, -1};

extern "C" void aoSinal(int sinal)
{
    const int errnoAnterior = errno;
    // at once, not when the event loop reads the pipe: the main thread may be inside a
    // download of its own, which only this flag cuts short
    Encerramento::solicitar();
    const unsigned char byte = static_cast<unsigned char>(sinal);
    // a full pipe only drops a repeated request to close
    [[maybe_unused]] const ssize_t escrito = ::write(gTubo[1], &byte, 1);
    errno = errnoAnterior;
}

}  // namespace

TSinaisEncerramento::TSinaisEncerramento(std::function<void(int)> aoReceber, QObject* pai)
    : QObject(pai), fAoReceber(std::move(aoReceber))
{
    if (gTubo[0] >= 0) {
        throw EErro(QStringLiteral("Os sinais de encerramento já estão sendo tratados."));
    }
    if (::pipe2(gTubo, O_CLOEXEC | O_NONBLOCK) != 0) {
        gTubo[0] = gTubo[1] = -1;
        throw EErro(QStringLiteral("Não foi possível preparar o tratamento dos sinais de encerramento."));
    }
    fNotificador = std::make_unique<QSocketNotifier>(gTubo[0], QSocketNotifier::Read);
    connect(fNotificador.get(), &QSocketNotifier::activated, this, [this] { ler(); });
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (const int sinal : SINAIS) {
        ::sigaction(sinal, &acao, nullptr);
    }
}

TSinaisEncerramento::~TSinaisEncerramento()
{
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    for (const int sinal : SINAIS) {
        ::sigaction(sinal, &padrao, nullptr);
    }
    fNotificador.reset();
    ::close(gTubo[0]);
    ::close(gTubo[1]);
    gTubo[0] = gTubo[1] = -1;
}

QString TSinaisEncerramento::nome(int sinal)
{
    switch (sinal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("sinal %1").arg(sinal);
    }
}

void TSinaisEncerramento::ler()
{
    unsigned char byte = 0;
    while (::read(gTubo[0], &byte, 1) == 1) {
        if (fAoReceber) {
            fAoReceber(byte);
        }
    }
}
