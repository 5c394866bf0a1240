#pragma once

#include <QString>

// The connection a data-access object is made with: a framework object that the
// type registry does not describe.
class TConexaoRegistro {
public:
    QString nome;
};
