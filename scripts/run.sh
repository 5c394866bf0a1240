#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it in a fresh program
# folder beside local stand-ins of the service API, the download server and the
# object storage (scripts/demo.sh), so that a send cycle can be watched on one machine.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
bash "$RAIZ/scripts/setup.sh"
KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh"
exec bash "$RAIZ/scripts/demo.sh" "$BUILD/connector/KestroConnect"
