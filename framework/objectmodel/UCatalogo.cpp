/*
 * Serialises calls to a wrapped catalogue and holds the process-wide catalogue provider. The two
 * use separate locks: one per wrapper, one for the provider slot. Callers get their own shared_ptr
 * to the provider.
 */
#include "UCatalogo.h"

#include <mutex>

namespace {

std::mutex& trava()
{
    static std::mutex t;
    return t;
}

// Callers must hold trava() while using the returned reference.
std::shared_ptr<IFornecedorCatalogo>& fornecedorAtual()
{
    static std::shared_ptr<IFornecedorCatalogo> f;
    return f;
}

}  // namespace

bool TCatalogoSincronizado::conectar()
{
    std::lock_guard g(fTrava);
    return fCatalogo->conectar();
}

TInfoCampo TCatalogoSincronizado::getInfoCampo(const QString& tabela, const QString& campo)
{
    std::lock_guard g(fTrava);
    return fCatalogo->getInfoCampo(tabela, campo);
}

std::vector<TCampoLigacao> TCatalogoSincronizado::getCamposChaveEstrangeira(const QString& tabela,
                                                                          const QString& tabelaReferenciada)
{
    std::lock_guard g(fTrava);
    return fCatalogo->getCamposChaveEstrangeira(tabela, tabelaReferenciada);
}

namespace Catalogos {

void definirFornecedor(std::shared_ptr<IFornecedorCatalogo> fornecedor)
{
    std::lock_guard g(trava());
    fornecedorAtual() = std::move(fornecedor);
}

std::shared_ptr<IFornecedorCatalogo> getFornecedor()
{
    // The copy is made under the lock and keeps the provider alive if another thread replaces it.
    std::lock_guard g(trava());
    return fornecedorAtual();
}

QString getNomeConfiguracaoPadrao()
{
    // The lock is already released here, so the provider can call back into Catalogos without
    // deadlock.
    const auto f = getFornecedor();
    return f ? f->getNomeConfiguracaoPadrao() : QString();
}

}  // namespace Catalogos
