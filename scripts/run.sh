#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
bash "$RAIZ/scripts/setup.sh"
KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh"
exec "$BUILD/connector/KestroConnect" "$@"
