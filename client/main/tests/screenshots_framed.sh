#!/usr/bin/env bash
# Every window the screenshot program draws, as operators see it under a
# window manager: on a screen of Xvfb with openbox (testsupport/peers/
# framed-screen), 1,280 x 1,024 at 100 % and 1,920 x 1,080 at 150 %
# (QT_SCALE_FACTOR, openbox's title bars as large as a desktop at that scale
# draws them).  Each window is looked over once openbox has framed it
# (--window-manager): its frame, the title bar included, as the X server
# holds it, lies inside its screen, no text or button is cut, and the
# report grids' columns, after a search of the logs, lie inside their grids.
#   screenshots_framed.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for screen in 1280x1024@1 1920x1080@1.5; do
  size=${screen%@*} scale=${screen#*@}
  QT_SCALE_FACTOR=$scale CV_BUILD=$2 timeout 1200 "$1/testsupport/peers/framed-screen" "$size" \
    "$1/scripts/make-screenshots" "$out/$scale" --check-layout --window-manager >"$out/$scale.log" 2>&1 || {
    cat "$out/$scale.log"
    echo "FAIL: make-screenshots under a window manager on $size at scale $scale ended with an error" \
         "(layout: lines name what does not fit)" >&2
    exit 1
  }
done
echo "every window framed inside its screen, every text whole, at both scales"
