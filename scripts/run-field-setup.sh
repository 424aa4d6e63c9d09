#!/usr/bin/env bash
# Sets up the machine, builds, and starts the field setup program from the
# build tree. Arguments go to the program (for example /CP:3 for COM3).
# Without a /CP: argument and without a serial adapter on the machine it
# starts in demonstration mode. Without a display it runs on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default >/dev/null
program=build/default/bin/tavrix-field-setup
args=("$@")

has_port_option=0
for a in "${args[@]+"${args[@]}"}"; do [[ "$a" == *"/CP:"* ]] && has_port_option=1; done
if [ "$has_port_option" -eq 0 ] && ! compgen -G "/dev/ttyUSB*" >/dev/null && ! compgen -G "/dev/ttyACM*" >/dev/null; then
  echo "No serial adapter found: starting in demonstration mode (/CP:0)."
  args+=("/CP:0")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running on a virtual display (xvfb-run); close with Ctrl+C."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "${args[@]}"
fi
exec "$program" "${args[@]}"
