#!/usr/bin/env bash
# The long run of the random input on the example's windows (the test run checks a few seeds):
#   bash tests/desktop/exemplo/aleatorio.sh [SEMENTES] [PASSOS]
# SEMENTES: a range "a-b" or a list "a,b,c" (default 1-100); PASSOS: steps per seed (default
# 800). Runs the sanitized build's test (build-san/, or $KESTRO_BUILD_DIR) against a private
# Firebird server that it starts on a free loopback port and stops at the end. Each failing
# seed prints its steps and the line that replays it.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build-san}"
SEMENTES="${1:-1-100}"
PASSOS="${2:-800}"
cmake --build "$BUILD" --target test_EntradaAleatoria

FB_PASTA="$(mktemp -d)"
PORTA="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
SENHA="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
trap 'bash "$RAIZ/tests/peers/firebird/servidor.sh" parar "$FB_PASTA"; rm -rf "$FB_PASTA"' EXIT
trap "exit 130" INT TERM
bash "$RAIZ/tests/peers/firebird/servidor.sh" iniciar "$FB_PASTA" "$PORTA" "$SENHA"
export KESTRO_FB_SERVIDOR="127.0.0.1/$PORTA" KESTRO_FB_SENHA="$SENHA" KESTRO_FB_PASTA="$FB_PASTA/bancos"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" KESTRO_ALEATORIO_PASSOS="$PASSOS"
# one process per seed: a seed that ends in a sanitizer report does not take the others with it
falhas=()
for parte in ${SEMENTES//,/ }; do
  for semente in $(seq "${parte%-*}" "${parte#*-}"); do
    if ! KESTRO_ALEATORIO_SEMENTES="$semente" "$BUILD/tests/desktop/exemplo/test_EntradaAleatoria" \
        > "$FB_PASTA/semente_$semente.log" 2>&1; then
      falhas+=("$semente")
      tail -n 60 "$FB_PASTA/semente_$semente.log"
    fi
  done
done
echo "sementes que falharam (${#falhas[@]}): ${falhas[*]:-nenhuma}"
[ "${#falhas[@]}" -eq 0 ]
