#!/usr/bin/env bash
# Installs what the tests need, builds, runs the fuzz targets for a short fixed
# time, then every test.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"

bash "$RAIZ/scripts/setup.sh"
KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh"

KESTRO_FUZZ_SEGUNDOS="${KESTRO_FUZZ_SEGUNDOS:-15}" bash "$RAIZ/scripts/fuzz.sh"

export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 600
