#!/usr/bin/env bash
# Writes the README's screenshots, offscreen at 1:1 scale:
#   scripts/screenshots.sh OUTDIR [vellicord-cli keying options]
# e.g. scripts/screenshots.sh shots --wpm 20 --dash-ratio 3.5
# gives OUTDIR/main-window.png, weight-dialog.png, timing-diagram.png,
# code-table.png, generate-text.png, about.png, key-line.png, band-conditions.png,
# main-window-saving.png
# (the main window during a save, with its Cancel button), practice.png,
# practice-result.png (the result by group), practice-stats.png,
# practice-result-qso.png (a QSO's result, by line), practice-stats-45.png
# (the statistics of 45 characters), practice-ladder.png, practice-run.png
# (a callsign run under way), practice-recognition.png, send-practice.png,
# send-fist.png (the sending page and its fist measured) and listen.png
# (the Listen window over a recording of a contest's band).
# --language de (or ja) takes them in that language.
# SCALE=2 scripts/screenshots.sh OUTDIR takes them at 200 %, on a screen as
# large in points as the one at 100 % (windows that fit their screen open
# as they do at 100 %).
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -ge 1 ] || { usage; exit 2; }
out="$1"
shift
install_missing "${PACKAGES[@]}"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
scale="${SCALE:-1}"
case "$scale" in 1 | 2) ;; *) echo "SCALE is 1 or 2, not '$scale'" >&2; exit 2 ;; esac
# Qt's offscreen screen: 800 x 800 points whatever the scale.
screen="$(mktemp --suffix=.json)"
trap 'rm -f "$screen"' EXIT
side=$((800 * scale))
printf '{ "screens": [ { "name": "shots", "x": 0, "y": 0, "width": %d, "height": %d,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }\n' "$side" "$side" > "$screen"
QT_QPA_PLATFORM="offscreen:configfile=$screen" QT_SCALE_FACTOR="$scale" \
  "$ROOT/build/src/app/vellicord-screenshots" "$out" --table "$ROOT/Vellicord.dat" "$@"
