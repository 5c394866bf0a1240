#pragma once

#include "UServico.h"

// The business rules of the example's order: its payment (a card or a slip, the order's
// conditional attribute) is stored in the table of the payment's class under the order's
// key, in the unit of work that stores the order; a payment of the other class stored
// before goes, and an order without payment keeps none. A stored order's payment is read
// when its registration window opens. Found by name ("UServicoPedidoExemplo.TServicoPedidoExemplo").
class TServicoPedidoExemplo : public TServico<TObject> {
    KESTRO_CLASSE(TServicoPedidoExemplo)
public:
    void onAfterInsert(TConexao& conexao) override { gravarPagamento(conexao); }
    void onAfterUpdate(TConexao& conexao) override { gravarPagamento(conexao); }
    // before the order: a payment's key refers to its order
    void onBeforeDelete(TConexao& conexao) override { excluirPagamentos(conexao, nullptr); }
    void onPrepareEdition(bool incluindo) override;

private:
    void gravarPagamento(TConexao& conexao);
    // The stored payments of the order, but that of the class kept (none: all of them).
    void excluirPagamentos(TConexao& conexao, const TClasse* mantida);
};

namespace Exemplo {

// The classes of the example that are reached only by name (program start).
void registrarClasses();

}  // namespace Exemplo
