#!/usr/bin/env bash
# Test PKI, made at test time with the openssl CLI into the given folder:
#   ca.pem / ca.key                 the test certificate authority
#   servidor.pem / servidor.key     server certificate for 127.0.0.1, ::1 and localhost
#   servidor-cadeia.pem             server certificate followed by the CA
# Nothing here is a real secret: every key lives only in the test's temporary folder.
# Running it again on a folder that already has the files keeps them.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "uso: $0 <pasta>" >&2
  exit 2
fi
PASTA="$1"
mkdir -p "$PASTA"
cd "$PASTA"
umask 077

DIAS=3650

# --- authority and server ---------------------------------------------------
if [ ! -s ca.pem ] || [ ! -s ca.key ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$DIAS" \
    -keyout ca.key -out ca.pem -subj "/C=BR/O=Kestro Testes/CN=Kestro Testes CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
fi

if [ ! -s servidor.pem ] || [ ! -s servidor.key ]; then
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout servidor.key -out servidor.csr \
    -subj "/C=BR/O=Kestro Testes/CN=localhost" 2>/dev/null
  cat > servidor.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost
EXT
  openssl x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days "$DIAS" -sha256 \
    -extfile servidor.ext -out servidor.pem 2>/dev/null
  rm -f servidor.csr servidor.ext
  cat servidor.pem ca.pem > servidor-cadeia.pem
fi

# --- client certificates ------------------------------------------------------
# (added by the certificates' tests: e-CNPJ with the ICP-Brasil SAN, expired, ...)
