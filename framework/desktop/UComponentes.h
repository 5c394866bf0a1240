#pragma once

#include <vector>

#include <QString>

class QComboBox;
class QMetaObject;
class QObject;
class QWidget;
class TAtributo;
class TClasse;
class TDados;
class TObject;
class TmcLookupComboBox;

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

// --- binding data and values ------------------------------------------------------------

// The binding a control carries (TDados), read from the control when none is given; none
// answers null.
const TClasse* getClasse(const QObject* componente, const TDados* dados = nullptr);
const TAtributo* getAtributo(const QObject* componente, const TDados* dados = nullptr);
const TClasse* getClasseCondicional(const QObject* componente, const TDados* dados = nullptr);
const TAtributo* getAtributoCondicional(const QObject* componente, const TDados* dados = nullptr);
// The title of the control's attribute (the conditional class's attribute for its fields).
QString getTitulo(const QObject* componente);

// Whether the control's binding fits: an edit control bound to a class with an analyser, of
// exactly the object's class when an object is given; a conditional class shares an ancestor
// with that class and is (or descends from) the attribute's class, the element class of a list
// attribute. Never raises.
bool isValido(const QObject* componente, const TObject* objeto, const TDados* dados = nullptr);

// The object a field of a conditional class shows: the object the attribute holds when it is of
// exactly that class, or the attribute list's object of that class; none otherwise.
TObject* getObjetoCondicional(TObject* objeto, const TAtributo* atributo, const TClasse* classeCondicional);

// The object's key as a lookup's key fields hold it (null for no object): its key attribute's
// value, or for a class of several keys the list of their values in key order, so that two
// objects that share their first key are told apart.
QVariant valorChave(const TObject* objeto);
// The item whose object has the same key as the object; -1 for none.
int getIndex(const QComboBox* combo, const TObject* objeto);
// The object of a combo item (a reference's), or none: for an item of the main context's cached
// list, the context's object of the item's key while the context has it.
TObject* getObjetoItem(const QComboBox* combo, int indice);

// A combo's items: for a reference (or whenever `lista` is given) one item per object of the
// list, or of the main context's cached list, showing the reference's display values; for an
// enumeration one item per value. Nothing for a control whose binding does not fit. An item of
// the context's list keeps the object's key, not the object (which a delete may free).
void carregarListaCombo(QComboBox* combo, const std::vector<TObject*>* lista = nullptr);
// A lookup's list as an in-memory dataset: an enumeration's "codigo" and "descricao", a
// reference's key and display fields from the list or the main context's cached list. A
// failure leaves the lookup as it was and raises nothing.
void carregarListaLookup(TmcLookupComboBox* lookup, const std::vector<TObject*>* lista = nullptr);

// The object's value into one control. Raises EObjetoNulo "Objeto não informado para
// atualização." / "Componente não informado para atualização." and "Componente inválido para a atualização.".
void atualizar(TObject* objeto, QObject* componente);
// Every attribute of the object into its control on the form (conditional groups included);
// one control's failure is dropped. Raises EObjetoNulo "Objeto não informado para
// atualização." / "Formulario não informado para atualização.".
void atualizarFormulario(TObject* objeto, QWidget* formulario);

// The control of an attribute on a form: named entity name + attribute name (case ignored),
// else the first edit control bound to exactly that class, attribute and conditional pair.
QWidget* getComponente(QWidget* formulario, const TClasse* classe, const TAtributo* atributo,
                       const TClasse* classeCondicional = nullptr, const TAtributo* atributoCondicional = nullptr);

}  // namespace Componentes
