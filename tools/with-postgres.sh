#!/usr/bin/env bash
# with-postgres.sh COMMAND...: runs COMMAND with a private PostgreSQL server on 127.0.0.1 and
# stops the server afterwards, also when COMMAND fails or the script is interrupted.
# The server lives in a temporary data folder and runs as an unprivileged user (the
# "postgres" system user when started as root). COMMAND finds it through ORVA_TEST_PGHOST,
# ORVA_TEST_PGPORT, ORVA_TEST_PGUSER and ORVA_TEST_PGPASSWORD; ORVA_TEST_REQUIRE_PG=1 makes
# the account tests fail rather than skip their PostgreSQL rows. The server's log, whose lines
# begin with the session's role and database, is ORVA_TEST_PGLOG; a test that turns statement
# logging on for a role of its own reads there what that role sent. ORVA_TEST_PGBIN holds psql.
#
# The server takes TCP connections over TLS only (hostssl), with a certificate for 127.0.0.1 and
# localhost from a certificate authority made here with openssl: ORVA_TEST_PGCAFILE is that
# authority's certificate, which a client trusts to verify the server. It also listens on
# ORVA_TEST_PGWRONGHOST (127.0.0.2), which the certificate does not name, and
# ORVA_TEST_PGOTHERCAFILE is a second authority that signed nothing the server holds. The
# server's certificate and key (ORVA_TEST_PGCERTFILE, ORVA_TEST_PGKEYFILE) serve stand-in
# servers of the tests as well.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "with-postgres.sh: PostgreSQL is not installed (tools/install-deps.sh)"; exit 1; }

data=$(mktemp -d /tmp/orva-pg.XXXXXX)
password=orva-test-$RANDOM$RANDOM
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

as_server_user() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop() {
  as_server_user "$bin/pg_ctl" -D "$data/db" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$data"
}
trap stop EXIT
trap 'exit 130' INT TERM

[ "$(id -u)" = 0 ] && chown postgres "$data"
chmod 700 "$data"
printf '%s\n' "$password" > "$data/pwfile"
[ "$(id -u)" = 0 ] && chown postgres "$data/pwfile"
as_server_user "$bin/initdb" -D "$data/db" -U orva_test --pwfile="$data/pwfile" -A scram-sha-256 \
  -E UTF8 --locale=C.UTF-8 >"$data/initdb.log" 2>&1 || { cat "$data/initdb.log"; exit 1; }
echo "log_line_prefix = '%m [%p] %u@%d '" >> "$data/db/postgresql.conf"

# The certificates: EC keys, made in a moment; valid for two days, longer than any run.
tls=$data/tls
mkdir "$tls"
make_ca() { # make_ca NAME COMMON-NAME
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=$2" -keyout "$tls/$1.key" -out "$tls/$1.crt" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_ca ca "OrvaKimlik test CA"
make_ca other-ca "OrvaKimlik untrusted test CA"
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
  -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=critical,CA:FALSE" \
  "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" > "$tls/server.ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
  -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
rm -f "$tls/ca.key" "$tls/other-ca.key" "$tls/server.csr"
chmod 600 "$tls/server.key"
[ "$(id -u)" = 0 ] && chown -R postgres "$tls"
printf '%s\n' "ssl = on" "ssl_cert_file = '$tls/server.crt'" "ssl_key_file = '$tls/server.key'" \
  >> "$data/db/postgresql.conf"
# Over TCP only TLS is let in, so a client that does not ask for it is turned away.
printf '%s\n' "local   all all              scram-sha-256" "hostssl all all 127.0.0.1/32 scram-sha-256" \
  "hostssl all all 127.0.0.2/32 scram-sha-256" > "$data/db/pg_hba.conf"

as_server_user "$bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1,127.0.0.2 -p $port -k $data -c max_connections=200 -c fsync=off" start \
  >/dev/null || { cat "$data/server.log"; exit 1; }

export ORVA_TEST_PGHOST=127.0.0.1 ORVA_TEST_PGPORT=$port ORVA_TEST_PGUSER=orva_test
export ORVA_TEST_PGPASSWORD=$password ORVA_TEST_REQUIRE_PG=1
export ORVA_TEST_PGLOG=$data/server.log ORVA_TEST_PGBIN=$bin
export ORVA_TEST_PGCAFILE=$tls/ca.crt ORVA_TEST_PGOTHERCAFILE=$tls/other-ca.crt ORVA_TEST_PGWRONGHOST=127.0.0.2
export ORVA_TEST_PGCERTFILE=$tls/server.crt ORVA_TEST_PGKEYFILE=$tls/server.key
status=0
"$@" || status=$?
exit "$status"
