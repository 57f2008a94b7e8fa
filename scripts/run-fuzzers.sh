#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build for a set time, each on its own copy of
# the seed corpus (so the repository's corpus stays as it is), a few at a time, and
# prints per harness the inputs it ran and what it found.
#
#   scripts/run-fuzzers.sh BUILD_DIR SECONDS PARALLEL
#
# Findings (crashes, timeouts, leaks) are kept as BUILD_DIR/fuzz/findings/NAME-*; the
# script exits 1 when there is any. A finding becomes a test first, then a fix; its
# input may go into fuzz/corpus/NAME.
set -uo pipefail
build=$1 seconds=$2 parallel=${3:-2}
root="$(cd "$(dirname "$0")/.." && pwd)"
# Absolute: a harness may change its working directory (the program's prints its lists
# into a folder of its own).
out="$(cd "$build" && pwd)/fuzz"
mkdir -p "$out/findings" "$out/logs"

run_one() {
  local fuzzer=$1 name
  name=$(basename "$fuzzer" _fuzzer)
  mkdir -p "$out/work/$name"
  # -timeout: an input that runs for 10 s is a hang; -rss_limit_mb: 2 GiB is a leak.
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$name-" \
    "$out/work/$name" "$root/fuzz/corpus/$name" >"$out/logs/$name.log" 2>&1
  echo "$name $?"
}
export -f run_one
export out seconds root

ls "$out"/*_fuzzer | xargs -P "$parallel" -I{} bash -c 'run_one {}' >"$out/logs/results"

status=0
printf '%-12s %14s %10s  %s\n' harness executions 'per s' findings
for fuzzer in "$out"/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$name.log" | grep -o '[0-9]*$' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$out/logs/$name.log" | grep -o '[0-9]*$' | tail -1)
  found=$(ls "$out/findings" | grep -c "^$name-" || true)
  printf '%-12s %14s %10s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "$found"
  if [ "$found" -gt 0 ] || ! grep -q "^$name 0$" "$out/logs/results"; then status=1; fi
done
[ $status -eq 0 ] || echo "Findings in $out/findings; logs in $out/logs"
exit $status
