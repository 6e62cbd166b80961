#!/usr/bin/env bash
# check-login.sh PROGRAM: starts OrvaKimlik on the current X display as an operator would and
# passes when the login dialog comes first (the main window still hidden), the demo account
# typed into it logs in, and the main window then appears and keeps running.
set -uo pipefail
program=$1
log=$(mktemp)
"$program" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$log"' EXIT

fail() { echo "FAIL: $*"; cat "$log"; exit 1; }

visible() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -1; }

login=""
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || fail "$program ended before showing its login dialog"
  login=$(visible "Orva Bili")
  [ -n "$login" ] && break
  sleep 0.2
done
[ -n "$login" ] || fail "no login dialog \"Orva Bilişim\" within 20 s"
[ -z "$(visible "Program V.:1.1")" ] || fail "the main window shows before the login"

# The user name edit has the focus; Tab leads to the password and then to "Giriş".
xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
sleep 0.3
xdotool type --delay 30 "demo"
xdotool key Tab
xdotool type --delay 30 "demo"
xdotool key Tab space

for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || fail "$program ended during the login"
  if [ -n "$(visible "Program V.:1.1")" ]; then
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "$program ended right after the login"
    [ -z "$(visible "Orva Bili")" ] || fail "the login dialog is still open after the login"
    echo "PASS: $program logs in with the demo account and shows its main window"; exit 0
  fi
  sleep 0.2
done
fail "the main window did not appear within 20 s of typing the demo account"
