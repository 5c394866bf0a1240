#!/usr/bin/env bash
# Configures and builds into build/ (or $KESTRO_BUILD_DIR).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
cmake -S "$RAIZ" -B "$BUILD" -G Ninja "$@" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
