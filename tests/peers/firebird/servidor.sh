#!/usr/bin/env bash
# A private Firebird 3 server for the tests, made from Debian's packaged server:
#   servidor.sh iniciar PASTA PORTA SENHA   prepares PASTA and starts the server on 127.0.0.1:PORTA
#   servidor.sh parar PASTA                 stops it
# PASTA gets its own firebird.conf, databases.conf and security3.fdb (SYSDBA with SENHA),
# links to the packaged binaries' plugins, intl and messages, the pid file and the log.
# Databases the tests create are kept in PASTA/bancos.
set -euo pipefail

RAIZ_FB=/usr/lib/x86_64-linux-gnu/firebird/3.0
SEGURANCA_PACOTE=/var/lib/firebird/3.0/system/security3.fdb
BINARIO=/usr/sbin/firebird

iniciar() {
  local pasta="$1" porta="$2" senha="$3"
  mkdir -p "$pasta/bancos" "$pasta/trava"
  ln -sfn "$RAIZ_FB/plugins" "$pasta/plugins"
  # the engine loads character sets only from a module that really lies under its root
  mkdir -p "$pasta/intl"
  cp "$RAIZ_FB/intl/libfbintl.so" "$RAIZ_FB/intl/fbintl.conf" "$pasta/intl/"
  ln -sfn "$RAIZ_FB/firebird.msg" "$pasta/firebird.msg"
  ln -sfn "$RAIZ_FB/plugins.conf" "$pasta/plugins.conf"
  cat > "$pasta/firebird.conf" <<CONF
RemoteServicePort = $porta
RemoteBindAddress = 127.0.0.1
RemoteAuxPort = 0
UdfAccess = None
ServerMode = Super
WireCrypt = Enabled
SecurityDatabase = $pasta/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
CONF
  cat > "$pasta/databases.conf" <<CONF
security.db = $pasta/security3.fdb
{
	RemoteAccess = false
}
CONF
  cp "$SEGURANCA_PACOTE" "$pasta/security3.fdb"
  chmod 0600 "$pasta/security3.fdb"
  # The administrator of this instance only, set in embedded mode (no server yet).
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "${senha//\'/\'\'}" |
    FIREBIRD="$pasta" FIREBIRD_LOCK="$pasta/trava" isql-fb -q -user SYSDBA "$pasta/security3.fdb" >/dev/null
  FIREBIRD="$pasta" FIREBIRD_LOCK="$pasta/trava" setsid "$BINARIO" </dev/null >"$pasta/servidor.log" 2>&1 &
  echo $! > "$pasta/servidor.pid"
  # until the port opens (a minute at most: the machine may be busy); sleep is the poll's pace
  for _ in $(seq 1 600); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; then
      return 0
    fi
    if ! kill -0 "$(cat "$pasta/servidor.pid")" 2>/dev/null; then
      echo "o servidor Firebird de teste terminou ao iniciar:" >&2
      cat "$pasta/servidor.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "o servidor Firebird de teste não abriu a porta $porta" >&2
  return 1
}

parar() {
  local pasta="$1" pid
  [ -f "$pasta/servidor.pid" ] || return 0
  pid="$(cat "$pasta/servidor.pid")"
  if kill "$pid" 2>/dev/null; then
    # until it ends, polled; one that does not within 5 s is killed
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pasta/servidor.pid"
}

case "${1:-}" in
  iniciar) iniciar "$2" "$3" "$4" ;;
  parar) parar "$2" ;;
  *) echo "uso: $0 iniciar PASTA PORTA SENHA | parar PASTA" >&2; exit 2 ;;
esac
