// The program's own start-up registers the start-up and tear-down steps of every layer
// it uses: the framework's state is set up and torn down in its one order, with no layer
// left to the process's static destruction.
#include <gtest/gtest.h>

#include <QStringList>

#include "UUnidades.h"
#include "janela/UErroAplicacao.h"
#include "janela/UPrograma.h"

namespace {

TEST(ProgramaUnidades, InicioDoProgramaRegistraCadaPassoDoFimNaOrdem)
{
    Unidades::limpar();
    Programa::registrarUnidades();
    Unidades::inicializar();
    EXPECT_EQ(Unidades::etapasExecutadas(), (QStringList{"WindowsApi", "Sistema", "Visualizacoes"}));
    Unidades::finalizar();
    // the analyser cache right after the persistence framework's state that holds analysers,
    // before the registry of auxiliary values
    EXPECT_EQ(Unidades::etapasExecutadas(),
              (QStringList{"Persistencia", "CacheAnalisador", "RegistroAuxiliares", "FilaLog", "Sistema", "Estado"}));
    Unidades::limpar();
}

}  // namespace

int main(int argc, char** argv)
{
    TAplicacaoKestro app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
