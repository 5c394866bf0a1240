#pragma once

#include <map>
#include <memory>

#include <QString>

#include "UCtr.h"
#include "UEmpresaPesquisa.h"

class TFbConexao;

// The registered companies of the process by inscription, for the participation rules of
// the distributed documents. CNPJs may hold letters, so inscriptions are compared without
// regard to case (kept in upper case).
namespace MapaEmpresas {

// A company of the map. The map shares it with whoever still uses it (a caller of
// getEmpresa, a document processed for it): a rebuilt map lets go of its companies, and
// each is freed when its last holder lets go.
using TEmpresaRef = std::shared_ptr<TEmpresaPesquisa>;

// The map by CNPJ, and by CPF for a company registered with one, built through the
// persistence framework on first use or when asked. The answer is a copy: a later rebuild
// does not change it.
std::map<QString, TEmpresaRef> getMapaEmpresa(bool reconstruir = false);
void atualizarMapaEmpresa();
// Program end (and tests): forgets the map.
void liberar();
// The company of that CNPJ or CPF in the map; none for an empty inscription or none found.
TEmpresaRef getEmpresa(const QString& inscricao);
// The first company whose CNPJ or CPF is the inscription, searched in the database through
// a controller on the connection (created for the call) or the registered one; the caller owns it.
std::unique_ptr<TEmpresaPesquisa> buscarEmpresa(const QString& inscricao, TFbConexao* conexao = nullptr);
// The key of an inscription in the map.
QString normalizar(const QString& inscricao);

}  // namespace MapaEmpresas
