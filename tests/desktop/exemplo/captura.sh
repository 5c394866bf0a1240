#!/usr/bin/env bash
# Photographs the list and registration windows of the example program under Xvfb:
#   tests/desktop/exemplo/captura.sh BUILD [PASTA]
# writes PASTA/lista.png and PASTA/cadastro.png (PASTA: docs/ of the checkout). A private
# Firebird server of the tests is started for the run and stopped at its end.
set -euo pipefail
RAIZ="$(cd "$(dirname "$0")/../../.." && pwd)"
BUILD="$(cd "${1:?build folder}" && pwd)"
PASTA="${2:-$RAIZ/docs}"
FB_PASTA="$(mktemp -d)"
PORTA="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
SENHA="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
trap 'bash "$RAIZ/tests/peers/firebird/servidor.sh" parar "$FB_PASTA"; rm -rf "$FB_PASTA"' EXIT
bash "$RAIZ/tests/peers/firebird/servidor.sh" iniciar "$FB_PASTA" "$PORTA" "$SENHA"
mkdir -p "$PASTA"
KESTRO_FB_SERVIDOR="127.0.0.1/$PORTA" KESTRO_FB_SENHA="$SENHA" KESTRO_FB_PASTA="$FB_PASTA/bancos" \
  xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$BUILD/tests/desktop/exemplo/exemplo_visualizacoes" --captura "$PASTA"
