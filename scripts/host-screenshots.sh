#!/usr/bin/env bash
# Builds and takes the pictures of tavrix-host's method window and of the
# brick's setup dialog on a virtual display with a window manager, against
# tavrix-sensor-sim on a pseudo-terminal with 4800-baud timing:
#   docs/host-edit-<segment>.png   the method window with that segment's dialog shown
#   docs/host-setup-dialog.png     the setup dialog after online, magnet 1 and Read
#   docs/host-setup-refused.png    the same with a typed value that Write refuses
#   docs/host-edit-add.png         the screen with the Segment > Add menu open
#   docs/host-edit-close.png       the screen with the question of a close after an edit
#   docs/host-manual-prompt.png    the screen with manual mode's "Turn Off PS" during a run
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
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nTavrixAnalogOnlineTSManualMode=1\n' > "$work/manual.ini"
VELMOR_REGISTRY="$work/manual.ini" \
  on_desktop "$PWD/$bin/host-screenshot" prompt "$work/final-test.method" "$PWD/docs/host-manual-prompt.png"
stop_simulator
