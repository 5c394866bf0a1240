#include <gtest/gtest.h>

#include <clocale>

#include <langinfo.h>

#include "EntidadesDao.h"
#include "UBancoDados.h"
#include "UCtr.h"
#include "URegistroObjectModel.h"
#include "URegistroPersistencia.h"
#include "URtti.h"
#include "USessao.h"
#include "UUnidades.h"
#include "comum/LogTeste.h"

// The layers' registration functions name every class they hold that is reached only by
// name: after them each is found by its qualified name.
TEST(RegistroPersistencia, ClassesEncontradasPeloNome)
{
    registrarClassesObjectModel();
    registrarClassesPersistencia();
    for (const char* nome : {"System.Generics.Collections.TEnumerator", "UCondicao.TParametro"}) {
        const TClasse* classe = Rtti::getClasse(QString::fromUtf8(nome));
        ASSERT_NE(classe, nullptr) << nome;
        std::unique_ptr<TObject> instancia(classe->novaInstancia());
        EXPECT_TRUE(classe->isInstancia(instancia.get())) << nome;
    }
}

// At the program's start the database client's file names are made UTF-8 once, whatever the
// locale of the machine; a locale that cannot be had is logged and changes nothing.
TEST(RegistroPersistencia, NomesDeArquivoDoBancoEmUtf8NaPartida)
{
    TLogTeste log;
    std::setlocale(LC_CTYPE, "C");
    const QString ansi = QString::fromUtf8(nl_langinfo(CODESET));
    ASSERT_NE(ansi, QStringLiteral("UTF-8"));
    struct TCaso {
        const char* nome;
        const char* localidade;
        bool preparado;
        QString codigo;
        int avisos;  // lines of the log about it so far
    };
    const TCaso casos[] = {
        {"localidade ausente", "xx_XX.nao-existe", false, ansi, 1},
        {"padrao", "C.UTF-8", true, QStringLiteral("UTF-8"), 1},
        {"de novo", "xx_XX.nao-existe", true, QStringLiteral("UTF-8"), 1},  // already UTF-8: nothing to do
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(prepararClienteBanco(caso.localidade), caso.preparado);
        EXPECT_EQ(QString::fromUtf8(nl_langinfo(CODESET)), caso.codigo);
        EXPECT_EQ(TLogTeste::ler(QStringLiteral("KestroConnect"))
                      .count(QStringLiteral("Não foi possível usar a localidade \"xx_XX.nao-existe\" (UTF-8) para os "
                                            "nomes de arquivo dos bancos de dados")),
                  caso.avisos);
    }
    std::setlocale(LC_CTYPE, "C");
}

// At the program's end the registered contexts and controllers are freed first of all,
// then the statement builders, then the configurations and the connections still registered,
// all before the analyser that describes their objects: their connections close then, not
// in the process's static destruction, and no builder is left holding a freed connection.
class FimPersistencia : public ServidorDao {
protected:
    void SetUp() override
    {
        Unidades::limpar();
        ServidorDao::SetUp();
    }
    void TearDown() override
    {
        TSessao::liberarInstancias();
        TCtrRegistro::liberarInstancias();
        Unidades::limpar();
        ServidorDao::TearDown();
    }
    // Connections of users open on the test database, apart from the one asking.
    int conexoesAbertas() const
    {
        auto c = novaConexao();
        return valor(c.get(), QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                                             "MON$ATTACHMENT_ID <> current_connection"))
            .toInt();
    }
};

TEST_F(FimPersistencia, ContextosEControladoresLiberadosAntesDoAnalisador)
{
    preencherItens(3);
    registrarUnidadePersistencia();
    int abertas = 0;
    int abertasAntesDoAnalisador = -1;
    Unidades::registrarFim(Unidades::TFim::CacheAnalisador, [&] {
        abertasAntesDoAnalisador = TCtrRegistro::getMapaInstancia().empty() ? conexoesAbertas() : -1;
    });
    Unidades::inicializar();
    EXPECT_EQ(TCtrRegistro::getInstancia<TItemDao>()->listar().size(), 3);
    const int semSessao = conexoesAbertas();
    EXPECT_EQ(TSessao::getInstanciaPrincipal()->getLista(&TItemDao::classeEstatica()).size(), 3);
    abertas = conexoesAbertas();
    EXPECT_EQ(abertas, semSessao + 1);  // the context's own

    // a connection left registered by its user: the registry closes it at the end
    TFbConexao* registrada = BancoDados::newConexao();
    registrada->conectar();
    abertas = conexoesAbertas();

    Unidades::finalizar();
    EXPECT_EQ(Unidades::etapasExecutadas().value(0), QStringLiteral("Persistencia"));
    // the controller's, the context's, the statement builder's and the registered one were
    // closed before the analyser went: only the test's own connection is left
    EXPECT_EQ(abertasAntesDoAnalisador, 1);
    EXPECT_TRUE(TCtrRegistro::getMapaInstancia().empty());
    EXPECT_EQ(conexoesAbertas(), abertas - 4);
    EXPECT_EQ(conexoesAbertas(), 1);
    // a context asked for afterwards is a new one, with nothing cached
    EXPECT_FALSE(TSessao::getInstanciaPrincipal()->temLista(&TItemDao::classeEstatica()));
}
