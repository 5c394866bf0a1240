#pragma once

#include <memory>

#include <QDate>
#include <QString>

#include "URtti.h"

class TFbConexao;
template <class T>
class TControladorGrid;

// The entities of the example program of the generic windows: an order (the master)
// with a customer (a reference), a situation (an enumeration), a payment that is a
// card or a slip (a conditional attribute), its items (a detail edited as a list) and
// its contacts (a detail edited in line, as fields of the order's form). The payment is
// stored by the order's service (ServicoPedidoExemplo.h) in the table of its class, under
// the order's key.

enum class TSituacaoPedidoExemplo { spAberto, spFaturado, spCancelado };
KESTRO_ENUMERACAO(TSituacaoPedidoExemplo)

class TClienteExemplo : public TObject {
    KESTRO_CLASSE(TClienteExemplo)
public:
    qint32 fId = 0;
    QString fNome;
};

// The key of an order and of its payment: the payment's class shares this ancestor with
// the order, so that a payment takes its order's key.
class TEntidadeExemplo : public TObject {
    KESTRO_CLASSE(TEntidadeExemplo)
public:
    qint32 fId = 0;
};

class TPagamentoExemplo : public TEntidadeExemplo {
    KESTRO_CLASSE(TPagamentoExemplo)
};

class TPagamentoCartaoExemplo : public TPagamentoExemplo {
    KESTRO_CLASSE(TPagamentoCartaoExemplo)
public:
    QString fBandeira;
    qint32 fParcelas = 0;
};

class TPagamentoBoletoExemplo : public TPagamentoExemplo {
    KESTRO_CLASSE(TPagamentoBoletoExemplo)
public:
    TDate fVencimento;
};

class TPedidoExemplo : public TEntidadeExemplo {
    KESTRO_CLASSE(TPedidoExemplo)
public:
    // Orders alive now: the tests see that a window frees each order exactly once.
    TPedidoExemplo() { ++instancias(); }
    ~TPedidoExemplo() override
    {
        delete fPagamento;
        --instancias();
    }
    TPedidoExemplo(const TPedidoExemplo&) = delete;
    TPedidoExemplo& operator=(const TPedidoExemplo&) = delete;
    static int& instancias()
    {
        static int vivas = 0;
        return vivas;
    }

    QString fDescricao;
    TClienteExemplo* fCliente = nullptr;  // borrowed: one of the cached customers
    TSituacaoPedidoExemplo fSituacao = TSituacaoPedidoExemplo::spAberto;
    double fValor = 0;
    TPagamentoExemplo* fPagamento = nullptr;  // owned: a card or a slip, or none
};

class TItemPedidoExemplo : public TObject {
    KESTRO_CLASSE(TItemPedidoExemplo)
public:
    qint32 fId = 0;
    TPedidoExemplo* fPedido = nullptr;
    QString fProduto;
    qint32 fQuantidade = 0;
};

class TContatoPedidoExemplo : public TObject {
    KESTRO_CLASSE(TContatoPedidoExemplo)
public:
    qint32 fId = 0;
    TPedidoExemplo* fPedido = nullptr;
    QString fNome;
    QString fTelefone;
};

namespace Exemplo {

// The tables, generators and key triggers of the entities above.
void criarEsquema(TFbConexao* conexao);
// Five customers and `pedidos` orders (ids from 1): the description cycles through
// "Maçã verde N", "Pêra N" and "Uva N", except order 1234, "Pedido especial 1234";
// the situation is the id mod 3 and the customer 1 + id mod 5. Committed.
void preencher(TFbConexao* conexao, int pedidos);
// The list of the orders as the program opens it: the items are a list tab of the
// order's form, the contacts fields of it.
std::unique_ptr<TControladorGrid<TObject>> novaListaPedidos();

}  // namespace Exemplo
