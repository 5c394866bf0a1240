/*
 * Checks the path between a reference field and its lookup on a generated form, against real rows.
 * Building the form loads the cities into the main session, the lookup offers those objects, and a
 * chosen key becomes a pointer to the cached city. The same link is then followed from object to
 * control, and an empty choice clears the reference.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QWidget>

#include "AplicacaoOffscreen.h"
#include "PedidosServidor.h"
#include "UCadastros.h"
#include "UComponentes.h"
#include "UControladorCadastro.h"
#include "UDataSet.h"
#include "USessao.h"
#include "mcLookupComboBox.h"

namespace {

// A customer whose city is chosen in a lookup filled from the main context's cached list.
using CadastrosServidor = CidadesServidor;

TEST_F(CadastrosServidor, ReferenciaEscolhidaNoLookupVemDaListaDoContexto)
{
    const TClasse* classeCliente = &TClienteSrv::classeEstatica();
    const TClasse* classeCidade = &TCidadeSrv::classeEstatica();
    QWidget formulario;
    formulario.resize(600, 200);
    Cadastros::TMapaPosicao mapa;
    Cadastros::criarCampos(&formulario, mapa, classeCliente, nullptr, false);
    auto* lookup = formulario.findChild<TmcLookupComboBox*>(QStringLiteral("ClienteSrvCidade"));
    ASSERT_NE(lookup, nullptr);
    // the lookup's rows are the cached cities
    TSessao* sessao = TSessao::getInstanciaPrincipal();
    // The test never asks for the list itself, so its presence shows that criarCampos loaded it.
    ASSERT_TRUE(sessao->temLista(classeCidade));
    ASSERT_NE(lookup->dataSet(), nullptr);
    EXPECT_EQ(lookup->dataSet()->quantidadeRegistros(), 2);

    TClienteSrv cliente;
    cliente.fId = 3;
    TControladorCadastro<TObject> controlador(classeCliente);
    controlador.setObjeto(&cliente);
    lookup->setEditValue(2);
    Cadastros::atualizarObjeto(&controlador, lookup);
    ASSERT_NE(cliente.fCidade, nullptr);
    // Compares pointers, not values: the client must refer to the session's own city 2, not to a
    // copy of it.
    EXPECT_EQ(cliente.fCidade, sessao->getObjeto(classeCidade, QVariant(2)));
    EXPECT_EQ(cliente.fCidade->fNome, QStringLiteral("Campinas"));

    // the object's reference shows as the lookup's key
    lookup->setEditValue(1);
    // The lookup was just moved to 1 while the client still refers to city 2, so reading 2 back
    // proves the value came from the object.
    Componentes::atualizar(&cliente, lookup);
    EXPECT_EQ(lookup->editValue().toInt(), 2);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("Campinas"));

    lookup->setEditValue(QVariant());
    Cadastros::atualizarObjeto(&controlador, lookup);
    EXPECT_EQ(cliente.fCidade, nullptr);
    controlador.setObjeto(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
