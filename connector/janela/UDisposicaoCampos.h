#pragma once

class QLineEdit;
class QScrollArea;
class QString;
class QWidget;
class TBoundLabel;

// Room for the captioned fields of a page. A caption stands above its field,
// outside the page's layout: the layout is told the height a caption takes
// between rows and the width it takes beside its field, and a field that shows
// a value of known shape is told the width of that value.
namespace DisposicaoCampos {

// The width a line edit needs to show `amostra` whole: the text by the edit's
// font, the free space and cursor the edit keeps beside it, and the frame its
// style draws.
int larguraTexto(const QLineEdit* campo, const QString& amostra);

// The space a caption needs above its field: its height and a gap that keeps
// it off the row above. Used as the space between rows and above the first.
int espacoRotulo(const TBoundLabel* rotulo);

// Keeps the field at least `largura` wide and at least as wide as its caption,
// also when the caption's text changes later.
void reservarLargura(QWidget* campo, TBoundLabel* rotulo, int largura = 0);

// The page inside a frameless scroll area that gives it all its room: where
// there is less than the page's least size, the page scrolls instead of
// squeezing its fields and captions over each other. The area takes the page.
QScrollArea* rolavel(QWidget* pagina);

}  // namespace DisposicaoCampos
