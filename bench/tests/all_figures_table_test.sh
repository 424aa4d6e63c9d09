#!/usr/bin/env bash
# all_figures_table_test.sh: bench/all_figures.sh against a stand-in figure
# program whose lines are known: every figure line becomes one row with its
# unit split from the numbers, floor and goal, other lines are left out, a
# program's failure is named on the page, and refused arguments name what
# was wrong and leave the page as it was.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/../all_figures.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/build/bin"
cat >"$work/build/bin/link_figures" <<'EOF'
#!/bin/sh
echo "exchange overhead: 27 Gets (their line time 506.2 ms)"
echo "exchange overhead: 27 Gets / their line time (506.2 ms): 1.010 / 1.011 / 1.019 x (min / median / max of 7 rounds); floor 1.000 x; goal <= 1.020 x at the median: met"
echo "software cost: Gets/s (20000 a round): 19040 / 20473 / 23146 /s (min / median / max of 7 rounds); no physical floor; goal >= 20000 /s in every round: NOT met"
echo "tavrix magnets --watch: 3.002 / 3.003 / 3.004 readings/s (min / median / max of 5 rounds); floor 3.003 readings/s (the 333 ms interval); goal >= 3.000 readings/s at the median: met"
echo "firmware rate / line limit: 0.992 / 0.992 / 0.993 (min / median / max of 5 rounds); floor 0.000; goal >= 0.950 at the median: met"
echo "backup | restore: 1 / 2 / 3 ms (min / median / max of 3 rounds); floor 1 ms; goal < 16 ms at the median: met"
exit "${LINK_STATUS:-0}"
EOF
chmod +x "$work/build/bin/link_figures"

expected='| figure | unit | min | median | max | floor | goal | met? | rounds |
|---|---|---|---|---|---|---|---|---|
| exchange overhead: 27 Gets / their line time (506.2 ms) | x | 1.010 | 1.011 | 1.019 | 1.000 | <= 1.020 at the median | yes | 7 |
| software cost: Gets/s (20000 a round) | /s | 19040 | 20473 | 23146 | none | >= 20000 in every round | **no** | 7 |
| tavrix magnets --watch | readings/s | 3.002 | 3.003 | 3.004 | 3.003 (the 333 ms interval) | >= 3.000 at the median | yes | 5 |
| firmware rate / line limit |  | 0.992 | 0.992 | 0.993 | 0.000 | >= 0.950 at the median | yes | 5 |
| backup \| restore | ms | 1 | 2 | 3 | 1 | < 16 at the median | yes | 3 |'

run() {  # ARGUMENTS...: the script's standard output in $work/out, its errors in $work/err, its status in $status
  "$script" "$@" >"$work/out" 2>"$work/err"
  status=$?
  local folder
  folder=$(sed -n 's/^(the programs. whole output: \(.*\))$/\1/p' "$work/out")
  [ -n "$folder" ] && rm -rf "$folder"
}

# The rows, printed and written, in the programs' order.
run --only link --write "$work/figures.md" "$work/build"
[ "$status" -eq 0 ] || fail "status $status for a program that ended well: $(cat "$work/err")"
[ "$(grep '^|' "$work/out")" = "$expected" ] || fail "printed table differs:
$(grep '^|' "$work/out")"
[ "$(grep '^|' "$work/figures.md")" = "$expected" ] || fail "written table differs:
$(grep '^|' "$work/figures.md" 2>&1)"
grep -q "^Programs run: link\.$" "$work/figures.md" || fail "the page does not name the program run"
grep -q "^Not run: transfer (not chosen), " "$work/figures.md" || fail "the page does not name the programs left out"
grep -q "cores (" "$work/figures.md" || fail "the page does not name the machine"
grep -q "^Ended with an error" "$work/figures.md" && fail "a program that ended well is named as failed"

# A program that fails: its rows stay, the page and the status say so.
LINK_STATUS=3 run --only link --write "$work/figures.md" "$work/build"
[ "$status" -ne 0 ] || fail "status 0 although a program failed"
grep -q "^Ended with an error (their rows may be missing): link (status 3)\.$" "$work/figures.md" ||
  fail "the page does not name the failed program"
[ "$(grep -c '^| ' "$work/figures.md")" -eq 6 ] || fail "the failed program's rows are not on the page"

# Refused arguments: the message names the fault, the page is left alone.
cp "$work/figures.md" "$work/before.md"
for arguments in "--only nosuch $work/build" "--only --write $work/build" "--frobnicate $work/build" \
                 "$work/build $work/other" "$work/nosuch"; do
  # shellcheck disable=SC2086  # the arguments are words
  run --write "$work/figures.md" $arguments
  [ "$status" -eq 2 ] || fail "status $status for: $arguments"
  cmp -s "$work/figures.md" "$work/before.md" || fail "the page changed for: $arguments"
done
run --only nosuch --write "$work/figures.md" "$work/build"
grep -q "no figure program named nosuch" "$work/err" || fail "an unknown name is not named: $(cat "$work/err")"
run --write "$work/no/such/folder/figures.md" "$work/build"
[ "$status" -eq 2 ] && grep -q "no folder for" "$work/err" || fail "a page in a missing folder is not refused"
[ -e "$work/no" ] && fail "a folder was made for the page"

[ "$failures" -eq 0 ] && echo "all_figures table: all cases hold"
exit $((failures > 0))
