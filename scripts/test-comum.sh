# What the test commands share (scripts/test.sh, scripts/test-carga.sh), sourced by them:
# the sanitized build and the environment its tests run in.
# RAIZ: the checkout; BUILD: the sanitized build folder.

# Installs what the tests need and builds everything, program, libraries and tests, with
# AddressSanitizer and UndefinedBehaviorSanitizer into $BUILD.
construir_sanitizado() {
  bash "$RAIZ/scripts/setup.sh"
  # -O1: a sanitized build at -O2 takes longer to compile and finds nothing more;
  # the benchmarks belong to the plain build of scripts/build.sh.
  KESTRO_BUILD_DIR="$BUILD" bash "$RAIZ/scripts/build.sh" -DKESTRO_SANITIZAR=ON -DKESTRO_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  # what the tests were really compiled with, as the compiler was called
  echo "test: sanitized build in $BUILD; a test unit was compiled with:"
  python3 - "$BUILD/compile_commands.json" <<'PY'
import json, sys
comandos = json.load(open(sys.argv[1]))
print("  " + next(c["command"] for c in comandos if "/tests/" in c["file"] and "-fsanitize=" in c["command"]).split(" -o ")[0])
PY
}

# The environment of the tests, with the Firebird server of the tests started;
# encerrar_ambiente_testes stops it (the caller's exit trap).
preparar_ambiente_testes() {
  export QT_QPA_PLATFORM=offscreen
  # A memory error ends the process that meets it (AddressSanitizer's default), and so
  # does undefined behaviour (print_stacktrace for where it came from). Leak detection is
  # off: Qt and the plugins it loads keep what they allocated until the process exits,
  # and every test would end with those reports.
  export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

  # The Firebird server of the tests: loopback, its own administrator password and folder
  # (KESTRO_FB_PORTA sets its port, so that two checkouts can run their tests side by side).
  FB_PORTA="${KESTRO_FB_PORTA:-26350}"
  FB_PASTA="$(mktemp -d)"
  export KESTRO_FB_SERVIDOR="127.0.0.1/$FB_PORTA" KESTRO_FB_PASTA="$FB_PASTA/bancos"
  KESTRO_FB_SENHA="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  export KESTRO_FB_SENHA
  if ! bash "$RAIZ/tests/peers/firebird/servidor.sh" iniciar "$FB_PASTA" "$FB_PORTA" "$KESTRO_FB_SENHA"; then
    echo "Firebird de teste não iniciou: os testes que o usam falham em CI" >&2
    unset KESTRO_FB_SERVIDOR KESTRO_FB_SENHA KESTRO_FB_PASTA
  fi
}

encerrar_ambiente_testes() {
  if [ -n "${FB_PASTA:-}" ]; then
    bash "$RAIZ/tests/peers/firebird/servidor.sh" parar "$FB_PASTA"
    rm -rf "$FB_PASTA"
  fi
}
