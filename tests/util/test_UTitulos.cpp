#include <gtest/gtest.h>

#include "UTitulos.h"

namespace {

TEST(Titulos, GetTituloSeparaPalavrasEAcentuaAo)
{
    struct Caso { const char* identificador; bool separar; bool semPrefixo; const char* esperado; };
    const Caso casos[] = {
        {"dataEmissao", true, false, "data Emissão"},
        {"ID_EMPRESA", true, false, "ID EMPRESA"},
        {"codigoCidade", true, true, "Cidade"},
        {"codigoCidade", false, false, "codigoCidade"},
        {"endereco2Numero", true, false, "endereco 2Numero"},
        {"cao", true, false, "cão"},
        {"ao", true, false, "ao"},          // two characters only: unchanged
        {"situacaoAO", true, false, "situacão AO"},  // upper case "AO" is not changed
        {"nome", true, true, "nome"},       // no blank: nothing to drop
        {"_valor", true, false, "valor"},  // empty words before the first disappear
        {"a__b", true, false, "a  b"},
        {"descricao_situacao", false, true, "descricao_situacão"},  // one word: only its end
        {"", true, true, ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Titulos::getTitulo(QString::fromUtf8(c.identificador), c.separar, c.semPrefixo),
                  QString::fromUtf8(c.esperado))
            << c.identificador;
    }
}

}  // namespace
