#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include "AplicacaoOffscreen.h"
#include "EntidadesExemplo.h"
#include "ModeloBancoExemplo.h"
#include "ServidorExemplo.h"
#include "UControladorGrid.h"
#include "UVisualizacaoGridObjeto.h"
#include "UsuarioAleatorio.h"
#include "desktop/CaixasNaTela.h"
#include "mcBarraStatus.h"

// Random input on the example's windows: a user who does at random what users do, seed by
// seed, on the test server; after each seed a second connection checks that the database
// holds what the windows showed when they saved, and nothing else.
//
// The test run checks the seeds of SEMENTES_CI with PASSOS_CI steps each. A longer run:
//   KESTRO_ALEATORIO_SEMENTES=1-200 KESTRO_ALEATORIO_PASSOS=800 tests/desktop/exemplo/test_EntradaAleatoria
// (a range "a-b" or a list "a,b,c"), with the Firebird variables of the test run.

namespace {

const std::vector<quint32> SEMENTES_CI = {1, 2, 3, 4, 5, 6};
constexpr int PASSOS_CI = 150;
// The longest a seed may take before it counts as hung: the user's own steps end the run past it
// (they run inside whatever modal loop is open); the test's wait gives them a minute more.
constexpr int LIMITE_MS = 15 * 60 * 1000;
constexpr int FOLGA_FECHAMENTO_MS = 60 * 1000;

std::vector<quint32> sementes()
{
    const QString pedidas = qEnvironmentVariable("KESTRO_ALEATORIO_SEMENTES").trimmed();
    if (pedidas.isEmpty()) {
        return SEMENTES_CI;
    }
    std::vector<quint32> r;
    for (const QString& parte : pedidas.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList faixa = parte.split(QLatin1Char('-'));
        const quint32 de = faixa.first().trimmed().toUInt();
        const quint32 ate = faixa.size() > 1 ? faixa.at(1).trimmed().toUInt() : de;
        for (quint32 s = de; s <= ate; ++s) {
            r.push_back(s);
        }
    }
    return r;
}

int passos()
{
    bool ok = false;
    const int pedidos = qEnvironmentVariableIntValue("KESTRO_ALEATORIO_PASSOS", &ok);
    return ok && pedidos > 0 ? pedidos : PASSOS_CI;
}

class EntradaAleatoria : public ServidorExemplo, public ::testing::WithParamInterface<quint32> {
protected:
    void SetUp() override
    {
        ServidorExemplo::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // every other seed opens the list as an MDI child of a main window
        if (GetParam() % 2 == 1) {
            principal = std::make_unique<QWidget>();
            principal->resize(1000, 700);
            auto* area = new QMdiArea(principal.get());
            area->setGeometry(0, 0, 1000, 700);
            FormPrincipal::definir(principal.get());
            principal->show();
        }
        pedidos = Exemplo::novaListaPedidos();
    }
    void TearDown() override
    {
        pedidos.reset();
        FormPrincipal::definir(nullptr);
        principal.reset();
        ServidorExemplo::TearDown();
    }

    std::unique_ptr<QWidget> principal;
    std::unique_ptr<TControladorGrid<TObject>> pedidos;
};

TEST_P(EntradaAleatoria, OBancoGuardaOQueAsJanelasMostraramAoSalvar)
{
    const quint32 semente = GetParam();
    TModeloBancoExemplo modelo(PEDIDOS);
    // the boxes on the screen, each answered by the user's input
    TDialogosNaTelaInstalados naTela;
    TUsuarioAleatorio::TAmbiente ambiente;
    ambiente.dialogos = naTela.get();
    ambiente.limiteMs = LIMITE_MS;
    ambiente.modelo = &modelo;
    ambiente.erros = &erros;
    ambiente.lista = [this] { return dynamic_cast<TVisualizacaoGridObjeto*>(pedidos->getVisualizacao()); };
    ambiente.reabrirLista = [this] { pedidos->visualizar(); };
    TUsuarioAleatorio usuario(semente, passos(), ambiente);
    pedidos->visualizar();
    usuario.iniciar();
    const bool terminou = QTest::qWaitFor([&] { return usuario.terminou(); }, LIMITE_MS + FOLGA_FECHAMENTO_MS);
    const QString replay = QStringLiteral("replay: KESTRO_ALEATORIO_SEMENTES=%1 KESTRO_ALEATORIO_PASSOS=%2")
                               .arg(semente)
                               .arg(passos());
    ASSERT_TRUE(terminou) << "windows left open; " << replay.toStdString();
    EXPECT_TRUE(usuario.getFalhas().isEmpty())
        << usuario.getFalhas().join('\n').toStdString() << "\n" << replay.toStdString();

    auto outra = novaConexao();
    const QStringList diferencas = modelo.diferencas(outra.get());
    EXPECT_TRUE(diferencas.isEmpty()) << diferencas.join('\n').toStdString() << "\n"
                                      << usuario.getSalvos() << " saves; " << replay.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sementes, EntradaAleatoria, ::testing::ValuesIn(sementes()),
                         [](const ::testing::TestParamInfo<quint32>& info) {
                             return "semente_" + std::to_string(info.param);
                         });

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
