#!/usr/bin/env bash
# bench/magnet_watch_figures.sh [BUILD] [ROUNDS] [SECONDS]: readings per second
# of `tavrix magnets --watch` against tavrix-sensor-sim with 4800-baud line
# timing. Each round (default 5) watches for SECONDS (default 10) and counts
# the readings between the first and the last, timed as they reach this
# script. Prints min / median / max next to the goal (at least 3 readings a
# second at the median; the floor is the 333 ms interval, 3.003 a second).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
rounds=${2:-5}
seconds=${3:-10}
bin=$PWD/$build/bin
[ -x "$bin/tavrix" ] || { echo "magnet_watch_figures: build $build first (tavrix)" >&2; exit 2; }

work=$(mktemp -d)
sim=
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
rates=()
for ((round = 1; round <= rounds; ++round)); do
  "$bin/tavrix-sensor-sim" --line-timing --link "$work/port" >/dev/null 2>&1 &
  sim=$!
  for _ in $(seq 50); do [ -e "$work/port" ] && break; sleep 0.1; done
  timeout -s INT "$seconds" "$bin/tavrix" --port "$work/port" magnets --watch 2>/dev/null |
    while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done >"$work/watch.txt" || true
  kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true; sim=
  rate=$(awk '/Magnet 1:/ && !/Spread/ { if (!n++) first = $1; last = $1 } END { if (n > 1) printf "%.4f", (n - 1) / (last - first); else print "nan" }' "$work/watch.txt")
  rates+=("$rate")
  rm -f "$work/port"
done
printf '%s\n' "${rates[@]}" | sort -g | awk -v rounds="$rounds" '
  { v[NR] = $1 }
  END {
    median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "tavrix magnets --watch: %.3f / %.3f / %.3f readings/s (min / median / max of %d rounds); floor 3.003 readings/s (the 333 ms interval); goal >= 3.000 readings/s at the median: %s\n",
      v[1], median, v[NR], rounds, (median >= 3 ? "met" : "NOT met")
  }'
