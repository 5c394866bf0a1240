#include "UUnidades.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "USistema.h"

namespace {

class Unidades_ : public ::testing::Test {
protected:
    void SetUp() override { Unidades::limpar(); }
    void TearDown() override { Unidades::limpar(); }
};

TEST_F(Unidades_, InicioEFimNaOrdemFixaQualquerQueSejaAOrdemDeRegistro)
{
    QStringList ordem;
    // registered out of order, as layers register whenever they are linked
    Unidades::registrarInicio(Unidades::TInicio::Json, [&] { ordem << "json"; });
    Unidades::registrarInicio(Unidades::TInicio::WindowsApi, [&] { ordem << "monitor"; });
    Unidades::registrarInicio(Unidades::TInicio::Objetos, [&] { ordem << "objetos"; });
    Unidades::registrarFim(Unidades::TFim::Estado, [&] { ordem << "estado"; });
    Unidades::registrarFim(Unidades::TFim::CacheAnalisador, [&] { ordem << "cache"; });
    Unidades::inicializar();
    Unidades::inicializar();  // once
    EXPECT_EQ(ordem, (QStringList{"objetos", "monitor", "json"}));
    // the utilities' own file-map step sits in its place between the monitor and the JSON context
    EXPECT_EQ(Unidades::etapasExecutadas(), (QStringList{"Objetos", "WindowsApi", "Sistema", "Json"}));
    ordem.clear();
    Unidades::finalizar();
    Unidades::finalizar();  // once
    EXPECT_EQ(ordem, (QStringList{"cache", "estado"}));
    EXPECT_EQ(Unidades::etapasExecutadas(), (QStringList{"CacheAnalisador", "FilaLog", "Sistema", "Estado"}));
    // a second run does the same steps once each
    Unidades::inicializar();
    EXPECT_EQ(ordem, (QStringList{"cache", "estado", "objetos", "monitor", "json"}));
}

TEST_F(Unidades_, FalhaDeUmPassoDoFimNaoImpedeOsSeguintes)
{
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath("a.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    bool estado = false;
    Unidades::registrarFim(Unidades::TFim::Objetos, [] { throw std::runtime_error("falhou"); });
    Unidades::registrarFim(Unidades::TFim::Estado, [] { throw std::runtime_error("também"); });
    Unidades::registrarFim(Unidades::TFim::Estado, [&] { estado = true; });
    Unidades::inicializar();
    Sistema::mapearArquivo(arquivo.fileName());
    Unidades::finalizar();
    EXPECT_TRUE(estado);
    // the file map went with the utilities' own step
    EXPECT_EQ(Sistema::getNomeQualificado("a.xml"), QString());
}

}  // namespace
