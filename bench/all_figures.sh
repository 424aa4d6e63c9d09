#!/usr/bin/env bash
# bench/all_figures.sh [BUILD]: runs every figure program and script and
# prints one Markdown table of their figures: figure, min / median / max,
# floor, goal and whether the goal is met. Every figure comes from a line the
# programs print through one helper (bench/figure_rounds.h), "NAME: MIN / MEDIAN
# / MAX UNIT (min / median / max of N rounds); floor ...; goal ...: met", so the
# table cannot drift from what was measured. Takes about ten minutes; the
# window figures need a display (they start Xvfb themselves when none is set).
# The whole output of each program is kept in a folder named at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
bin=$build/bin
log=$(mktemp -d /tmp/tavrix-figures.XXXXXX)
[ -x "$bin/link_figures" ] || { echo "all_figures: build $build first" >&2; exit 2; }

run() {  # NAME COMMAND...: runs a figure program, its output kept in the log folder
  local name=$1; shift
  echo "running $name ..." >&2
  "$@" >"$log/$name.txt" 2>&1 || echo "all_figures: $name ended with status $?" >&2
}
run link "$bin/link_figures"
run transfer "$bin/transfer_figures"
run host-run "$bin/host_run_figures"
[ -x "$bin/station_figures" ] && run station "$bin/station_figures"
[ -x "$bin/production_run_figures" ] && run production-run "$bin/production_run_figures" 5 20
run magnet-watch bench/magnet_watch_figures.sh "$build"
[ -x "$bin/field_setup_figures" ] && run field-setup "$bin/field_setup_figures"
[ -x "$bin/window_transfer_figures" ] && run window-transfer "$bin/window_transfer_figures" 8
[ -x "$bin/shift_memory_figures" ] && run shift-memory "$bin/shift_memory_figures"

echo "| figure | min / median / max | floor | goal | met |"
echo "|---|---|---|---|---|"
cat "$log"/*.txt | perl -ne '
  next unless /^\s*(.*): (\S+) \/ (\S+) \/ (\S+)( [^(]*)? \(min \/ median \/ max of (\d+) rounds\); (?:floor )?([^;]*); goal ([^:]*): (.*)$/;
  print "| $1 | $2 / $3 / $4$5 ($6 rounds) | $7 | $8 | $9 |\n";'
echo
echo "(the programs' whole output: $log)"
