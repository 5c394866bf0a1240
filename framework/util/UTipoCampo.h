#pragma once

// The type of a field: the one field-type enumeration of the framework, for the
// in-memory dataset's fields, the catalogue's columns and the attributes of
// entity classes alike. Desconhecido: not known (yet).
enum class TTipoCampo { Desconhecido, Texto, Inteiro, Decimal, Data, Hora, DataHora, Booleano, Blob };
