#pragma once

#include <QString>

class QMetaObject;
class TAtributo;

// What the generated forms know of an attribute of an annotated class: which captioned edit
// control shows it, how many characters it takes and how wide its control is. Main thread
// only where widgets are involved; the size rules read only the attribute's metadata.
namespace Componentes {

// The control class of an attribute, tested in this order: a reference to an entity or an
// enumeration gets a lookup, a Booleano-annotated member a check box, a text up to 100
// characters an edit and a longer one a memo, a number the money field, a date or time the
// date field, a Boolean a check box. Any other type raises EClasseNula.
const QMetaObject& getClasse(const TAtributo* atributo);

// The attribute's length in characters: an enumeration's longest title (500 when none), a
// primitive's size, a reference the sum of the lengths of the referenced class's display
// attributes. With `tamanhoParaCds` the fixed-size types (integers, floating numbers, dates,
// Boolean) count 0, as a dataset field needs no size for them; with `tamanhoVisual` the
// length is at least that of the attribute's title.
int getLength(const TAtributo* atributo, bool tamanhoParaCds, bool tamanhoVisual);

// The control's width in pixels: the visual length times MULTIPLICADOR_TAMANHO_CAMPO cut
// toward zero, at least 40; a reference adds room for its search button.
int getWidth(const TAtributo* atributo);

}  // namespace Componentes
