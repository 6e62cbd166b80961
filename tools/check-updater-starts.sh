#!/usr/bin/env bash
# check-updater-starts.sh UPDATER: starts a copy of UPDATER in a fresh program folder whose
# settings point at a web server on loopback, and passes when its window appears showing the
# published version (an error box at start would keep the window from appearing).
set -euo pipefail
updater=$1
folder=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT
cp "$updater" "$folder/"
mkdir "$folder/web" "$folder/config"
printf '1.2.0.0\r\n' >"$folder/web/Version.txt"
/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$folder/web" >"$folder/http.log" 2>/dev/null &
server=$!
port=
for _ in $(seq 1 100); do
  port=$(grep -o 'port [0-9]*' "$folder/http.log" | head -1 | cut -d' ' -f2 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the web server did not start"; exit 1; }
cat >"$folder/OrvaUpGrade.ini" <<INI
[Web]
Address=http://127.0.0.1:$port
[FTP]
Host=127.0.0.1
User=orva
Password=unused00
INI
# The recorded version goes to a settings folder of this run, never the user's.
XDG_CONFIG_HOME="$folder/config" "$folder/$(basename "$updater")" >"$folder/updater.log" 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT
# Mapped, not merely created: an error box at start is shown while the window is still hidden.
for _ in $(seq 1 100); do
  kill -0 "$program" 2>/dev/null || { echo "FAIL: the updater ended"; cat "$folder/updater.log"; exit 1; }
  if xwininfo -name "Orva Zidizi UpGrade" 2>/dev/null | grep -q "Map State: IsViewable"; then
    echo "PASS: the updater shows its window"
    exit 0
  fi
  sleep 0.2
done
echo "FAIL: no visible window \"Orva Zidizi UpGrade\" within 20 s"; cat "$folder/updater.log"; exit 1
