#pragma once

#include <QString>

// What every test may need of its surroundings.
namespace Ambiente {

// Root of the source tree and of the build tree.
QString pastaFontes();
QString pastaBuild();

// True when running under CI (CI=true): a missing peer is then a failure, never a skip.
bool emCI();

// Path of a file under tests/ (for fixtures).
QString arquivoTeste(const QString& relativo);

}  // namespace Ambiente

// Use at the top of a test that needs a peer: in CI a missing peer fails the
// test; locally it is skipped with the reason.
#define EXIGIR_PEER(disponivel, motivo)                                   \
    do {                                                                  \
        if (!(disponivel)) {                                              \
            if (Ambiente::emCI()) {                                       \
                FAIL() << "peer missing in CI: " << (motivo);             \
            } else {                                                      \
                GTEST_SKIP() << "peer missing: " << (motivo);             \
            }                                                             \
        }                                                                 \
    } while (0)
