#!/usr/bin/env bash
# Builds and takes the picture of the field setup program's main window in
# demonstration mode on a virtual display: docs/field-setup-main-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" build/default/bin/field-setup-screenshot docs/field-setup-main-window.png
