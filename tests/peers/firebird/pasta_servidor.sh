#!/usr/bin/env bash
# Makes, from Debian's packaged Firebird 3 server, the folder that the provisioning
# publishes as its server archive:
#   pasta_servidor.sh PASTA SENHA
# PASTA gets the server program, its plugins, character sets and messages, Debian's
# firebird.conf as shipped (its port line commented), a databases.conf that keeps the
# security database in the folder itself, and that security database with SYSDBA's
# password SENHA. Real files only: the engine refuses modules that lie outside its root.
set -euo pipefail

RAIZ_FB=/usr/lib/x86_64-linux-gnu/firebird/3.0
pasta="$1" senha="$2"
mkdir -p "$pasta/plugins" "$pasta/intl"
cp /usr/sbin/firebird "$pasta/firebird"
cp "$RAIZ_FB/plugins/libEngine12.so" "$RAIZ_FB/plugins/libSrp.so" "$RAIZ_FB/plugins/libLegacy_Auth.so" \
   "$RAIZ_FB/plugins/libudr_engine.so" "$pasta/plugins/"
cp "$RAIZ_FB/intl/libfbintl.so" "$pasta/intl/"
cp -L "$RAIZ_FB/intl/fbintl.conf" "$pasta/intl/fbintl.conf"
cp "$RAIZ_FB/firebird.msg" "$pasta/"
cp -L "$RAIZ_FB/plugins.conf" "$pasta/plugins.conf"
cp -L "$RAIZ_FB/firebird.conf" "$pasta/firebird.conf"
printf '\n# the security database of this folder\nSecurityDatabase = $(root)/security3.fdb\n' >> "$pasta/firebird.conf"
cat > "$pasta/databases.conf" <<'CONF'
security.db = $(root)/security3.fdb
{
	RemoteAccess = false
}
CONF
cp /var/lib/firebird/3.0/system/security3.fdb "$pasta/security3.fdb"
chmod 0600 "$pasta/security3.fdb"
mkdir -p "$pasta/lock"
printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "${senha//\'/\'\'}" |
  FIREBIRD="$pasta" FIREBIRD_LOCK="$pasta/lock" isql-fb -q -user SYSDBA "$pasta/security3.fdb" >/dev/null
rm -rf "$pasta/lock"
