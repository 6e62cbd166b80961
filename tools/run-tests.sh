#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure.
# GUI tests share one private X server; each test also runs on the offscreen platform. The
# account tests use a private PostgreSQL server on loopback, started for the run and stopped
# after it whatever the outcome (tools/with-postgres.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"

status=0
# -noreset: Xvfb otherwise resets whenever its last client leaves, and a test that connects in
# that moment is refused.
tools/with-postgres.sh xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" || status=$?
exit "$status"
