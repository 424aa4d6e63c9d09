#!/usr/bin/env bash
# scripts/check-doc-examples.sh BIN_DIR [SOURCE_DIR]: runs every example of the
# manuals that is marked runnable and fails naming each one that does not run.
#
# A runnable example is a ```sh block whose fence comes directly after a line
# `<!-- runnable -->` in README.md or docs/*.md. Each runs with `bash -e` in a
# fresh temporary folder holding a copy of the repository's examples/ (so
# `cp examples/final-test.method .` works as it does from the repository's
# root), with BIN_DIR first on the PATH and no display, within a time bound.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BIN_DIR [SOURCE_DIR]" >&2
  exit 2
fi
bin_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "$0: no build folder '$1'" >&2; exit 2; }
source_dir=$(cd "${2:-$(dirname "$0")/..}" && pwd)
# Seconds one example may take; each is meant to take a few.
limit=${DOC_EXAMPLE_TIMEOUT:-60}

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# Writes each runnable block of FILE to $work/blocks/N.sh, its first line to
# N.first and "FILE:LINE" of its fence to N.where; prints how many it found.
extract() {
  awk -v out="$work/blocks" -v start="$2" -v name="$3" '
    BEGIN { n = start }
    inblock && /^```/ { inblock = 0; close(script); next }
    inblock { print > script; if (first == "") { first = $0; print first > (out "/" n ".first"); close(out "/" n ".first") } next }
    marked && /^```sh[[:space:]]*$/ {
      n++; inblock = 1; first = ""; script = out "/" n ".sh"
      printf "" > script
      print name ":" NR > (out "/" n ".where"); close(out "/" n ".where")
      marked = 0; next
    }
    { marked = ($0 ~ /^<!-- runnable -->[[:space:]]*$/) }
    END {
      if (inblock) { print name ":" NR ": a runnable block has no closing fence" > "/dev/stderr"; exit 3 }
      print n
    }' "$1"
}

mkdir -p "$work/blocks"
count=0
for file in "$source_dir/README.md" "$source_dir"/docs/*.md; do
  [ -f "$file" ] || continue
  count=$(extract "$file" "$count" "${file#"$source_dir"/}") || { echo "FAIL: ${file#"$source_dir"/} cannot be read as a manual" >&2; exit 1; }
done
if [ "$count" -eq 0 ]; then
  echo "FAIL: no runnable example found in README.md or docs/*.md" >&2
  exit 1
fi

failed=0
for ((i = 1; i <= count; i++)); do
  where=$(cat "$work/blocks/$i.where")
  first=$(cat "$work/blocks/$i.first" 2>/dev/null || true)
  run="$work/run-$i"
  mkdir "$run"
  cp -R "$source_dir/examples" "$run/examples"
  # The block runs as a shell script of its own; the output of a failing one
  # is shown, that of a passing one is not.
  # `timeout` makes itself the leader of a process group, so what the block
  # left running (a simulator whose `kill %1` a failure skipped) is ended
  # with it.
  (cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY PATH="$bin_dir:$PATH" \
     timeout --kill-after=5 "$limit" bash -e "$work/blocks/$i.sh") >"$run.out" 2>&1 &
  group=$!
  wait "$group"
  status=$?
  kill -TERM -- "-$group" 2>/dev/null
  if [ "$status" -eq 0 ]; then
    echo "ok: $where: $first"
  else
    failed=$((failed + 1))
    reason="exit status $status"
    [ "$status" -eq 124 ] && reason="exit status 124 (not done within $limit s)"
    echo "FAIL: $where: '$first': $reason" >&2
    sed 's/^/    /' "$run.out" >&2
  fi
done
echo "$count runnable examples, $failed failed"
[ "$failed" -eq 0 ]
