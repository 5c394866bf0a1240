#include <gtest/gtest.h>

#include "URegistroObjectModel.h"
#include "URegistroPersistencia.h"
#include "URtti.h"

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
