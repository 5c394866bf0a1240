/*
 * Runs one report controller over the order class and checks both its window and its data. Showing
 * it must give an empty frame tied to that controller and still visible once the pending timers
 * have run. Listing twice through the same controller must then return every order without piling
 * up instances.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "AplicacaoOffscreen.h"
#include "EntidadesExemplo.h"
#include "ServidorExemplo.h"
#include "UControladorRelatorio.h"
#include "UVisualizacaoRelatorioObjeto.h"
#include "comum/Espera.h"

namespace {

using RelatorioExemplo = ServidorExemplo;

TEST_F(RelatorioExemplo, SemRelatorioProprioAbreAMolduraVaziaComOControlador)
{
    TControladorRelatorio<TObject> controlador(&TPedidoExemplo::classeEstatica());
    controlador.visualizar();
    // The cast gives null for a missing window or one of another type, and the assert below then
    // stops the test before anything dereferences it.
    auto* janela = dynamic_cast<TVisualizacaoRelatorioObjeto*>(controlador.getVisualizacao());
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->getControlador(), &controlador);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("VisualizacaoRelatorioObjeto"));
    EXPECT_EQ(janela->size(), QSize(635, 267));
    EXPECT_TRUE(janela->findChildren<QWidget*>().isEmpty()) << "the frame holds no report";
    // the window checks for its controller after the show: it has one, so it stays
    ASSERT_TRUE(Espera::aguardarTemporizadores(0));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // every order, without paging; a second listing frees the first one's orders
    controlador.listar();
    EXPECT_EQ(controlador.getObjeto()->count(), PEDIDOS);
    // Taken while the first listing is still held: if those orders outlived the second listing,
    // the count would rise to vivos + PEDIDOS instead of staying at vivos.
    const int vivos = TPedidoExemplo::instancias();
    controlador.listar();
    EXPECT_EQ(controlador.getObjeto()->count(), PEDIDOS);
    EXPECT_EQ(TPedidoExemplo::instancias(), vivos);
    janela->close();
    EXPECT_FALSE(janela->isVisible());
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
