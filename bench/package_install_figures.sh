#!/usr/bin/env bash
# bench/package_install_figures.sh DEB [ROOT]: installs the package on a fresh
# Debian 12 system and prints its figures: package size, installed size, what
# apt-get pulled in and how long the install took. It then checks what a user
# relies on: the programs start, an upgrade (reinstall) keeps an edited
# registry file, remove leaves only that file, purge leaves nothing.
#
# The fresh system is a minimal debootstrap of bookworm in ROOT (default: a
# temporary folder, removed afterwards); a ROOT that exists is copied first,
# so one bootstrap serves several runs. Needs root and the Debian mirror.
set -euo pipefail
deb=$(realpath "$1")
given_root=${2:-}
[ "$(id -u)" -eq 0 ] || { echo "package_install_figures: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

work=$(mktemp -d)
root=$work/root
cleanup() { umount "$root/proc" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
if [ -n "$given_root" ] && [ -d "$given_root" ]; then
  cp -a "$given_root" "$root"
else
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
  [ -n "$given_root" ] && cp -a "$root" "$given_root"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 bash -c "$1"; }

in_root "apt-get update -qq" >/dev/null
before=$(in_root "dpkg-query -W -f='\${Package}\n' | wc -l")
start=$(date +%s%N)
in_root "apt-get install -y -qq /tmp/$name" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
end=$(date +%s%N)
after=$(in_root "dpkg-query -W -f='\${Package}\n' | wc -l")

echo "package file:        $(du -k "$deb" | cut -f1) KiB ($name)"
echo "installed size:      $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "packages pulled in:  $((after - before - 1)) besides tavrix-suite, on a minimal bookworm"
echo "install time:        $(( (end - start) / 1000000 )) ms (apt-get install, downloads included)"

in_root "tavrix --version && tavrix-host list >/dev/null && tavrix-field-setup --version && test -s /usr/share/man/man1/tavrix.1.gz"
in_root "echo '; edited by the administrator' >> /etc/velmor/registry.ini && apt-get install -y -qq --reinstall /tmp/$name >/dev/null 2>&1 && grep -q 'edited by the administrator' /etc/velmor/registry.ini" &&
  echo "reinstall:           the edited registry file is kept"
in_root "dpkg-query -L tavrix-suite > /tmp/files && apt-get remove -y -qq tavrix-suite >/dev/null 2>&1"
left=$(in_root 'while read -r f; do if [ -e "$f" ] && [ ! -d "$f" ]; then echo "$f"; fi; done < /tmp/files' | tr '\n' ' ')
echo "after remove:        ${left:-nothing} left"
in_root "apt-get purge -y -qq tavrix-suite >/dev/null 2>&1"
# What is left and belongs to no other package (shared folders such as
# /usr/share/man/man1 stay with their other owners).
left=$(in_root 'while read -r f; do if [ -e "$f" ] && ! dpkg-query -S "$f" >/dev/null 2>&1; then echo "$f"; fi; done < /tmp/files' | tr '\n' ' ')
echo "after purge:         ${left:-nothing} left"
