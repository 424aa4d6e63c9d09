#!/usr/bin/env bash
# Builds and takes the pictures of the field setup program on a virtual
# display: the main window in demonstration mode
# (docs/field-setup-main-window.png), the factory parameters view with an
# editor open under a window manager (docs/field-setup-factory-parameters.png),
# the magnet positions view after a minute of continuous update
# (docs/field-setup-magnet-positions.png) and the DAC calibration dialog over
# the main window against a simulated sensor
# (docs/field-setup-dac-calibration-dialog.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" build/default/bin/field-setup-screenshot docs/field-setup-main-window.png
xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
  'openbox & wm=$!; build/default/bin/field-setup-screenshot docs/field-setup-factory-parameters.png factory-parameters; status=$?; kill $wm; exit $status'
xvfb-run -a -s "-screen 0 1280x800x24" build/default/bin/field-setup-screenshot docs/field-setup-magnet-positions.png --magnets
xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
  'openbox & wm=$!; build/default/bin/field-setup-screenshot docs/field-setup-dac-calibration-dialog.png --dac-calibration; status=$?; kill $wm; exit $status'
