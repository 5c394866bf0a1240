#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short fixed time.
# KESTRO_FUZZ_BUILD_DIR: build folder (default build-fuzz); KESTRO_FUZZ_SEGUNDOS: seconds per target (default 30).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_FUZZ_BUILD_DIR:-$RAIZ/build-fuzz}"
SEGUNDOS="${KESTRO_FUZZ_SEGUNDOS:-30}"

cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKESTRO_FUZZ=ON -DKESTRO_TESTS=ON -DKESTRO_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_extracao

# the fixtures are the seed corpus; what the run finds stays in the build folder
CORPUS="$BUILD/fuzz/extracao"
mkdir -p "$CORPUS"
cp -n "$RAIZ"/tests/connector/fixtures/xml/* "$CORPUS"/ 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen
"$BUILD/tests/connector/fuzz_extracao" -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$CORPUS"
echo "fuzz: fuzz_extracao ran ${SEGUNDOS}s without a crash"
