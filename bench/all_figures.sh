#!/usr/bin/env bash
# bench/all_figures.sh [--write FILE] [--only NAME,...] [BUILD]: runs the
# figure programs and scripts and prints one Markdown table of their figures:
# figure, unit, min, median, max, floor, goal, whether the goal is met, and
# the rounds. Every row comes from a line the programs print through one
# helper (bench/figure_rounds.h), "NAME: MIN / MEDIAN / MAX UNIT (min / median
# / max of N rounds); floor ...; goal ...: met", so the table cannot drift
# from what was measured. With --write the table goes, with the date, the
# machine (cores, processor) and the programs run, to FILE as a whole page
# (docs/figures.md is that page); the file is replaced only once the table is
# complete. --only runs the named programs alone (the names below, e.g.
# --only link,transfer). The whole set takes about ten minutes; the window
# figures need a display (they start Xvfb themselves when none is set). The
# whole output of each program is kept in a folder named at the end.
set -uo pipefail
cd "$(dirname "$0")/.."

invocation="bench/all_figures.sh $*"
usage() { echo "usage: bench/all_figures.sh [--write FILE] [--only NAME,...] [BUILD]" >&2; exit 2; }
write=
only=
build=
while [ $# -gt 0 ]; do
  case $1 in
    --write) [ $# -ge 2 ] && [ -n "$2" ] && [[ $2 != -* ]] || { echo "all_figures: --write needs a file" >&2; usage; }
             write=$2; shift 2 ;;
    --only) [ $# -ge 2 ] && [ -n "$2" ] && [[ $2 != -* ]] || { echo "all_figures: --only needs program names" >&2; usage; }
            only=,$2,; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "all_figures: unknown option $1" >&2; usage ;;
    *) [ -z "$build" ] || { echo "all_figures: one build folder only, not also $1" >&2; usage; }
       build=$1; shift ;;
  esac
done
build=${build:-build/default}
bin=$build/bin
[ -x "$bin/link_figures" ] || { echo "all_figures: build $build first" >&2; exit 2; }
if [ -n "$write" ]; then
  [ -d "$(dirname "$write")" ] || { echo "all_figures: no folder for $write" >&2; exit 2; }
fi

# The programs, by name: NAME|PROGRAM (a file in the build's bin folder or a
# script under bench/)|ARGUMENTS.
programs=(
  "link|link_figures|"
  "transfer|transfer_figures|"
  "host-run|host_run_figures|"
  "station|station_figures|"
  "production-run|production_run_figures|5 20"
  "magnet-watch|bench/magnet_watch_figures.sh|$build"
  "field-setup|field_setup_figures|"
  "window-transfer|window_transfer_figures|8"
  "shift-memory|shift_memory_figures|"
  "serve|serve_figures|"
)
known=",$(printf '%s\n' "${programs[@]}" | cut -d'|' -f1 | paste -sd,),"
if [ -n "$only" ]; then
  for name in $(tr ',' ' ' <<<"$only"); do
    [[ $known == *",$name,"* ]] || { echo "all_figures: no figure program named $name (known: ${known:1:-1})" >&2; exit 2; }
  done
fi

log=$(mktemp -d /tmp/tavrix-figures.XXXXXX)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u '+%Y-%m-%d %H:%M')
ran=()
skipped=()
failed=()
for entry in "${programs[@]}"; do
  IFS='|' read -r name program arguments <<<"$entry"
  if [ -n "$only" ] && [[ $only != *",$name,"* ]]; then skipped+=("$name (not chosen)"); continue; fi
  command=$program
  [[ $program == */* ]] || command=$bin/$program
  if [ ! -x "$command" ]; then skipped+=("$name (not built)"); continue; fi
  echo "running $name ..." >&2
  # shellcheck disable=SC2086  # the arguments are words
  "$command" $arguments >"$log/$name.txt" 2>&1
  status=$?
  ran+=("$name")
  if [ $status -ne 0 ]; then
    echo "all_figures: $name ended with status $status" >&2
    failed+=("$name (status $status)")
  fi
done

# The table, read from every program's output in the order they ran. The
# unit printed after the numbers is left out of floor and goal, where it
# stands again; "met" and "NOT met" become yes and no.
table() {
  echo "| figure | unit | min | median | max | floor | goal | met? | rounds |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for name in "${ran[@]}"; do cat "$log/$name.txt"; done | perl -ne '
    next unless /^\s*(.*): (\S+) \/ (\S+) \/ (\S+)(?: ([^(]*?))? \(min \/ median \/ max of (\d+) rounds\); (no physical floor|floor [^;]*); goal ([^:]*): (met|NOT met)\s*$/;
    my ($figure, $min, $median, $max, $unit, $rounds, $floor, $goal, $met) = ($1, $2, $3, $4, $5 // "", $6, $7, $8, $9);
    my $u = quotemeta($unit);
    $floor = $floor eq "no physical floor" ? "none" : substr($floor, 6);
    $floor =~ s/^(\S+) $u(?=\s|$)/$1/ if $unit ne "";
    $goal =~ s/^(\S+ \S+) $u(?=\s|$)/$1/ if $unit ne "";
    my @cells = ($figure, $unit, $min, $median, $max, $floor, $goal, $met eq "met" ? "yes" : "**no**", $rounds);
    s/\|/\\|/g for @cells;
    print "| ", join(" | ", @cells), " |\n";'
}

rows=$(table)
echo "$rows"
echo
echo "(the programs' whole output: $log)"

if [ -n "$write" ]; then
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  join() { local IFS=,; echo "$*" | sed 's/,/, /g'; }
  temp=$(mktemp "$write.XXXXXX") || exit 1
  {
    echo "# Figures"
    echo
    echo "Written by \`$invocation\` from what the"
    echo "figure programs printed; never edited by hand. Each figure is measured over"
    echo "rounds: min / median / max, the physical floor, and the goal, judged at the"
    echo "median or in every round. [Building, testing and measuring](../CONTRIBUTING.md#figures)"
    echo "tells what each program measures."
    echo
    echo "Measured from $started to $(date -u '+%H:%M') UTC on a machine with $(nproc) cores (${cpu:-processor unknown}), load average before the run ${load_before// / \/ } (1 / 5 / 15 minutes)."
    echo
    echo "Programs run: $(join "${ran[@]}")."
    [ ${#skipped[@]} -eq 0 ] || echo "Not run: $(join "${skipped[@]}")."
    [ ${#failed[@]} -eq 0 ] || echo "Ended with an error (their rows may be missing): $(join "${failed[@]}")."
    echo
    echo "$rows"
  } >"$temp" && mv "$temp" "$write" || { rm -f "$temp"; echo "all_figures: could not write $write" >&2; exit 1; }
  echo "all_figures: wrote $write" >&2
fi
[ ${#failed[@]} -eq 0 ]
