/*
 * Gives tests their folders, fixed at compile time, and reads the CI state from the environment.
 */
#include "comum/Ambiente.h"

#include <cstdlib>
#include <cstring>

namespace Ambiente {

QString pastaFontes()
{
    return QStringLiteral(KESTRO_SOURCE_DIR);
}

QString pastaBuild()
{
    return QStringLiteral(KESTRO_BINARY_DIR);
}

bool emCI()
{
    const char* ci = std::getenv("CI");
    // An unset CI, "1" or "TRUE" gives false; strcmp must not receive null.
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

QString arquivoTeste(const QString& relativo)
{
    return pastaFontes() + QStringLiteral("/tests/") + relativo;
}

}  // namespace Ambiente
