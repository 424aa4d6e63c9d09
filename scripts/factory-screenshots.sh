#!/usr/bin/env bash
# Builds and takes the pictures of the Factory menu, its password dialog and
# restore progress, the DAC calibration view and the firmware view on a
# virtual display with a window manager, each against its own
# tavrix-sensor-sim on a pseudo-terminal with 4800-baud timing:
#   docs/field-setup-factory-menu.png        the Factory menu open
#   docs/field-setup-password.png            the access code dialog
#   docs/field-setup-restore-progress.png    a restore half-way (replies 150 ms late)
#   docs/field-setup-restore-stopped.png     a restore the sensor stopped by refusing field 0x05
#   docs/field-setup-dac-calibration.png     the DAC calibration view, values read
#   docs/field-setup-firmware-download.png   a firmware download part-way
#   docs/field-setup-firmware-downloaded.png the firmware view once the download
#                                            has ended
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/screenshot-desktop.sh

# shoot PICTURE SCENE [SIMULATOR OPTIONS...]
shoot() {
  local picture=$1 scene=$2
  shift 2
  local terminal sim status=0
  start_simulator "$@"
  on_desktop "$PWD/$bin/factory-screenshot" "$terminal" "$PWD/docs/$picture" "$scene" || status=$?
  stop_simulator
  return $status
}

shoot field-setup-factory-menu.png factory-menu
shoot field-setup-password.png password
shoot field-setup-restore-progress.png restore-progress --delay 150
shoot field-setup-restore-stopped.png restore-stopped --refuse 05
# Calibration points as a measured sensor has them, not the simulator's
# round ones.
calibrated=$(mktemp)
printf '%s\r\n' 1D:00224014 06:00000F9E 07:00004E24 12:00000FA1 13:00004E1B > "$calibrated"
shoot field-setup-dac-calibration.png dac-calibration --fields "$calibrated"
rm -f "$calibrated"
shoot field-setup-firmware-download.png firmware-download
shoot field-setup-firmware-downloaded.png firmware-downloaded
