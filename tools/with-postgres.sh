#!/usr/bin/env bash
# with-postgres.sh COMMAND...: runs COMMAND with a private PostgreSQL server on 127.0.0.1 and
# stops the server afterwards, also when COMMAND fails or the script is interrupted.
# The server lives in a temporary data folder and runs as an unprivileged user (the
# "postgres" system user when started as root). COMMAND finds it through ORVA_TEST_PGHOST,
# ORVA_TEST_PGPORT, ORVA_TEST_PGUSER and ORVA_TEST_PGPASSWORD; ORVA_TEST_REQUIRE_PG=1 makes
# the account tests fail rather than skip their PostgreSQL rows. The server's log, whose lines
# begin with the session's role and database, is ORVA_TEST_PGLOG; a test that turns statement
# logging on for a role of its own reads there what that role sent. ORVA_TEST_PGBIN holds psql.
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
as_server_user "$bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $data -c max_connections=200 -c fsync=off" start >/dev/null \
  || { cat "$data/server.log"; exit 1; }

export ORVA_TEST_PGHOST=127.0.0.1 ORVA_TEST_PGPORT=$port ORVA_TEST_PGUSER=orva_test
export ORVA_TEST_PGPASSWORD=$password ORVA_TEST_REQUIRE_PG=1
export ORVA_TEST_PGLOG=$data/server.log ORVA_TEST_PGBIN=$bin
status=0
"$@" || status=$?
exit "$status"
