#!/usr/bin/env bash
# Builds and takes the pictures of the field setup program on a virtual
# display: the main window in demonstration mode
# (docs/field-setup-main-window.png), the factory parameters view with an
# editor open under a window manager (docs/field-setup-factory-parameters.png),
# the magnet positions view after a minute of continuous update
# (docs/field-setup-magnet-positions.png) and the DAC calibration dialog over
# the main window against a simulated sensor
# (docs/field-setup-dac-calibration-dialog.png).
#
#   scripts/field-setup-screenshot.sh --views [FOLDER]
# takes instead every view of the main window, maximized under a window
# manager, on the screens the views must fit: 1024x600, 1280x1024 and
# 1920x1080, each at scale factor 1 and 2 (QT_SCALE_FACTOR), into
# FOLDER/<width>x<height>@<scale>/view-<n>.png (default FOLDER:
# build/view-screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/screenshot-desktop.sh

if [ "${1:-}" = --views ]; then
  folder=${2:-build/view-screenshots}
  for desktop_screen in 1024x600 1280x1024 1920x1080; do
    for scale in 1 2; do
      out=$(realpath -m "$folder/$desktop_screen@$scale")
      mkdir -p "$out"
      QT_SCALE_FACTOR=$scale on_desktop "$PWD/$bin/field-setup-screenshot" "$out" --views
    done
  done
  exit 0
fi

xvfb-run -a -s "-screen 0 1280x800x24" "$bin/field-setup-screenshot" docs/field-setup-main-window.png
on_desktop "$PWD/$bin/field-setup-screenshot" "$PWD/docs/field-setup-factory-parameters.png" factory-parameters
xvfb-run -a -s "-screen 0 1280x800x24" "$bin/field-setup-screenshot" docs/field-setup-magnet-positions.png --magnets
on_desktop "$PWD/$bin/field-setup-screenshot" "$PWD/docs/field-setup-dac-calibration-dialog.png" --dac-calibration
