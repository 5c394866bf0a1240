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

// The map by CNPJ, built through the persistence framework on first use or when asked.
const std::map<QString, TEmpresaPesquisa*>& getMapaEmpresa(bool reconstruir = false);
void atualizarMapaEmpresa();
// Program end (and tests): forgets the map.
void liberar();
// The company of that CNPJ in the map; none for an empty inscription or none found.
TEmpresaPesquisa* getEmpresa(const QString& inscricao);
// The first company whose CNPJ or CPF is the inscription, searched in the database through
// a controller on the connection (created for the call) or the registered one; the caller owns it.
std::unique_ptr<TEmpresaPesquisa> buscarEmpresa(const QString& inscricao, TFbConexao* conexao = nullptr);
// The key of an inscription in the map.
QString normalizar(const QString& inscricao);

}  // namespace MapaEmpresas
