#pragma once

#include <QString>

#include "URtti.h"

// Objects, records, sets, lists and plain values to JSON text and back, through
// the type registry. Two forms:
//
// - the generic form (useGennericConverter): every object, record and set is
//   written as a JSON object whose first member "__Type" names its registered
//   type, so that the reader rebuilds the same classes without being told them.
//   A set is {"__Type": ..., "value": [names of its values]}; a generic list is
//   {"__Type": "System.Generics.Collections.TList<...>", "itens": [...]}, a
//   generic map {"__Type": "System.Generics.Collections.TDictionary<...>",
//   "itens": {...}} with one member per entry, named by the key's text (a map
//   whose keys have no text, such as objects, is not written and is logged).
// - the plain form: the same members without "__Type"; the reader takes the
//   classes from the declared types (the class asked for, the members' types).
//   Object members annotated JSON are stored in this form.
//
// In both forms each field is one member named as declared, the class's
// ancestors' fields first (a field a descendant declares again is written
// once, the descendant's). Integers of 64 bits are JSON integers; Currency,
// Double and the other decimals are numbers; dates are texts
// "yyyy-MM-ddTHH:mm:ss.zzz" (the wall-clock reading, no zone; a zone in a text
// read is dropped, the date and time kept as written, and a TDate keeps the
// date alone, a TTime the time alone: no date passes through the machine's
// zone); enumerations
// are the names of their values; raw bytes are base64 text; a Null or Empty
// variant is null.
//
// Writing never fails: a value that cannot be written is left out and the
// failure goes to the log "Json Converter" ("Erro ao escrever ..."); so is a
// value nested deeper than the reader takes (64 levels below the value written:
// "Profundidade máxima de 64 níveis excedida."). A text holding a lone UTF-16
// surrogate is written with "?" in its place, and that is logged there too. Reading
// raises its first failure after logging it there ("Erro ao ler ..."); the
// objects it had made by then are freed. The reader builds only types the
// registry knows: a "__Type" naming anything else is refused. In the
// debugging mode every token read is traced to the log "JsonLog".
namespace Jsons {

QString serialize(const TValor& valor, bool useGennericConverter = false);
template <class T>
QString serialize(const T& valor, bool useGennericConverter = false)
{
    return serialize(TValor::de(valor), useGennericConverter);
}
// An object by its own run-time class (null: "null").
QString serialize(const TObject* objeto, bool useGennericConverter = false);

// A value of `tipo`; an empty text gives the empty value. Objects made here
// belong to the caller (an object graph: the caller frees every object in it).
TValor deserialize(const TTipo* tipo, const QString& json, bool useGennericConverter = false);
// An object of `classe` (or, in the generic form, of the class "__Type" names,
// which must be `classe` or descend from it); null for an empty text or null.
TObject* deserialize(const TClasse* classe, const QString& json, bool useGennericConverter = false);
template <class T>
T* deserialize(const QString& json, bool useGennericConverter = false)
{
    return static_cast<T*>(deserialize(&T::classeEstatica(), json, useGennericConverter));
}

// What the object helper's toJson/fromJson do: serialize of the object, and
// null for an empty text, else deserialize of the class.
QString toJson(const TObject* objeto, bool useGennericConverter = false);
TObject* fromJson(const TClasse* classe, const QString& json, bool useGennericConverter = false);

}  // namespace Jsons
