#pragma once

#include <concepts>
#include <optional>
#include <vector>

#include <QString>
#include <QVariant>

#include "UHelpers.h"
#include "URtti.h"
#include "UValorImplicito.h"

class QObject;
class TAtributo;

// A property of a registered class reached by name ("Nome"): its getter ("get" or
// "is" + name, no parameters), its setter ("set" + name, one parameter) and its
// field (the name, or "f" + name), any of them looked up without regard to case,
// the class's own first, then its ancestors'. Read through the getter, else the
// field; written through the setter, else the field.
struct TPropriedade {
    QString nome;
    const TMetodo* obtentor = nullptr;
    const TMetodo* atribuidor = nullptr;
    const TCampo* campo = nullptr;
    // The instance that owns the property at the end of its path.
    TObject* instancia = nullptr;

    const TTipo* getTipo() const;
    TValor getValor() const;
    // The value converted to the property's type first (Conversoes::converter).
    void setValor(const TValor& valor) const;
};

// Operations by name on any object of a registered class: methods, fields,
// dotted property paths, the analyser's attributes, copy, clone, reset, the
// search text, and auxiliary values attached to any object (kept in THelpers).
// The execution-control half (retries, waits, hand-over, debounce) is the base
// class, which the utilities layer holds.
class TObjectHelperRtti : public TObjectHelper {
public:
    using TParametros = std::vector<TValorImplicito>;

    static const TClasse* getType(const TObject* objeto) { return objeto ? &objeto->getClasse() : nullptr; }

    // Methods. By name without regard to case; the class's own first, then its
    // ancestors'; every method when the name is empty. getMetodo: nil on any failure.
    static std::vector<const TMetodo*> getMethods(const TClasse* classe, const QString& nomeMetodo);
    static const TMetodo* getMetodo(const TClasse* classe, const QString& nomeMetodo);
    // The first method of that name taking exactly that many parameters, each
    // compatible (Tipos::isCompativel) with the type given at its position.
    static const TMetodo* getMetodo(const TClasse* classe, const QString& nomeMetodo,
                                    const std::vector<const TTipo*>& tiposParametros);
    static const TMetodo* getMetodo(const TClasse* classe, const QString& nomeMetodo, const TParametros& parametros);
    static bool hasArrayParams(const TMetodo* metodo);
    // Each value converted to the type of the parameter at its position.
    static std::vector<TValor> normalizeParams(const TMetodo* metodo, const TParametros& parametros);
    // The overload chosen by the values' types, called with the values converted.
    // "Método "<nome>" não encontrado." when none fits; with silenciarExcecoes
    // every failure gives the empty value instead.
    static TValor executarMetodo(TObject* objeto, const QString& nomeMetodo, const TParametros& parametros = {},
                                 bool silenciarExcecoes = false);
    // Without arguments. Only a bool selects this form, so that a braced argument
    // list such as {1} is never taken for the flag.
    template <class B>
        requires std::same_as<B, bool>
    static TValor executarMetodo(TObject* objeto, const QString& nomeMetodo, B silenciarExcecoes)
    {
        return executarMetodo(objeto, nomeMetodo, TParametros(), silenciarExcecoes);
    }

    // A class method of the class or an ancestor, chosen and called as executarMetodo
    // does, with no object: "Método "<nome>" não encontrado." when no class method
    // fits (methods of instances are no candidates); silenced as executarMetodo.
    static TValor executarMetodoEstatico(const TClasse* classe, const QString& nomeMetodo,
                                         const TParametros& parametros = {}, bool silenciarExcecoes = false);
    template <class B>
        requires std::same_as<B, bool>
    static TValor executarMetodoEstatico(const TClasse* classe, const QString& nomeMetodo, B silenciarExcecoes)
    {
        return executarMetodoEstatico(classe, nomeMetodo, TParametros(), silenciarExcecoes);
    }

    // Fields by name without regard to case, the class's own first, then its ancestors'.
    static const TCampo* getField(const TClasse* classe, const QString& fieldName);
    // EErro when the class has no such field.
    static TValor getValorField(const TObject* objeto, const QString& fieldName);
    static void setValorField(TObject* objeto, const QString& fieldName, const TValorImplicito& valor);

    // Property paths ("Empresa.RazaoSocial"): each step is looked up on the current
    // instance; a step whose value is an object moves on to it (a step that is no
    // object leaves the next step on the same instance). None when a step is
    // missing or an object on the way is nil.
    static std::optional<TPropriedade> getPropriedade(TObject* objeto, const QString& caminho);
    // The empty value when the path leads nowhere or reading fails.
    static TValor getValorPropriedade(TObject* objeto, const QString& caminho);
    template <class T>
    static T getValorPropriedade(TObject* objeto, const QString& caminho)
    {
        return getValorPropriedade(objeto, caminho).template como<T>();
    }
    // The value is neither empty nor a nil object.
    static bool temPropriedade(TObject* objeto, const QString& caminho);
    // "Falha ao setar o valor para a propriedade "<caminho>".\r" + the failure's message.
    static void setValorPropriedade(TObject* objeto, const QString& caminho, const TValorImplicito& valor);

    // The attribute (ignoring case) of the object's class on the default configuration.
    static const TAtributo* getAtributo(const TObject* objeto, const QString& nomeAtributo);
    // EAtributoNaoEncontrado-style EErro when the class has no such attribute.
    static void setValorAtributo(TObject* objeto, const QString& nomeAtributo, const TValorImplicito& valor);

    // A component's name; for anything else empty, or "O Objeto não é um componente válido." when asked to raise.
    static QString getComponentName(const QObject* componente, bool subirException = false);
    static QString getComponentName(const TObject* objeto, bool subirException = false);
    static bool isAssigned(const void* objeto) { return objeto != nullptr; }
    // The class name begins with "TList<" / "TDictionary<".
    static bool isLista(const TObject* objeto);
    static bool isMapa(const TObject* objeto);
    template <class T>
    static T* asType(TObject* objeto)
    {
        return static_cast<T*>(objeto);
    }

    // A blank instance of the object's class (no constructor logic) that receives
    // a copy of every attribute; the caller owns it. Object members are shared.
    static TObject* clone(const TObject* objeto);
    // Into `destino` from `objeto`, attribute by attribute (same name, ignoring case,
    // and exactly the same type), object members by reference unless ignored.
    static void copiarAtributos(TObject* destino, const TObject* objeto, bool ignorarAtributosTipoObjeto = false);
    // The class's declared attributes back to their zero, through the fields (never
    // the setters): nil, empty text, 0, false, the zero date, Null; other types kept.
    static void inicializarVariaveis(TObject* objeto);
    // The attributes as one lower-case text without accents, separated by ",".
    static QString getTextoPesquisa(const TObject* objeto);
    static bool isCorrespondentePesquisa(const TObject* objeto, const QString& textoPesquisado);

    // Auxiliary values: kept per object (hash + "*Auxiliar*" + identifier) until
    // removed, replaced or the object is destroyed.
    static QString getReferenciaAuxiliar(const TObject* objeto, const QString& identificador);
    static QString getReferenciaAuxiliar(const QObject* objeto, const QString& identificador);
    static void setValorAuxiliar(const TObject* objeto, const QString& identificador, const TValorImplicito& valor);
    static void setValorAuxiliar(const QObject* objeto, const QString& identificador, const TValorImplicito& valor);
    // Null when there is none.
    static TValorImplicito getValorAuxiliar(const TObject* objeto, const QString& identificador);
    static TValorImplicito getValorAuxiliar(const QObject* objeto, const QString& identificador);
    static void removerValorAuxiliar(const TObject* objeto, const QString& identificador);
    static void removerValorAuxiliar(const QObject* objeto, const QString& identificador);
};

// Names, ordinals and titles of registered enumerations.
namespace RttiEnumerationHelper {
QString getNome(const TEnumeracao& tipo, qint64 valor);
// -1 when the enumeration has no such name.
int getValor(const TEnumeracao& tipo, const QString& nome);
// The last Titulo of that value, else the name's title without its prefix.
QString getTitulo(const TEnumeracao& tipo, qint64 valor);
QString getTitulo(const TEnumeracao& tipo, const QString& nome);

template <class E>
QString getNome(E valor)
{
    return getNome(DescritorEnumeracao<E>::tipo(), qint64(valor));
}
template <class E>
E getValor(const QString& nome)
{
    return E(getValor(DescritorEnumeracao<E>::tipo(), nome));
}
template <class E>
QString getTitulo(E valor)
{
    return getTitulo(DescritorEnumeracao<E>::tipo(), qint64(valor));
}
template <class E>
QString getTitulo(const QString& nome)
{
    return getTitulo(DescritorEnumeracao<E>::tipo(), nome);
}
}  // namespace RttiEnumerationHelper

namespace DateTimeHelper {
// The first day of the value's month, without the time.
TDateTime firstDay(TDateTime valor);
// Formatted with a format of the system's letters under the process's Brazilian
// format settings (the letters, composite ones and 12-hour markers included, are
// listed in UFormatoDataHora.h); empty: "DD/MM/YYYY".
QString toString(TDateTime valor, const QString& formato = QString());
}  // namespace DateTimeHelper

namespace VariantHelper {
// The variant as text (Null as empty) is empty.
bool isNullOrEmpty(const QVariant& valor);
}  // namespace VariantHelper
