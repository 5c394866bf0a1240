#!/usr/bin/env bash
# Installs what the tests need, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-san/ (or $KESTRO_SAN_BUILD_DIR), runs the
# fuzz targets for a short fixed time, then every test.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_SAN_BUILD_DIR:-$RAIZ/build-san}"

bash "$RAIZ/scripts/setup.sh"
# -O1: a sanitized build at -O2 takes longer to compile and finds nothing more;
# the benchmarks belong to the plain build of scripts/build.sh.
echo "test: building with -fsanitize=address,undefined (-O1) into $BUILD"
KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh" -DKESTRO_SANITIZAR=ON -DKESTRO_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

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
