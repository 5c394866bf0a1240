#pragma once

#include "UConexaoRegistro.h"
#include "UEmpresaRegistro.h"
#include "URtti.h"

// The entity's data-access object, made by name with the connection.
class TEmpresaRegistroDao : public TObject {
    KESTRO_CLASSE(TEmpresaRegistroDao)
public:
    TEmpresaRegistroDao() = default;
    explicit TEmpresaRegistroDao(TConexaoRegistro* conexao) : fConexao(conexao) {}
    TConexaoRegistro* fConexao = nullptr;
    const TClasse* fClasseEntidade = nullptr;

private:
    void inicializar() { fClasseEntidade = &TEmpresaRegistro::classeEstatica(); }
};
