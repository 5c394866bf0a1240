#!/usr/bin/env bash
# Opens the example program of the generic windows (the orders of tests/desktop/exemplo)
# against a private Firebird server that it starts for the run on a free loopback port,
# with an administrator password of its own, and stops when the program ends:
#   bash tests/desktop/exemplo/abrir.sh PASTA [argumentos do programa]
# The example's database is PASTA/exemplo.fdb: made and filled with the example's orders
# the first time, kept afterwards, so that what was saved in the windows is there the next
# time. The program is built first into build/ (or $KESTRO_BUILD_DIR).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
PASTA="${1:?uso: abrir.sh PASTA (a pasta onde o banco do exemplo fica guardado)}"
mkdir -p "$PASTA"
PASTA="$(cd "$PASTA" && pwd)"
shift

bash "$RAIZ/scripts/setup.sh"
if [ -f "$BUILD/build.ninja" ]; then
  cmake --build "$BUILD" --target exemplo_visualizacoes
else
  KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh"
fi

FB_PASTA="$(mktemp -d)"
PORTA="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
SENHA="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
trap 'bash "$RAIZ/tests/peers/firebird/servidor.sh" parar "$FB_PASTA"; rm -rf "$FB_PASTA"' EXIT
trap "exit 130" INT TERM
bash "$RAIZ/tests/peers/firebird/servidor.sh" iniciar "$FB_PASTA" "$PORTA" "$SENHA"
echo "exemplo: Firebird em 127.0.0.1:$PORTA; banco guardado em $PASTA/exemplo.fdb"
KESTRO_FB_SERVIDOR="127.0.0.1/$PORTA" KESTRO_FB_SENHA="$SENHA" KESTRO_FB_PASTA="$FB_PASTA/bancos" \
  "$BUILD/tests/desktop/exemplo/exemplo_visualizacoes" --pasta "$PASTA" "$@"
