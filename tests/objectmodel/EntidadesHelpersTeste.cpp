/*
 * Gives the run-time type registry text names for the order, item, product and contract entities,
 * so that tests can reach fields, methods and constructors by name. Each block pairs a name with a
 * member pointer, and a descendant's block adds to that of the ancestor named as its last macro
 * argument. The fields fOrigem and chamadasSetDescricao of TPedidoTeste are not described, so a
 * walk over the described fields does not meet them.
 */
#include "EntidadesHelpersTeste.h"

// The names stand in the order of the enumerators: ctAzulClaro is 0 and ctVerdeEscuro is 1.
// Reordering one list without the other would pair a value with the wrong name.
KESTRO_DESCREVER_ENUMERACAO(TCorTeste, "UEntidadesHelpersTeste.TCorTeste", {"ctAzulClaro", "ctVerdeEscuro"})
KESTRO_DESCREVER_CONJUNTO(TCorTeste, "UEntidadesHelpersTeste.TCores")

KESTRO_DESCREVER(TItemPedidoTeste, "UEntidadesHelpersTeste.TItemPedidoTeste", TObject)
{
    c.campo("fId", &TItemPedidoTeste::fId, ChavePrimaria());
    c.campo("fDescricao", &TItemPedidoTeste::fDescricao);
    c.campo("fPrincipal", &TItemPedidoTeste::fPrincipal);
}

KESTRO_DESCREVER(TPedidoBaseTeste, "UEntidadesHelpersTeste.TPedidoBaseTeste", TObject)
{
    c.campo("fId", &TPedidoBaseTeste::fId, ChavePrimaria());
    c.campo("fNumero", &TPedidoBaseTeste::fNumero);
    c.campo("fObservacao", &TPedidoBaseTeste::fObservacao);
    c.campo("fData", &TPedidoBaseTeste::fData);
    c.campo("fValor", &TPedidoBaseTeste::fValor);
    c.campo("fAtivo", &TPedidoBaseTeste::fAtivo);
    c.campo("fExtra", &TPedidoBaseTeste::fExtra);
    c.campo("fSituacao", &TPedidoBaseTeste::fSituacao);
    c.campo("fCores", &TPedidoBaseTeste::fCores);
    c.metodo("getNumero", &TPedidoBaseTeste::getNumero);
    c.metodo("setNumero", &TPedidoBaseTeste::setNumero);
    // The cast picks one overload, since the bare member pointer would be ambiguous. Both go under
    // one name: 5 gives "inteiro:5" and the text "5" gives "texto:5".
    c.metodo("calcular", static_cast<QString (TPedidoBaseTeste::*)(qint32) const>(&TPedidoBaseTeste::calcular));
    c.metodo("calcular",
             static_cast<QString (TPedidoBaseTeste::*)(const QString&) const>(&TPedidoBaseTeste::calcular));
    c.metodo("somar", &TPedidoBaseTeste::somar);
    c.metodo("dobrar", &TPedidoBaseTeste::dobrar);
    c.metodoClasse("getTabela", &TPedidoBaseTeste::getTabela);
    c.metodoClasse("multiplicar", &TPedidoBaseTeste::multiplicar);
}

KESTRO_DESCREVER(TPedidoTeste, "UEntidadesHelpersTeste.TPedidoTeste", TPedidoBaseTeste)
{
    c.campo("fDescricao", &TPedidoTeste::fDescricao);
    c.campo("fCliente", &TPedidoTeste::fCliente);
    c.campo("fItens", &TPedidoTeste::fItens);
    c.metodo("getDescricao", &TPedidoTeste::getDescricao);
    c.metodo("setDescricao", &TPedidoTeste::setDescricao);
    c.metodo("getCliente", &TPedidoTeste::getCliente);
    c.metodo("setCliente", &TPedidoTeste::setCliente);
    // Both constructors are called "Create" and differ by argument type. The one taking qint64
    // fills fOrigem, which shows which of them ran.
    c.construtor<TEmpresaTeste*>("Create");
    c.construtor<qint64>("Create");
}

KESTRO_DESCREVER(TPedidoUrgenteTeste, "UEntidadesHelpersTeste.TPedidoUrgenteTeste", TPedidoTeste)
{
    c.campo("fPrazo", &TPedidoUrgenteTeste::fPrazo);
}

KESTRO_DESCREVER(TProdutoTeste, "UEntidadesHelpersTeste.TProdutoTeste", TObject)
{
    c.campo("fId", &TProdutoTeste::fId, ChavePrimaria());
    c.campo("fNome", &TProdutoTeste::fNome);
    c.campo("fAtivo", &TProdutoTeste::fAtivo);
    c.campo("fMarca", &TProdutoTeste::fMarca);
    c.campo("fFornecedor", &TProdutoTeste::fFornecedor);
}

KESTRO_DESCREVER(TContratoTeste, "UEntidadesHelpersTeste.TContratoTeste", TObject)
{
    c.campo("fId", &TContratoTeste::fId, ChavePrimaria());
    // The class is given as text, so its mismatch with the member type TEmpresaTeste* compiles and
    // can show only at run time.
    c.campo("fContratante", &TContratoTeste::fContratante, TipoCondicional("UEntidadesTeste.TPessoaTeste"));
}
