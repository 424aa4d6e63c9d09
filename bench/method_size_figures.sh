#!/usr/bin/env bash
# bench/method_size_figures.sh [BUILD] [ROUNDS]: how long tavrix-host takes to
# read and set up a method file near the 1 MiB limit: one with 110,000 keys
# in a section nothing uses, one with 100,000 variables. The method's sensor
# port does not exist, so each run ends (exit status 3) right after the file
# is parsed, planned, its variables declared and its objects made; the time
# is the whole process, start to exit. Prints per file, over ROUNDS rounds
# (default 5), seconds as min / median / max, beside the same method without
# the bulk (the floor: the program's own start). The goal: well under a
# second for a full file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
rounds=${2:-5}
host=$PWD/$build/bin/tavrix-host
[ -x "$host" ] || { echo "method_size_figures: build $build first (tavrix-host)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head='[Method]
Name=Size
Segments=Read
[Device Sensor]
Class=TavrixAnalogSerialDevice
Port=no-such-port
[Read]
Class=TavrixAnalogCommunicationTestSegment
Mode=0
Field=71
Var=Number
[Variables]
Number=0'
printf '%s\n' "$head" >"$work/floor.method"
{ printf '%s\n' "$head"; printf '[Bulk]\n'; awk 'BEGIN { for (n = 0; n < 110000; ++n) printf "k%x=%d\n", n, n % 10 }'; } >"$work/keys.method"
{ printf '%s\n' "$head"; awk 'BEGIN { for (n = 0; n < 100000; ++n) printf "v%x=%d\n", n, n % 10 }'; } >"$work/variables.method"

for name in floor keys variables; do
  file=$work/$name.method
  times=()
  for ((round = 0; round < rounds; ++round)); do
    start=$(date +%s.%N)
    status=0
    QT_QPA_PLATFORM=offscreen "$host" run "$file" >/dev/null 2>"$work/err" || status=$?
    end=$(date +%s.%N)
    if [ "$status" -ne 3 ]; then
      echo "method_size_figures: $name: exit status $status, not 3:" >&2
      head -3 "$work/err" >&2
      exit 1
    fi
    times+=("$(echo "$end - $start" | bc -l)")
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  min=$(echo "$sorted" | head -1)
  max=$(echo "$sorted" | tail -1)
  median=$(echo "$sorted" | sed -n "$(((rounds + 1) / 2))p")
  printf '%-10s %8d bytes  min %.3f s  median %.3f s  max %.3f s\n' "$name" "$(stat -c %s "$file")" "$min" "$median" "$max"
done
echo "goal: keys and variables well under 1 s (the 1 MiB limit stays)"
