#!/usr/bin/env bash
# Client certificates of the test PKI, made at test time beside the CA of
# gerar_pki.sh (ca.pem, ca.key in the same folder), and the certificate of the
# stand-in DF-e services (dfe_servidor.pem, dfe_servidor.key).
#
#   gerar_pki_clientes.sh <folder> [password]
#
# Writes, each as <name>.pem (certificate), <name>.key (PKCS#8 key, no password)
# and <name>.pfx (PKCS#12 with the password, modern encryption):
#   ecnpj       e-CNPJ of "EMPRESA TESTE LTDA", CNPJ 11222333000181 in the
#               ICP-Brasil SAN (2.16.76.1.3.3), responsible person's CPF in 2.16.76.1.3.4
#   ecpf        e-CPF of "FULANO DE TAL", CPF 12345678909 in 2.16.76.1.3.1
#   vencido     the e-CNPJ holder, expired yesterday
#   vence_hoje  the e-CNPJ holder, valid until 23:59:59 UTC today
#   outra_ca    the e-CNPJ holder issued by another CA (outra_ca_raiz.pem)
# and legado.pfx: the e-CNPJ in a PKCS#12 with the legacy encryption (RC2/3DES)
# that most real A1 files use.
set -euo pipefail

AQUI="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PASTA="${1:?folder}"
SENHA="${2:-1234}"
mkdir -p "$PASTA"
cd "$PASTA"

# The CA comes from gerar_pki.sh (ca.pem, ca.key); made here only when that script
# is missing or named it otherwise.
if [ ! -f ca.pem ] || [ ! -f ca.key ]; then
  if [ -f "$AQUI/gerar_pki.sh" ]; then
    bash "$AQUI/gerar_pki.sh" "$PASTA" >/dev/null 2>&1 || true
  fi
fi
if [ ! -f ca.pem ] || [ ! -f ca.key ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
    -subj "/C=BR/O=Kestro Testes/CN=AC Teste Kestro" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
fi
# The stand-in DF-e services' own certificate for 127.0.0.1 and localhost, from that CA.
openssl req -newkey rsa:2048 -nodes -keyout dfe_servidor.key -out dfe_servidor.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nextendedKeyUsage=serverAuth\n' > dfe_servidor.ext
openssl x509 -req -in dfe_servidor.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
  -extfile dfe_servidor.ext -out dfe_servidor.pem 2>/dev/null
rm -f dfe_servidor.csr dfe_servidor.ext

CNPJ=11222333000181
CPF=12345678909
RAZAO="EMPRESA TESTE LTDA"
PESSOA="FULANO DE TAL"

# otherName values as ICP-Brasil writes them: an OCTET STRING of ASCII digits.
# 2.16.76.1.3.4: birth date (8), CPF (11), NIS (11), RG (15), issuer+UF (6)
DADOS_RESPONSAVEL="01011980${CPF}00000000000000000000000000SSPSP "
DADOS_PESSOA="01011980${CPF}00000000000000000000000000SSPSP "

extensoes() {
  # $1 kind: ecnpj or ecpf
  if [ "$1" = ecpf ]; then
    cat <<CFG
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = @san
[san]
otherName.1 = 2.16.76.1.3.1;FORMAT:ASCII,OCTETSTRING:${DADOS_PESSOA}
otherName.2 = 2.16.76.1.3.6;FORMAT:ASCII,OCTETSTRING:000000000000
email.1 = fulano@teste.com.br
CFG
  else
    cat <<CFG
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = @san
[san]
otherName.1 = 2.16.76.1.3.4;FORMAT:ASCII,OCTETSTRING:${DADOS_RESPONSAVEL}
otherName.2 = 2.16.76.1.3.2;FORMAT:ASCII,OCTETSTRING:${PESSOA}
otherName.3 = 2.16.76.1.3.3;FORMAT:ASCII,OCTETSTRING:${CNPJ}
otherName.4 = 2.16.76.1.3.7;FORMAT:ASCII,OCTETSTRING:000000000000
email.1 = contato@teste.com.br
CFG
  fi
}

# Signs a request with `openssl ca` so that start and end dates can be exact.
emitir() {
  # $1 name, $2 kind, $3 CA cert, $4 CA key, $5 start (YYYYMMDDHHMMSSZ), $6 end
  local nome="$1" tipo="$2" cacert="$3" cakey="$4" inicio="$5" fim="$6" cn
  if [ "$tipo" = ecpf ]; then cn="${PESSOA}:${CPF}"; else cn="${RAZAO}:${CNPJ}"; fi
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$nome.key" 2>/dev/null
  openssl req -new -key "$nome.key" -out "$nome.csr" \
    -subj "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=${cn}" 2>/dev/null
  local db="ca_$nome.db"
  rm -rf "$db"; mkdir -p "$db"; : > "$db/index.txt"
  openssl rand -hex 16 > "$db/serial"
  { echo "[ca]"; echo "default_ca = ca_teste"; echo "[ca_teste]"
    echo "database = $db/index.txt"; echo "serial = $db/serial"; echo "new_certs_dir = $db"
    echo "default_md = sha256"; echo "policy = politica"; echo "unique_subject = no"; echo "preserve = yes"
    echo "copy_extensions = none"; echo "x509_extensions = ext"
    echo "[politica]"; echo "commonName = supplied"; echo "organizationName = optional"
    echo "organizationalUnitName = optional"; echo "countryName = optional"
    echo "[ext]"; extensoes "$tipo"; } > "$db/ca.cnf"
  openssl ca -batch -notext -config "$db/ca.cnf" -cert "$cacert" -keyfile "$cakey" \
    -startdate "$inicio" -enddate "$fim" -in "$nome.csr" -out "$nome.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$nome.key" -in "$nome.pem" -certfile "$cacert" \
    -name "$cn" -passout "pass:$SENHA" -out "$nome.pfx"
  rm -rf "$db" "$nome.csr"
}

ONTEM=$(date -u -d yesterday +%Y%m%d000000Z)
HA_DOIS_ANOS=$(date -u -d '2 years ago' +%Y%m%d000000Z)
HOJE_FIM=$(date -u +%Y%m%d235959Z)
UM_ANO=$(date -u -d '1 year' +%Y%m%d000000Z)

emitir ecnpj ecnpj ca.pem ca.key "$ONTEM" "$UM_ANO"
emitir ecpf ecpf ca.pem ca.key "$ONTEM" "$UM_ANO"
emitir vencido ecnpj ca.pem ca.key "$HA_DOIS_ANOS" "$ONTEM"
emitir vence_hoje ecnpj ca.pem ca.key "$ONTEM" "$HOJE_FIM"

# Another authority that the stand-in services do not trust.
openssl req -x509 -newkey rsa:2048 -nodes -keyout outra_ca_raiz.key -out outra_ca_raiz.pem -days 3650 \
  -subj "/C=BR/O=Outra AC/CN=Outra AC Raiz" 2>/dev/null
emitir outra_ca ecnpj outra_ca_raiz.pem outra_ca_raiz.key "$ONTEM" "$UM_ANO"

# The e-CNPJ with the legacy PKCS#12 encryption.
openssl pkcs12 -export -legacy -inkey ecnpj.key -in ecnpj.pem -certfile ca.pem \
  -name "${RAZAO}:${CNPJ}" -passout "pass:$SENHA" -out legado.pfx

chmod 600 ./*.key ./*.pfx
