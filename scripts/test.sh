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

# The Firebird server of the tests: loopback, its own administrator password and folder.
FB_PASTA="$(mktemp -d)"
trap 'bash "$RAIZ/tests/peers/firebird/servidor.sh" parar "$FB_PASTA"; rm -rf "$FB_PASTA"' EXIT
export KESTRO_FB_SERVIDOR="127.0.0.1/26350" KESTRO_FB_PASTA="$FB_PASTA/bancos"
KESTRO_FB_SENHA="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
export KESTRO_FB_SENHA
if ! bash "$RAIZ/tests/peers/firebird/servidor.sh" iniciar "$FB_PASTA" 26350 "$KESTRO_FB_SENHA"; then
  echo "Firebird de teste não iniciou: os testes que o usam falham em CI" >&2
  unset KESTRO_FB_SERVIDOR KESTRO_FB_SENHA KESTRO_FB_PASTA
fi

cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 600
