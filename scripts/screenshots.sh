#!/usr/bin/env bash
# Writes the README's screenshots, offscreen at 1:1 scale:
#   scripts/screenshots.sh OUTDIR [vellicord-cli keying options]
# e.g. scripts/screenshots.sh shots --wpm 20 --dash-ratio 3.5
# gives OUTDIR/main-window.png, weight-dialog.png, timing-diagram.png,
# code-table.png, generate-text.png, about.png, band-conditions.png,
# main-window-saving.png
# (the main window during a save, with its Cancel button), practice.png,
# practice-result.png (the result by group), practice-stats.png,
# practice-result-qso.png (a QSO's result, by line), practice-stats-45.png
# (the statistics of 45 characters), practice-ladder.png, practice-run.png
# (a callsign run under way), practice-recognition.png, send-practice.png
# and send-fist.png (the sending page and its fist measured).
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -ge 1 ] || { usage; exit 2; }
out="$1"
shift
install_missing "${PACKAGES[@]}"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 \
  "$ROOT/build/src/app/vellicord-screenshots" "$out" --table "$ROOT/Vellicord.dat" "$@"
