#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it in a fresh program
# folder beside local stand-ins of the service API, the download server and the
# object storage (scripts/demo.sh), so that a send cycle can be watched on one machine.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
# one program per user: a second one would end at its start, after all the work below
bash "$RAIZ/scripts/verificar_instancia.sh"
bash "$RAIZ/scripts/setup.sh"
KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh"
exec bash "$RAIZ/scripts/demo.sh" "$BUILD/connector/KestroConnect"
