#pragma once

class QWheelEvent;
class QWidget;

// The mouse wheel over a field whose value it steps (a spin edit, a combo): as on
// every desktop, the field takes the wheel only while the user has focused it (a
// click, Tab); over any other field the turn goes on to what holds the field, so a
// form inside a scroll area scrolls instead of changing the value under the
// pointer. The wheel never gives such a field the focus.
namespace RodaMc {

// Focus by click and Tab only: a field that took the focus from the wheel would
// then take the wheel too. A narrower policy (a field left out of Tab) is kept.
void semFocoPelaRoda(QWidget* campo);

// For the family's members, first thing in their wheelEvent: true when the field
// takes the turn; false leaves the event ignored, so that it goes on to the parent.
bool aceitar(const QWidget* campo, QWheelEvent* evento);

// Puts a plain Qt field of a designed form (a QComboBox, a QAbstractSpinBox) under
// the same rule: its focus policy and a filter of its wheel events, owned by it.
void aplicar(QWidget* campo);

}  // namespace RodaMc
