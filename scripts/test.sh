#!/usr/bin/env bash
# Installs what the tests need, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-san/ (or $KESTRO_SAN_BUILD_DIR), runs the
# fuzz targets for a short fixed time, then every test.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_SAN_BUILD_DIR:-$RAIZ/build-san}"
source "$RAIZ/scripts/test-comum.sh"

construir_sanitizado
KESTRO_FUZZ_SEGUNDOS="${KESTRO_FUZZ_SEGUNDOS:-15}" bash "$RAIZ/scripts/fuzz.sh"

trap encerrar_ambiente_testes EXIT
preparar_ambiente_testes
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 600
