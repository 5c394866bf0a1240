#!/usr/bin/env bash
# Configures and builds into build/ (or $KESTRO_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
LANCADOR=()
if command -v ccache >/dev/null 2>&1; then
  # paths relative to the checkout, so that another clone of it hits the same cache
  export CCACHE_BASEDIR="$RAIZ"
  LANCADOR=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$RAIZ" -B "$BUILD" -G Ninja "${LANCADOR[@]}" "$@" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
