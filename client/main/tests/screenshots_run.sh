#!/usr/bin/env bash
# The screenshot program draws every window it knows, against a print server
# of its own, without hanging on a box or crashing; a few of the pictures
# are checked to be there.  Every window it draws is also looked over for
# text that does not find its room and for a window not inside its screen
# (--check-layout), on the screens the client is made for: 1,280 x 1,024 at
# 100 %, and 1,920 x 1,080 at 125 % and 150 % (QT_SCALE_FACTOR).
#   screenshots_run.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for screen in 1280x1024@1 1920x1080@1.25 1920x1080@1.5; do
  size=${screen%@*} scale=${screen#*@}
  shots="$out/$scale"
  QT_QPA_PLATFORM="offscreen:configfile=$1/testsupport/screens/$size.json" QT_SCALE_FACTOR=$scale CV_BUILD=$2 \
    timeout 240 "$1/scripts/make-screenshots" "$shots" --check-layout >"$out/$scale.log" 2>&1 || {
    cat "$out/$scale.log"
    echo "FAIL: make-screenshots on $size at scale $scale ended with an error (layout: lines name what does not fit)" >&2
    exit 1
  }
  for picture in login-dialog.png main-window.png main-window-2d.png label-linear.png facility-maintenance.png \
                 verification.png database-reports.png product-maintenance.png expiration-date-time.png \
                 donation-number.png; do
    [ -s "$shots/$picture" ] || { echo "FAIL: $picture was not drawn at scale $scale" >&2; ls "$shots" >&2; exit 1; }
  done
done
echo "every picture drawn, every text whole and every window inside its screen at every scale"
