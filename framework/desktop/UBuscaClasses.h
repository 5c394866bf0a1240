#pragma once

#include <QString>
#include <QStringList>

class TClasse;

// Entity-specific controllers, views and configurations are found by name. For a
// generic class named "T" + base word and an entity class "T" + X in unit "U" + X,
// the candidate is "U" + base word + X + ".T" + base word + X (with dotted units:
// every ".T" and ".U" gets the base word, and a leading "U" too). Controllers and
// views fall back to "T" + base word + "Objeto"; a configuration has no fallback.
// The entity is always the run-time class a controller handles, never the type a
// generic class was written for.
namespace BuscaClasses {

// The name of a class that may be a list: a list's element class, else the class itself.
QString getNomeEntidade(const TClasse* classeEntidade);

// The candidate name for a base word ("ControladorGrid") and an entity's qualified
// name ("Modelo.UCliente.TCliente").
QString getNomeCandidato(const QString& palavraBase, const QString& nomeQualificadoEntidade);

// The names tried in order: the entity's candidate, then the fallback of the family.
QStringList listarCandidatos(const QString& palavraBase, const TClasse* classeEntidade);

// The first candidate that names a registered class, or none.
const TClasse* getTipoInstancia(const QString& palavraBase, const TClasse* classeEntidade);

// A configuration's single candidate: the entity's name with its first "Entidade"
// removed (not for a list's element); no fallback.
QString getNomeCandidatoConfiguracao(const QString& palavraBase, const TClasse* classeEntidade);
const TClasse* getTipoInstanciaConfiguracao(const QString& palavraBase, const TClasse* classeEntidade);

}  // namespace BuscaClasses
