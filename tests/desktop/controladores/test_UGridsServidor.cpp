#include <gtest/gtest.h>

#include <memory>

#include "PedidosServidor.h"
#include "UFbConexao.h"
#include "UGrids.h"

namespace {

// A customer whose city reference was loaded with its key alone: the grid completes the
// city from the database to show its name.
using GridsServidor = CidadesServidor;

TEST_F(GridsServidor, ReferenciaSemValorDeExibicaoEhCompletadaDoBanco)
{
    auto cidade = std::make_unique<TCidadeSrv>();
    cidade->fId = 2;  // as a listing with the key alone leaves it
    TClienteSrv cliente;
    cliente.fId = 7;
    cliente.fCidade = cidade.get();
    const auto caminho = Grids::listarAtributos(QStringLiteral("Cidade"), &TClienteSrv::classeEstatica());
    ASSERT_EQ(caminho.size(), 1u);

    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente), QVariant(QStringLiteral("Campinas")));
    // the object itself now holds what it shows: a later change in the database is not read again
    EXPECT_EQ(cidade->fNome, QStringLiteral("Campinas"));
    executar(conexao.get(), QStringLiteral("update CIDADE_SRV set NOME = 'Outra' where ID = 2"));
    conexao->commit();
    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente), QVariant(QStringLiteral("Campinas")));

    // a key with no row stays empty, with no failure; a reference already shown is not touched
    auto semLinha = std::make_unique<TCidadeSrv>();
    semLinha->fId = 99;
    cliente.fCidade = semLinha.get();
    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente).toString(), QString());
    auto carregada = std::make_unique<TCidadeSrv>();
    carregada->fId = 1;
    carregada->fNome = QStringLiteral("Nome na tela");
    cliente.fCidade = carregada.get();
    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente), QVariant(QStringLiteral("Nome na tela")));
}

TEST_F(GridsServidor, LinhaDoGridComAReferenciaCompletada)
{
    TCidadeSrv cidade;
    cidade.fId = 1;
    TClienteSrv cliente;
    cliente.fId = 3;
    cliente.fCidade = &cidade;
    TControladorDados visao(QStringLiteral("tv"), {{"tvId", "Código"}, {"tvCidade", "Cidade"}});
    Grids::preencher(visao, {&cliente}, &TClienteSrv::classeEstatica());
    ASSERT_EQ(visao.getRecordCount(), 1);
    EXPECT_EQ(visao.getValue(0, 1), QVariant(QStringLiteral("Santos")));
}

}  // namespace
