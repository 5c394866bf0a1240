#pragma once

#include <functional>

class TAtributo;
class TObject;

// The copy a registration window edits in place of a listed object, and the copy a context
// caches of a saved one. Conditional members (single and multiple choice) belong to the
// object that holds them: the form replaces, adds and frees them. The copy therefore holds
// copies of its own (deeply), so that neither an edit nor the copy's destruction reaches the
// listed object; references (borrowed) stay shared. The listed object changes only through
// `transferir`, after a successful save. Main thread only.
namespace CopiasEdicao {

// A copy of the object that owns copies of its conditional members; the caller owns it.
TObject* criar(const TObject* original);
// The copy's values go into `destino`: plain values copied, references shared, conditional
// members moved (the destination's previous ones freed, the copy left without them). The
// copy stays the caller's, to be freed as usual.
void transferir(TObject* destino, TObject* copia);
// The original's values go into `destino`, which gets copies of its own of the conditional
// members (its previous ones freed): plain values copied, references shared. The original
// keeps everything it had.
void copiar(TObject* destino, const TObject* original);
// A single or multiple choice member: owned by the object that holds it.
bool isCondicional(const TAtributo* atributo);
// An attribute that points at an object the holder does not own: a linked entity (not a
// conditional member, a list, a JSON value or a transient attribute).
bool isReferencia(const TAtributo* atributo);
// Every reference of the object, and of the conditional members it owns, takes what `trocar`
// answers for it (the attribute and the referenced object); an empty reference is not asked for.
void trocarReferencias(TObject* objeto, const std::function<TObject*(const TAtributo*, TObject*)>& trocar);
// The referenced object's own values go into `destino` (of its class), not what it refers to: the
// copy a list or a context keeps of a referenced object, as a listing's references hold.
void copiarValoresProprios(TObject* destino, const TObject* referido);

}  // namespace CopiasEdicao
