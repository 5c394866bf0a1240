#pragma once

#include <ostream>

#include <QString>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}
