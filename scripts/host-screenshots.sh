#!/usr/bin/env bash
# Builds and takes the pictures of tavrix-host's method window and of the
# brick's setup dialog on a virtual display with a window manager, against
# tavrix-sensor-sim on a pseudo-terminal with 4800-baud timing:
#   docs/host-edit-<segment>.png   the method window with that segment's dialog shown
#   docs/host-setup-dialog.png     the setup dialog after online, magnet 1 and Read
#   docs/host-setup-refused.png    the same with a typed value that Write refuses
#   docs/host-edit-add.png         the screen with the Segment > Add menu open
#   docs/host-edit-close.png       the screen with the question of a close after an edit
#   docs/host-edit-new.png         the screen with the name question of a new method
#   docs/host-edit-new-device.png  the screen with the dialog of a new serial device
#   docs/host-edit-configure.png   the screen with Configure Device of the sensor device
#   docs/host-manual-prompt.png    the screen with manual mode's "Turn Off PS" during a run
#   docs/host-station-running.png  the station window during a run
#   docs/host-station-fail.png     the station window after a failed run
#   docs/host-station-pass.png     the station window after the retest passed
# The final-test example gives the bring-online and communication segments,
# the production example the firmware-download and backup-settings ones.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/screenshot-desktop.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start_simulator --magnet1 123.456

# The example method with a proxy device beside the sensor device; its
# segments in the order they are listed.
sed -e "s|^Port=sensor-port.*|Port=$terminal|" examples/final-test.method > "$work/final-test.method"
printf '\n[Device Rod]\nClass=TavrixAnalogProxyDevice\nDisplayName=Rod position\n' >> "$work/final-test.method"
row=0
for segment in $(sed -n 's/^Segments=\([^ ;]*\).*/\1/p' "$work/final-test.method" | tr ',' ' '); do
  on_desktop "$PWD/$bin/host-screenshot" edit "$work/final-test.method" "$row" "$PWD/docs/host-edit-$segment.png"
  row=$((row + 1))
done

# The production example, with a database from the sample and its backups
# folder beside it.
sed -e "s|^Port=sensor-port.*|Port=$terminal|" examples/production-test.method > "$work/production-test.method"
mkdir -p "$work/backups"
"$bin/tavrix-host" db init "$work/production.db" >/dev/null
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\nSQLDatabase=%s\n' "$work/production.db" \
  > "$work/registry.ini"
row=0
for segment in $(sed -n 's/^Segments=\([^ ;]*\).*/\1/p' "$work/production-test.method" | tr ',' ' '); do
  case "$segment" in
    Firmware | Backup)
      VELMOR_REGISTRY="$work/registry.ini" \
        on_desktop "$PWD/$bin/host-screenshot" edit "$work/production-test.method" "$row" "$PWD/docs/host-edit-$segment.png"
      ;;
  esac
  row=$((row + 1))
done
on_desktop "$PWD/$bin/host-screenshot" setup "$terminal" "$PWD/docs/host-setup-dialog.png" "$PWD/docs/host-setup-refused.png"

# The window's own questions and menus, on the final-test example; manual
# mode's prompt in a run from the window (the run is stopped after it).
on_desktop "$PWD/$bin/host-screenshot" add "$work/final-test.method" "$PWD/docs/host-edit-add.png"
on_desktop "$PWD/$bin/host-screenshot" close "$work/final-test.method" "$PWD/docs/host-edit-close.png"
on_desktop "$PWD/$bin/host-screenshot" new "$work/new.method" "$PWD/docs/host-edit-new.png"
on_desktop "$PWD/$bin/host-screenshot" device "$work/final-test.method" "$PWD/docs/host-edit-new-device.png" \
  "$PWD/docs/host-edit-configure.png"
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nTavrixAnalogOnlineTSManualMode=1\n' > "$work/manual.ini"
VELMOR_REGISTRY="$work/manual.ini" \
  on_desktop "$PWD/$bin/host-screenshot" prompt "$work/final-test.method" "$PWD/docs/host-manual-prompt.png"
stop_simulator

# The operator's station window on the final-test example with the rod's
# readings, a database of its own and the simulator's supply switch: three
# sensors pass (the picture during the third), one fails on a refused cycle
# time, then passes on its retest.
station="$work/station"
mkdir -p "$station"
cp examples/final-test.method "$station/final-test.method"
printf '\n[Device Rod]\nClass=TavrixAnalogProxyDevice\nDisplayName=Rod position\n' >> "$station/final-test.method"
"$bin/tavrix-host" db init "$station/production.db" >/dev/null
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\nSQLDatabase=%s\nStationName=line-3\n' \
  "$station/production.db" > "$station/registry.ini"
station_shot() {
  VELMOR_REGISTRY="$station/registry.ini" XDG_DATA_HOME="$station/data" \
    on_desktop "$PWD/$bin/station-screenshot" "$station/final-test.method" "$@"
}
start_simulator --magnet1 123.456 --control "$station/sensor.control"
sed -i -e "s|^Port=.*|Port=$terminal|" "$station/final-test.method"
station_shot --running "$PWD/docs/host-station-running.png" SN-1001 SN-1002 SN-1003
stop_simulator
start_simulator --magnet1 123.456 --control "$station/sensor.control" --refuse 1C
sed -i -e "s|^Port=.*|Port=$terminal|" "$station/final-test.method"
station_shot --done "$PWD/docs/host-station-fail.png" SN-1004
stop_simulator
start_simulator --magnet1 123.456 --control "$station/sensor.control"
sed -i -e "s|^Port=.*|Port=$terminal|" "$station/final-test.method"
station_shot --done "$PWD/docs/host-station-pass.png" SN-1004
stop_simulator
