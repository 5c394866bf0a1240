/*
 * Copies, moves and swaps object members by walking the attribute list that the analyser gives for
 * a class, with one ownership split: conditional members belong to their holder, other object
 * members are shared pointers. `criar` and `copiarLista` call each other to duplicate the owned
 * part of the tree, and `trocarReferencias` walks that same part. `transferir` and `copiar` both
 * write into an existing object, the first by moving owned members and the second by duplicating
 * them, and both leave the disposal of replaced members to `liberarAnterior`.
 */
#include "UCopiaEdicao.h"

#include <memory>

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UColecoes.h"
#include "UExcecoes.h"
#include "UObjectHelper.h"

namespace {

using CopiasEdicao::isCondicional;

bool isMultiplo(const TAtributo* atributo)
{
    // A list-typed member counts as multiple even when it carries only the single-choice
    // annotation, since this answer decides whether it is copied and freed as a list or as one
    // object.
    return atributo->temAnotacao<TipoCondicionalMultiplo>() || atributo->isTipoLista();
}

void esvaziar(TObject* objeto, const TAtributo* atributo)
{
    // Only detaches: the member gets its type's default value and the old object is not freed, so
    // a caller that must free it reads the pointer first.
    atributo->setValor(objeto, TValorImplicito(TValor::padrao(atributo->getTipoRtti())));
}

// A new list of the member's class holding a copy of each item.
TObject* copiarLista(const TAtributo* atributo, const TObject* lista)
{
    std::unique_ptr<TObject> nova(Objetos::criar(atributo->getTipoObjeto()));
    if (!nova) {
        throw EObjetoNulo(QStringLiteral("Falha ao criar a lista do atributo ") + atributo->getNome());
    }
    const TListaGenerica* itens = Listas::comoLista(lista);
    TListaGenerica* copias = Listas::comoLista(nova.get());
    try {
        for (int i = 0; i < itens->quantidade(); ++i) {
            TObject* item = itens->getItem(i).getObjeto();
            // A null item is copied as null, so the new list keeps the same count and positions.
            std::unique_ptr<TObject> copia(item ? CopiasEdicao::criar(item) : nullptr);
            copias->inserirItem(copias->quantidade(), TValor::deObjeto(copia.get()));
            // Released only after the insertion returned; if that throws, `copia` still frees the
            // item.
            copia.release();
        }
    } catch (...) {
        // `nova` gives up the list before it is destroyed, otherwise the smart pointer would
        // delete it a second time while unwinding.
        Listas::destruir(nova.release(), true);
        throw;
    }
    return nova.release();
}

// The previous member of the destination goes, unless the copy's member is that same object
// (or, for a list, holds it).
void liberarAnterior(const TAtributo* atributo, TObject* anterior, TObject* novo)
{
    if (!anterior || anterior == novo) {
        return;
    }
    if (!isMultiplo(atributo)) {
        delete anterior;
        return;
    }
    TListaGenerica* antigos = Listas::comoLista(anterior);
    if (const TListaGenerica* novos = novo ? Listas::comoLista(novo) : nullptr) {
        // Goes backwards so that a removal doesn't shift the positions still to be visited. With
        // old items A, B and new items B, C, B is taken out and only A goes with the old list.
        for (int i = antigos->quantidade() - 1; i >= 0; --i) {
            const TObject* item = antigos->getItem(i).getObjeto();
            for (int j = 0; j < novos->quantidade(); ++j) {
                if (novos->getItem(j).getObjeto() == item) {
                    antigos->removerItem(i);
                    break;
                }
            }
        }
    }
    Listas::destruir(anterior, true);
}

}  // namespace

namespace CopiasEdicao {

bool isCondicional(const TAtributo* atributo)
{
    // The annotation alone is not enough: a value that is not an object has nothing to own.
    return atributo->isTipoObjeto() &&
           (atributo->temAnotacao<TipoCondicional>() || atributo->temAnotacao<TipoCondicionalMultiplo>());
}

TObject* criar(const TObject* original)
{
    if (!original) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    // The clone's conditional members may still point at the original's objects, which is why they
    // are emptied before anything that can throw.
    std::unique_ptr<TObject> copia(TObjectHelperRtti::clone(original));
    const auto& atributos = TAnalisador::getInstancia(&copia->getClasse())->listarAtributos();
    // first nothing shared is left in the copy, so that a failure below frees only its own members
    for (const TAtributo* atributo : atributos) {
        if (isCondicional(atributo)) {
            esvaziar(copia.get(), atributo);
        }
    }
    for (const TAtributo* atributo : atributos) {
        if (!isCondicional(atributo)) {
            continue;
        }
        // Read from the original, because the copy's member was emptied above; a null one simply
        // stays empty.
        if (const TObject* membro = atributo->getValorObjeto(original)) {
            std::unique_ptr<TObject> proprio(isMultiplo(atributo) ? copiarLista(atributo, membro) : criar(membro));
            atributo->setValor(copia.get(), TValorImplicito(TValor::deObjeto(proprio.get())));
            proprio.release();
        }
    }
    return copia.release();
}

bool isReferencia(const TAtributo* atributo)
{
    return atributo->isTipoObjeto() && !atributo->isTransiente() && !atributo->isJSON() && !atributo->isTipoLista() &&
           !isCondicional(atributo);
}

void trocarReferencias(TObject* objeto, const std::function<TObject*(const TAtributo*, TObject*)>& trocar)
{
    // Only references and conditional members are followed; other object members, such as a plain
    // list or a transient one, are left untouched.
    for (const TAtributo* atributo : TAnalisador::getInstancia(&objeto->getClasse())->listarAtributos()) {
        TObject* membro = atributo->isTipoObjeto() ? atributo->getValorObjeto(objeto) : nullptr;
        if (!membro) {
            continue;
        }
        if (isReferencia(atributo)) {
            // The replaced object is not freed, since the holder only borrowed it. A null answer
            // clears the member, and the same pointer back means no write.
            if (TObject* novo = trocar(atributo, membro); novo != membro) {
                atributo->setValor(objeto, novo ? TValorImplicito(TValor::deObjeto(novo))
                                                : TValorImplicito(TValor::padrao(atributo->getTipoRtti())));
            }
        } else if (isCondicional(atributo)) {
            // the object's own copies: what they refer to is handled as its own references
            if (const auto* itens = dynamic_cast<const TListaGenerica*>(membro)) {
                for (int i = 0; i < itens->quantidade(); ++i) {
                    if (TObject* item = itens->getItem(i).getObjeto()) {
                        trocarReferencias(item, trocar);
                    }
                }
            } else {
                trocarReferencias(membro, trocar);
            }
        }
    }
}

void copiarValoresProprios(TObject* destino, const TObject* referido)
{
    if (!destino || !referido) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    // The attributes are those of `destino`'s class but are read from `referido` too, so both must
    // share that class. Object members of `destino` keep what they held.
    for (const TAtributo* atributo : TAnalisador::getInstancia(&destino->getClasse())->listarAtributos()) {
        if (!atributo->isTipoObjeto()) {
            atributo->setValor(destino, atributo->getValor(referido));
        }
    }
}

void transferir(TObject* destino, TObject* copia)
{
    if (!destino || !copia) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    if (destino == copia) {
        return;
    }
    const TAnalisador* analisadorCopia = TAnalisador::getInstancia(&copia->getClasse());
    for (const TAtributo* atributo : TAnalisador::getInstancia(&destino->getClasse())->listarAtributos()) {
        // Matched by name and then by type, so the two objects may be of different classes; an
        // attribute without a counterpart keeps its value in the destination.
        const TAtributo* origem = analisadorCopia->getAtributo(atributo->getNome());
        if (!origem || origem->getTipo() != atributo->getTipo()) {
            continue;
        }
        if (!isCondicional(atributo)) {
            atributo->setValor(destino, origem->getValor(copia));
            continue;
        }
        // Both pointers are taken before any write, as the old one would be unreachable once the
        // member is overwritten.
        TObject* anterior = atributo->getValorObjeto(destino);
        TObject* novo = origem->getValorObjeto(copia);
        if (novo) {
            atributo->setValor(destino, TValorImplicito(TValor::deObjeto(novo)));
            // The copy lets go of the member it handed over, otherwise destroying the copy would
            // reach an object the destination now owns.
            esvaziar(copia, origem);
        } else {
            esvaziar(destino, atributo);
        }
        // Last, when the destination no longer points at the previous member.
        liberarAnterior(atributo, anterior, novo);
    }
}

void copiar(TObject* destino, const TObject* original)
{
    if (!destino || !original) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    if (destino == original) {
        return;
    }
    const TAnalisador* analisadorOriginal = TAnalisador::getInstancia(&original->getClasse());
    for (const TAtributo* atributo : TAnalisador::getInstancia(&destino->getClasse())->listarAtributos()) {
        const TAtributo* origem = analisadorOriginal->getAtributo(atributo->getNome());
        if (!origem || origem->getTipo() != atributo->getTipo()) {
            continue;
        }
        if (!isCondicional(atributo)) {
            atributo->setValor(destino, origem->getValor(original));
            continue;
        }
        const TObject* membro = origem->getValorObjeto(original);
        // Built before the destination's member is touched: if copying throws, that member is
        // still intact, though attributes handled earlier already have their new values.
        std::unique_ptr<TObject> proprio(
            !membro ? nullptr : isMultiplo(atributo) ? copiarLista(atributo, membro) : criar(membro));
        TObject* anterior = atributo->getValorObjeto(destino);
        if (proprio) {
            atributo->setValor(destino, TValorImplicito(TValor::deObjeto(proprio.get())));
        } else {
            esvaziar(destino, atributo);
        }
        // By now the destination holds the new member, so ownership is given up here and the
        // pointer serves only for comparison with the old one.
        liberarAnterior(atributo, anterior, proprio.release());
    }
}

}  // namespace CopiasEdicao
