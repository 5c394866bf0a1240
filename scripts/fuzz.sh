#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short fixed time.
# KESTRO_FUZZ_BUILD_DIR: build folder (default build-fuzz); KESTRO_FUZZ_SEGUNDOS: seconds per target (default 30).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_FUZZ_BUILD_DIR:-$RAIZ/build-fuzz}"
SEGUNDOS="${KESTRO_FUZZ_SEGUNDOS:-30}"

LANCADOR=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$RAIZ" CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  LANCADOR=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${LANCADOR[@]}" \
  -DKESTRO_FUZZ=ON -DKESTRO_TESTS=ON -DKESTRO_BENCHMARKS=OFF -DKESTRO_PCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_extracao fuzz_retorno_dfe

export QT_QPA_PLATFORM=offscreen

# rodar <target binary> <corpus folder> [seed files...]: what a run finds stays in
# the build folder's corpus; the seeds are copied in without replacing it
rodar() {
  local alvo="$1" corpus="$2"
  shift 2
  mkdir -p "$corpus"
  if [ "$#" -gt 0 ]; then
    cp -n "$@" "$corpus"/ 2>/dev/null || true
  fi
  "$alvo" -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
  echo "fuzz: $(basename "$alvo") ran ${SEGUNDOS}s without a crash"
}

# the XML fixtures are the extraction's seed corpus
rodar "$BUILD/tests/connector/envio/fuzz_extracao" "$BUILD/fuzz/extracao" "$RAIZ"/tests/connector/fixtures/xml/*
# the DF-e stand-in's answers (every cStat it gives, each document kind) are the
# answer reading's seed corpus, made afresh from the stand-in's own code
SEMENTES_DFE="$BUILD/fuzz/sementes_retorno_dfe"
rm -rf "$SEMENTES_DFE"
python3 "$RAIZ/tests/peers/dfe/gerar_corpus_retorno.py" "$SEMENTES_DFE" >/dev/null
rodar "$BUILD/tests/platform/fuzz_retorno_dfe" "$BUILD/fuzz/retorno_dfe" "$SEMENTES_DFE"/*
