#include "UControladorCadastro.h"

#include <gtest/gtest.h>

#include "UControladorGrid.h"
#include "UServico.h"

// An entity whose service refuses one value.
class TContaCad : public TObject {
    KESTRO_CLASSE(TContaCad)
public:
    qint32 fId = 0;
    qint32 fSaldo = 0;
};
KESTRO_DESCREVER(TContaCad, "UContaCad.TContaCad", TObject)
{
    c.campo("fId", &TContaCad::fId);
    c.campo("fSaldo", &TContaCad::fSaldo);
}

namespace {
std::vector<QString>& valores()
{
    static std::vector<QString> v;
    return v;
}
}  // namespace

class TServicoContaCad : public TServico<TObject> {
    KESTRO_CLASSE(TServicoContaCad)
public:
    void onBeforeValueChanged(const TAtributo* atributo, const TValorImplicito& novo) override
    {
        if (novo.getValorVariant().toInt() < 0) {
            throw EExcecao(QStringLiteral("Saldo negativo."));
        }
        valores().push_back("antes " + atributo->getNome() + " " + novo.getValorVariant().toString());
    }
    void onAfterValueChanged(const TAtributo* atributo, const TValorImplicito& anterior) override
    {
        valores().push_back("depois " + atributo->getNome() + " " + anterior.getValorVariant().toString());
    }
};
KESTRO_DESCREVER(TServicoContaCad, "UServicoContaCad.TServicoContaCad", TObject) {}

namespace {

TEST(ControladorCadastro, AlterarValorComGanchos)
{
    valores().clear();
    TContaCad conta;
    conta.fSaldo = 10;
    TControladorCadastro<TObject> cadastro(&TContaCad::classeEstatica());
    cadastro.setObjeto(&conta);

    EXPECT_TRUE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(15))));
    EXPECT_EQ(conta.fSaldo, 15);
    // the same value: no hook, no write
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(15))));
    // refused by the service: the object keeps its value, nothing raised
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(-1))));
    EXPECT_EQ(conta.fSaldo, 15);
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("inexistente"), TValorImplicito(QVariant(1))));
    cadastro.setBloquearEdicao(true);
    EXPECT_FALSE(cadastro.alterarValor(QStringLiteral("saldo"), TValorImplicito(QVariant(20))));
    EXPECT_EQ(conta.fSaldo, 15);
    EXPECT_EQ(valores(), (std::vector<QString>{"antes Saldo 15", "depois Saldo 10"}));
}

TEST(ControladorCadastro, DetalhesNaOrdemDoIndice)
{
    TControladorCadastro<TObject> cadastro(&TContaCad::classeEstatica());
    TControladorCadastro<TObject>::TMapaDetalhe mapa;
    // the map's own order is by class address; the index decides
    std::vector<std::unique_ptr<TControladorGrid<TObject>>> donos;
    for (int indice : {3, 1, 2}) {
        donos.push_back(std::make_unique<TControladorGrid<TObject>>(&TContaCad::classeEstatica()));
        mapa[reinterpret_cast<const TClasse*>(quintptr(100 - indice))] = {indice, donos.back().get()};
    }
    cadastro.setMapaDetalhe(&mapa);
    EXPECT_EQ(cadastro.getDetalhes(), (std::vector<TControladorGrid<TObject>*>{donos[1].get(), donos[2].get(),
                                                                                donos[0].get()}));
}

}  // namespace
