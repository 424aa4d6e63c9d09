#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the programs need;
# `scripts/setup.sh fuzz` also installs what the fuzz build needs (clang and
# its libFuzzer runtime, which Debian ships apart from the compiler), and
# `scripts/setup.sh package` what builds and checks the Debian package.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libudev-dev
          xvfb xauth openbox libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev postgresql help2man man-db bash-completion
          libcpp-httplib-dev chromium chromium-driver)
case "${1:-}" in
  fuzz) packages+=(clang libclang-rt-dev) ;;
  package) packages+=(dpkg-dev lintian) ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
