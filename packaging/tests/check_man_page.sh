#!/usr/bin/env bash
# check_man_page.sh PAGE: fails, naming the fault, when PAGE has no NAME line
# that man's index can read, lacks the SYNOPSIS or DESCRIPTION section, or
# makes groff warn.
set -euo pipefail
page=$1
name=$(basename "$page" .1)
lexgrog "$page" | grep -q -- "\"$name - " || { echo "$page: no NAME line for $name"; exit 1; }
for section in SYNOPSIS DESCRIPTION; do
  grep -q "^\.SH $section" "$page" || { echo "$page: no $section section"; exit 1; }
done
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1 || true)
[ -z "$warnings" ] || { echo "$page: groff warns:"; echo "$warnings"; exit 1; }
echo "$page: well-formed"
