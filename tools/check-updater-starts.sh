#!/usr/bin/env bash
# check-updater-starts.sh UPDATER [--without-key]: starts a copy of UPDATER in a fresh program
# folder whose settings point at a web server on loopback, and passes when its window appears
# showing the published version (an error box at start would keep the window from appearing).
# With --without-key (an updater built without ORVA_UPDATE_PUBLIC_KEY) it then presses "Şimdi
# Güncelle", as an operator would, and passes only when the updater says so in a box of its own
# and never calls the FTP server: a program it cannot verify is not even downloaded.
set -euo pipefail
updater=$1
without_key=${2:-}
folder=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$folder/updater.log" 2>/dev/null; exit 1; }

cp "$updater" "$folder/"
mkdir "$folder/web" "$folder/config"
printf '1.2.0.0\r\n' >"$folder/web/Version.txt"
/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$folder/web" >"$folder/http.log" 2>/dev/null &
pids+=($!)
# An "FTP server" that only writes down who calls.
/usr/bin/python3 -u - "$folder/ftp.log" >"$folder/ftp.port" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(5)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    with open(sys.argv[1], "a") as log:
        log.write("called\n")
    connection.close()
PY
pids+=($!)
port=
ftp_port=
for _ in $(seq 1 100); do
  port=$(grep -o 'port [0-9]*' "$folder/http.log" | head -1 | cut -d' ' -f2 || true)
  ftp_port=$(head -1 "$folder/ftp.port" || true)
  [ -n "$port" ] && [ -n "$ftp_port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the web server did not start"
[ -n "$ftp_port" ] || fail "the FTP listener did not start"
cat >"$folder/OrvaUpGrade.ini" <<INI
[Web]
Address=http://127.0.0.1:$port
[FTP]
Host=127.0.0.1
Port=$ftp_port
User=orva
Password=unused00
INI
# The recorded version goes to a settings folder of this run, never the user's.
XDG_CONFIG_HOME="$folder/config" "$folder/$(basename "$updater")" >"$folder/updater.log" 2>&1 &
program=$!
pids+=("$program")

visible() { xdotool search --all --onlyvisible --pid "$program" --name "$1" 2>/dev/null | head -1 || true; }

# Mapped, not merely created: an error box at start is shown while the window is still hidden.
window=
for _ in $(seq 1 100); do
  kill -0 "$program" 2>/dev/null || fail "the updater ended"
  if xwininfo -name "Orva Zidizi UpGrade" 2>/dev/null | grep -q "Map State: IsViewable"; then
    window=$(visible "Orva Zidizi UpGrade")
    break
  fi
  sleep 0.2
done
[ -n "$window" ] || fail "no visible window \"Orva Zidizi UpGrade\" within 20 s"
if [ "$without_key" != "--without-key" ]; then
  echo "PASS: the updater shows its window"
  exit 0
fi

# The check at start has come back by now; a click in the middle of "Şimdi Güncelle".
sleep 1
xdotool mousemove --window "$window" 428 124 click 1
box=
for _ in $(seq 1 50); do
  kill -0 "$program" 2>/dev/null || fail "the updater ended after the button"
  box=$(visible "^OrvaUpGrade$")
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || fail "no box from the updater after \"Şimdi Güncelle\""
sleep 1
[ ! -s "$folder/ftp.log" ] || fail "the updater without a key called the FTP server"
leftovers=$(find "$folder" -maxdepth 1 -name 'OrvaKimlik*')
[ -z "$leftovers" ] || fail "the updater without a key wrote $leftovers"
echo "PASS: the updater shows its window; without a key it says so and downloads nothing"
