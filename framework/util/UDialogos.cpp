/*
 * Message boxes, confirmations and path choices go through one replaceable service kept under a
 * mutex. The message helpers build a request in pedir and pass it to exibir. From there, and from
 * the two path choosers, the service runs through TObjectHelper::executarMetodoSincronizado, and
 * its answer lands in locals captured by reference, so that call must end before they return. When
 * none is installed, servico() puts the silent one in place on first use.
 */
#include "UDialogos.h"

#include <mutex>

#include <QCoreApplication>

#include "UHelpers.h"

namespace Dialogos {

namespace {

// Without a window system nothing can be asked: every question is answered No.
class TServicoSilencioso : public IServicoDialogos {
public:
    TResposta exibir(const TPedido& pedido) override
    {
        return pedido.confirmacao ? TResposta::Nao : TResposta::Ok;
    }
};

// Guards atual alone. servico() hands out its own shared_ptr, so a dialog runs with the lock
// released, and a service replaced meanwhile lives until that call ends.
std::mutex trava;
std::shared_ptr<IServicoDialogos> atual;

TResposta pedir(TTipoMensagem tipo, const QString& texto, const QString& titulo, bool confirmacao)
{
    TPedido pedido{tipo, texto, titulo.isEmpty() ? tituloAplicacao() : titulo, confirmacao};
    return exibir(pedido);
}

}  // namespace

// A service without a window system chooses nothing.
bool IServicoDialogos::selecionarArquivo(QString&, const QString&)
{
    return false;
}

bool IServicoDialogos::selecionarDiretorio(QString&, const QString&, bool)
{
    return false;
}

void instalar(std::shared_ptr<IServicoDialogos> novo)
{
    std::lock_guard lock(trava);
    atual = std::move(novo);
}

std::shared_ptr<IServicoDialogos> servico()
{
    std::lock_guard lock(trava);
    if (!atual) {
        atual = std::make_shared<TServicoSilencioso>();
    }
    return atual;
}

TResposta exibir(const TPedido& pedido)
{
    // a task asks through the main thread, which owns every window, and waits for the answer
    TResposta resposta = pedido.confirmacao ? TResposta::Nao : TResposta::Ok;
    // The service is fetched inside the lambda, so the one installed when the call runs gives the
    // answer.
    TObjectHelper::executarMetodoSincronizado([&] { resposta = servico()->exibir(pedido); });
    return resposta;
}

bool selecionarArquivo(QString& caminho, const QString& diretorioInicial)
{
    bool confirmado = false;
    QString escolha;
    TObjectHelper::executarMetodoSincronizado(
        [&] { confirmado = servico()->selecionarArquivo(escolha, diretorioInicial); });
    // The service writes to a local, so a dialog that was not confirmed leaves the caller's path
    // as it was.
    if (confirmado) {
        caminho = escolha;
    }
    return confirmado;
}

bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial, bool janelaReduzida)
{
    bool confirmado = false;
    QString escolha;
    TObjectHelper::executarMetodoSincronizado(
        [&] { confirmado = servico()->selecionarDiretorio(escolha, diretorioInicial, janelaReduzida); });
    if (confirmado) {
        diretorio = escolha;
    }
    return confirmado;
}

QString tituloAplicacao()
{
    return QCoreApplication::applicationName();
}

void mensagem(const QString& texto)
{
    pedir(TTipoMensagem::Simples, texto, {}, false);
}

void informacao(const QString& texto, const QString& titulo)
{
    pedir(TTipoMensagem::Informacao, texto, titulo, false);
}

void aviso(const QString& texto, const QString& titulo)
{
    pedir(TTipoMensagem::Aviso, texto, titulo, false);
}

void erro(const QString& texto, const QString& titulo)
{
    pedir(TTipoMensagem::Erro, texto, titulo, false);
}

bool confirmar(const QString& texto, const QString& titulo)
{
    // Any answer but Sim counts as a refusal, Ok and Cancelar included.
    return pedir(TTipoMensagem::Pergunta, texto, titulo, true) == TResposta::Sim;
}

}  // namespace Dialogos
