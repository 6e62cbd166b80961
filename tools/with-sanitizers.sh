#!/usr/bin/env bash
# with-sanitizers.sh COMMAND...: runs COMMAND (a test, ctest, a program or a fuzz harness of a
# build configured with -DORVA_SANITIZE=ON or -DORVA_FUZZ=ON) with the sanitizers' run-time
# options: the first error ends the program with a non-zero exit, leaks are checked at exit,
# and leaks that belong to system libraries (tools/sanitizers/lsan.supp) are not reported.
# Programs COMMAND starts inherit the options.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# intercept_tls_get_addr=0: clang 14's runtime takes a thread's dynamic TLS block whose address
# happens to sit 16 bytes into a page for one with a pre-2.25 glibc header and reads a bogus
# range from it; LeakSanitizer's tracer then crashes at exit ("Tracer caught signal 11") after a
# test that passed, now and then, more often under load. Fixed in the runtime after LLVM 16.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:intercept_tls_get_addr=0:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Stack traces with function names and lines.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  for symbolizer in llvm-symbolizer /usr/lib/llvm-14/bin/llvm-symbolizer; do
    if command -v "$symbolizer" >/dev/null 2>&1; then
      export ASAN_SYMBOLIZER_PATH=$(command -v "$symbolizer")
      break
    fi
  done
fi
exec "$@"
