#!/usr/bin/env bash
# Watch a real send cycle on one machine: starts the stand-in service API and
# download server (tests/peers/servico) and s3rver (tests/peers/s3) on loopback,
# makes a fresh program folder with a few fixture XML documents and installation
# settings pointing at them, and starts the program there. Everything it starts
# is stopped when the program ends.
#
#   bash scripts/demo.sh [path of the built KestroConnect]
#
# The account is bound at start-up; "Enviar agora" sends the documents of the
# folder "Notas" two seconds later, and the "Enviados" tab lists them.
# KESTRO_DEMO_DIR chooses the folder (default: a new temporary one, kept at the end
# so that its database and logs can be looked at).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROGRAMA="${1:-${KESTRO_BUILD_DIR:-$RAIZ/build}/connector/KestroConnect}"
PEERS="$RAIZ/tests/peers"
HASH="demo01"

# one program per user: a second one would end at its start, after the stand-ins and the folder were made
bash "$RAIZ/scripts/verificar_instancia.sh"
[ -x "$PROGRAMA" ] || { echo "demo: program not found: $PROGRAMA (build it with scripts/build.sh)" >&2; exit 1; }
for c in python3 node openssl sqlite3; do
  command -v "$c" >/dev/null || { echo "demo: '$c' is missing (run scripts/setup.sh)" >&2; exit 1; }
done
[ -d "$PEERS/node_modules/s3rver" ] || { echo "demo: s3rver is missing (run scripts/setup.sh)" >&2; exit 1; }

DEMO="${KESTRO_DEMO_DIR:-$(mktemp -d -t kestro-demo-XXXXXX)}"
PASTA="$DEMO/Kestro Connect"
mkdir -p "$DEMO/pki" "$DEMO/servico/estado" "$DEMO/servico/arquivos" "$DEMO/s3/dados" "$DEMO/config" "$PASTA/Notas"
echo "demo: folder $DEMO"

PIDS=()
parar() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap parar EXIT
trap "exit 130" INT TERM

# test PKI: the stand-in's server certificate and the CA the program trusts
bash "$PEERS/pki/gerar_pki.sh" "$DEMO/pki" >/dev/null

# the download server's files: the database and a version list naming this version
VERSAO="$(sed -n 's/^project(KestroConnect VERSION \([0-9.]*\).*/\1/p' "$RAIZ/CMakeLists.txt")"
mkdir -p "$DEMO/servico/arquivos/ruvididuzudode/Outros/KestroConnect"
rm -f "$DEMO/servico/arquivos/ruvididuzudode/Outros/KestroConnect/KestroConnect.db"
sqlite3 "$DEMO/servico/arquivos/ruvididuzudode/Outros/KestroConnect/KestroConnect.db" \
  < "$PEERS/servico/KestroConnect.sql"
cat > "$DEMO/servico/arquivos/ruvididuzudode/InstalacoesAtualizacoes.xml" <<EOF
<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="NOME" fieldtype="string" WIDTH="60"/><FIELD attrname="VERSAO_ATUALIZACAO" fieldtype="string" WIDTH="20"/><FIELD attrname="ARQUIVO_ATUALIZACAO" fieldtype="string" WIDTH="200"/><FIELD attrname="CHECKSUM_ATUALIZACAO" fieldtype="string" WIDTH="32"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW RowState="4" NOME="KestroConnect" VERSAO_ATUALIZACAO="$VERSAO" ARQUIVO_ATUALIZACAO="KestroConnectSetup.exe" CHECKSUM_ATUALIZACAO="00"/></ROWDATA></DATAPACKET>
EOF

# what the stand-in service answers: a bound account that may send
cat > "$DEMO/servico/estado/roteiro.json" <<EOF
{"geracao": 1, "funcoes": {
 "1": [{"corpo": "/cliente/Contabilidade Modelo/-cliente/ /emissor/Comercio Exemplo Ltda/-emissor/ /inscricaoEmissor/11222333000181/-inscricaoEmissor/ /inscricaoCliente/99888777000166/-inscricaoCliente/ /id/77/-id/ /sqlite/1/-sqlite/ /filtro/2024-01-01/-filtro/"}],
 "3": [{"corpo": "/status/0/-status/ /filtro/2024-01-01/-filtro/"}],
 "4": [{"corpo": "0"}],
 "8": [{"corpo": "0"}],
 "10": [{"corpo": "/sqlite/1/-sqlite/"}],
 "11": [{"corpo": "0"}],
 "12": [{"corpo": "/valorAtual/0/-valorAtual/ /valorLimite/1000/-valorLimite/"}]
}}
EOF

# stand-in service and download server; it ends when its standard input closes,
# so it reads from a pipe this script keeps open
mkfifo "$DEMO/servico/entrada"
exec 3<>"$DEMO/servico/entrada"
python3 "$PEERS/servico/servico.py" --estado "$DEMO/servico/estado" --pki "$DEMO/pki" \
  --arquivos "$DEMO/servico/arquivos" <&3 &
PIDS+=($!)
for _ in $(seq 1 150); do [ -f "$DEMO/servico/estado/portas.json" ] && break; sleep 0.1; done
[ -f "$DEMO/servico/estado/portas.json" ] || { echo "demo: the stand-in service did not start" >&2; exit 1; }
PORTA_SERVICO="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["servico"])' "$DEMO/servico/estado/portas.json")"
PORTA_DOWNLOAD="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["download"])' "$DEMO/servico/estado/portas.json")"

# object storage: s3rver behind its recording proxy, with the demo's own key pair
CONTA_S3="KESTRODEMO"
CHAVE_S3="$(openssl rand -hex 16)"
mkfifo "$DEMO/s3/entrada"
exec 4<>"$DEMO/s3/entrada"
node "$PEERS/s3/servidor.js" --pasta "$DEMO/s3/dados" --log "$DEMO/s3/requisicoes.jsonl" \
  --conta "$CONTA_S3" --chave "$CHAVE_S3" <&4 > "$DEMO/s3/pronto.json" &
PIDS+=($!)
for _ in $(seq 1 150); do [ -s "$DEMO/s3/pronto.json" ] && break; sleep 0.1; done
[ -s "$DEMO/s3/pronto.json" ] || { echo "demo: s3rver did not start" >&2; exit 1; }
PORTA_S3="$(python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["porta"])' "$DEMO/s3/pronto.json")"

# the program folder: the program named after the account, its settings, the documents
cp "$PROGRAMA" "$PASTA/KestroConnect_$HASH"
cp "$RAIZ/tests/connector/fixtures/xml/nfe55_emitente.xml" "$RAIZ/tests/connector/fixtures/xml/nfce65.xml" \
   "$RAIZ/tests/connector/fixtures/xml/cte57_remetente.xml" "$PASTA/Notas/"
( umask 077
  cat > "$PASTA/instalacao.ini" <<EOF
[Instalacao]
ServidorServico=127.0.0.1:$PORTA_SERVICO
ServidorDownload=127.0.0.1:$PORTA_DOWNLOAD
ArquivoCA=$DEMO/pki/ca.pem
ArmazenamentoEndpoint=127.0.0.1:$PORTA_S3
ArmazenamentoProtocolo=http
ArmazenamentoConta=$CONTA_S3
ArmazenamentoChave=$CHAVE_S3
EOF
)

echo "demo: service 127.0.0.1:$PORTA_SERVICO, downloads 127.0.0.1:$PORTA_DOWNLOAD, storage 127.0.0.1:$PORTA_S3"
echo "demo: click \"Enviar agora\"; the objects land in $DEMO/s3/dados"
# the session's autostart entry goes to the demo folder, not to the user's session
XDG_CONFIG_HOME="$DEMO/config" "$PASTA/KestroConnect_$HASH" || true
echo "demo: requests the service received: $DEMO/servico/estado/registro.jsonl"
