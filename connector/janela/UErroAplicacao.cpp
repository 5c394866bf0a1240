#include "janela/UErroAplicacao.h"

#include <atomic>

#include "UDialogos.h"
#include "UEncerramento.h"
#include "UExcecoes.h"
#include "UHelpers.h"
#include "ULog.h"

namespace ErroAplicacao {

namespace {

// An error box raised while another is shown (its own nested loop runs timers)
// is only logged, so failures of a repeating timer cannot stack boxes.
std::atomic_bool mostrando{false};

}  // namespace

QString mensagem(std::exception_ptr erro)
{
    if (!erro) {
        return {};
    }
    try {
        std::rethrow_exception(erro);
    } catch (const EAbort&) {
        return {};
    } catch (const std::exception& e) {
        return mensagemDe(e);
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void registrar(const QString& texto)
{
    try {
        Sistema::salvarLog(texto);
    } catch (...) {
        qWarning("%s", qUtf8Printable(texto));
    }
}

void tratar(std::exception_ptr erro)
{
    const QString texto = mensagem(erro);
    if (texto.isEmpty()) {
        return;
    }
    if (Encerramento::isSolicitado()) {
        // the close cut the work short (its request, its download): no box for a program
        // that is ending, and the line says why the work stopped
        registrar(QStringLiteral("Interrompido pelo encerramento: ") + texto);
        return;
    }
    registrar(QStringLiteral("Erro: ") + texto);
    if (mostrando.exchange(true)) {
        return;
    }
    try {
        TObjectHelper::executarMetodoSincronizado([&] { Dialogos::erro(texto); });
    } catch (...) {
        qWarning("%s", qUtf8Printable(texto));
    }
    mostrando = false;
}

bool executar(const std::function<void()>& acao)
{
    try {
        acao();
        return true;
    } catch (...) {
        tratar(std::current_exception());
        return false;
    }
}

void instalar()
{
    TObjectHelper::setTratadorErro([](std::exception_ptr erro) { tratar(erro); });
}

}  // namespace ErroAplicacao

TAplicacaoKestro::TAplicacaoKestro(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplicacaoKestro::notify(QObject* destino, QEvent* evento)
{
    try {
        return QApplication::notify(destino, evento);
    } catch (...) {
        ErroAplicacao::tratar(std::current_exception());
        return false;
    }
}
