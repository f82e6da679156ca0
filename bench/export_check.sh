#!/usr/bin/env bash
# Checks each compressed format end to end: a practice text rendered by
# vellicord-cli at 20 and 30 WPM is decoded by ffmpeg (the WAV's duration
# within 50 ms) and read back by an independent decoder, morse2ascii, which
# must give the text again.
#
#   bench/export_check.sh [BUILD_DIR]      # default: build
#
# The tone is 600 Hz and the text holds no run of figures: morse2ascii 0.2
# misreads 800 Hz, and at 20 WPM a run "0123456789" throws its dot/dash
# threshold off, whoever wrote the audio (ebook2cw's too).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bench_setup "${1:-}"
install_missing "${BENCH_PACKAGES[@]}"

TEXT="CQ CQ DE N0CALL PSE K THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 73"
echo "$TEXT" > text.txt
want="$(echo "$TEXT" | tr 'A-Z' 'a-z')"

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
failed=0
for wpm in 20 30; do
  "$CLI" render --wpm "$wpm" --tone 600 text.txt ref.wav >/dev/null
  ref="$(duration ref.wav)"
  for format in wav ogg opus flac mp3; do
    "$CLI" render --wpm "$wpm" --tone 600 text.txt "out.$format" >/dev/null
    ffmpeg -v error -y -i "out.$format" -ar 44100 -ac 1 decoded.wav
    got="$(duration decoded.wav)"
    off_ms="$(echo "($got - $ref) * 1000" | bc -l)"
    read_back="$(morse2ascii decoded.wav 2>/dev/null | tr -d '\0' | tail -n 1 | tr -s ' ' | sed 's/^ //; s/ $//')"
    verdict=ok
    if [ "$(echo "${off_ms#-} > 50" | bc -l)" = 1 ] || [ "$read_back" != "$want" ]; then
      verdict=FAILED
      failed=1
    fi
    printf "%2d WPM %-5s %9.3f s (WAV %9.3f s, %+7.2f ms)  morse2ascii: %s  %s\n" \
      "$wpm" "$format" "$got" "$ref" "$off_ms" "$read_back" "$verdict"
  done
done
exit "$failed"
