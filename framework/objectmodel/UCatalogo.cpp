#include "UCatalogo.h"

#include <mutex>

namespace {

std::mutex& trava()
{
    static std::mutex t;
    return t;
}

std::shared_ptr<IFornecedorCatalogo>& fornecedorAtual()
{
    static std::shared_ptr<IFornecedorCatalogo> f;
    return f;
}

}  // namespace

namespace Catalogos {

void definirFornecedor(std::shared_ptr<IFornecedorCatalogo> fornecedor)
{
    std::lock_guard g(trava());
    fornecedorAtual() = std::move(fornecedor);
}

std::shared_ptr<IFornecedorCatalogo> getFornecedor()
{
    std::lock_guard g(trava());
    return fornecedorAtual();
}

QString getNomeConfiguracaoPadrao()
{
    const auto f = getFornecedor();
    return f ? f->getNomeConfiguracaoPadrao() : QString();
}

}  // namespace Catalogos
