#!/usr/bin/env bash
# Builds and takes the picture of the field setup program's main window in
# demonstration mode on a virtual display: docs/field-setup-main-window.png,
# and of the factory parameters view with an editor open under a window
# manager: docs/field-setup-factory-parameters.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" build/default/bin/field-setup-screenshot docs/field-setup-main-window.png
xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
  'openbox & wm=$!; build/default/bin/field-setup-screenshot docs/field-setup-factory-parameters.png factory-parameters; status=$?; kill $wm; exit $status'
