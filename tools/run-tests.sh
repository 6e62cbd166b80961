#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure.
# GUI tests share one private X server; each test also runs on the offscreen platform. The
# account tests use a private PostgreSQL server on loopback, started for the run and stopped
# after it whatever the outcome (tools/with-postgres.sh).
# Then the same suite again, built with clang and AddressSanitizer + UndefinedBehaviorSanitizer
# in build-sanitize/ (the first error or leak fails its test), and each fuzz harness for a
# minute from its corpus (tools/run-fuzzers.sh); a finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# suite BUILD [WRAPPER...]: the tests of BUILD, run through WRAPPER when one is given.
suite() {
  local build=$1
  shift
  # -noreset: Xvfb otherwise resets whenever its last client leaves, and a test that connects in
  # that moment is refused. The sanitizer build runs several times slower: one time-out for both.
  "$@" tools/with-postgres.sh xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j"$(nproc)"
}

# Each phase's duration, so that the run's cost stays in view.
phase() {
  echo "==> $1 ($((SECONDS / 60))m$((SECONDS % 60))s into the run)"
}

phase "build"
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"

status=0
phase "tests"
suite build || status=$?

phase "sanitizer build"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DORVA_FUZZ=ON -DORVA_BENCHMARKS=OFF
cmake --build build-sanitize -j"$(nproc)"
phase "tests under the sanitizers"
suite build-sanitize tools/with-sanitizers.sh || status=$?
phase "fuzzing"
tools/run-fuzzers.sh build-sanitize "${ORVA_FUZZ_SECONDS:-60}" || status=$?
phase "done"
exit "$status"
