#pragma once

#include <QString>

// Display formats of numbers as the form files write them: up to three
// sections separated by ";" (positive, negative, zero); in a section "0" is a
// digit always shown, "#" a digit shown when needed, "," anywhere in the number
// asks for thousands separators, "." begins the decimals, and any other
// character (or text between quotes) is written as it stands. A negative
// number without a section of its own gets "-" in front of the first section;
// in its own section it is written without sign. Separators are the Brazilian
// ones (thousands ".", decimals ",").
namespace FormatoExibicao {

QString formatar(double valor, const QString& formato);

// The format that a currency field with `casas` decimals shows: ",0.00;(,0.00)" for 2.
QString formatoMoeda(int casas);

}  // namespace FormatoExibicao
