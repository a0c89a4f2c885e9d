#!/usr/bin/env bash
# The screenshot program draws every window it knows, against a print server
# of its own, without hanging on a box or crashing; a few of the pictures
# are checked to be there.
#   screenshots_run.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
CV_BUILD=$2 timeout 240 "$1/scripts/make-screenshots" "$out" >"$out.log" 2>&1 || {
  cat "$out.log"; rm -f "$out.log"; echo "FAIL: make-screenshots ended with an error" >&2; exit 1; }
rm -f "$out.log"
for picture in login-dialog.png main-window.png label-linear.png facility-maintenance.png verification.png \
               database-reports.png product-maintenance.png expiration-date-time.png donation-number.png; do
  [ -s "$out/$picture" ] || { echo "FAIL: $picture was not drawn" >&2; ls "$out" >&2; exit 1; }
done
echo "every picture drawn"
