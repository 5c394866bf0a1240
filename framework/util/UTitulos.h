#pragma once

#include <QString>

// Display titles from identifiers: "dataEmissao" -> "data Emissão",
// "ID_EMPRESA" -> "ID EMPRESA", "codigoCidade" without its prefix -> "Cidade".
namespace Titulos {

// separarTitulo: "_" becomes a blank and a blank goes between a lower-case letter
// and a following capital or digit. removerPrefixo: everything up to the first
// blank is dropped. Words longer than two characters ending in "ao" end in "ão".
QString getTitulo(const QString& tituloGenerico, bool separarTitulo = true, bool removerPrefixo = false);

}  // namespace Titulos
