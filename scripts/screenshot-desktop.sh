# Sourced by the screenshot scripts, from the repository's root: sets up and
# builds the default preset, makes docs/, sets `bin` to the built programs and
# defines the helpers that run a program on a virtual display and a simulated
# sensor beside it.
scripts/setup.sh
scripts/build.sh default >/dev/null
mkdir -p docs
bin=build/default/bin

# on_desktop COMMAND...: runs COMMAND on a virtual display once the window
# manager manages it (so that windows open active), then ends both; returns
# the command's exit status. The display is 1280x800, or `desktop_screen`
# (WIDTHxHEIGHT) where that is set.
on_desktop() {
  local dir status
  dir=$(mktemp -d)
  {
    printf '#!/usr/bin/env bash\n'
    printf '%q ' "$@"
    printf '\necho $? > %q\nopenbox --exit\n' "$dir/status"
  } > "$dir/run"
  chmod +x "$dir/run"
  xvfb-run -a -s "-screen 0 ${desktop_screen:-1280x800}x24" openbox --startup "$dir/run" || true
  status=$(cat "$dir/status" 2>/dev/null || echo 1)
  rm -rf "$dir"
  return "$status"
}

# start_simulator [SIMULATOR OPTIONS...]: starts tavrix-sensor-sim with
# 4800-baud timing and sets `terminal` to its pseudo-terminal's path, which
# it prints once it serves. stop_simulator ends it.
start_simulator() {
  exec {from_sim}< <(exec "$bin/tavrix-sensor-sim" --quiet --line-timing "$@")
  sim=$!
  read -r -u "$from_sim" terminal
}

stop_simulator() {
  kill "$sim"
  # Its control socket is free once it has ended, for the next one.
  wait "$sim" 2>/dev/null || true
  exec {from_sim}<&-
}
