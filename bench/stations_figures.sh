#!/usr/bin/env bash
# bench/stations_figures.sh [BUILD] [ROUNDS] [SPECIMENS]: N test stations on
# one PostgreSQL production database, for N = 1, 4, 8 and 16. Each station is
# a tavrix-host process with its own tavrix-sensor-sim, running a method that
# brings the sensor online and downloads the firmware an enabled rule names,
# for SPECIMENS specimens (default 3). Prints per N, over ROUNDS rounds
# (default 3), specimens per minute as min / median / max, and whether the
# rule's upload count rose by exactly the downloads made.
# The ceiling: every station as fast as one station alone (N times one
# station's median rate); the goal: the count exact in every round.
# Needs the PG* variables of scripts/postgres-env.sh and psql.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
rounds=${2:-3}
specimens=${3:-3}
host=$PWD/$build/bin/tavrix-host
sim=$PWD/$build/bin/tavrix-sensor-sim
[ -x "$host" ] && [ -x "$sim" ] || { echo "stations_figures: build $build first (scripts/build.sh default)" >&2; exit 2; }
[ -n "${PGHOST:-}" ] || { echo "stations_figures: no PostgreSQL server (source scripts/postgres-env.sh)" >&2; exit 2; }

work=$(mktemp -d)
database="tavrix_stations_$$"
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  psql -qtAX -c "DROP DATABASE IF EXISTS $database" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '00 03 AA BB CC\n00 01 DD\n' >"$work/firmware.hex"
cat >"$work/registry.ini" <<EOF
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]
SQLServer=$PGHOST:${PGPORT:-5432}
SQLDatabase=$database
EOF
method='[Method]
Name=Firmware
Segments=Online,Firmware
PostTest=
[Device Sensor]
Class=TavrixAnalogSerialDevice
Port=sensor-port
[Device Supply]
Class=SimulatedPowerSupply
Control=sensor.control
Timeout=2000
[Online]
Class=TavrixAnalogBringOnlineTestSegment
PSDevClass=SimulatedPowerSupply
AbortOnError=1
[Firmware]
Class=TavrixAnalogDownloadFirmwareTestSegment
PSDevClassName=SimulatedPowerSupply'

uploads() { psql -qtAX -d "$database" -c "SELECT Uploads FROM \"Tavrix Firmware Rules\" WHERE Enabled = 1 AND \"Current SW Rev\" = '000000CB'"; }

# The specimens of a report whose firmware segment downloaded the firmware.
downloads_in() {
  python3 -c 'import json, sys
try:
    report = json.load(open(sys.argv[1]))
except (OSError, ValueError):
    print(0); sys.exit()
print(sum(1 for s in report.get("specimens", [])
          if any(t.startswith("Firmware downloaded") for g in s.get("segments", []) for t in g.get("statusTexts", []))))' "$1"
}

# One round of N stations at once: prints "seconds downloads count-before count-after".
round() {
  local n=$1 i start end before after downloads=0
  before=$(uploads)
  local pids=()
  start=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do
    VELMOR_REGISTRY=$work/registry.ini DISPLAY= "$host" run "$work/s$i/fw.method" --specimens "$specimens" \
      --report "$work/s$i/report.json" >"$work/s$i/out" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  end=$(date +%s.%N)
  after=$(uploads)
  for ((i = 0; i < n; i++)); do
    downloads=$((downloads + $(downloads_in "$work/s$i/report.json")))
  done
  echo "$(echo "$end - $start" | bc -l) $downloads $before $after"
}

psql -qtAX -c "CREATE DATABASE $database" >/dev/null
psql -qtAX -v ON_ERROR_STOP=1 -d "$database" -f examples/data/production-database.sql >/dev/null
psql -qtAX -v ON_ERROR_STOP=1 -d "$database" -c "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, \"Current SW Rev\") VALUES ('$work/firmware.hex', '0', 1, '000000CB')" >/dev/null

for ((i = 0; i < 16; i++)); do
  mkdir -p "$work/s$i"
  printf '%s\n' "$method" >"$work/s$i/fw.method"
  "$sim" --link "$work/s$i/sensor-port" --control "$work/s$i/sensor.control" --quiet --bootloader-quiet 20000 \
    >"$work/s$i/sim.out" 2>&1 &
  sims+=($!)
done
for ((i = 0; i < 16; i++)); do
  for _ in $(seq 100); do [ -e "$work/s$i/sensor-port" ] && break; sleep 0.05; done
done

echo "Stations on one PostgreSQL database, $specimens specimens each, $rounds rounds:"
echo "specimens per minute min / median / max; ceiling: N x one station's median rate; goal: count exact"
single_rate=
for n in 1 4 8 16; do
  rates=()
  exact=yes
  for ((r = 0; r < rounds; r++)); do
    read -r seconds downloads before after < <(round "$n")
    rates+=("$(echo "$n * $specimens * 60 / $seconds" | bc -l)")
    if [ $((after - before)) -ne "$downloads" ] || [ "$downloads" -ne $((n * specimens)) ]; then
      exact="NO (round $r: $downloads downloads of $((n * specimens)), count rose by $((after - before)))"
    fi
  done
  mapfile -t sorted < <(printf '%s\n' "${rates[@]}" | sort -g)
  median=${sorted[$((rounds / 2))]}
  [ -z "$single_rate" ] && single_rate=$median
  printf '%2d stations: %6.1f / %6.1f / %6.1f specimens/min  (ceiling %6.1f)  count exact: %s\n' \
    "$n" "${sorted[0]}" "$median" "${sorted[$((rounds - 1))]}" "$(echo "$n * $single_rate" | bc -l)" "$exact"
done
