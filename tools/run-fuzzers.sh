#!/usr/bin/env bash
# run-fuzzers.sh BUILD SECONDS [HARNESS...]: runs each libFuzzer harness of BUILD (a build
# configured with -DORVA_FUZZ=ON) for SECONDS from its seed corpus in fuzz/corpus/, with its
# dictionary, as many at a time as there are processors (ORVA_FUZZ_JOBS to choose). New inputs
# go to a temporary folder, never into the repository; a crash, a hang (an input that runs past
# 30 s), a leak or running out of memory is saved under BUILD/fuzz-findings/ and fails the run.
# Prints, per harness, executions, executions per second and coverage (cov/ft).
#
#   tools/run-fuzzers.sh build-sanitize 60                  # every harness, one minute each
#   tools/run-fuzzers.sh build-sanitize 3600 expression     # one harness for an hour
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BUILD SECONDS [HARNESS...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=$2
shift 2

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] && harnesses+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi
[ ${#harnesses[@]} -gt 0 ] || { echo "run-fuzzers.sh: no harness in $build/fuzz (configure with -DORVA_FUZZ=ON)" >&2; exit 1; }

jobs=${ORVA_FUZZ_JOBS:-$(nproc)}
work=$(mktemp -d /tmp/orva-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
findings=$build/fuzz-findings
mkdir -p "$findings"

run_one() {
  local name=$1
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$findings/$name-")
  [ -f "$root/fuzz/dict/$name.dict" ] && options+=(-dict="$root/fuzz/dict/$name.dict")
  mkdir -p "$work/$name"
  # The workbook harness reaches libgsf, whose known leak (tools/sanitizers/lsan.supp) is matched
  # by its function name only with full stacks at allocation.
  local unwind=
  [ "$name" = workbook ] && unwind=fast_unwind_on_malloc=0
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$unwind" "$root/tools/with-sanitizers.sh" "$build/fuzz/fuzz_$name" "${options[@]}" \
    "$work/$name" "$root/fuzz/corpus/$name" >"$work/$name.log" 2>&1
}

declare -A pids
for name in "${harnesses[@]}"; do
  [ -x "$build/fuzz/fuzz_$name" ] || { echo "run-fuzzers.sh: no harness fuzz_$name in $build/fuzz" >&2; exit 1; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
  pids[$name]=$!
done

status=0
printf '%-16s %-8s %12s %10s %8s %8s\n' harness result executions 'exec/s' cov ft
for name in "${harnesses[@]}"; do
  result=ok
  wait "${pids[$name]}" || { result=FINDING; status=1; }
  log=$work/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  cov=$(echo "$coverage" | awk '{print $2}')
  ft=$(echo "$coverage" | awk '{print $4}')
  printf '%-16s %-8s %12s %10s %8s %8s\n' "$name" "$result" "${runs:--}" "${speed:--}" "${cov:--}" "${ft:--}"
  if [ "$result" != ok ]; then
    echo "---- fuzz_$name: last lines of its log (inputs saved as $findings/$name-*)"
    tail -n 60 "$log"
    echo "----"
  fi
done
exit "$status"
