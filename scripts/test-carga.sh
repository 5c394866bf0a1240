#!/usr/bin/env bash
# The test command on a busy machine: builds like scripts/test.sh (the fuzz targets
# aside), then runs every sanitized test with twice as many tests at once as the machine
# has cores, twice in a row. KESTRO_CARGA_CPU=1 also keeps a busy loop on every core
# while the tests run. A test that waits for a fixed time instead of for what it needs
# fails here; the run ends with 1 when either round had a failure.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_SAN_BUILD_DIR:-$RAIZ/build-san}"
source "$RAIZ/scripts/test-comum.sh"

construir_sanitizado

OCUPANTES=()
encerrar() {
  for pid in "${OCUPANTES[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  encerrar_ambiente_testes
}
trap encerrar EXIT
preparar_ambiente_testes

NUCLEOS="$(nproc)"
if [ "${KESTRO_CARGA_CPU:-0}" = 1 ]; then
  for _ in $(seq 1 "$NUCLEOS"); do
    (while :; do :; done) &
    OCUPANTES+=("$!")
  done
  echo "test-carga: a busy loop on each of the $NUCLEOS cores"
fi

cd "$BUILD"
falhas=0
for rodada in 1 2; do
  inicio=$SECONDS
  if ctest --output-on-failure -j"$((2 * NUCLEOS))" --timeout 600; then
    echo "test-carga: round $rodada of 2 passed in $((SECONDS - inicio)) s at -j$((2 * NUCLEOS))"
  else
    echo "test-carga: round $rodada of 2 FAILED after $((SECONDS - inicio)) s at -j$((2 * NUCLEOS))"
    falhas=1
  fi
done
exit "$falhas"
