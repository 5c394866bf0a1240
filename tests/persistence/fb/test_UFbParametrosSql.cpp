/*
 * Checks the rewriting of named SQL parameters into positional `?` marks. Each case pairs an input
 * statement with the expected text, names and occurrence indexes, and one parameterised test body
 * compares all three with the converter's result.
 */
#include <gtest/gtest.h>

#include "UFbParametrosSql.h"

namespace {

struct TCaso {
    const char* sql;
    const char* esperado;
    // Distinct names without the colon; spellings that differ only in case share one entry.
    QStringList nomes;
    // One index into `nomes` per `?`, left to right: `:ID`, `:X`, `:id` give 0, 1, 0.
    QList<int> ocorrencias;
};

class ParametrosNomeados : public ::testing::TestWithParam<TCaso> {};

TEST_P(ParametrosNomeados, TrocaSoOsParametrosDoTexto)
{
    const TCaso& c = GetParam();
    const TSqlPosicional r = converterParametrosNomeados(QString::fromUtf8(c.sql));
    EXPECT_EQ(r.sql, QString::fromUtf8(c.esperado));
    EXPECT_EQ(r.nomes, c.nomes);
    EXPECT_EQ(r.ocorrencias, c.ocorrencias);
}

// Colons inside literals, quoted identifiers and comments must survive, even after a doubled
// quote. In EXECUTE BLOCK only the header's `:P` is a parameter; the body's `:P` and `:V` are
// block variables.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParametrosNomeados,
    ::testing::Values(
        TCaso{"select * from T where ID = :ID and X in (:X, :id)", "select * from T where ID = ? and X in (?, ?)",
              {"ID", "X"}, {0, 1, 0}},
        TCaso{"select ':NAO', \"A:B\" from T where A = :A", "select ':NAO', \"A:B\" from T where A = ?", {"A"}, {0}},
        TCaso{"select 'it''s :X' from T where B=:B", "select 'it''s :X' from T where B=?", {"B"}, {0}},
        TCaso{"select 1 -- :COMENTARIO\nfrom T where C = :C /* :OUTRO */",
              "select 1 -- :COMENTARIO\nfrom T where C = ? /* :OUTRO */", {"C"}, {0}},
        TCaso{"EXECUTE BLOCK (P INTEGER = :P) AS DECLARE VARIABLE V INTEGER; BEGIN V = :P; SELECT 1 FROM "
              "RDB$DATABASE INTO :V; END",
              "EXECUTE BLOCK (P INTEGER = ?) AS DECLARE VARIABLE V INTEGER; BEGIN V = :P; SELECT 1 FROM "
              "RDB$DATABASE INTO :V; END",
              {"P"}, {0}},
        TCaso{"insert into T (ID_BEGIN, NOME) values (:ID_BEGIN, :NOME) returning ID",
              "insert into T (ID_BEGIN, NOME) values (?, ?) returning ID", {"ID_BEGIN", "NOME"}, {0, 1}},
        TCaso{"select RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') from RDB$DATABASE",
              "select RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') from RDB$DATABASE", {}, {}},
        TCaso{"update T set A = :PAR_A where ID = :ID", "update T set A = ? where ID = ?", {"PAR_A", "ID"}, {0, 1}}));

}  // namespace
