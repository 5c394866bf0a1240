#!/usr/bin/env bash
# Builds the concurrency tests with ThreadSanitizer into build-tsan/ (or
# $KESTRO_TSAN_BUILD_DIR) and runs them: the task pool and its close at the program's
# end, the hand-over to the main thread, the log writer, the per-thread regex engines
# and stopwatches, and the object model's tests (the class analyser and the registry of
# auxiliary values are shared between threads).
# Any race reported outside the suppressions of tests/tsan.supp fails the run.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KESTRO_TSAN_BUILD_DIR:-$RAIZ/build-tsan}"

UTIL=(test_UHelpers test_ULog test_URegex test_UCronometro test_UTarefas)
# The close is never undone: each of their tests runs in a process of its own.
SOZINHOS=(test_UEncerramento)
OBJETOS=()
for f in "$RAIZ"/tests/objectmodel/test_*.cpp; do
  OBJETOS+=("$(basename "$f" .cpp)")
done

LANCADOR=()
if command -v ccache >/dev/null 2>&1; then
  LANCADOR=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$RAIZ" -B "$BUILD" -G Ninja "${LANCADOR[@]}" -DKESTRO_TSAN=ON -DKESTRO_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j"${KESTRO_JOBS:-$(nproc)}" --target "${UTIL[@]}" "${SOZINHOS[@]}" "${OBJETOS[@]}"

# halt_on_error: the first unsuppressed race ends the test with a failure.
export TSAN_OPTIONS="suppressions=$RAIZ/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen KESTRO_SOURCE_DIR="$RAIZ" KESTRO_BINARY_DIR="$BUILD"

falhas=0
for t in "${UTIL[@]}"; do
  echo "tsan: $t"
  if ! "$BUILD/tests/util/$t" --gtest_brief=1; then
    echo "tsan: $t FAILED"
    falhas=1
  fi
done
for t in "${SOZINHOS[@]}"; do
  for caso in $("$BUILD/tests/util/$t" --gtest_list_tests | awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}'); do
    echo "tsan: $t $caso"
    if ! "$BUILD/tests/util/$t" --gtest_brief=1 --gtest_filter="$caso"; then
      echo "tsan: $t $caso FAILED"
      falhas=1
    fi
  done
done
(cd "$BUILD" && ctest -L objectmodel --output-on-failure -j"${KESTRO_JOBS:-$(nproc)}" --timeout 600) || falhas=1

if ((falhas)); then
  echo "tsan: FAILED"
  exit 1
fi
echo "tsan: ok"
