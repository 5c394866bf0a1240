#pragma once

#include <QString>
#include <QStringList>

// Names that go into generated statements as they are (tables, columns, aliases,
// procedures, generators, parameters) come from annotations and callers; each is
// checked against the rule of a Firebird identifier first, so that no text meant
// as a name can carry a statement of its own. Values never go in this way: they
// are literals or bound parameters.
namespace IdentificadorSql {

// A letter, then letters, digits, "_" or "$"; at most 31 characters.
bool isValido(const QString& nome);
// The name itself; raises EExcecao "Nome inválido para o banco de dados: ..." otherwise.
const QString& verificar(const QString& nome);
// A qualified name ("APELIDO.COLUNA"): every part is checked.
const QString& verificarQualificado(const QString& nome);
// Every name of the list.
const QStringList& verificar(const QStringList& nomes);

}  // namespace IdentificadorSql
