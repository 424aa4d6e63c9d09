#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang with libFuzzer, AddressSanitizer
# and UBSan) and runs each for SECONDS (default 60), from its seed inputs
# (<folder>/fuzz/corpus/<target>) and what earlier runs kept
# (build/fuzz/corpus/<target>). An input that breaks a target's property is
# kept in build/fuzz/findings; the script then fails after running the others.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
scripts/setup.sh fuzz
scripts/build.sh fuzz
build=build/fuzz
mkdir -p "$build/findings" "$build/logs"
failed=()
while IFS=$'\t' read -r name seeds; do
  corpus=$build/corpus/$name
  log=$build/logs/$name.log
  mkdir -p "$corpus"
  if "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$name-" "$corpus" "$seeds" >"$log" 2>&1 </dev/null; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    inputs=$(find "$corpus" -type f | wc -l)
    echo "fuzz_$name: $runs runs in $seconds s ($rate execs/s), corpus of $inputs inputs, no finding"
  else
    echo "fuzz_$name: FAILED (log $log, input kept in $build/findings):"
    tail -n 40 "$log"
    failed+=("$name")
  fi
done <"$build/fuzz-targets.txt"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found inputs that break: ${failed[*]}" >&2
  exit 1
fi
