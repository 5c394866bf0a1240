#!/usr/bin/env bash
# Ends with 1, saying so, while a Kestro Connect of this user runs: the program
# holds an exclusive lock on "GlobalKestroConnect" in $XDG_RUNTIME_DIR
# (/tmp/kestro-<uid> when it is unset) for as long as it runs. scripts/run.sh and
# scripts/demo.sh run this first, before they build, start stand-ins or make a
# folder.
set -euo pipefail
PASTA="${XDG_RUNTIME_DIR:-/tmp/kestro-$(id -u)}"
TRAVA="$PASTA/GlobalKestroConnect"
# no lock file: the program never ran here
[ -f "$TRAVA" ] || exit 0
if ! flock -n "$TRAVA" true; then
  echo "Já há outra instância do Kestro Connect aberta, verifique no Gerenciador de Tarefas e tente novamente." >&2
  exit 1
fi
