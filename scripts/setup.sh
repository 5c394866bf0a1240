#!/usr/bin/env bash
# Installs everything the program and its tests need on Debian 12.
# Quick when everything is already there: apt-get runs only for missing packages.
set -euo pipefail

PACOTES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev sqlite3
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-server-core firebird3.0-utils
  libcurl4-openssl-dev libzip-dev libdeflate-dev zlib1g-dev zipcmp unzip zip
  libxml2-dev libxmlsec1-dev libxmlsec1-openssl xmlsec1
  libssl-dev openssl
  nlohmann-json3-dev libjwt-dev
  libp11-dev softhsm2 opensc
  googletest libgtest-dev libgmock-dev libbenchmark-dev rclone
  python3 python3-aiosmtpd python3-botocore
  tzdata
  libxcb1-dev
  xvfb xauth x11-apps
  clang libclang-rt-14-dev lld
)

faltando=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltando+=("$p")
  fi
done

# Node.js may come from another source with its own npm: take Debian's only when there is none
if ! command -v npm >/dev/null 2>&1; then faltando+=(nodejs npm); fi

if ((${#faltando[@]})); then
  echo "setup: installing ${faltando[*]}"
  SUDO=()
  if [ "$(id -u)" != 0 ]; then SUDO=(sudo -E); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${faltando[@]}"
fi

# npm peers of the tests, into the project's own folder
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PEERS="$RAIZ/tests/peers"
if [ -f "$PEERS/package.json" ]; then
  if [ ! -d "$PEERS/node_modules" ] || [ "$PEERS/package.json" -nt "$PEERS/node_modules/.setup-stamp" ]; then
    (cd "$PEERS" && npm install --no-audit --no-fund --loglevel=error)
    touch "$PEERS/node_modules/.setup-stamp"
  fi
fi
echo "setup: ok"
