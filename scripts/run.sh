#!/usr/bin/env bash
# Sets up the machine, builds, and shows the tool at work: a simulated sensor
# is started on a pseudo-terminal and `tavrix info` reads its information.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
bin=build/default/bin
out=$(mktemp)
"$bin/tavrix-sensor-sim" --quiet >"$out" &
sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
port=$(head -n1 "$out")
echo "Simulated sensor on $port"
"$bin/tavrix" --port "$port" info
