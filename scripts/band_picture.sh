#!/usr/bin/env bash
# Draws the README's picture of band conditions: twelve seconds of the "weak
# and fading" preset with two other stations, rendered by vellicord-cli and
# drawn as a spectrogram by sox (0 to 1.3 kHz: the receiver's 500 Hz band
# around the 800 Hz tone):
#   scripts/band_picture.sh [OUTPUT.png]     default docs/band-spectrogram.png
# The same seed gives the same picture.
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="${1:-$ROOT/docs/band-spectrogram.png}"
install_missing "${PACKAGES[@]}" "${PICTURE_PACKAGES[@]}"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: > "$work/Vellicord.ini"  # the default keying, whatever the data folder holds
echo "CQ CQ DE DL1ABC DL1ABC K" > "$work/text.txt"
(cd "$work" && "$ROOT/build/src/vellicord-cli" render --table "$ROOT/Vellicord.dat" \
  --settings Vellicord.ini --wpm 20 --tone 800 --conditions weak-and-fading --qrm 2 --seed 7 \
  text.txt band.wav >/dev/null)
# Mono, resampled to 2600 Hz so that the picture spans 0 to 1.3 kHz; the
# first twelve seconds.
sox "$work/band.wav" -n remix 1 rate 2600 trim 0 12 spectrogram -x 900 -y 385 -z 80 \
  -t "weak and fading, two other stations (vellicord-cli render --conditions weak-and-fading --qrm 2 --seed 7)" \
  -o "$out"
echo "$out"
