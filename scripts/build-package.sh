#!/usr/bin/env bash
# Builds the Debian package build/package/tavrix-suite_<version>_amd64.deb
# and checks it before anyone installs it:
#   - lintian finds no error in it;
#   - /etc/velmor/registry.ini is marked as a configuration file;
#   - every program, library, page, completion and example is in it, and the
#     registry file points at the installed application folder;
#   - unpacked into a throwaway root, the programs start from there
#     (tavrix --version, tavrix-host list, tavrix-field-setup --version), so
#     a broken install rule or run path fails here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package

# Compiled as the tested build is, hardening flags included (scripts/build.sh).
scripts/build.sh package
rm -f build/package/*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/tavrix-suite_*_amd64.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

lintian --fail-on error "$deb"
dpkg-deb --info "$deb" conffiles | grep -qx /etc/velmor/registry.ini ||
  { echo "build-package: /etc/velmor/registry.ini is not a configuration file of $deb" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
# Every piece a user relies on, where the system looks for it.
expected=(
  usr/bin/tavrix usr/bin/tavrix-host usr/bin/tavrix-sensor-sim usr/bin/tavrix-field-setup
  usr/lib/tavrix-analog/TavrixAnalog.brk usr/lib/tavrix-analog/TavrixAnalogFieldSetupENU.so
  usr/lib/tavrix-analog/TavrixAnalogDemo.dat etc/velmor/registry.ini
  usr/share/applications/tavrix-field-setup.desktop usr/share/icons/hicolor/48x48/apps/tavrix-field-setup.png
  usr/share/tavrix-analog/data/production-database.sql usr/share/tavrix-analog/data/run-records.sql
  usr/share/tavrix-analog/examples/final-test.method
  usr/share/tavrix-analog/examples/production-test.method
  usr/share/tavrix-analog/examples/sample-firmware.hex
  usr/share/bash-completion/completions/tavrix usr/share/bash-completion/completions/tavrix-host
  usr/share/man/man1/tavrix.1.gz usr/share/man/man1/tavrix-host.1.gz usr/share/man/man1/tavrix-sensor-sim.1.gz
  usr/share/man/man1/tavrix-field-setup.1.gz usr/share/doc/tavrix-suite/copyright
)
for path in "${expected[@]}"; do
  [ -s "$root/$path" ] || { echo "build-package: $deb lacks /$path" >&2; exit 1; }
done
grep -qx 'Path=/usr/lib/tavrix-analog/' "$root/etc/velmor/registry.ini" ||
  { echo "build-package: /etc/velmor/registry.ini does not point at /usr/lib/tavrix-analog/" >&2; exit 1; }
unset VELMOR_REGISTRY
"$root/usr/bin/tavrix" --version
"$root/usr/bin/tavrix-host" list >/dev/null
"$root/usr/bin/tavrix-field-setup" --version
echo "build-package: $deb installs and its programs start"
