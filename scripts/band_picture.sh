#!/usr/bin/env bash
# Draws the README's picture of band conditions: a few seconds of the "weak
# and fading" preset with two other stations, rendered by vellicord-cli and
# drawn as a spectrogram by sox (0 to 2 kHz, the receiver's band around the
# 800 Hz tone in the middle):
#   scripts/band_picture.sh [OUTPUT.png]     default docs/band-conditions.png
# The same seed gives the same picture.
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="${1:-$ROOT/docs/band-conditions.png}"
install_missing "${PACKAGES[@]}" "${PICTURE_PACKAGES[@]}"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: > "$work/Vellicord.ini"  # the default keying, whatever the data folder holds
echo "CQ CQ DE DL1ABC DL1ABC K" > "$work/text.txt"
(cd "$work" && "$ROOT/build/src/vellicord-cli" render --table "$ROOT/Vellicord.dat" \
  --settings Vellicord.ini --wpm 20 --tone 800 --conditions weak-and-fading --qrm 2 --seed 7 \
  text.txt band.wav >/dev/null)
# Mono, resampled to 4 kHz so that the picture spans 0 to 2 kHz; the first
# eight seconds.
sox "$work/band.wav" -n remix 1 rate 4k trim 0 8 spectrogram -x 800 -y 257 -z 90 \
  -t "weak and fading, two other stations (vellicord-cli render --conditions weak-and-fading --qrm 2 --seed 7)" \
  -o "$out"
echo "$out"
