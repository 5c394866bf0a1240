#include "ServicoPedidoExemplo.h"

#include <memory>
#include <vector>

#include "EntidadesExemplo.h"
#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UControladorCadastro.h"

KESTRO_DESCREVER(TServicoPedidoExemplo, "UServicoPedidoExemplo.TServicoPedidoExemplo", TObject) {}

namespace {

// The classes a payment may have, as the order's conditional attribute lists them.
std::vector<const TClasse*> classesPagamento()
{
    const TAtributo* atributo =
        TAnalisador::getInstancia(&TPedidoExemplo::classeEstatica())->getAtributo(QStringLiteral("Pagamento"));
    const auto* condicional = atributo ? atributo->getAnotacao<TipoCondicional>() : nullptr;
    return condicional ? condicional->getClasses() : std::vector<const TClasse*>{};
}

// A payment of the class with the order's key, to look the stored one up by.
std::unique_ptr<TObject> sonda(const TClasse* classe, qint32 idPedido)
{
    std::unique_ptr<TObject> pagamento(Objetos::criar(classe));
    static_cast<TPagamentoExemplo*>(pagamento.get())->fId = idPedido;
    return pagamento;
}

}  // namespace

void TServicoPedidoExemplo::onPrepareEdition(bool incluindo)
{
    auto* pedido = dynamic_cast<TPedidoExemplo*>(getControlador()->getObjeto());
    if (incluindo || !pedido || pedido->fPagamento || pedido->fId == 0) {
        return;
    }
    TConexao conexao;
    for (const TClasse* classe : classesPagamento()) {
        if (std::unique_ptr<TObject> guardado = conexao.buscar(sonda(classe, pedido->fId).get())) {
            // read, not changed by the user: no value hook
            pedido->fPagamento = static_cast<TPagamentoExemplo*>(guardado.release());
            return;
        }
    }
}

void TServicoPedidoExemplo::excluirPagamentos(TConexao& conexao, const TClasse* mantida)
{
    const auto* pedido = dynamic_cast<const TPedidoExemplo*>(getControlador()->getObjeto());
    if (!pedido) {
        return;
    }
    for (const TClasse* classe : classesPagamento()) {
        if (classe == mantida) {
            continue;
        }
        if (std::unique_ptr<TObject> guardado = conexao.buscar(sonda(classe, pedido->fId).get())) {
            conexao.deletar(guardado.get());
        }
    }
}

void TServicoPedidoExemplo::gravarPagamento(TConexao& conexao)
{
    auto* pedido = dynamic_cast<TPedidoExemplo*>(getControlador()->getObjeto());
    if (!pedido) {
        return;
    }
    TPagamentoExemplo* pagamento = pedido->fPagamento;
    excluirPagamentos(conexao, pagamento ? &pagamento->getClasse() : nullptr);
    if (!pagamento) {
        return;
    }
    // a new order has its key only now, from the insert
    pagamento->fId = pedido->fId;
    if (conexao.buscar(pagamento)) {
        conexao.alterar(pagamento);
    } else {
        conexao.inserir(pagamento);
    }
}

namespace Exemplo {

void registrarClasses()
{
    Rtti::registrarClasses<TServicoPedidoExemplo>();
}

}  // namespace Exemplo
