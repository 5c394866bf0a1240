#include <gtest/gtest.h>

#include <memory>

#include "EntidadesDao.h"
#include "UAnotacao.h"
#include "UFbConexao.h"
#include "UGrids.h"
#include "USessao.h"

// A customer whose city reference was loaded with its key alone: the grid completes the
// city from the database to show its name.
class TCidadeGradeSrv : public TObject {
    KESTRO_CLASSE(TCidadeGradeSrv)
public:
    qint32 fId = 0;
    QString fNome;
};
class TClienteGradeSrv : public TObject {
    KESTRO_CLASSE(TClienteGradeSrv)
public:
    qint32 fId = 0;
    TCidadeGradeSrv* fCidade = nullptr;
};
KESTRO_DESCREVER(TCidadeGradeSrv, "UCidadeGradeSrv.TCidadeGradeSrv", TObject)
{
    c.anotar(NomeBanco("CIDADE_GRADE_SRV"));
    c.campo("fId", &TCidadeGradeSrv::fId, ChavePrimaria());
    c.campo("fNome", &TCidadeGradeSrv::fNome, Tamanho(40), AtributoExibicao(0, true));
}
KESTRO_DESCREVER(TClienteGradeSrv, "UClienteGradeSrv.TClienteGradeSrv", TObject)
{
    c.anotar(NomeBanco("CLIENTE_GRADE_SRV"));
    c.campo("fId", &TClienteGradeSrv::fId, ChavePrimaria());
    c.campo("fCidade", &TClienteGradeSrv::fCidade, NomeBanco("ID_CIDADE"), ChaveEstrangeira());
}

namespace {

class GridsServidor : public ServidorDao {
protected:
    void SetUp() override
    {
        ServidorDao::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        for (const char* sql : {
                 "create table CIDADE_GRADE_SRV (ID integer not null primary key, NOME varchar(40))",
                 "create table CLIENTE_GRADE_SRV (ID integer not null primary key, ID_CIDADE integer references "
                 "CIDADE_GRADE_SRV (ID))",
                 "insert into CIDADE_GRADE_SRV values (1, 'Santos')",
                 "insert into CIDADE_GRADE_SRV values (2, 'Campinas')",
             }) {
            executar(conexao.get(), QString::fromUtf8(sql));
        }
        conexao->commit();
    }
    void TearDown() override
    {
        TSessao::liberarInstancias();
        ServidorDao::TearDown();
    }
};

TEST_F(GridsServidor, ReferenciaSemValorDeExibicaoEhCompletadaDoBanco)
{
    auto cidade = std::make_unique<TCidadeGradeSrv>();
    cidade->fId = 2;  // as a listing with the key alone leaves it
    TClienteGradeSrv cliente;
    cliente.fId = 7;
    cliente.fCidade = cidade.get();
    const auto caminho = Grids::listarAtributos(QStringLiteral("Cidade"), &TClienteGradeSrv::classeEstatica());
    ASSERT_EQ(caminho.size(), 1u);

    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente), QVariant(QStringLiteral("Campinas")));
    // the object itself now holds what it shows: a later change in the database is not read again
    EXPECT_EQ(cidade->fNome, QStringLiteral("Campinas"));
    executar(conexao.get(), QStringLiteral("update CIDADE_GRADE_SRV set NOME = 'Outra' where ID = 2"));
    conexao->commit();
    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente), QVariant(QStringLiteral("Campinas")));

    // a key with no row stays empty, with no failure; a reference already shown is not touched
    auto semLinha = std::make_unique<TCidadeGradeSrv>();
    semLinha->fId = 99;
    cliente.fCidade = semLinha.get();
    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente).toString(), QString());
    auto carregada = std::make_unique<TCidadeGradeSrv>();
    carregada->fId = 1;
    carregada->fNome = QStringLiteral("Nome na tela");
    cliente.fCidade = carregada.get();
    EXPECT_EQ(Grids::getValorFinal(caminho, &cliente), QVariant(QStringLiteral("Nome na tela")));
}

TEST_F(GridsServidor, LinhaDoGridComAReferenciaCompletada)
{
    TCidadeGradeSrv cidade;
    cidade.fId = 1;
    TClienteGradeSrv cliente;
    cliente.fId = 3;
    cliente.fCidade = &cidade;
    TControladorDados visao(QStringLiteral("tv"), {{"tvId", "Código"}, {"tvCidade", "Cidade"}});
    Grids::preencher(visao, {&cliente}, &TClienteGradeSrv::classeEstatica());
    ASSERT_EQ(visao.getRecordCount(), 1);
    EXPECT_EQ(visao.getValue(0, 1), QVariant(QStringLiteral("Santos")));
}

}  // namespace
