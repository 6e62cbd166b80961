#!/usr/bin/env bash
# check-starts.sh PROGRAM CAPTION: starts PROGRAM on the current X display and passes when a
# window whose name contains CAPTION (ASCII: X tools print other letters escaped) appears and the program is still running a moment later.
set -uo pipefail
program=$1
caption=$2
log=$(mktemp)
"$program" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$log"' EXIT

for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $program ended before showing its window"; cat "$log"; exit 1
  fi
  if xwininfo -root -tree 2>/dev/null | grep -qF -- "$caption"; then
    sleep 1
    if kill -0 "$pid" 2>/dev/null; then
      echo "PASS: $program shows \"$caption\" and keeps running"; exit 0
    fi
    echo "FAIL: $program ended right after showing its window"; cat "$log"; exit 1
  fi
  sleep 0.2
done
echo "FAIL: no window \"$caption\" within 20 s"; cat "$log"; exit 1
