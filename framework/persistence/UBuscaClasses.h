#pragma once

#include <QString>
#include <QStringList>

class TClasse;

// Classes that stand in for a generic one for a single entity are found by name, with
// one rule for every family (controllers, windows, configurations, services). For a
// base word ("ControladorGrid", "Servico") and an entity class "T" + X in unit "U" + X,
// the candidate is "U" + base word + X + ".T" + base word + X (with dotted units: every
// ".T" and ".U" gets the base word, and a leading "U" too). A family falls back to
// "U" + base word + "Objeto.T" + base word + "Objeto"; a configuration has no fallback.
// The entity is always the run-time class a caller handles, never the type a generic
// class was written for; a list stands for its element class.
namespace BuscaClasses {

// What is done with the word "Entidade" in the entity's name before the rule (never in
// a list's element class): kept (controllers, windows), its first occurrence dropped
// (configurations) or every occurrence dropped (services).
enum class TRemoverEntidade { nenhuma, primeira, todas };

// The name of a class that may be a list: a list's element class, else the class itself.
QString getNomeEntidade(const TClasse* classeEntidade, TRemoverEntidade remover = TRemoverEntidade::nenhuma);

// The candidate name for a base word ("ControladorGrid") and an entity's qualified
// name ("Modelo.UCliente.TCliente").
QString getNomeCandidato(const QString& palavraBase, const QString& nomeQualificadoEntidade);

// The names tried in order: the entity's candidate, then the fallback of the family.
QStringList listarCandidatos(const QString& palavraBase, const TClasse* classeEntidade,
                             TRemoverEntidade remover = TRemoverEntidade::nenhuma);

// The first candidate that names a registered class that can be made, or none.
const TClasse* getTipoInstancia(const QString& palavraBase, const TClasse* classeEntidade,
                                TRemoverEntidade remover = TRemoverEntidade::nenhuma);

// A configuration's single candidate: the entity's name with its first "Entidade"
// removed; no fallback.
QString getNomeCandidatoConfiguracao(const QString& palavraBase, const TClasse* classeEntidade);
const TClasse* getTipoInstanciaConfiguracao(const QString& palavraBase, const TClasse* classeEntidade);

}  // namespace BuscaClasses
