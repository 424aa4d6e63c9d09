#!/usr/bin/env bash
# Sets up the machine, builds, and shows the tool at work: a simulated sensor
# is started on a pseudo-terminal and `tavrix info` reads its information.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
bin=build/default/bin
work=$(mktemp -d)
mkfifo "$work/ready"
"$bin/tavrix-sensor-sim" --quiet --ready-fd 3 3>"$work/ready" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; rm -rf "$work"' EXIT
# The line comes once the sensor serves; the end of the FIFO without one
# means that it did not start (it said why on stderr).
read -r port <"$work/ready" || exit 1
echo "Simulated sensor on $port"
"$bin/tavrix" --port "$port" info
