#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "UComparadorGenerico.h"
#include "UDicionario.h"
#include "URtti.h"
#include "UValorImplicito.h"

class TDataSet;

// Operations on objects, generic lists ("TList<Unit.TA>"), maps
// ("TDictionary<K,V>"), enumerators, arrays and records of the registry.

// A walk over a snapshot of a list's items or a map's values, taken when it is
// made. Owned by whoever asked for it.
class TEnumerator : public TObject {
    KESTRO_CLASSE(TEnumerator)
public:
    TEnumerator() = default;
    explicit TEnumerator(std::vector<TValor> valores) : fValores(std::move(valores)) {}
    bool MoveNext() { return ++fPosicao < int(fValores.size()); }
    // The item the walk stands on; the empty value before the first MoveNext and after the end.
    TValor getCurrent() const;

private:
    std::vector<TValor> fValores;
    int fPosicao = -1;
};

namespace Objetos {

// The shared type context: the one registry every look-up goes through.
const Rtti::TContexto& getContext();
// The class of that qualified name, or none.
const TClasse* getClasse(const QString& nomeClasse);
inline const TClasse* getType(const TObject* objeto) { return objeto ? &objeto->getClasse() : nullptr; }

// A new object (the caller owns it) made by the first constructor named "Create"
// (case ignored) that takes as many parameters as arguments: the class's named
// constructors, then the blank instance as the parameterless one. A class-type
// parameter takes any argument holding an object; any other needs an argument of
// exactly its type, else "Não foi possivel criar o objeto, o construtor não foi
// encontrado." and no other constructor is tried. None when no constructor takes
// that many. "Erro ao criar o objeto" without a class.
TObject* criar(const TClasse* classeObjeto, const std::vector<TValorImplicito>& parametrosCreate = {});
template <class T>
T* criar(const TClasse* classeObjeto, const std::vector<TValorImplicito>& parametrosCreate = {})
{
    std::unique_ptr<TObject> objeto(criar(classeObjeto, parametrosCreate));
    if (!objeto) {
        return nullptr;
    }
    T* r = dynamic_cast<T*>(objeto.get());
    if (!r) {
        throw EConversaoInvalida(QStringLiteral("Erro ao criar o objeto"));
    }
    objeto.release();
    return r;
}

// The first item of an object list whose class is exactly `classeObjeto`, or none.
TObject* getCondicionalMultiplo(const TClasse* classeObjeto, const TListaGenerica* lista);
// The deepest class both chains share (each chain from its top-most class below
// TObject down to the class itself), or none.
const TClasse* getAncestralComum(const TClasse* classe, const TClasse* classeComparar);
bool temAncestralComum(const TClasse* classe, const TClasse* classeComparar);
// Raises when a conditional member names a class that shares no ancestor with the member's own class.
void verificarCondicional(const TClasse* classe);

// An interfaced object that counted references still hold.
bool isReferenciado(const TObject* objeto);
// Frees the object (a list or a map with its objects when asked), unless it is
// still referenced. Never fails.
void destruir(TObject* objeto, bool destruirObjetosDasListas = true);
// Each object in order, as above; a failure on one does not stop the rest.
void destruir(const std::vector<TObject*>& objetos, bool destruirObjetosDasListas = true);

}  // namespace Objetos

namespace Listas {

using TProcedurePercorrerLista = std::function<void(int posicao, const TValorImplicito& item)>;

// "O objeto não corresponde a uma lista válida." unless the class name begins with "TList<".
void validar(const TObject* objeto);
void validar(const TClasse* classe);
// The element type's qualified name.
QString getTipo(const TObject* objeto);
QString getTipo(const TClasse* classe);
// The element class; none when the element is no class or the name is no list.
const TClasse* getTipoObjeto(const TObject* objeto);
const TClasse* getTipoObjeto(const TClasse* classe);
bool isTipoObjeto(const TObject* objeto);
bool isTipoObjeto(const TClasse* classe);
// The list itself (validated).
TListaGenerica* comoLista(TObject* objeto);
const TListaGenerica* comoLista(const TObject* objeto);

// The position of the value, -1 when absent. In an object list items are matched
// by primary key when `atributoString` is empty, else by those attributes
// (";"-separated); other lists by value.
int getIndex(const TObject* lista, const TValorImplicito& valor, const QString& atributoString = QString());
bool contem(const TObject* lista, const TValorImplicito& valor, const QString& atributoString = QString());
// The item equal to the object by primary key, or none.
TObject* getObjeto(const TObject* lista, const TObject* objeto);
void removerItemLista(TObject* lista, const TObject* objeto);
// Copies the object into the item equal by primary key, or appends it (or its clone).
void atualizar(TObject* lista, TObject* objeto, bool clonarObjeto = false);
// The first item (other than the one equal to `excessao` by primary key) whose
// "principal" is true; -1 when none. "A classe não possui o atributo para
// identificar o item principal." when the class has no such attribute.
int getIndiceObjetoPrincipal(const TClasse* classe, const TObject* lista, const TObject* excessao = nullptr);
// None for an empty list; else that item, or the first one when none is flagged.
TObject* getObjetoPrincipal(const TClasse* classe, const TObject* lista, const TObject* excessao = nullptr);

// A walk over the list's items (the caller owns it).
TEnumerator* getEnumerator(const TObject* lista);
// Empties the list, freeing its objects (those not still referenced) when asked. A missing list does nothing.
void limpar(TObject* lista, bool destruirObjetos);
// limpar, then frees the list.
void destruir(TObject* lista, bool destruirObjetos);
void percorrer(const TObject* lista, const TProcedurePercorrerLista& procedurePercorrerLista);
// Appends one new object of the element class per row of the dataset, from the
// first row to the last (blank instances filled from each row, as
// TDataSetHelper::fromDataSet does); the current row is current again at the
// end, also after a failure.
void fromDataset(TObject* lista, TDataSet& dataSet);

// Text-list upkeep.
void removerItens(QStringList& lista, int indice, int quantidadeRemover);
// Trims to one line less than the maximum from the start, then appends: the newest lines remain.
void adicionarItem(QStringList& lista, const QString& item, int quantidadeMaximaItens);
// Nothing when the maximum is 0 or less; else the lines beyond it go (the first
// ones when excluirItensIniciais, else the last ones).
void ajustarQuantidadeItens(QStringList& lista, int quantidadeMaximaItens, bool excluirItensIniciais);
void atualizarUltimoItem(QStringList& lista, const QString& valor);

}  // namespace Listas

namespace Mapas {
// "O objeto não corresponde a um mapa válido." for an object that is no map (none is accepted).
void validar(const TObject* mapa);
// Frees the values that are objects (not the keys) when asked, then clears the map.
void limpar(TObject* mapa, bool destruirObjetos);
void destruir(TObject* mapa, bool destruirObjetos);
}  // namespace Mapas

namespace Collections {
// "O objeto não corresponde a um enumerator válido." for an object whose class name lacks "Enumerator".
void validar(const TObject* enumerator);
void validar(const TValorImplicito& enumerator);
// Walks it, frees every current object that is not still referenced, then frees it.
void destruirObjetos(TObject* enumerator);
}  // namespace Collections

namespace Arrays {

// Joined by the separator (only after a text already built); quoted ('', inner quotes doubled) when `aspas`.
QString getString(const QStringList& valores, const QString& separador, bool aspas = false);
// The greatest text length of a column over rows of variants (nulls skipped); 255 when 0 and campoString.
int getMaxLength(const std::vector<QVariantList>& valores, int indiceColuna, bool campoString);
int getMaxLength(const QStringList& valores, bool campoString);

namespace detalhe {
template <class T>
struct EhObjeto : std::bool_constant<std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>> {
};
}  // namespace detalhe

// The comparer getIndex makes when none is given: texts ignoring case (without
// attribute names), objects by the named attributes, anything else by ==.
template <class T>
std::shared_ptr<const TComparadorGenerico<T>> comparadorPadrao(const QString& atributoString)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (atributoString.isEmpty()) {
            return std::make_shared<const TComparadorGenerico<T>>([](const QString& a, const QString& b) {
                return a.toLower().compare(b.toLower());
            });
        }
    }
    if constexpr (detalhe::EhObjeto<T>::value) {
        if (!atributoString.isEmpty()) {
            return std::make_shared<const TComparadorGenerico<T>>(atributoString, TTipoOrdenacao::toCrescente);
        }
    }
    return std::make_shared<const TComparadorGenerico<T>>(
        [](const T& a, const T& b) { return a == b ? 0 : 1; });
}

// The position of the first element equal to the value, -1 when none. The
// comparer made when none was given is handed back.
template <class T>
int getIndex(const T& valorVerificar, const std::vector<T>& valores, const QString& atributoString,
             std::shared_ptr<const TComparadorGenerico<T>>& comparador)
{
    if (!comparador) {
        comparador = comparadorPadrao<T>(atributoString);
    }
    for (size_t i = 0; i < valores.size(); ++i) {
        if (comparador->Compare(valores[i], valorVerificar) == 0) {
            return int(i);
        }
    }
    return -1;
}
template <class T>
int getIndex(const T& valorVerificar, const std::vector<T>& valores, const QString& atributoString = QString())
{
    std::shared_ptr<const TComparadorGenerico<T>> comparador;
    return getIndex(valorVerificar, valores, atributoString, comparador);
}
template <class T>
bool contem(const T& valorVerificar, const std::vector<T>& valores, const QString& atributoString,
            std::shared_ptr<const TComparadorGenerico<T>>& comparador)
{
    return getIndex(valorVerificar, valores, atributoString, comparador) >= 0;
}
template <class T>
bool contem(const T& valorVerificar, const std::vector<T>& valores, const QString& atributoString = QString())
{
    return getIndex(valorVerificar, valores, atributoString) >= 0;
}

// Appends (position -1, an empty array or the position equal to the size) or
// inserts before the element at the position; beyond the size: "O índice do
// novo elemento está fora do conjunto.".
template <class T>
void incluirElemento(std::vector<T>& valores, const T& elemento, int indiceNovoElemento = -1)
{
    if (indiceNovoElemento > int(valores.size())) {
        throw EErro(QStringLiteral("O índice do novo elemento está fora do conjunto."));
    }
    if (indiceNovoElemento < 0 || valores.empty() || indiceNovoElemento == int(valores.size())) {
        valores.push_back(elemento);
    } else {
        valores.insert(valores.begin() + indiceNovoElemento, elemento);
    }
}

template <class T>
std::vector<T> Concatenar(std::initializer_list<std::vector<T>> arrays)
{
    std::vector<T> r;
    for (const auto& a : arrays) {
        r.insert(r.end(), a.begin(), a.end());
    }
    return r;
}

template <class T>
std::vector<T> from(const TList<T>& lista)
{
    return lista.itens();
}

}  // namespace Arrays

namespace Colecoes::detalhe {
[[noreturn]] void campoRegistroNaoEncontrado(const QString& atributo);
}

// Builds a record field by field, by name: RecordBuilder<R>::Create().setValue("nome", "x").build().
template <class R>
class RecordBuilder {
public:
    static RecordBuilder Create() { return RecordBuilder(); }

    // "Field "<atributo>" not found in record." for a name R does not have.
    RecordBuilder& setValue(const QString& atributo, const TValorImplicito& valor)
    {
        const TCampo* campo = DescritorRegistro<R>::tipo().getCampo(atributo);
        if (!campo) {
            Colecoes::detalhe::campoRegistroNaoEncontrado(atributo);
        }
        campo->setValor(fRegistro, valor.getValor());
        return *this;
    }
    R build() const { return fRegistro.template como<R>(); }

private:
    RecordBuilder() : fRegistro(TValor::de(R{})) {}
    TValor fRegistro;
};
