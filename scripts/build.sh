#!/usr/bin/env bash
# Configures and builds into build/ (or $KESTRO_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_BUILD_DIR:-$RAIZ/build}"
LANCADOR=()
if command -v ccache >/dev/null 2>&1; then
  # paths relative to the checkout, so that another clone of it hits the same cache
  export CCACHE_BASEDIR="$RAIZ"
  # the working folder out of the hash too (debug info names it), or no other clone ever hits
  export CCACHE_NOHASHDIR=true
  LANCADOR=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The common headers precompiled (cmake/Kestro.cmake), which ccache then caches too,
# and line tables only as debug information: a build from nothing takes about half
# the time, and a crash still names files and lines.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake -S "$RAIZ" -B "$BUILD" -G Ninja "${LANCADOR[@]}" -DKESTRO_PCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@" >/dev/null
# KESTRO_JOBS bounds the compilers run at once (several checkouts building side by side)
cmake --build "$BUILD" -j"${KESTRO_JOBS:-$(nproc)}"
